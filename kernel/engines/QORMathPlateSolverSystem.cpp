#include "engines/QORMathPlateSolverSystem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engines/QORMathPlateFunctionKernel.h"
#include "engines/QORMathPlatePPCArray.h"
#include "engines/QORMathPlateSolver.h"
#include "math/QORMathMxNMatrix.h"

namespace {

namespace K = QORMathPlateKernel;

// A polynomial direction whose singular value is below this fraction of the largest is
// one that the conditions cannot tell from zero (one point for a plane, points on a line
// for a slope across it): it is left out of the system.
constexpr double kPolynomialRank = 1e-9;
// The regularisation of a system that is singular as it stands (a condition repeated
// under another form, conflicting ones): this fraction of the largest kernel entry is
// added to the kernel's diagonal with the sign that makes it definite, which splits the
// work between repeated conditions and meets conflicting ones in the mean.
constexpr double kRegularisation = 1e-11;
// Refinements of an exact solve whose residuals are not yet small.
constexpr int kRefinementSteps = 3;

double Sign(int iOrder) {
  return iOrder % 2 == 0 ? 1.0 : -1.0;
}

// b − Σ_j a_j x_j as if in twice the working precision: products split exactly (Dekker),
// sums with their rounding errors carried (Knuth). The residual of an ill-conditioned
// system is then its own, not the rounding of the products.
void TwoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double z = s - a;
  e = (a - (s - z)) + (b - z);
}
void TwoProduct(double a, double b, double& p, double& e) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  p = a * b;
  const double ca = kSplitter * a, cb = kSplitter * b;
  const double ah = ca - (ca - a), al = a - ah, bh = cb - (cb - b), bl = b - bh;
  e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
}
double CompensatedResidual(const double* iRow, const double* iX, int iSize, double iB) {
  double sum = iB, carry = 0.0;
  for (int j = 0; j < iSize; ++j) {
    double p = 0.0, pe = 0.0, se = 0.0;
    TwoProduct(-iRow[j], iX[j], p, pe);
    TwoSum(sum, p, sum, se);
    carry += se + pe;
  }
  return sum + carry;
}

QORMathVector TargetOf(const QORMathPlateSource& iSource) {
  const QORMathPlatePinpointConstraint* pinpoint = nullptr;
  iSource.array->GetPinpointConstraint(iSource.index, pinpoint);
  return pinpoint ? pinpoint->GetTarget() : QORMathVector();
}

}  // namespace

QORMathVector QORMathPlateTarget(const QORMathPlateCondition& iCondition, bool iCoupled) {
  QORMathVector sum;
  for (const QORMathPlateTerm& t : iCondition.terms) {
    const QORMathVector target = TargetOf(t.source);
    if (iCoupled)
      sum[0] += t.weight * target[t.channel];
    else
      sum += t.weight * target;
  }
  if (iCondition.copies.empty()) return sum;
  // Copies come with single-term conditions of weight 1.
  const int channel = iCondition.terms.front().channel;
  for (const QORMathPlateSource& s : iCondition.copies) {
    const QORMathVector target = TargetOf(s);
    if (iCoupled)
      sum[0] += target[channel];
    else
      sum += target;
  }
  return sum / static_cast<double>(1 + iCondition.copies.size());
}

int QORMathPlateSystem::Build(QORMathPlateConditions iConditions, int iDegree,
                              const QORMathPlateScaling& iScaling) {
  _Conditions = std::move(iConditions);
  _Degree = iDegree;
  _Scaling = iScaling;
  _Count = static_cast<int>(_Conditions.list.size());
  ScaleConditions();
  ReducePolynomials();  // sizes the system
  AssembleKernel();
  return Factorise(false) == 0 ? 0 : Factorise(true);
}

// In scaled coordinates a derivative of orders (a, b) weighs su^a sv^b; each condition is
// then divided by the sum W_f of its weights, so that every row of the system has the same
// size whatever its order (a symmetric equilibration: the targets are divided alike).
void QORMathPlateSystem::ScaleConditions() {
  _Terms.clear();
  _First.assign(1, 0);
  _Norms.clear();
  for (const QORMathPlateCondition& c : _Conditions.list) {
    double norm = 0.0;
    const std::size_t first = _Terms.size();
    for (const QORMathPlateTerm& t : c.terms) {
      ScaledTerm s;
      s.x = (t.uv[0] - _Scaling.u0) * _Scaling.su;
      s.y = (t.uv[1] - _Scaling.v0) * _Scaling.sv;
      s.w = t.weight * std::pow(_Scaling.su, t.a) * std::pow(_Scaling.sv, t.b);
      s.a = t.a, s.b = t.b, s.channel = t.channel;
      norm += std::abs(s.w);
      _Terms.push_back(s);
    }
    if (!(norm > 0.0)) norm = 1.0;
    for (std::size_t i = first; i < _Terms.size(); ++i) _Terms[i].w /= norm;
    _Norms.push_back(norm);
    _First.push_back(static_cast<int>(_Terms.size()));
  }
}

