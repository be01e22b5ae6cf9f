/*
 * Computes a radial function on [0, MaxRadius] that minimises a weighted sum of energies of its
 * derivatives, as a B-spline whose coefficients come from a banded linear system. The constructor
 * builds the knots, the basis and an empty matrix; AddEnergy accumulates terms in the matrix,
 * Solve fixes the end coefficients and computes the others, and GetSol rewrites the result as one
 * polynomial per arc. The calls must come in that order, since each reads members the previous one
 * filled. GetExternSolElem runs the whole sequence for a tabulated energy type.
 */
#include "QORMarshmallowSolElem.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <new>

#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "math/QORMathPolynomX.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsMultiForm.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"

namespace {

constexpr int kMinDegree = 2;
constexpr int kMaxDegree = 15;
// Caps both the energies that AddEnergy accepts and the derivative order the basis is built for.
constexpr int kMaxEnergyOrder = 4;
constexpr double kMaxGradingRatio = 0.98;  // above it the grading never ends
constexpr double kMinGrowthRatio = 1.001;  // at or below it the growth is no growth
constexpr double kFewKnotsDegree = 6;      // below this degree the last step is cut finer
// A last step cut finer than this many times is refused as a failed allocation: the
// basis keeps some twenty doubles per arc, so 1e7 arcs already take over a gigabyte.
constexpr double kMaxUniformSteps = 1e7;

// The extractors' kernel.
constexpr double kGraphScale = 1000.0;  // the graph of a kernel runs over x = 1000 r

// One term of an energy: factor times the integral of r^power f^(k1) f^(k2). The tables expand the
// squared norms of the derivatives of a radial function in space, where r^2 is the weight of the
// sphere of radius r.
struct EnergyTerm {
  int k1, k2, power;
  double factor;
};
constexpr EnergyTerm kOrder0[] = {{0, 0, 2, 1}};
constexpr EnergyTerm kOrder1[] = {{1, 1, 2, 1}};
// r^2 f''^2 + 2 f'^2: the weight r^2 cancels the 1/r^2 of the two tangential second derivatives
// f'/r, which leaves power 0.
constexpr EnergyTerm kOrder2[] = {{2, 2, 2, 1}, {1, 1, 0, 2}};
// Expands r^2 f'''^2 + 6 (f'' - f'/r)^2. The cross term -12 f' f''/r is entered as (1, 2) and (2,
// 1) with -6 each, because AddOneTermOfEnergy visits only j <= i and the matrix entry needs both
// products.
constexpr EnergyTerm kOrder3[] = {
    {3, 3, 2, 1}, {2, 2, 0, 6}, {1, 2, -1, -6}, {2, 1, -1, -6}, {1, 1, -2, 6}};
// Expands r^2 f4^2 + 12 (f3 - 2 f2/r + 2 f1/r^2)^2 + 24 (f2 - f1/r)^2 / r^2, where fk is the k-th
// derivative. For f1^2 / r^4 that gives 12 * 4 + 24 = 72, and for f2^2 / r^2 the same 72.
constexpr EnergyTerm kOrder4[] = {{4, 4, 2, 1},    {3, 3, 0, 12},  {3, 2, -1, -24}, {3, 1, -2, 24},
                                  {2, 3, -1, -24}, {1, 3, -2, 24}, {1, 1, -4, 72},  {2, 2, -2, 72},
                                  {2, 1, -3, -72}, {1, 2, -3, -72}};

// The energies of each type, its R-max order, power and coefficient.
struct EnergyType {
  std::vector<int> orders;
  // At MaxRadius the solution must match coef * r^power in value and in its derivatives up to
  // rMaxOrder.
  int rMaxOrder, power;
  double coef;
};
// Rows are indexed by the type number, so their order must not change. Types 0 and 1 have no
// energies and are refused with null, as are numbers from kTypeEnergyCount up. Row 16 combines
// energies 1 and 2 and joins -1/r in value and slope.
const EnergyType* TypeTable(int iType) {
  static const EnergyType table[] = {{{}, 0, 0, 0.0},          {{}, 0, 0, 0.0},
                                     {{3}, 2, 3, 1.0},         {{4}, 3, 5, -1.0},
                                     {{0, 3}, 0, -3, -1.0},    {{0, 4}, 0, -3, -1.0},
                                     {{1, 2, 3}, 1, -1, -1.0}, {{1, 2, 4}, 1, -1, -1.0},
                                     {{1, 3, 4}, 1, -1, -1.0}, {{1, 2, 3, 4}, 1, -1, -1.0},
                                     {{1, 3}, 1, -1, -1.0},    {{1, 4}, 1, -1, -1.0},
                                     {{2, 3}, 2, 1, -1.0},     {{2, 3, 4}, 1, 1, -1.0},
                                     {{2, 4}, 1, 1, -1.0},     {{3, 4}, 1, 3, 1.0},
                                     {{1, 2}, 1, -1, -1.0}};
  if (iType < 2 || iType >= QORMathMarshExternSolElem::kTypeEnergyCount) return nullptr;
  return &table[iType];
}

// Draws the solution as the curve (1000 r, 0, f(r)). A straight line is put on the solution's
// knots, so that x stays linear in r, and each control point then takes one coefficient as its z;
// iCoefs must hold one value per control point. The new form belongs to the caller.
QORMathNurbsMultiForm* CreateSolForm(QORSoftwareConfiguration* iConfig, const QORKnotVector& iKnots,
                                     const double* iCoefs, double iMaxRadius) {
  if (!iCoefs) return nullptr;
  const QORMathPoint ends[2] = {{0, 0, 0}, {kGraphScale * iMaxRadius, 0, 0}};
  const QORMathSetOfPoints line(2, ends);
  const QORKnotVector oneArc(1, 0, 1, 0.0, iMaxRadius);
  QORDmxNurbsMultiForm form(iConfig, &line, 0, &oneArc, 3, 1, nullptr, QORGetDefaultTolerance());
  form.ChangeKnotVector(&iKnots, 0, 0);
  for (int i = 1; i <= form.GetNumberOfControlPoints(); ++i) {
    QORMathPoint p = form.GetOneControlPoint(i);
    p.SetZ(iCoefs[i - 1]);
    form.SetOneControlPoint(i, p);
  }
  return new QORMathNurbsMultiForm(form);
}

}  // namespace

