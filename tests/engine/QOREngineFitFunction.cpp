/*
 * Fits a B-spline surface, or a curve, to target points by weighted least squares, and answers the
 * calls by which a plate engine drives such a fit. The unknown is `_Delta`, its knots and poles,
 * which nearly every method reads. A round assembles the points into a matrix, takes the solved
 * poles back through `SetSolution`, measures each point against its tolerance and raises the
 * weights of those that miss. Knots can be inserted between rounds, and saved copies of `_Delta`
 * let a round be undone or two be combined. `InitFunction` has to come before the first
 * evaluation, because the constructors set knots but no poles.
 */
#include "QOREngineFitFunction.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "PlateFE/src/containers/QORFEOuterProduct.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "math/QORMathNxNBandSymMatrix.h"

namespace {
// Relative to 1/tolerance²: a weight is held at or below 1e8/tolerance², so a point of tolerance
// 0.1 can reach 1e10.
constexpr double kWeightCap = 1e8;
double Square(double x) {
  return x * x;
}
}  // namespace

// The sizes of `_Weights` and `_Assembled` are read from `_Points`, since `iPoints` is empty once
// moved from. Members are initialized in the order of their declaration, so `_Points` must stay
// declared before those two.
QOREngineFitFunction::QOREngineFitFunction(int iDegree, int iArcsU, int iArcsV, double iU0,
                                           double iU1, double iV0, double iV1,
                                           std::vector<FitPinpoint> iPoints, int iStorage)
    : _Degree(iDegree),
      _Storage(iStorage),
      _ArcsU(iArcsU),
      _ArcsV(iArcsV),
      _U0(iU0),
      _U1(iU1),
      _V0(iV0),
      _V1(iV1),
      _Points(std::move(iPoints)),
      _InitialU(iDegree, 0, iArcsU, iU0, iU1 - iU0),
      _InitialV(iDegree, 0, iArcsV, iV0, iV1 - iV0),
      _Weights(_Points.size(), 0.0),
      _Assembled(_Points.size(), 0.0) {
  _Delta.knotsU = _InitialU;
  _Delta.knotsV = _InitialV;
  _Engine = std::make_unique<QORMathPlateFEBasic>(iDegree, iDegree, 2, this);
}

// The curve case. The v direction keeps a one-arc knot vector on [0, 1] as a placeholder, while
// the engine is given degree 0 there; the methods that count poles or evaluate test `_Curve` and
// leave v out.
QOREngineFitFunction::QOREngineFitFunction(int iDegree, int iArcs, double iU0, double iU1,
                                           std::vector<FitPinpoint> iPoints)
    : _Degree(iDegree),
      _Storage(2),
      _Curve(true),
      _ArcsU(iArcs),
      _ArcsV(1),
      _U0(iU0),
      _U1(iU1),
      _V0(0.0),
      _V1(1.0),
      _Points(std::move(iPoints)),
      _InitialU(iDegree, 0, iArcs, iU0, iU1 - iU0),
      _InitialV(iDegree, 0, 1, 0.0, 1.0),
      _Weights(_Points.size(), 0.0),
      _Assembled(_Points.size(), 0.0) {
  _Delta.knotsU = _InitialU;
  _Delta.knotsV = _InitialV;
  _Engine = std::make_unique<QORMathPlateFEBasic>(iDegree, 0, 2, this);
}

QOREngineFitFunction::~QOREngineFitFunction() = default;

// Poles per coordinate; the arrays of poles and right-hand sides hold three times as many. Degree
// 3 with 3 arcs has 6 poles a direction, so such a surface has 36 poles and 108 values. The count
// follows the current knots and changes with an insertion.
int QOREngineFitFunction::NumberOfVertices() const {
  const int nu = _Delta.knotsU.GetNumberOfVertices();
  return _Curve ? nu : nu * _Delta.knotsV.GetNumberOfVertices();
}

