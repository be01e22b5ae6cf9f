/*
 * Answers the engine's questions during a solve: it builds the deformation, converts it between
 * parameter spaces, weighs and measures the constraints, fills the linear system and writes the
 * dumps. InitFunction makes a zero delta, InitChangementVariables the scaling, and
 * GetDeltaKnotVectors moves the delta into solver parameters; the system is then filled, and
 * SetSolution writes the solved points back. Cutting works on the user delta, which must be
 * converted again before the next assembly can see its new knots. ComputeResult finally adds the
 * user delta to the curve. The containers receive the same change of variables and coordinate
 * functions, which SetInitCurve refreshes with each new delta.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints1D.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints1D.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "PlateFE/src/solvers/QORFESolverForms.h"
#include "PlateFE/src/solvers/QORMathBeamFEImp.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathFunctionX.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxHomogenization.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Knots closer than this are one knot when a returned vector is compared with the delta.
constexpr double kSameKnot = 1e-15;
// A parameter range below this keeps the change of variables as it is.
constexpr double kMinimalRange = 1e-15;

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

void WriteKnots(const QORKnotVector* iKnots) {
  QORHYXOutput& out = Trace();
  // Knots are numbered from 1, and the separator goes before each one but the first, giving for
  // example 0 ; 0.5 ; 1.
  for (int k = 1; k <= iKnots->GetNumberOfKnots(); ++k) {
    if (k > 1) out << " ; ";
    out << iKnots->GetKnot(k);
  }
  out << QORendl;
}
}  // namespace

// ---- Knots and arcs --------------------------------------------------------------------

int QORMathBeamFEImp::GetNumberOfArcs(int, int& oNb) {
  if (!_Curve) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oNb = _Curve->GetKnotVector()->GetNumberOfKnots() - 2;
  return kSuccess;
}

int QORMathBeamFEImp::GetNumberOfPatches(int& oNb) {
  // Zero is what the caller reads if there is no delta or no arc. The count comes from the solver
  // delta, so knots changed only in the user delta do not show yet.
  oNb = 0;
  if (!_SolverDelta) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const QORKnotVector* knots = _SolverDelta->GetKnotVector();
  if (!knots || knots->GetNumberOfArcs() < 1) return kFailure;
  oNb = knots->GetNumberOfArcs();
  return kSuccess;
}

// The array belongs to the user delta and must not be kept across a call that changes or drops
// that curve. oNb is not written when the answer is null.
const double* QORMathBeamFEImp::GetDeltaKnots(int iDir, int& oNb) {
  const QORKnotVector* knots = GetDeltaKnotVector(iDir);
  if (!knots) return nullptr;
  oNb = knots->GetNumberOfKnots();
  return knots->GetKnots();
}

// Direction 1 is the only one a beam has. The user delta is made here if missing, so a plain query
// can fill that cache.
const QORKnotVector* QORMathBeamFEImp::GetDeltaKnotVector(int iDir) {
  if (iDir != 1 || MakeUserDelta() != kSuccess) {
    staticWarningPtrNULL(QOR_HERE);
    return nullptr;
  }
  return _UserDelta->GetKnotVector();
}

// Gives the knots and bounds of the curve to deform, not those of the delta. Without a curve it
// still succeeds, with a null oU.
int QORMathBeamFEImp::GetKnotVectorsAndBounds(const QORKnotVector*& oU, const QORKnotVector*& oV,
                                              double& oUMin, double& oUMax, double& oVMin,
                                              double& oVMax) {
  oU = _Curve ? _Curve->GetKnotVector() : nullptr;
  oV = nullptr;
  oUMin = _UMin;
  oUMax = _UMax;
  oVMin = oVMax = 0.0;
  return kSuccess;
}

// Inserts knots, given in user parameters, into the user delta alone. The solver delta keeps its
// old knots until GetDeltaKnotVectors is called with mode 2.
int QORMathBeamFEImp::InsertionKnot(const double* iKnots, const int* iMult, int iNb, int iDir) {
  if (MakeUserDelta() != kSuccess) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (iDir != 1) {
    Trace() << "*** Error QORMathBeamFEImp::InsertionKnot" << QORendl;
    return kFailure;
  }
  try {
    for (int k = 0; k < iNb; ++k) _UserDelta->KnotInsertion(iKnots[k], iMult[k]);
  } catch (const QORError&) {
    return kFailure;
  }
  return kSuccess;
}

// Takes out of the user delta the interior knots that iKnots no longer has; it never adds any.
// With own knots 0, 0.25, 0.5, 1 and returned knots 0, 0.5, 1, the knot 0.25 finds no match and is
// removed, while 0.5 stays.
void QORMathBeamFEImp::SetReturnedDeltaKnotVector(int iDir, const QORKnotVector* iKnots) {
  if (iDir != 1 || !_UserDelta || !iKnots) return staticWarningPtrNULL(QOR_HERE);
  // A copy is needed because KnotRemoval changes the vector being walked.
  const QORKnotVector own = *_UserDelta->GetKnotVector();
  if (own.GetKnot(1) - iKnots->GetKnot(1) > kSameKnot) {
    Trace() << " *** QORMathBeamFEImp::SetReturnedDeltaKnotVector : changement d'espace "
               "Parametric detecte"
            << QORendl;
    return;
  }
  // Both lists increase: one forward scan of the kept knots serves every own knot.
  int kept = 2;
  // The scans run from the second knot to the last but one, so the end knots are never candidates
  // for removal.
  const int lastKept = iKnots->GetNumberOfKnots() - 1;
  for (int k = 2; k < own.GetNumberOfKnots(); ++k) {
    const double t = own.GetKnot(k);
    while (kept <= lastKept && iKnots->GetKnot(kept) < t - kSameKnot) ++kept;
    const bool found = kept <= lastKept && std::fabs(iKnots->GetKnot(kept) - t) <= kSameKnot;
    // Removal takes the full multiplicity, so the knot disappears instead of merely getting
    // smoother.
    if (!found) _UserDelta->KnotRemoval(t, own.GetKnotMultiplicity(k));
  }
}

// Needs SaveDeltaSurfaceForCutU first, since the count starts from that copy. A curve has one arc
// fewer than its distinct knots: with a maximum of 64 and 5 knots, 64 - 5 + 1 leaves 60 cuts,
// which iMax may lower further. A maximum of zero or less allows none.
int QORMathBeamFEImp::ComputeAllowedCuts(bool, bool, int& oNbU, int& oNbV, int iMax) {
  oNbV = 0;
  oNbU = 0;
  if (!_Saved.cutU || !_Saved.cutU->GetKnotVector()) return kFailure;
  if (_MaxNumberOfArcs > 0) {
    oNbU = std::max(_MaxNumberOfArcs - _Saved.cutU->GetKnotVector()->GetNumberOfKnots() + 1, 0);
  }
  oNbU = std::min(oNbU, iMax);
  return kSuccess;
}

// ---- The delta and its copies ----------------------------------------------------------

int QORMathBeamFEImp::InitFunction(int iDegree, int, int iEnergyOrder, int& oMult, int&) {
  // Builds the starting delta, a null deformation, and gives in oMult the multiplicity for
  // interior knots. The delta is still in user parameters on return, because its knots come
  // straight from the curve.
  if (!_Curve) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _SolverDelta.reset();
  if (!_DefineInit) {
    const QORKnotVector* curveKnots = _Curve->GetKnotVector();
    if (!curveKnots || curveKnots->GetNumberOfKnots() < 1)
      return staticErrorPtrNULL(QOR_HERE, kFailure);
    const double a = curveKnots->GetKnot(1);
    const double b = curveKnots->GetKnot(curveKnots->GetNumberOfKnots());
    std::unique_ptr<QORKnotVector> knots;
    // Both branches describe one arc from a to b. The second states the end knots with
    // multiplicity iDegree + 1 and can report an error against the parametric tolerance.
    if (_CodeLevel < 6) {
      knots = std::make_unique<QORKnotVector>(iDegree, 0, 1, a, b - a);
    } else {
      const double values[2] = {a, b};
      const int mults[2] = {iDegree + 1, iDegree + 1};
      std::unique_ptr<QORError> error;
      knots = std::make_unique<QORKnotVector>(error, Tolerance().GetParametricEpsilon(), iDegree, 0,
                                              2, values, mults);
      if (error) return staticErrorPtrNULL(QOR_HERE, kFailure);
    }
    // The copy only supplies an object to fill: Set replaces its knots and points. One arc of
    // degree n has n + 1 points, so degree 5 takes 18 zeros.
    _SolverDelta = std::make_unique<QORMathNurbsMultiForm>(*_Curve);
    const std::vector<double> zeros(3 * (static_cast<size_t>(iDegree) + 1), 0.0);
    _SolverDelta->Set(*knots, 3, 1, zeros.data(), nullptr);
  } else {
    // Here the curve is copied for its knots and degree; its points are set to zero further down.
    _SolverDelta = std::make_unique<QORMathNurbsMultiForm>(*_Curve);
  }
  // Continuity kept at interior knots: C2 below degree 6, C3 from there, at least the
  // energy's order minus one and the caller's minimum.
  int p = _SolverDelta->GetDegree();
  // Degree 5 with energy order 3 and a minimum of 2 gives c = 2 and a multiplicity of 3. Degree 2
  // is not above c = 2, so p is taken as 3 and the multiplicity is 1.
  const int c = std::max({p < 6 ? 2 : 3, iEnergyOrder - 1, _MinimalContinuity});
  if (p <= c) {
    Trace() << "Warning : Insuficent UDegree in PlateFE : Automatic Increasing !" << QORendl;
    p = c + 1;  // for the multiplicity only: the delta keeps its degree
  }
  oMult = p - c;
  if (_DefineInit) {
    // Copied because the loop rewrites the knots of the delta while it reads this list.
    const QORKnotVector knots = *_SolverDelta->GetKnotVector();
    const bool target = _Engine && _Engine->GetQTargetMode();
    for (int k = 2; k < knots.GetNumberOfKnots(); ++k) {
      const int m = knots.GetKnotMultiplicity(k);
      // In target mode a knot that is already multiple enough is left alone. The others are
      // removed whole and put back, so they end with exactly oMult.
      if (target && m >= oMult) continue;
      _SolverDelta->KnotRemoval(knots.GetKnot(k), m);
      _SolverDelta->KnotInsertion(knots.GetKnot(k), oMult);
    }
  }
  // Zero points make the delta a null deformation whatever shape the knot changes left.
  const QORMathPoint zero(0.0, 0.0, 0.0);
  for (int i = 1; i <= _SolverDelta->GetNumberOfControlPoints(); ++i)
    _SolverDelta->SetOneControlPoint(i, zero);
  // Null keeps the delta just built and derives its coordinate functions again from the zero
  // points.
  SetInitCurve(nullptr);
  return kSuccess;
}

int QORMathBeamFEImp::InitChangementVariables() {
  // An existing scaling is kept unless a user delta is present. With neither a scaling nor a delta
  // there is nothing to convert yet, and the call still succeeds.
  if (!_UserDelta && (_CV || !_SolverDelta)) return kSuccess;
  const double range = _UMax - _UMin;
  // A normalization of 50 over the range [0, 10] gives a factor of 5. A range that is too small,
  // or still negative because no curve was set, keeps the previous object.
  if (range > kMinimalRange) _CV = std::make_unique<QORChangementVariables>(_Normalization / range);
  return kSuccess;
}

// Hands out the solver delta's knots, after converting a delta from user parameters if the mode
// asks for it. Any mode other than 1 and 2 returns the present knots unchanged.
int QORMathBeamFEImp::GetDeltaKnotVectors(bool& ioNeedsV, const QORKnotVector*& oU,
                                          const QORKnotVector*& oV, int iEnergyOrder, short iMode) {
  ioNeedsV = false;
  oU = oV = nullptr;
  if (!_CV) {
    staticWarningPtrNULL(QOR_HERE);
    return kFailure;
  }
  if (iMode == 1 || iMode == 2) {
    // Mode 1 converts the delta InitFunction has just left in user parameters; repeating it would
    // scale the knots twice. Mode 2 brings back a user delta whose knots were changed or that was
    // selected from a saved copy.
    const QORMathNurbsMultiForm* source = iMode == 1 ? _SolverDelta.get() : _UserDelta.get();
    // The conversion is finished before SetInitCurve drops the user delta it reads. A null
    // conversion makes SetInitCurve keep the present solver delta.
    const Curve converted(source ? _CV->ConvertCurve(source) : nullptr);
    if (SetInitCurve(converted.get()) > 0) {
      Trace() << " QORMathBeamFEImp::GetDeltaKnotVectors ERROR !!! " << QORendl;
      return kFailure;
    }
  }
  if (!_SolverDelta || !_SolverDelta->GetKnotVector()) {
    staticWarningPtrNULL(QOR_HERE);
    return kFailure;
  }
  // A polynomial of lower degree has a zero derivative of the energy's order, so degree 2 is
  // refused for order 3.
  if (_SolverDelta->GetDegree() < iEnergyOrder) {
    Trace() << "Erreur : degree insuffisant" << QORendl;
    return kFailure;
  }
  oU = _SolverDelta->GetKnotVector();
  return kSuccess;
}

int QORMathBeamFEImp::InitSol(double* ioSol) {
  const int n = _SolverDelta ? _SolverDelta->GetNumberOfControlPoints() : 0;
  if (n < 1) {
    Trace() << " QORMathBeamFEImp::InitSol error1" << QORendl;
    return kFailure;
  }
  // All x come first, then all y, then all z, so ioSol needs room for 3n values. With 4 points,
  // the second goes to entries 1, 5 and 9.
  for (int i = 0; i < n; ++i) {
    const QORMathPoint p = _SolverDelta->GetOneControlPoint(i + 1);
    ioSol[i] = p.GetX();
    ioSol[n + i] = p.GetY();
    ioSol[2 * n + i] = p.GetZ();
  }
  return kSuccess;
}

// Reads the layout InitSol writes, not the 3i + c order of the coupled system. The vertex count of
// iU must match the points of the solver delta.
int QORMathBeamFEImp::SetSolution(const double* iSol, QORSingleVarBB* iU, QORSingleVarBB*) {
  if (!_SolverDelta || !iU) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int n = iU->GetNumberOfVertices();
  for (int i = 1; i <= n; ++i)
    _SolverDelta->SetOneControlPoint(
        i, QORMathPoint(iSol[i - 1], iSol[n + i - 1], iSol[2 * n + i - 1]));
  // The points were changed in place, so the coordinate functions and the user delta made from the
  // old ones must be renewed.
  return SetInitCurve(nullptr);
}

// The saved copy is dropped in both cases, so each SaveInitSurface serves one call. Restoring with
// nothing saved keeps the current delta and only refreshes what depends on it.
int QORMathBeamFEImp::RestoreInitSurface(bool iRestore) {
  int code = kSuccess;
  if (iRestore) code = SetInitCurve(_SavedInit.get());
  _SavedInit.reset();
  return code;
}

// This copy is in solver parameters, unlike those of the three save methods below, so it can go
// back without a conversion.
int QORMathBeamFEImp::SaveInitSurface() {
  if (!_SolverDelta) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _SavedInit = std::make_unique<QORMathNurbsMultiForm>(*_SolverDelta);
  return kSuccess;
}

int QORMathBeamFEImp::SaveDeltaSurface() {
  if (MakeUserDelta() != kSuccess) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORFESolverForms::KeepCopy(_Saved.best, _UserDelta.get());
  return kSuccess;
}

int QORMathBeamFEImp::SaveCurrentDeltaSurface() {
  if (MakeUserDelta() != kSuccess) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORFESolverForms::KeepCopy(_Saved.current, _UserDelta.get());
  return kSuccess;
}

// ComputeAllowedCuts counts the arcs of this copy, so it has to be taken before the cuts are
// planned.
int QORMathBeamFEImp::SaveDeltaSurfaceForCutU() {
  if (MakeUserDelta() != kSuccess) return kFailure;
  QORFESolverForms::KeepCopy(_Saved.cutU, _UserDelta.get());
  return kSuccess;
}

// Puts the chosen delta into the user delta; the solver delta does not follow until it is
// converted. A beam has no mean delta to offer, so that source answers with a failure.
int QORMathBeamFEImp::SelectDeltaSurface(int iSource) {
  auto fromSolution = [this](Curve&) { return MakeUserDelta(); };
  auto noMean = [](Curve&) { return kFailure; };
  return QORFESolverForms::SelectDelta(iSource, _UserDelta, _Saved, fromSolution, noMean);
}

int QORMathBeamFEImp::ComputeResult() {
  if (!_Curve || !_CV) return kFailure;
  // Dropped at once, so that a failure below leaves no result instead of an outdated one.
  _Result.reset();
  if (MakeUserDelta() != kSuccess) return kFailure;
  // The sum is made in user parameters, the space of the curve; adding the solver delta would mix
  // two parameter ranges.
  _Result = QORFESolverForms::SumOf<QORMathNurbsMultiForm>(*_Curve, *_UserDelta);
  return _Result && _Result->GetKnotVector() ? kSuccess : kFailure;
}

// ---- Constraints: weights, statistics, errors ------------------------------------------

int QORMathBeamFEImp::InitWeights(double iWeight, bool iUniform) {
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Terms already in the matrix carry the old weights, so the next UpdateMatrix must start from
  // zero.
  SetAccumulateInMatrix(false);
  // The stored factors come from GetToleranceStats, so it has to run before this call to count. A
  // weight of 10 with a stored factor of 0.2 gives 100 times 0.02, that is 2.
  _PPCs->InitWeights(iWeight * _PPCWeight, _CV.get(), iUniform);
  _LSCs->InitWeights(iWeight * _LSCWeight, _CV.get(), iUniform);
  return kSuccess;
}

// Both containers add their errors to the same U cutting, which is cleared first so that earlier
// passes do not count twice. oSum stays 0 when either one fails.
int QORMathBeamFEImp::AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting*,
                                          double& oSum, bool iFlag, double* ioRatioMax) {
  oSum = 0.0;
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (ioCutU) ioCutU->ResetWeights();
  const double p = _PPCs->AddErrorsToCutting(_CV.get(), _Fx.get(), _Fy.get(), _Fz.get(), ioCutU,
                                             ioRatioMax, iFlag, false);
  const double l =
      _LSCs->AddErrorsToCutting(_CV.get(), _Fx.get(), _Fy.get(), _Fz.get(), ioCutU, iFlag);
  // A negative answer is a container's failure, not an error to add.
  if (p < 0.0 || l < 0.0) return kFailure;
  oSum = p + l;
  // Comes last because it works on the weights both containers have put into the cutting.
  QORFESolverForms::SpreadUniformShare(ioCutU);
  return kSuccess;
}

// The two return codes are added, so a failure of either container shows in the answer while
// oValue still gets both sums.
int QORMathBeamFEImp::ComputeLinearLeastSquares(double& oValue, bool iFlag) {
  oValue = 0.0;
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double p = 0.0, l = 0.0;
  const int code =
      _PPCs->ComputeLeastSquares(p, _CV.get(), _Fx.get(), _Fy.get(), _Fz.get(), iFlag) +
      _LSCs->ComputeLeastSquares(l, _CV.get(), _Fx.get(), _Fy.get(), _Fz.get(), iFlag);
  oValue = p + l;
  return code;
}

int QORMathBeamFEImp::GetMaxTotalOrder() {
  if (!_PPCs || !_LSCs) return -1;
  return std::max(_PPCs->GetMaxOrder(), _LSCs->GetMaxOrder());
}

int QORMathBeamFEImp::GetMaxOrders(int& oU, int& oV) {
  // A curve has no V derivatives, hence -1; oU also stays at -1 if the containers are missing.
  oV = -1;
  oU = -1;
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oU = std::max(_PPCs->GetMaxOrder(), _LSCs->GetMaxOrder());
  return kSuccess;
}

// Collects the tolerances of both constraint kinds and turns them into relative weights, which are
// kept for InitWeights as well as returned.
int QORMathBeamFEImp::GetToleranceStats(double& oTolMean, double& oTolMin, int& oNbConstraint,
                                        double& oSum, double& oW1, double& oW2, double& oW3,
                                        int& oNb) {
  oTolMean = 1.0;
  oTolMin = 1e25;
  oNbConstraint = 0;
  oW1 = oW2 = oW3 = 1.0;
  oNb = 0;
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Neutral weights are stored first, so a return for lack of constraints does not leave the
  // factors of an earlier solve.
  _PPCWeight = _LSCWeight = _ThirdWeight = 1.0;
  double tP = 0.0, mP = 0.0, sL = 0.0, tL = 0.0, mL = 0.0;
  int nP = 0, nL = 0;
  _PPCs->ComputeToleranceStats(oSum, tP, mP, nP, _CV.get(), false);
  _LSCs->ComputeToleranceStats(sL, tL, mL, nL, _CV.get());
  oSum += sL;
  const int n = nP + nL;
  if (n < 1) return SurfGeoErrorMessg(" NbConstraint<1 ", kFailure, QOR_HERE);
  // The larger mean tolerance is the reference. With 0.1 for pinpoints and 0.02 for linear
  // scalars, the weights are 1 and 0.2.
  double t = tP > tL ? tP : tL;
  const double m = tP > tL ? mP : mL;
  const double eps = QORGetDefaultTolerance()->GetEpsilon();
  // Raising a tiny mean to the tolerance keeps the two divisions below away from zero; the call
  // goes on after the warning.
  if (t < eps) {
    t = eps;
    SurfGeoErrorMessg(" !!!!!ATTENTION!!!!!!  TolMoy<QOREpsg ", kFailure, nullptr, 0);
  }
  oW1 = std::min(tP / t, 1.0);
  oW2 = std::min(tL / t, 1.0);
  oW3 = 0.0;
  oTolMean = t;
  oTolMin = m;
  oNbConstraint = oNb = n;
  _PPCWeight = oW1;
  _LSCWeight = oW2;
  _ThirdWeight = oW3;
  return kSuccess;
}

// Uses only the sums of the tolerance statistics and, unlike GetToleranceStats, leaves the stored
// weights alone.
int QORMathBeamFEImp::ComputeLeastSquares(double& oValue) {
  oValue = 0.0;
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double sP = 0.0, tP = 0.0, mP = 0.0, sL = 0.0, tL = 0.0, mL = 0.0;
  int nP = 0, nL = 0;
  _PPCs->ComputeToleranceStats(sP, tP, mP, nP, _CV.get(), false);
  _LSCs->ComputeToleranceStats(sL, tL, mL, nL, _CV.get());
  oValue = sP + sL;
  return kSuccess;
}

// Each container reports its own status, and ioOrder passes through the pinpoints before the
// linear scalars see it. The return value only tells that the containers exist. Local relaxation
// is offered to the pinpoints alone.
int QORMathBeamFEImp::UpdateWeights(double& oRatioMax, int& oStatus1, int& oStatus2, int& oStatus3,
                                    int& ioOrder, QORPlateFELocalRelax* ioRelax) {
  oStatus3 = 0;
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oStatus1 = _PPCs->UpdateWeights(_Fx.get(), _Fy.get(), _Fz.get(), _CV.get(), ioOrder, oRatioMax,
                                  100, ioRelax);
  double r2 = 0.0;
  oStatus2 = _LSCs->UpdateWeights(_Fx.get(), _Fy.get(), _Fz.get(), _CV.get(), ioOrder, r2, 100);
  // The linear scalars get their own ratio variable, so the larger of the two survives instead of
  // the last one written.
  oRatioMax = std::max(oRatioMax, r2);
  return kSuccess;
}

int QORMathBeamFEImp::EvalLevelRatios(double& oRatio) {
  if (!_PPCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Loading levels exist for pinpoints only, so the linear scalars have no part in this ratio.
  oRatio = _PPCs->EvalLevelRatios(_Fx.get(), _Fy.get(), _Fz.get(), _CV.get());
  return kSuccess;
}

// Splits the pinpoint error over the arcs of the user delta, so the array behind ioErrPerArc must
// match the arcs of that curve. The cutting and the ratio are cleared before the container adds to
// them.
int QORMathBeamFEImp::EvalErrorPerArc(int iDir, QORPlateFECutting* ioCut, double** ioErrPerArc,
                                      double**, double& ioEQ, double* oRatioMax) {
  if (iDir != 1 || !_PPCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const QORKnotVector* knots = GetDeltaKnotVector(1);
  if (!knots || !ioErrPerArc) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (ioCut) ioCut->ResetWeights();
  if (oRatioMax) *oRatioMax = 0.0;
  ioEQ = _PPCs->EvalErrorPerArc(_CV.get(), _Fx.get(), _Fy.get(), _Fz.get(), knots, *ioErrPerArc,
                                ioCut, oRatioMax);
  return kSuccess;
}

int QORMathBeamFEImp::ActivateViolatedArrays(int iMaxOrder, QORPlateFELocalRelax* ioRelax) {
  if (!_PPCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return _PPCs->ActivateViolatedArrays(_Fx.get(), _Fy.get(), _Fz.get(), _CV.get(), iMaxOrder,
                                       ioRelax);
}

void QORMathBeamFEImp::SetGlobalPPCWeight(double iWeight) {
  if (_PPCs) _PPCs->SetGlobalWeight(iWeight);
}

bool QORMathBeamFEImp::ActivateNextLevel() {
  if (!_PPCs) {
    staticWarningPtrNULL(QOR_HERE);
    return false;
  }
  return _PPCs->ActivateNextLevel();
}

double QORMathBeamFEImp::GetPercent() {
  // Without a container there is nothing left to load, and the answer is 1.
  return _PPCs ? _PPCs->GetPercent() : 1.0;
}

// The flag lives in three places: here for the reset in UpdateMatrix, and in each container.
// Setting them together stops one side from adding to a system the other has cleared.
bool QORMathBeamFEImp::SetAccumulateInMatrix(bool iOn) {
  _Accumulate = iOn;
  if (_PPCs) _PPCs->_AccumulateInMatrix = iOn ? 1 : 0;
  if (_LSCs) _LSCs->_AccumulateInMatrix = iOn ? 1 : 0;
  return iOn;
}

// ---- Assembly --------------------------------------------------------------------------

int QORMathBeamFEImp::ComputeWhichMatrix(int& oWhich, int& oBand, bool& oCoupled, int& oBandCoupled,
                                         QORSingleVarBB* iU, QORSingleVarBB*) {
  if (!_PPCs || !_LSCs || !iU) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Linear scalars can tie x, y and z together, which calls for one coupled system. Pinpoints
  // alone treat the coordinates alike and share one scalar matrix.
  oCoupled = HasLinearScalars();
  _Band = _PPCs->GetBandWidth(iU);
  // In the coupled order, vertices d apart lie 3d apart, so the scalar band is multiplied by 3. A
  // scalar band of 6 gives 18, unless the linear scalars need more, say 22.
  const int coupledBand =
      oCoupled ? std::max(_LSCs->GetBandWidth(iU, _CV.get()), 3 * _Band) : 3 * _Band;
  oBand = _Band;
  if (oCoupled) {
    oWhich = 2;
    oBandCoupled = coupledBand;
  } else {
    // oBandCoupled is not written here, so it means something only when oCoupled is true.
    oWhich = 0;
  }
  return kSuccess;
}

int QORMathBeamFEImp::AssembleCoupled(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU) {
  if (!_PPCs || !_LSCs || !ioM || !ioRhs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The pinpoints act on x, y and z alike: one scalar system, copied onto the three
  // components of every vertex.
  auto pinpoints = [&](QORFEBandSymMatrix& ioScalar, double* ioW) {
    return _PPCs->FillMatrix(&ioScalar, ioW, iU, _CV.get(), 0);
  };
  auto linearScalars = [&](QORFEMatrix& ioCoupled, double* ioR) {
    return _LSCs->FillMatrix(&ioCoupled, ioR, iU, _CV.get());
  };
  // Uses the band stored by the last ComputeWhichMatrix, which must have been called for the same
  // unknowns.
  return QORFESolverForms::AssembleCoupledBand(*ioM, ioRhs, _Band, pinpoints, linearScalars);
}

int QORMathBeamFEImp::UpdateMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU,
                                   QORSingleVarBB*, int iForce) {
  if (!ioM || !ioRhs || !iU) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  const bool coupled = HasLinearScalars();
  // For a matrix type other than 1, the presence of linear scalars turns accumulation off, so the
  // system is cleared and built in full below.
  if (coupled && ioM->GetMatrixType() != 1) SetAccumulateInMatrix(false);
  // Without iForce, the system is refilled only if at least one container reports status 1;
  // otherwise matrix and second member stay as they are.
  if (!iForce) {
    const int p = _PPCs->GetUpdateStatus();
    const int l = _LSCs->GetUpdateStatus();
    if (p != 1 && l != 1) {
      if (p == 2 || l == 2)
        Trace() << "PlateFE Mise a jour du second membre uniquement !! " << QORendl;
      return kSuccess;
    }
  }
  if (!_Accumulate) {
    ioM->Reset();
    // The second member holds three values per vertex, one for each coordinate.
    std::fill(ioRhs, ioRhs + 3 * static_cast<size_t>(iU->GetNumberOfVertices()), 0.0);
  }
  switch (ioM->GetMatrixType()) {
    case 1:
      // Both containers write into the same matrix, and their codes are added so that either
      // failure is seen.
      return _PPCs->FillMatrix(ioM, ioRhs, iU, _CV.get(), 0) +
             _LSCs->FillMatrix(ioM, ioRhs, iU, _CV.get());
    case 2:
      if (coupled) return AssembleCoupled(ioM, ioRhs, iU);
      return _PPCs->FillMatrix(ioM, ioRhs, iU, _CV.get(), 0);
    case 0:
      return _PPCs->FillMatrix(ioM, ioRhs, iU, _CV.get(), 0);
    default:
      return kFailure;
  }
}

// Replaces the caller's three systems and puts everything into the first one. The slots must hold
// null or objects made with new, because the old contents are deleted here.
int QORMathBeamFEImp::FillMatrix(QORFEMatrix* iModel, QORFEMatrix** oM1, double** oRhs1,
                                 QORFEMatrix** oM2, double** oRhs2, QORFEMatrix** oM3,
                                 double** oRhs3, QORSingleVarBB* iU, QORSingleVarBB*) {
  if (!iModel || !iU) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  for (QORFEMatrix** m : {oM1, oM2, oM3}) {
    delete *m;
    *m = nullptr;
  }
  for (double** b : {oRhs1, oRhs2, oRhs3}) {
    delete[] * b;
    *b = nullptr;
  }
  const bool coupled = HasLinearScalars();
  // With no constraint at all, the three slots stay null and the call succeeds, so the caller has
  // to test them.
  if (!coupled && !HasPinpoints()) return kSuccess;
  *oM1 = iModel->Clone();
  *oRhs1 = new (std::nothrow) double[3 * static_cast<size_t>(iU->GetNumberOfVertices())]();
  // The array comes zeroed from its value initialization, and the plain nothrow form gives null on
  // exhausted memory. What was allocated stays in the caller's slots.
  if (!*oM1 || !*oRhs1) return staticErrorPtrNULL(QOR_HERE, kFailure);
  (*oM1)->Reset();
  // The clone supplies the type and shape and is reset before this, so no values of the model
  // enter the sum.
  if (coupled) return AssembleCoupled(*oM1, *oRhs1, iU);
  return _PPCs->FillMatrix(*oM1, *oRhs1, iU, _CV.get(), 0);
}

// ---- Non-linear mode, ranges -----------------------------------------------------------

int QORMathBeamFEImp::SolveNL(double& oEE, double& oEQ) {
  // The beam has no non-linear mode: the energies get a value no real solve would give, and the
  // call fails.
  oEE = oEQ = -1e25;
  return kFailure;
}

void QORMathBeamFEImp::GetParameterRanges(double& oScale) {
  // The same factor as in InitChangementVariables, taken from the bounds SetCurve stored: 50 over
  // [0, 10] gives 5.
  oScale = _Normalization / (_UMax - _UMin);
}

// ---- Dumps -----------------------------------------------------------------------------

void QORMathBeamFEImp::DumpWeights() {
  if (!_PPCs || !_LSCs) return staticWarningPtrNULL(QOR_HERE);
  Trace() << " Weights of PPC :" << QORendl;
  _PPCs->DumpWeights();
  if (HasLinearScalars()) {
    Trace() << " Weights of LSC :" << QORendl;
    _LSCs->DumpWeights();
  }
}

void QORMathBeamFEImp::DumpHeader(int) {
  Trace() << "===== Dump BeamFE (Level : " << _CodeLevel << ") ===========" << QORendl;
  Trace() << "    - Scale: " << _Scale << QORendl;
}

void QORMathBeamFEImp::DumpBounds() {
  QORHYXOutput& out = Trace();
  const int kept = out.GetPrecision();  // the channel is shared: its precision is put back
  out.SetPrecision(14);
  out << "    - Bounds         : " << _UMin << " " << _UMax << QORendl;
  out.SetPrecision(kept);
}

void QORMathBeamFEImp::DumpSpans() {
  // Remembers whether the user delta was there before, because its presence steers
  // InitChangementVariables and mode 2 of GetDeltaKnotVectors. A dump must not change the course
  // of the solve.
  const bool kept = _UserDelta != nullptr;
  if (MakeUserDelta() != kSuccess) return staticWarningPtrNULL(QOR_HERE);
  Trace() << " Before Oracle Number of Arcs on DeltaCurve are: "
          << _UserDelta->GetKnotVector()->GetNumberOfArcs() << QORendl;
  if (!kept) _UserDelta.reset();
}

// Output grows with the level: 1 gives the energy and the delta, 2 adds the result and its knots,
// and 3 adds a second energy figure and the delta's knots. Below 1, only a missing solution is
// reported.
void QORMathBeamFEImp::DumpResults(int iLevel) {
  if (!_CV || !_Engine) return staticWarningPtrNULL(QOR_HERE);
  QORHYXOutput& out = Trace();
  if (!_SolverDelta) {
    out << "    - No Solution => KO " << QORendl;
    return;
  }
  if (iLevel >= 1) {
    out << QORendl;
    // From level 1 on, the user delta is built if needed and, unlike in DumpSpans, stays
    // afterwards.
    MakeUserDelta();
    QOR_REQUIRE_AS(_UserDelta != nullptr, "NULL !=curv");
    const double ee = _Engine->GetLastEnergy();
    out << "    - Energie Finale : " << ee << QORendl;
    if (iLevel > 2) out << "    - OLD Energie    : " << ee * std::sqrt(2.0) << QORendl;
    out << "    - Degree ( on DeltaCurve are : " << _UserDelta->GetDegree() << QORendl;
    out << "    - Number of Arcs on DeltaCurve are: "
        << _UserDelta->GetKnotVector()->GetNumberOfArcs() << QORendl;
  }
  if (iLevel < 2) return;
  // The result exists only once ComputeResult has succeeded in the current run, so a dump made
  // earlier stops here.
  if (!_Result) {
    out << " Result Curve is not Computed !" << QORendl;
    return;
  }
  out << QORendl;
  out << "    - Degree  on Result Curve are : " << _Result->GetDegree() << QORendl;
  out << "    - Number of Arcs : " << _Result->GetKnotVector()->GetNumberOfArcs() << QORendl;
  out << "    - Result Curve  Knots :";
  WriteKnots(_Result->GetKnotVector());
  out << "    - Init Curve U Knots :";
  WriteKnots(_Curve->GetKnotVector());
  if (iLevel > 2 && _UserDelta) {
    out << "    - Delta Curve  Knots :";
    WriteKnots(_UserDelta->GetKnotVector());
  }
}