// A(f, g) = Σ_{t∈f} Σ_{s∈g} w_t w_s (−1)^|s| ∂^(t+s) φ(y_t − y_s), over terms of one coordinate:
// condition f applied to the kernel's image of condition g. It is symmetric because every
// derivative of φ of odd order is odd.
void QORMathPlateSystem::AssembleKernel() {
  const bool coupled = _Conditions.coupled;
  for (int f = 0; f < _Count; ++f)
    for (int g = f; g < _Count; ++g) {
      double sum = 0.0;
      for (int i = _First[f]; i < _First[f + 1]; ++i) {
        const ScaledTerm& t = _Terms[i];
        for (int j = _First[g]; j < _First[g + 1]; ++j) {
          const ScaledTerm& s = _Terms[j];
          if (coupled && s.channel != t.channel) continue;
          sum += t.w * s.w * Sign(s.a + s.b) *
                 K::Derivative(_Degree, t.a + s.a, t.b + s.b, t.x - s.x, t.y - s.y);
        }
      }
      _Matrix[static_cast<std::size_t>(f) * _Size + g] = sum;
      _Matrix[static_cast<std::size_t>(g) * _Size + f] = sum;
    }
}

// P(f, (c, q)) = condition f applied to the monomial q of coordinate c; P = U Σ Vᵀ, and the
// kept directions j give the columns U_j of the system and the polynomials V_j / σ_j.
void QORMathPlateSystem::ReducePolynomials() {
  const int monomials = K::NumberOfMonomials(_Degree);
  const int channels = _Conditions.coupled ? 3 : 1;
  _Monomials = channels * monomials;
  QORMathMxNMatrix p(_Count, _Monomials);
  for (int f = 0; f < _Count; ++f)
    for (int i = _First[f]; i < _First[f + 1]; ++i) {
      const ScaledTerm& t = _Terms[i];
      for (int q = 0; q < monomials; ++q) {
        int px = 0, py = 0;
        K::MonomialExponents(q, px, py);
        const int column = (_Conditions.coupled ? t.channel * monomials : 0) + q;
        p.SetValue(f, column,
                   p.GetValue(f, column) + t.w * K::MonomialDerivative(px, py, t.a, t.b, t.x, t.y));
      }
    }
  const int k = std::min(_Count, _Monomials);
  std::vector<double> sigma(std::max(k, 1), 0.0);
  QORMathMxNMatrix u(0, 0), v(0, 0);
  if (k > 0) p.SVD(sigma.data(), u, v);
  _Polynomials = 0;
  while (_Polynomials < k && sigma[_Polynomials] > kPolynomialRank * sigma[0]) ++_Polynomials;

  _Size = _Count + _Polynomials;
  _Matrix.assign(static_cast<std::size_t>(_Size) * _Size, 0.0);
  _Basis.assign(static_cast<std::size_t>(_Monomials) * _Polynomials, 0.0);
  for (int j = 0; j < _Polynomials; ++j) {
    for (int f = 0; f < _Count; ++f) {
      const double value = u.GetValue(f, j);
      _Matrix[static_cast<std::size_t>(f) * _Size + _Count + j] = value;
      _Matrix[static_cast<std::size_t>(_Count + j) * _Size + f] = value;
    }
    for (int q = 0; q < _Monomials; ++q)
      _Basis[static_cast<std::size_t>(q) * _Polynomials + j] = v.GetValue(q, j) / sigma[j];
  }
}

int QORMathPlateSystem::Factorise(bool iRegularised) {
  _Regularised = iRegularised;
  if (!iRegularised) return _LU.Factorize(_Size, _Matrix.data()) == 0 ? 0 : 2;
  double largest = 0.0;
  for (int f = 0; f < _Count; ++f)
    for (int g = 0; g < _Count; ++g)
      largest = std::max(largest, std::abs(_Matrix[static_cast<std::size_t>(f) * _Size + g]));
  // (−1)^m φ is conditionally positive definite of order m.
  const double shift = Sign(_Degree) * kRegularisation * (largest > 0.0 ? largest : 1.0);
  std::vector<double> shifted = _Matrix;
  for (int f = 0; f < _Count; ++f) shifted[static_cast<std::size_t>(f) * _Size + f] += shift;
  return _LU.Factorize(_Size, shifted.data()) == 0 ? 0 : 2;
}