// The degree + 1 basis values per direction at a parameter, with the first pole each set applies
// to. A point touches only these poles, which is what keeps the assembled matrix banded.
QOREngineFitFunction::Row QOREngineFitFunction::BasisRow(double u, double v) const {
  Row row;
  const QORSingleVarBB bu(&_Delta.knotsU, 0), bv(&_Delta.knotsV, 0);
  row.bu.resize(static_cast<size_t>(_Delta.knotsU.GetDegree()) + 1);
  bu.EvalBasisDeriv(0, u, row.firstU, row.bu.data());
  // Pole numbers are counted from 0 in this class, so the index received is moved down by one.
  --row.firstU;
  if (_Curve) {
    // A single factor 1 in v lets the tensor loops of the callers serve curves and surfaces alike.
    row.bv = {1.0};
    row.firstV = 0;
    return row;
  }
  row.bv.resize(static_cast<size_t>(_Delta.knotsV.GetDegree()) + 1);
  bv.EvalBasisDeriv(0, v, row.firstV, row.bv.data());
  --row.firstV;
  return row;
}

// Poles are stored coordinate by coordinate, and within one, u runs fastest. With nu = 6, n = 36,
// firstU = 2 and firstV = 1, the term a = 1, b = 2 uses q = 3·6 + 3 = 21, whose x, y and z are at
// 21, 57 and 93.
std::array<double, 3> QOREngineFitFunction::Evaluate(double u, double v) const {
  const Row row = BasisRow(u, v);
  const int nu = _Delta.knotsU.GetNumberOfVertices(), n = NumberOfVertices();
  std::array<double, 3> p{};
  for (size_t b = 0; b < row.bv.size(); ++b) {
    for (size_t a = 0; a < row.bu.size(); ++a) {
      const int q = (row.firstV + static_cast<int>(b)) * nu + row.firstU + static_cast<int>(a);
      for (int c = 0; c < 3; ++c) p[c] += row.bu[a] * row.bv[b] * _Delta.poles[c * n + q];
    }
  }
  return p;
}

// Surface minus target, neither weighted nor divided by the tolerance; the callers scale it.
std::vector<double> QOREngineFitFunction::Residual(int k) const {
  const std::array<double, 3> p = Evaluate(_Points[k].u, _Points[k].v);
  return {p[0] - _Points[k].target[0], p[1] - _Points[k].target[1], p[2] - _Points[k].target[2]};
}

// Measures a candidate set of poles by putting it in `_Delta` for the time of the sum, then
// putting the former poles back, so the object is briefly changed although the method is const.
// `iPoles` must fit the current knots. A single point missed by 2 tolerances gives √(4/2) ≈ 1.414.
double QOREngineFitFunction::LeastSquares(const std::vector<double>& iPoles) const {
  QOREngineFitFunction* self = const_cast<QOREngineFitFunction*>(this);
  const std::vector<double> kept = _Delta.poles;
  self->_Delta.poles = iPoles;
  double s = 0.0;
  for (size_t k = 0; k < _Points.size(); ++k) {
    const std::vector<double> r = Residual(static_cast<int>(k));
    s += (Square(r[0]) + Square(r[1]) + Square(r[2])) / Square(_Points[k].tolerance);
  }
  self->_Delta.poles = kept;
  return std::sqrt(s / 2.0);
}