QORMarshmallowSolElem::QORMarshmallowSolElem(int iDegree, int iNbKnots, double iMaxRadius,
                                             double iRatio, double iMinStep,
                                             const QORTolerance* iTol)
    : _Tolerance(iTol), _Degree(iDegree), _MaxRadius(iMaxRadius) {
  // Returns before anything is built, so AddEnergy and Solve find no matrix and fail.
  if (iDegree < kMinDegree || iDegree > kMaxDegree) return;
  try {
    if (!BuildKnots(iNbKnots, iRatio, iMinStep)) return;
  } catch (const std::bad_alloc&) {
    _Knots.clear();
    staticWarningPtrNULL(QOR_HERE);
    return;
  }
  QORHYXOutput::GetOut() << "QORMarshmallowSolElem : MaxRadius = " << iMaxRadius
                         << ",  Degree = " << iDegree
                         << ", NbKnots = " << static_cast<int>(_Knots.size()) << QORendl;
  BuildBasis();
}

QORMarshmallowSolElem::~QORMarshmallowSolElem() {
  _Tolerance = nullptr;
}

// Fills _Knots in ascending order from 0 to MaxRadius in one of two ways. Without a knot count, q
// is the share of each knot taken as the gap below it and s is the smallest step. With a count, q
// is the growth from one gap to the next and s is unused.
bool QORMarshmallowSolElem::BuildKnots(int iNbKnots, double q, double s) {
  const double r = _MaxRadius;
  if (iNbKnots < 1) {
    if (q > kMaxGradingRatio) {
      QORHYXOutput::GetOut() << "QORMarshmallowSolElem :ratio invalide !!" << QORendl;
      return false;
    }
    // The negated comparison also refuses a NaN step.
    if (!(s > 0.0) || !std::isfinite(r)) return false;  // the grading would not end
    std::deque<double> knots{r};
    double x = r;
    while (x > s) {
      // Each gap is q times its knot while both the gap and the next knot exceed s; a
      // ratio too small to move x in floating point stops that growth too.
      const double y = (1.0 - q) * x;
      // With r = 2000, q = 0.125 and s = 0.01 the knots go 2000, 1750, 1531.25 and so on down,
      // until q * x is no longer above 0.01, that is, x <= 0.08.
      if (y > s && q * x > s && y < x) {
        x = y;
        knots.push_front(y);
        continue;
      }
      // The rest [0, x] in m + 1 equal steps, finer below degree 6.
      const double steps = std::floor(x / s + 0.5);
      if (!(steps < kMaxUniformSteps)) {  // more knots than a knot vector can count
        staticWarningPtrNULL(QOR_HERE);
        return false;
      }
      int m = static_cast<int>(steps);
      // For x = 0.08 and s = 0.01, m is 8, and degree 3 adds 2 * 3 = 6: the rest is cut into 15
      // steps of about 0.0053.
      if (_Degree < kFewKnotsDegree) m += 2 * (6 - _Degree);
      // As m + 1 exceeds x / s, h is below s. After m knots x has come down to h, so the outer
      // loop stops and 0 is added as the first knot.
      const double h = x / (m + 1);
      for (int i = 0; i < m; ++i) {
        x -= h;
        knots.push_front(x);
      }
    }
    knots.push_front(0.0);
    _Knots.assign(knots.begin(), knots.end());
    return true;
  }
  if (!(q > kMinGrowthRatio)) return false;
  // The gaps h, h q, h q^2 and so on must add up to r, and the geometric sum gives h. With 4
  // knots, q = 2 and r = 7, h = 7 / 7 = 1 and the knots are 0, 1, 3, 7.
  const double h = (q - 1.0) * r / (std::pow(q, iNbKnots - 1) - 1.0);
  _Knots.assign(iNbKnots, 0.0);
  for (int i = 1; i < iNbKnots; ++i) _Knots[i] = _Knots[i - 1] + h * std::pow(q, i - 1);
  // Replaces the summed value, which rounding may have moved, so that the last knot is exactly the
  // radius where the end conditions are evaluated.
  _Knots.back() = r;
  return true;
}