QORMathPlateSystem::Columns QORMathPlateSystem::Targets() const {
  const int columns = _Conditions.coupled ? 1 : 3;
  Columns b(columns, std::vector<double>(_Size, 0.0));
  for (int f = 0; f < _Count; ++f) {
    const QORMathVector t = QORMathPlateTarget(_Conditions.list[f], _Conditions.coupled);
    for (int c = 0; c < columns; ++c) b[c][f] = t[c] / _Norms[f];
  }
  return b;
}

// The exact factorisation is refined (r = b − M x, M d = r, x += d), which brings the
// residual of an ill-conditioned system down to the rounding of the products; the
// regularised one is not, as it would chase what its shift left on purpose.
int QORMathPlateSystem::Solve(QORHolder<QORMathPlateFunction>& oFunction) {
  oFunction.reset();
  const Columns b = Targets();
  for (int attempt = 0; attempt < 2; ++attempt) {
    Columns x = b;
    bool solved = LUSolve(x);
    for (int step = 0; solved && !ResidualsAreSmall(x, b); ++step) {
      if (_Regularised || step == kRefinementSteps) {
        solved = false;
        break;
      }
      Columns d = Residuals(x, b);
      solved = LUSolve(d);
      for (std::size_t c = 0; solved && c < x.size(); ++c)
        for (int j = 0; j < _Size; ++j) x[c][j] += d[c][j];
    }
    if (solved) {
      oFunction = MakeFunction(x);
      return 0;
    }
    if (_Regularised || Factorise(true) != 0) return 2;
  }
  return 2;
}

bool QORMathPlateSystem::LUSolve(Columns& ioColumns) const {
  if (!_LU.IsFactorized()) return false;
  std::vector<double*> pointers;
  for (auto& column : ioColumns) pointers.push_back(column.data());
  return _LU.Solve(static_cast<int>(pointers.size()), pointers.data()) == 0;
}

QORMathPlateSystem::Columns QORMathPlateSystem::Residuals(const Columns& iX,
                                                          const Columns& iB) const {
  Columns r = iB;
  for (std::size_t c = 0; c < iX.size(); ++c)
    for (int f = 0; f < _Size; ++f)
      r[c][f] = CompensatedResidual(&_Matrix[static_cast<std::size_t>(f) * _Size], iX[c].data(),
                                    _Size, iB[c][f]);
  return r;
}

// Condition f is met when its residual is at most kResidualTolerance · S, S the largest
// target: the conditions are equilibrated, so that a target of any order is measured in
// the size of the values.
bool QORMathPlateSystem::ResidualsAreSmall(const Columns& iX, const Columns& iB) const {
  constexpr double kTolerance = QORMathPlateSolver::kResidualTolerance;
  double scale = 0.0;
  for (const auto& column : iB)
    for (int f = 0; f < _Count; ++f) scale = std::max(scale, std::abs(column[f]));
  const Columns r = Residuals(iX, iB);
  for (const auto& column : r)
    for (int f = 0; f < _Count; ++f)
      if (!(std::abs(column[f]) <= kTolerance * scale)) return false;
  return true;
}

// D = Σ_f c_f Σ_{s∈f} w_s (−1)^|s| ∂^s φ(· − y_s) + Σ_j γ_j p_j: each term of a condition
// becomes a centre (terms at one point and of one order are summed), and the polynomials
// are written in monomials.
QORHolder<QORMathPlateFunction> QORMathPlateSystem::MakeFunction(const Columns& iX) const {
  const bool coupled = _Conditions.coupled;
  std::vector<QORMathPlateCentre> centres;
  std::map<std::tuple<double, double, int, int>, std::size_t> index;
  for (int f = 0; f < _Count; ++f)
    for (int i = _First[f]; i < _First[f + 1]; ++i) {
      const ScaledTerm& t = _Terms[i];
      QORMathVector c;
      if (coupled)
        c[t.channel] = iX[0][f];
      else
        c = {iX[0][f], iX[1][f], iX[2][f]};
      c *= t.w * Sign(t.a + t.b);
      const auto [at, added] = index.try_emplace({t.x, t.y, t.a, t.b}, centres.size());
      if (added)
        centres.push_back({t.x, t.y, t.a, t.b, c});
      else
        centres[at->second].c += c;
    }
  const int monomials = K::NumberOfMonomials(_Degree);
  std::vector<QORMathVector> polynomial(monomials);
  for (int q = 0; q < _Monomials; ++q)
    for (int j = 0; j < _Polynomials; ++j) {
      const double basis = _Basis[static_cast<std::size_t>(q) * _Polynomials + j];
      if (coupled)
        polynomial[q % monomials][q / monomials] += basis * iX[0][_Count + j];
      else
        for (int c = 0; c < 3; ++c) polynomial[q][c] += basis * iX[c][_Count + j];
    }
  return QORHolder<QORMathPlateFunction>::Adopt(
      new QORMathPlateSpline(_Degree, _Scaling, std::move(centres), std::move(polynomial)));
}