// Adds the normal equations of the points, weight·ψψᵀ on the left and weight·target·ψ on the
// right. Nothing is cleared first, so a caller can add to an earlier assembly, with negative
// weights too if they have to come down.
void QOREngineFitFunction::Assemble(QORFEMatrix* ioM, double* ioRhs,
                                    const std::vector<double>& iWeights) const {
  const int nu = _Delta.knotsU.GetNumberOfVertices(), n = NumberOfVertices();
  // The coupled form is recognized from the matrix itself: a band matrix of size 3n holds the
  // three coordinates together, one of size n serves them all in turn.
  const bool coupled = ioM->GetMatrixType() == 2 && ioM->GetSizeOfMatrix() == 3 * n;
  const QORFERhs rhs(ioRhs, nu, n, coupled);
  QORFESparseVector psi;
  for (size_t k = 0; k < _Points.size(); ++k) {
    // When only changes of weight are assembled, this passes over the points whose weight stayed
    // the same before their basis is evaluated.
    if (iWeights[k] == 0.0) continue;
    const Row row = BasisRow(_Points[k].u, _Points[k].v);
    psi.SetTensorProduct(row.firstU, static_cast<int>(row.bu.size()), row.bu.data(), row.firstV,
                         static_cast<int>(row.bv.size()), row.bv.data());
    // The type number decides the static cast, and whatever is neither 0 nor 1 is taken for a band
    // matrix.
    switch (ioM->GetMatrixType()) {
      case 0:
        QORFEAddOuterProduct(QORFEPPSink(*static_cast<QORFESparsePPMatrix*>(ioM)), psi,
                             iWeights[k]);
        break;
      case 1:
        QORFEAddOuterProduct(QORFELSCSink(*static_cast<QORFESparseLSCMatrix*>(ioM)), psi,
                             iWeights[k]);
        break;
      default: {
        QORMathNxNBandSymMatrix* m = static_cast<QORFEBandSymMatrix*>(ioM)->GetBandSymMatrix();
        if (coupled) {
          // The three components of a point side by side, the same term on each.
          for (size_t i = 0; i < psi.entries.size(); ++i) {
            const QORFEEntry& p = psi.entries[i];
            // The matrix is symmetric, so each pair of entries is added once.
            for (size_t j = 0; j <= i; ++j) {
              const QORFEEntry& q = psi.entries[j];
              // Coordinate c of pole P is row 3P + c: poles 7 and 5 meet at rows 21, 22, 23 and
              // columns 15, 16, 17. Different coordinates never get a common term.
              const int P = p.b * nu + p.a, Q = q.b * nu + q.a;
              const double v = iWeights[k] * p.value * q.value;
              for (int c = 0; c < 3; ++c)
                m->SetCoef(3 * P + c, 3 * Q + c, m->GetCoef(3 * P + c, 3 * Q + c) + v);
            }
          }
          break;
        }
        // The last offset suits rows packed one after another, the first b growing from 1 to b
        // coefficients: the diagonal of row i ≥ b − 1 is then at i·b + (3 − b)b/2 − 1. For b = 4
        // the offset is −3 and row 3 gives 9, the last of 1 + 2 + 3 + 4 coefficients.
        const int b = m->GetBandOfMatrix();
        QORFEAddOuterProduct(QORFEBandSink(m->GetBandSymCoef(), b, (3 - b) * b / 2 - 1, nu), psi,
                             iWeights[k]);
      }
    }
    rhs.Add(psi, iWeights[k], _Points[k].target.data());
  }
}

// A reference solution that goes round the engine's solver: the points are assembled with the
// given weights, the engine's energy is added and the full matrix is eliminated directly. The sum
// has to be nonsingular, and the energy has to belong to the current knots.
std::vector<double> QOREngineFitFunction::DenseSolve(const std::vector<double>& iWeights,
                                                     QORMathPlateFEBasic& iEngine) const {
  const int n = NumberOfVertices();
  std::vector<double> a(static_cast<size_t>(n) * n, 0.0), rhs(3 * static_cast<size_t>(n), 0.0);
  // A band as wide as the matrix leaves room for every pair of poles, and the size n selects the
  // uncoupled form, one matrix for three right-hand sides.
  QORFEBandSymMatrix band(n, n);
  Assemble(&band, rhs.data(), iWeights);
  QORMathNxNBandSymMatrix* e = iEngine.GetEnergy()->GetBandMatrix();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // The symmetric matrices are read with row ≥ column, and the value is mirrored into the full
      // array.
      const int r = std::max(i, j), c = std::min(i, j);
      a[i * n + j] = band.GetBandSymMatrix()->GetCoef(r, c) + (e ? e->GetCoef(r, c) : 0.0);
    }
  }
  // Gaussian elimination with partial pivoting, three right-hand sides.
  std::vector<double> b(rhs);
  for (int col = 0; col < n; ++col) {
    int piv = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r * n + col]) > std::fabs(a[piv * n + col])) piv = r;
    }
    if (piv != col) {
      for (int j = 0; j < n; ++j) std::swap(a[col * n + j], a[piv * n + j]);
      for (int c = 0; c < 3; ++c) std::swap(b[c * n + col], b[c * n + piv]);
    }
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r * n + col] / a[col * n + col];
      if (f == 0.0) continue;
      // Columns left of `col` are not needed again, so the update starts at the pivot column.
      for (int j = col; j < n; ++j) a[r * n + j] -= f * a[col * n + j];
      for (int c = 0; c < 3; ++c) b[c * n + r] -= f * b[c * n + col];
    }
  }
  std::vector<double> x(3 * static_cast<size_t>(n), 0.0);
  for (int c = 0; c < 3; ++c) {
    // Back substitution from the last row up, as each unknown needs those after it.
    for (int r = n - 1; r >= 0; --r) {
      double s = b[c * n + r];
      for (int j = r + 1; j < n; ++j) s -= a[r * n + j] * x[c * n + j];
      x[c * n + r] = s / a[r * n + r];
    }
  }
  return x;
}