// The knot vector (its own error reported as a null pointer), the basis and the matrix;
// every creation that fails leaves the element unusable.
bool QORMarshmallowSolElem::BuildBasis() {
  try {
    if (!BuildKnotVector()) return false;
    // Derivatives up to the smaller of the degree and 4 cover each order that AddEnergy accepts.
    _BasisBB =
        std::make_unique<QORSingleVarBB>(_KnotVector.get(), std::min(_Degree, kMaxEnergyOrder));
  } catch (const std::bad_alloc&) {
    staticWarningPtrNULL(QOR_HERE);
    _KnotVector.reset();
    return false;
  }
  try {
    const int count = _BasisBB->GetNumberOfVertices();
    // Two basis functions overlap only when their indices differ by at most the degree, so the
    // diagonal and as many bands as the degree hold all the nonzero terms.
    _EnergyMatrix = std::make_unique<QORMathNxNBandSymMatrix>(count, _Degree + 1, 0.0);
  } catch (const std::bad_alloc&) {
    QORHYXOutput::GetOut() << " QORMarshmallowSolElem : Echec initialisation !!!!" << QORendl;
    return false;
  }
  // Unless other values are set, the solution is required to be 1 at MaxRadius.
  _RMaxConstraintValue[0] = 1.0;
  return true;
}

// Clamped: multiplicity degree + 1 at both ends, 1 inside.
bool QORMarshmallowSolElem::BuildKnotVector() {
  const int n = static_cast<int>(_Knots.size());
  std::vector<int> multiplicities(n, 1);
  // Full multiplicity makes the first coefficient the value at 0 and the last one the value at
  // MaxRadius, which Solve and SetRMaxConstraints rely on.
  multiplicities.front() = multiplicities.back() = _Degree + 1;
  try {
    if (_Tolerance) {
      std::unique_ptr<QORError> error;
      // An error can come back through the argument or as a QORError exception; both drop the
      // vector and return false. A failed allocation passes through to the handler in BuildBasis.
      _KnotVector = std::make_unique<QORKnotVector>(error, _Tolerance->GetLengthEpsilon(), _Degree,
                                                    0, n, _Knots.data(), multiplicities.data(), 0);
      if (error) {
        staticWarningPtrNULL(QOR_HERE);
        error->Flush();
        _KnotVector.reset();
        return false;
      }
    } else {
      _KnotVector =
          std::make_unique<QORKnotVector>(_Degree, 0, n, _Knots.data(), multiplicities.data(), 0);
    }
  } catch (QORError& error) {
    staticWarningPtrNULL(QOR_HERE);
    error.Flush();
    _KnotVector.reset();
    return false;
  }
  return true;
}

int QORMarshmallowSolElem::DegreeSol() const {
  return _BasisBB ? _BasisBB->GetDegree() : -999;
}
int QORMarshmallowSolElem::NbArcsSol() const {
  return _BasisBB ? _BasisBB->GetKnotVector()->GetNumberOfArcs() : 0;
}

void QORMarshmallowSolElem::SetZeroConstraintOrder(int k) {
  // The order is only ever raised here, so a stronger condition that an energy asked for is kept.
  _ZeroConstraintOrder = std::max(_ZeroConstraintOrder, k);
}
void QORMarshmallowSolElem::SetRMaxConstraintOrder(int k) {
  _RMaxConstraintOrder = std::max(_RMaxConstraintOrder, k);
}
void QORMarshmallowSolElem::SetRMaxConstraintValue(int k, double v) {
  if (k >= 0 && k <= 3) _RMaxConstraintValue[k] = v;
}

// Adds the energy of order k to the matrix and raises the end conditions it needs. An order
// outside 0 to 4, or above the degree, returns 1 before anything has changed.
int QORMarshmallowSolElem::AddEnergy(int k, double w) {
  if (!_EnergyMatrix) return 1;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (k < 0 || k > kMaxEnergyOrder) {
    out << " QORMarshmallowSolElem : L'Energie d'ordre " << k << " Invalide !!!!" << QORendl;
    return 1;
  }
  if (!_BasisBB) return staticErrorPtrNULL(QOR_HERE, 1);
  const int degree = _BasisBB->GetDegree();
  if (degree < 0) return 1;
  if (k > degree) {
    out << " QORMarshmallowSolElem : ordre d'energie = " << k << QORendl;
    out << "                         est trop grande pour un degree = " << degree << QORendl;
    out << "                         Vous devrez utiliser un degree au moins egal a l'energie "
        << QORendl;
    return 1;
  }
  // The lowest order is handed to the exported element; the highest decides which conditions at 0
  // Solve imposes afterwards.
  if (k <= _MinEnergyOrder) _MinEnergyOrder = static_cast<short>(k);
  if (k > _MaxEnergyOrder) _MaxEnergyOrder = static_cast<short>(k);
  if (_ZeroConstraintOrder < 0) _ZeroConstraintOrder = 0;
  // From order 3 on the energy contains f'^2 / r^2 or a higher negative power, whose integral from
  // 0 is finite only if f' vanishes there, so the second coefficient is held as well.
  if (k > 2) _ZeroConstraintOrder = std::max(_ZeroConstraintOrder, 1);
  if (_RMaxConstraintOrder < 0) _RMaxConstraintOrder = 0;
  // The coefficient is read at this moment, so it must be set before the first energy is added.
  // With 50, order 1 keeps the weight w, order 2 gets w / 50 and order 3 gets w / 2500.
  const double weight = w * std::pow(_NormalizationCoeff, 1 - k);
  switch (k) {
    case 0:
      return AddEnergy0(weight);
    case 1:
      return AddEnergy1(weight);
    case 2:
      return AddEnergy2(weight);
    case 3:
      return AddEnergy3(weight);
    default:
      return AddEnergy4(weight);
  }
}

namespace {
template <std::size_t N, class Add>
int AddTerms(const EnergyTerm (&terms)[N], double w, Add&& add) {
  // Stops at the first term that fails; terms added before it stay in the matrix.
  for (const EnergyTerm& t : terms)
    if (add(t.k1, t.k2, t.power, t.factor * w) != 0) return 1;
  return 0;
}
}  // namespace

#define QOR_ENERGY_TERMS(table) \
  AddTerms(table, w,            \
           [this](int a, int b, int p, double v) { return AddOneTermOfEnergy(a, b, p, v); })
int QORMarshmallowSolElem::AddEnergy0(double w) {
  return QOR_ENERGY_TERMS(kOrder0);
}
int QORMarshmallowSolElem::AddEnergy1(double w) {
  return QOR_ENERGY_TERMS(kOrder1);
}
int QORMarshmallowSolElem::AddEnergy2(double w) {
  return QOR_ENERGY_TERMS(kOrder2);
}
int QORMarshmallowSolElem::AddEnergy3(double w) {
  return QOR_ENERGY_TERMS(kOrder3);
}
int QORMarshmallowSolElem::AddEnergy4(double w) {
  return QOR_ENERGY_TERMS(kOrder4);
}
#undef QOR_ENERGY_TERMS