// Counts the knots between the two ends of the initial vector: 3 arcs have 4 knots and give 2.
// Later insertions do not show here.
int QOREngineFitFunction::GetNumberOfArcs(int iDir, int& oNb) {
  oNb = (iDir == 1 ? _InitialU : _InitialV).GetNumberOfKnots() - 2;
  return 0;
}

int QOREngineFitFunction::ComputeResult() {
  ++_ResultCalls;
  return 0;
}

// Dividing by the squared tolerance makes errors count in units of tolerance: with `iWeight` 1, a
// tolerance of 0.1 gives 100 and one of 0.01 gives 10000. This must precede `UpdateWeights`, which
// multiplies and so cannot lift a weight of 0.
int QOREngineFitFunction::InitWeights(double iWeight, bool) {
  for (size_t k = 0; k < _Points.size(); ++k) _Weights[k] = iWeight / Square(_Points[k].tolerance);
  return 0;
}

// Hands each point's squared error, in units of tolerance, to the cuttings at its parameter;
// either cutting may be null. An error of 0.03 at tolerance 0.01 adds 9 to the sum and gives a
// ratio of 3.
int QOREngineFitFunction::AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                              double& oSum, bool, double* ioRatioMax) {
  oSum = 0.0;
  double ratioMax = 0.0;
  for (size_t k = 0; k < _Points.size(); ++k) {
    const std::vector<double> r = Residual(static_cast<int>(k));
    const double e = (Square(r[0]) + Square(r[1]) + Square(r[2])) / Square(_Points[k].tolerance);
    oSum += e;
    ratioMax = std::max(ratioMax, std::sqrt(e));
    if (ioCutU) ioCutU->AddWeight(_Points[k].u, e);
    if (ioCutV) ioCutV->AddWeight(_Points[k].v, e);
  }
  if (ioRatioMax) *ioRatioMax = ratioMax;
  // The forced failure strikes only calls that purely measure, with a ratio wanted and no cutting;
  // the outputs are filled even then.
  return _FailMeasures && ioRatioMax && !ioCutU && !ioCutV ? 1 : 0;
}

// Takes 3n values laid out for the current knots, so any insertion must already be done.
int QOREngineFitFunction::SetSolution(const double* iSol, QORSingleVarBB*, QORSingleVarBB*) {
  ++_SolutionCalls;
  if (_RelaxationPending) {
    _RelaxationPending = false;
    // Completes the record opened by `UpdateWeights`. If the number of poles changed in between,
    // before and after cannot be compared pole by pole, and the record is dropped.
    if (_Relaxations.back().before.size() == 3 * static_cast<size_t>(NumberOfVertices())) {
      _Relaxations.back().after.assign(iSol, iSol + 3 * NumberOfVertices());
    } else {
      _Relaxations.pop_back();
    }
  }
  _Delta.poles.assign(iSol, iSol + 3 * NumberOfVertices());
  return 0;
}