// M(i - 1, j - 1) += W ∫ over the shared arcs of r^p B_i^(k1) B_j^(k2), for j <= i.
int QORMarshmallowSolElem::AddOneTermOfEnergy(int iK1, int iK2, int iPower, double iWeight) {
  if (!_EnergyMatrix || !_BasisBB) return staticErrorPtrNULL(QOR_HERE, 1);
  const int n = _BasisBB->GetNumberOfVertices();
  for (int i = 1; i <= n; ++i) {
    int first = 0, last = 0;
    _BasisBB->GetIMinMax(i, first, last);
    // Starting at the lowest function that shares an arc with i and stopping at i fills one
    // triangle of the symmetric matrix. Vertices count from 1, matrix rows from 0.
    for (int j = first; j <= i; ++j) {
      const double v = _BasisBB->LocalProductIntegrated(i, j, iK1, iK2, iPower);
      _EnergyMatrix->SetCoef(i - 1, j - 1, _EnergyMatrix->GetCoef(i - 1, j - 1) + iWeight * v);
    }
  }
  return 0;
}

// Fixes the last coefficients so that the derivatives 0 to the R-max order at MaxRadius
// take their values. False when the basis cannot carry that order.
bool QORMarshmallowSolElem::SetRMaxConstraints(std::vector<int>& ioFree) {
  const int n = static_cast<int>(_Sol.size());
  const int d = _BasisBB->GetDegree();
  // Values are kept for orders 0 to 3 only, so a higher order is treated as 3.
  const int order = std::min(_RMaxConstraintOrder, 3);
  if (order > _BasisBB->GetDerivativeOrder() || order > d || n < order + 1) return false;
  const double* knots = _KnotVector->GetKnots();
  const int arcs = _KnotVector->GetNumberOfArcs();
  const double h = knots[arcs] - knots[arcs - 1];
  const double* v = _RMaxConstraintValue;
  std::vector<double> deriv(d + 1);
  int firstVertex = 0;
  _Sol[n - 1] = v[0], ioFree[n - 1] = 0;
  // The slope at a clamped end is d (last - previous) / h, solved here for the previous
  // coefficient. For -1/r at 2000 with d = 3 and a last arc of 250: the value is -0.0005, the
  // slope 2.5e-7, and this coefficient becomes about -0.000521.
  if (order >= 1) _Sol[n - 2] = _Sol[n - 1] - h * v[1] / d, ioFree[n - 2] = 0;
  if (order >= 2) {
    // At the end knot only the last three functions have a second derivative. Two of their
    // coefficients are already known, so the condition yields the third; hence the steps must run
    // from order 0 upward.
    _BasisBB->EvalBasisDeriv(2, _MaxRadius, firstVertex, deriv.data());
    _Sol[n - 3] = (v[2] - _Sol[n - 2] * deriv[d - 1] - _Sol[n - 1] * deriv[d]) / deriv[d - 2];
    ioFree[n - 3] = 0;
  }
  if (order >= 3) {
    // The same elimination one order higher: deriv is refilled with third derivatives, and the
    // coefficient just found at n - 3 is used.
    _BasisBB->EvalBasisDeriv(3, _MaxRadius, firstVertex, deriv.data());
    _Sol[n - 4] =
        (v[3] - _Sol[n - 3] * deriv[d - 2] - _Sol[n - 2] * deriv[d - 1] - _Sol[n - 1] * deriv[d]) /
        deriv[d - 3];
    ioFree[n - 4] = 0;
  }
  return true;
}

// Minimises the energy over the coefficients whose flag in free is 1; those flagged 0 keep the
// value stored in _Sol. Once the matrix and basis are there, a failure returns 1 and clears _Sol,
// which GetEnergy and the export take as no solution.
int QORMarshmallowSolElem::Solve() {
  if (!_EnergyMatrix || !_BasisBB) return staticErrorPtrNULL(QOR_HERE, 1);
  const int n = _BasisBB->GetNumberOfVertices();
  _Sol.assign(n, 0.0);
  std::vector<int> free(n, 1);
  // Held coefficients beyond the last one cannot be: the solve fails.
  if (_ZeroConstraintOrder >= n) {
    _Sol.clear();
    return 1;
  }
  for (int i = 0; i <= _ZeroConstraintOrder; ++i) _Sol[i] = 0.0, free[i] = 0;
  // Must follow the loop, which has just set this coefficient to 0. When only the value is fixed
  // at MaxRadius, the function is held at 1 at r = 0.
  if (_RMaxConstraintOrder == 0) _Sol[0] = 1.0, free[0] = 0;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  out << "QORMarshmallowSolElem::Solve : _ZeroConstraintOrder = " << _ZeroConstraintOrder
      << QORendl;
  if (!SetRMaxConstraints(free)) {
    _Sol.clear();
    return 1;
  }
  try {
    double* x = _Sol.data();
    // _Sol is input and output at once: it enters with the held values and 0 elsewhere, and leaves
    // with the solution.
    _EnergyMatrix->SolveCholesky(&x, 1, free.data());
  } catch (QORError& error) {
    _Sol.clear();
    out << " QORMarshmallowSolElem : Echec du Solve !!!!" << QORendl;
    error.Flush();
  }
  // The handler above only clears the vector; this test turns that into the failure code.
  if (_Sol.empty()) return 1;
  // The slope at 0 is proportional to the difference of the first two coefficients.
  if (_MaxEnergyOrder >= 2) _Sol[1] = _Sol[0];  // zero slope at 0
  if (_MaxEnergyOrder >= 4) {
    std::vector<double> third(_BasisBB->GetDegree() + 1);
    int firstVertex = 0;
    _BasisBB->EvalBasisDeriv(3, 0.0, firstVertex, third.data());
    // When the first two coefficients are 0, this choice cancels the third derivative at 0. Index
    // 3 exists because order 4 is accepted only from degree 4 up.
    _Sol[3] = -(third[2] * _Sol[2]) / third[3];
  }
  out << " QORMarshmallowSolElem::Solve() :Normalization = " << _NormalizationCoeff << QORendl;
  out << " QORMarshmallowSolElem::Solve() :Energy = " << GetEnergy() << QORendl;
  return 0;
}

int QORMarshmallowSolElem::SolveWithMonomialConstraints(int iRMaxOrder, int iPower, int iZeroOrder,
                                                        double iCoef) {
  _ZeroConstraintOrder = std::max(_ZeroConstraintOrder, iZeroOrder);
  // Replaces whatever order the energies had raised, whereas the order at 0 is only raised.
  _RMaxConstraintOrder = iRMaxOrder;
  const double r = _MaxRadius;
  double p = 1.0;
  if (iPower >= 1)
    p = std::pow(r, iPower);
  else if (r > QORGetDefaultTolerance()->GetEpsilon())
    p = 1.0 / std::pow(r, -iPower);
  // Each pass differentiates the monomial once more. For power 3 and r = 2, p runs 8, 12, 12,
  // which are r^3, 3 r^2 and 6 r.
  for (int k = 0; k <= iRMaxOrder; ++k) {
    if (k <= 3) _RMaxConstraintValue[k] = iCoef * p;
    p = (iPower - k) * p / r;
  }
  return Solve();
}

double QORMarshmallowSolElem::GetEnergy() const {
  // -999 stands for no solution; the energy proper is half of Sol^T M Sol.
  if (_Sol.empty() || !_BasisBB || !_EnergyMatrix) return -999.0;
  std::vector<double> y(_Sol.size());
  _EnergyMatrix->Multiply(_Sol.data(), y.data());
  double e = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) e += _Sol[i] * y[i];
  return 0.5 * e;
}

int QORMarshmallowSolElem::GetSol(QORKnotVector& oKnotVector, const double*& oCoefs) const {
  // Points into _Sol, not to a copy: valid until the next Solve or the end of this object.
  oCoefs = _Sol.empty() ? nullptr : _Sol.data();
  if (!_KnotVector) return 1;
  oKnotVector = *_KnotVector;
  return 0;
}