int QOREngineFitFunction::InitFunction(int, int, int, int& oMultU, int& oMultV) {
  _Delta.knotsU = _InitialU;
  _Delta.knotsV = _InitialV;
  _Delta.poles.assign(3 * static_cast<size_t>(NumberOfVertices()), 0.0);
  // With nothing counted as assembled, the next accumulating `UpdateMatrix` adds the full weights
  // again.
  std::fill(_Assembled.begin(), _Assembled.end(), 0.0);
  // A knot of multiplicity degree − 2 leaves two continuous derivatives: 3 for degree 5.
  oMultU = oMultV = _Degree - 2;
  return 0;
}

// Describes the fit before any solve: with a zero surface, a point's error is the length of its
// target. `oSum` and `oNb` are thus the squared ratios and the number of points out of tolerance
// at the start. Without points it returns 1 and leaves the outputs alone, as there is no mean to
// take.
int QOREngineFitFunction::GetToleranceStats(double& oTolMean, double& oTolMin, int& oNbConstraint,
                                            double& oSum, double& oW1, double& oW2, double& oW3,
                                            int& oNb) {
  if (_Points.empty()) return 1;
  oTolMean = 0.0;
  oTolMin = 1e300;
  oSum = 0.0;
  oNb = 0;
  for (const FitPinpoint& p : _Points) {
    oTolMean += p.tolerance;
    oTolMin = std::min(oTolMin, p.tolerance);
    const double t2 = Square(p.target[0]) + Square(p.target[1]) + Square(p.target[2]);
    oSum += t2 / Square(p.tolerance);
    if (std::sqrt(t2) > p.tolerance) ++oNb;
  }
  oTolMean /= static_cast<double>(_Points.size());
  oNbConstraint = static_cast<int>(_Points.size());
  oW1 = 1.0;
  oW2 = oW3 = 0.0;
  return 0;
}

int QOREngineFitFunction::GetMaxOrders(int& oU, int& oV) {
  oU = oV = 0;
  return 0;
}

// The vectors are lent, not copied, and remain the initial ones whatever is inserted. A curve has
// no v vector, but its v bounds are still set.
int QOREngineFitFunction::GetKnotVectorsAndBounds(const QORKnotVector*& oU,
                                                  const QORKnotVector*& oV, double& oUMin,
                                                  double& oUMax, double& oVMin, double& oVMax) {
  oU = &_InitialU;
  oV = _Curve ? nullptr : &_InitialV;
  oUMin = _U0, oUMax = _U1, oVMin = _V0, oVMax = _V1;
  return 0;
}

// Lends the live knots, which later insertions and restores change under the caller. `ioNeedsV` is
// written for a curve only.
int QOREngineFitFunction::GetDeltaKnotVectors(bool& ioNeedsV, const QORKnotVector*& oU,
                                              const QORKnotVector*& oV, int, short) {
  oU = &_Delta.knotsU;
  oV = &_Delta.knotsV;
  if (_Curve) {
    ioNeedsV = false;
    oV = nullptr;
  }
  return 0;
}

// Storage 3 is the band type 2 in coupled form; other values pass through as the type. Two poles
// of one span differ by at most degV·nu + degU: for a bicubic with nu = 6 that is 21, within the
// band of 24. The band depends on the current u knots, so it has to be asked again after an
// insertion.
int QOREngineFitFunction::ComputeWhichMatrix(int& oWhich, int& oBand, bool& oCoupled,
                                             int& oBandCoupled, QORSingleVarBB*, QORSingleVarBB*) {
  oWhich = _Storage == 3 ? 2 : _Storage;
  oBand = _Curve ? _Delta.knotsU.GetDegree() + 1
                 : (_Delta.knotsV.GetDegree() + 1) * _Delta.knotsU.GetNumberOfVertices();
  oCoupled = _Storage == 3;
  oBandCoupled = 3 * oBand;
  return 0;
}

int QOREngineFitFunction::InitSol(double* ioSol) {
  std::copy(_Delta.poles.begin(), _Delta.poles.end(), ioSol);
  return 0;
}

// The saved copy is spent whether or not it is restored, so a second restore changes nothing.
int QOREngineFitFunction::RestoreInitSurface(bool iRestore) {
  if (iRestore && _Init) _Delta = *_Init;
  _Init.reset();
  return 0;
}

int QOREngineFitFunction::SaveInitSurface() {
  _Init = std::make_unique<Delta>(_Delta);
  return 0;
}

// Read back by source 5 of `SelectDeltaSurface`.
int QOREngineFitFunction::SaveDeltaSurface() {
  _Best = std::make_unique<Delta>(_Delta);
  return 0;
}

// Read back by source 6 of `SelectDeltaSurface`.
int QOREngineFitFunction::SaveCurrentDeltaSurface() {
  _Current = std::make_unique<Delta>(_Delta);
  return 0;
}

int QOREngineFitFunction::SaveDeltaSurfaceForCutU() {
  _CutU = std::make_unique<Delta>(_Delta);
  return 0;
}

int QOREngineFitFunction::SaveDeltaSurfaceForCutV() {
  _CutV = std::make_unique<Delta>(_Delta);
  return 0;
}

// Makes a saved state current. A state that was not saved leaves `_Delta` as it is and still
// returns 0. Sources 5 and 6 use up their copy, while the two cut states stay for further
// selections.
int QOREngineFitFunction::SelectDeltaSurface(int iSource) {
  switch (iSource) {
    case 1:
      return 0;
    case 2:
      if (_CutU) _Delta = *_CutU;
      return 0;
    case 3:
      if (_CutV) _Delta = *_CutV;
      return 0;
    case 4:
      if (_CutU && _CutV && _Inserts) {
        // Both insertions kept: the knots of each, poles for the solve that follows.
        _Delta.knotsU = _CutU->knotsU;
        // Neither saved state has poles for the combined knots, so they are zeroed only to give
        // the array its new size.
        _Delta.knotsV = _CutV->knotsV;
        _Delta.poles.assign(3 * static_cast<size_t>(NumberOfVertices()), 0.0);
      } else if (_CutU && _CutV) {
        // Without insertion both states share the same knots, so their poles can be averaged one
        // by one.
        _Delta = *_CutU;
        for (size_t q = 0; q < _Delta.poles.size(); ++q) {
          _Delta.poles[q] = 0.5 * _CutU->poles[q] + 0.5 * _CutV->poles[q];
        }
      }
      return 0;
    case 5:
      // Tested before the copy is touched, so the best state survives the forced failure.
      if (_FailBest) return 1;
      if (_Best) _Delta = *_Best;
      _Best.reset();
      return 0;
    case 6:
      if (_Current) _Delta = *_Current;
      _Current.reset();
      return 0;
    default:
      return 1;
  }
}