QORMathMarshExternSolElem* QORMarshmallowSolElem::GetSol() const {
  if (!_BasisBB) return nullptr;
  const int degree = _BasisBB->GetDegree(), arcs = NbArcsSol();
  if (degree < 0 || arcs < 1) return nullptr;
  QORMathMarshExternSolElem* element =
      CreateQORMathMarshExternSolElemPWP(degree, arcs, _MinEnergyOrder);
  if (!element) return nullptr;
  // The new element's own arrays are filled in place; if that fails, the element is released
  // rather than handed out half filled.
  if (GetSol(GetKnotsQORMathMarshExternSolElemPWP(element),
             GetCoefPolQORMathMarshExternSolElemPWP(element),
             GetShiftPolQORMathMarshExternSolElemPWP(element)) != 0) {
    element->Release();
    return nullptr;
  }
  element->AddRef();
  return element;
}

// Per arc: Σ_k sol[f - 1 + k] times the coefficients of basis polynomial k of the arc
// (global on the first arc, local on the others), with the arc's shift.
int QORMarshmallowSolElem::GetSol(double* oKnots, double* oCoefPol, double* oShiftPol) const {
  if (!oKnots || !oCoefPol || !oShiftPol || _Sol.empty() || !_KnotVector)
    return staticErrorPtrNULL(QOR_HERE, 1);
  const int arcs = _KnotVector->GetNumberOfArcs(), d = _KnotVector->GetDegree();
  if (arcs < 1 || d < 0) return staticErrorPtrNULL(QOR_HERE, 1);
  const double* knots = _KnotVector->GetKnots();
  std::copy(knots, knots + arcs + 1, oKnots);
  std::vector<QORMathPolynomX*> basis(d + 1, nullptr);
  for (int a = 1; a <= arcs; ++a) {
    if (a == 1)
      _KnotVector->GetPolynomialBasisForOneArc(a, basis.data());
    else
      _KnotVector->GetShiftedPolynomialBasisForOneArc(a, basis.data());
    // Takes ownership of this arc's polynomials, so they are freed after each pass and on the
    // early returns too.
    std::vector<std::unique_ptr<QORMathPolynomX>> owned(basis.begin(), basis.end());
    if (!owned[0]) return staticErrorPtrNULL(QOR_HERE, 1);
    const int first = _KnotVector->FirstVertexForOneArc(a);
    // Each arc owns d + 1 consecutive slots: for degree 3, arc 2 starts at index 4.
    double* c = oCoefPol + static_cast<std::size_t>(a - 1) * (d + 1);
    std::fill(c, c + d + 1, 0.0);
    for (int k = 0; k <= d; ++k) {
      if (!owned[k]) return staticErrorPtrNULL(QOR_HERE, 1);
      const double* pk = owned[k]->GetCoefficients();
      for (int e = 0; e <= std::min(d, owned[k]->GetDegree()); ++e)
        c[e] += _Sol[first - 1 + k] * pk[e];
    }
    oShiftPol[a - 1] = knots[a - 1] + owned[0]->GetShift();
  }
  return 0;
}

QORMathMarshExternSolElem* QORMarshmallowMixedEnergy::GetExternSolElem(
    QORSoftwareConfiguration* iConfig, QORMathMarshExternSolElem::TypeEnergy iType,
    double iNormalization, QORMathNurbsMultiForm** oForm, const QORTolerance* iTol, int iDegree,
    double iMaxRadius) {
  if (oForm) *oForm = nullptr;
  const EnergyType* type = TypeTable(iType);
  if (!type) return nullptr;
  // The negative count selects the graded knots, with ratio 0.125 and smallest step 0.01.
  QORMarshmallowSolElem element(iDegree, -99, iMaxRadius, 0.125, 0.01, iTol);
  element.SetNormalizationCoeff(iNormalization);
  for (int order : type->orders) element.AddEnergy(order, 1.0);
  if (element.SolveWithMonomialConstraints(type->rMaxOrder, type->power, 0, type->coef) != 0 ||
      !element.IsSolOK()) {
    QORHYXOutput::GetOut()
        << "QORMarshmallowMixedEnergy::GetExternSolElem : Echec du SolveInQuotient !!!! "
        << QORendl;
    return nullptr;
  }
  QORMathMarshExternSolElem* result = element.GetSol();
  if (oForm) {
    QORKnotVector knots(3);
    const double* coefs = nullptr;
    // coefs points into the local element, which is still alive while the form is created.
    element.GetSol(knots, coefs);
    *oForm = CreateSolForm(iConfig, knots, coefs, iMaxRadius);
  }
  if (result) result->SetTypeEnergy(iType);
  return result;
}