// Raises the weight of each point out of tolerance. The first status is −1 if none is, 1 if
// weights were raised, and 2 as soon as one such point is already at its cap. With a relaxation
// given, the violated parameters are registered there and a record of the poles is opened for
// `SetSolution` to complete.
int QOREngineFitFunction::UpdateWeights(double& oRatioMax, int& oStatus1, int& oStatus2,
                                        int& oStatus3, int& ioOrder,
                                        QORPlateFELocalRelax* ioRelax) {
  // While scripted answers remain, they replace the measurement: no weight changes and no
  // relaxation is recorded.
  if (_ScriptAt < _Script.size()) {
    const ScriptedUpdate& u = _Script[_ScriptAt++];
    oRatioMax = u.ratio;
    oStatus1 = u.status;
    oStatus2 = oStatus3 = 0;
    return 0;
  }
  if (ioRelax) {
    _Relaxations.push_back({_Delta.poles,
                            {},
                            std::vector<bool>(NumberOfVertices(), false),
                            _Delta.knotsU.GetNumberOfVertices()});
    _RelaxationPending = true;
  }
  const int nu = _Delta.knotsU.GetNumberOfVertices();
  oRatioMax = 0.0;
  oStatus2 = oStatus3 = 0;
  oStatus1 = -1;
  for (size_t k = 0; k < _Points.size(); ++k) {
    const std::vector<double> r = Residual(static_cast<int>(k));
    const double ratio =
        std::sqrt(Square(r[0]) + Square(r[1]) + Square(r[2])) / _Points[k].tolerance;
    oRatioMax = std::max(oRatioMax, ratio);
    if (ratio <= 1.0) continue;
    if (ioRelax) {
      const double uv[2] = {_Points[k].u, _Points[k].v};
      ioRelax->AddUV(uv);
      // Flags the poles whose basis functions act at the violated point, on the same numbering as
      // the solution.
      const Row row = BasisRow(uv[0], uv[1]);
      for (size_t b = 0; b < row.bv.size(); ++b) {
        for (size_t a = 0; a < row.bu.size(); ++a) {
          const size_t q = (row.firstV + b) * nu + row.firstU + a;
          _Relaxations.back().nearViolated[q] = true;
        }
      }
    }
    const double cap = kWeightCap / Square(_Points[k].tolerance);
    if (_Weights[k] >= cap) {
      oStatus1 = std::max(oStatus1, 2);
      continue;
    }
    // The factor is the squared ratio, held to 100 a round: a ratio of 3 multiplies by 9, one of
    // 20 by 100 instead of 400.
    _Weights[k] = std::min(cap, _Weights[k] * std::min(100.0, ratio * ratio));
    oStatus1 = std::max(oStatus1, 1);
  }
  ioOrder = 100;
  return 0;
}

// The weighted sum of squared errors of a zero surface, the constant term of the quadratic being
// minimized; the current poles play no part.
int QOREngineFitFunction::ComputeLeastSquares(double& oValue) {
  oValue = 0.0;
  for (size_t k = 0; k < _Points.size(); ++k) {
    const FitPinpoint& p = _Points[k];
    oValue += _Weights[k] * (Square(p.target[0]) + Square(p.target[1]) + Square(p.target[2]));
  }
  return 0;
}

int QOREngineFitFunction::GetNumberOfPatches(int& oNb) {
  oNb = _Delta.knotsU.GetNumberOfArcs() * (_Curve ? 1 : _Delta.knotsV.GetNumberOfArcs());
  // The failure latches: with 3 set, the first two calls can succeed and the third and later ones
  // fail, though the count is still written.
  if (++_PatchCalls == _FailPatchesFromCall) _FailPatches = true;
  return oNb > 0 && !_FailPatches ? 0 : 1;
}

// Merges the new knots into one direction of the current vector. The poles are reset to zero at
// the new size, so the shape is lost until a solve or a restore.
int QOREngineFitFunction::InsertionKnot(const double* iKnots, const int* iMults, int iNb,
                                        int iDir) {
  if (!_Inserts) return 1;
  QORKnotVector& kv = iDir == 1 ? _Delta.knotsU : _Delta.knotsV;
  std::map<double, int> knots;
  for (int k = 1; k <= kv.GetNumberOfKnots(); ++k) knots[kv.GetKnot(k)] = kv.GetKnotMultiplicity(k);
  // The map sorts the knots and joins those exactly equal. The larger multiplicity wins, not the
  // sum: 0.5 present once and inserted with 2 ends with 2.
  for (int k = 0; k < iNb; ++k) knots[iKnots[k]] = std::max(knots[iKnots[k]], iMults[k]);
  std::vector<double> values;
  std::vector<int> mults;
  for (const auto& [t, m] : knots) {
    values.push_back(t);
    mults.push_back(m);
  }
  kv = QORKnotVector(kv.GetDegree(), 0, static_cast<int>(values.size()), values.data(),
                     mults.data(), 0);
  _Delta.poles.assign(3 * static_cast<size_t>(NumberOfVertices()), 0.0);
  ++_Insertions;
  return 0;
}

// Returns a copy kept per direction, which a later insertion does not disturb; it holds until the
// next call for the same direction. Repeated knots appear once.
const double* QOREngineFitFunction::GetDeltaKnots(int iDir, int& oNb) {
  const QORKnotVector& kv = iDir == 1 ? _Delta.knotsU : _Delta.knotsV;
  std::vector<double>& keep = _Knots[iDir == 1 ? 0 : 1];
  keep.assign(kv.GetKnots(), kv.GetKnots() + kv.GetNumberOfKnots());
  oNb = static_cast<int>(keep.size());
  return keep.data();
}

const QORKnotVector* QOREngineFitFunction::GetDeltaKnotVector(int iDir) {
  return iDir == 1 ? &_Delta.knotsU : &_Delta.knotsV;
}

// Spreads the squared error ratios over the arcs of one direction. They are added to the caller's
// array, which must already hold a value for every arc, whereas the total and the largest ratio
// start again from 0.
int QOREngineFitFunction::EvalErrorPerArc(int iDir, QORPlateFECutting*, double** ioErrPerArc,
                                          double**, double& ioEQ, double* oRatioMax) {
  const QORKnotVector& kv = iDir == 1 ? _Delta.knotsU : _Delta.knotsV;
  ioEQ = 0.0;
  if (oRatioMax) *oRatioMax = 0.0;
  for (size_t k = 0; k < _Points.size(); ++k) {
    const std::vector<double> r = Residual(static_cast<int>(k));
    const double e = (Square(r[0]) + Square(r[1]) + Square(r[2])) / Square(_Points[k].tolerance);
    // Arcs are numbered from 1, the array from 0.
    const int arc = kv.SearchArcFromParameter(iDir == 1 ? _Points[k].u : _Points[k].v);
    (*ioErrPerArc)[arc - 1] += e;
    ioEQ += e;
    if (oRatioMax) *oRatioMax = std::max(*oRatioMax, std::sqrt(e));
  }
  return 0;
}

// Frees what the six pointers hold, so each must be null or own its object, and `iModel` must not
// be among them. Only the first system is built, with the model's type and size; the other two
// come back null, and the caller owns the results.
int QOREngineFitFunction::FillMatrix(QORFEMatrix* iModel, QORFEMatrix** oM1, double** oRhs1,
                                     QORFEMatrix** oM2, double** oRhs2, QORFEMatrix** oM3,
                                     double** oRhs3, QORSingleVarBB*, QORSingleVarBB*) {
  for (QORFEMatrix** m : {oM1, oM2, oM3}) {
    delete *m;
    *m = nullptr;
  }
  for (double** b : {oRhs1, oRhs2, oRhs3}) {
    delete[] * b;
    *b = nullptr;
  }
  *oM1 = iModel->Clone();
  (*oM1)->Reset();
  *oRhs1 = new double[3 * static_cast<size_t>(NumberOfVertices())]();
  // The weights here are plain 1/tolerance², untouched by the increases of `UpdateWeights`.
  std::vector<double> unit(_Points.size());
  for (size_t k = 0; k < _Points.size(); ++k) unit[k] = 1.0 / Square(_Points[k].tolerance);
  Assemble(*oM1, *oRhs1, unit);
  return 0;
}

int QOREngineFitFunction::UpdateMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB*,
                                       QORSingleVarBB*, int) {
  // Accumulating, the matrix receives the change of weights since its last assembly.
  std::vector<double> w(_Weights);
  // A point assembled at 100 and now at 900 adds 800. That is right only if the matrix and
  // right-hand side still hold the previous assembly, on the same knots.
  if (_Accumulate) {
    for (size_t k = 0; k < w.size(); ++k) w[k] -= _Assembled[k];
  } else {
    ioM->Reset();
    std::fill(ioRhs, ioRhs + 3 * static_cast<size_t>(NumberOfVertices()), 0.0);
  }
  Assemble(ioM, ioRhs, w);
  _Assembled = _Weights;
  return 0;
}

// Each requested direction gets the whole of `iMax`, not a share of it, and a negative limit
// counts as 0.
int QOREngineFitFunction::ComputeAllowedCuts(bool iU, bool iV, int& oNbU, int& oNbV, int iMax) {
  oNbU = iU ? std::max(0, iMax) : 0;
  oNbV = iV ? std::max(0, iMax) : 0;
  return 0;
}
