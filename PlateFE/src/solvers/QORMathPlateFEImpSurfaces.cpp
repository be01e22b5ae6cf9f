// The call-backs of the linear plate solver that concern its surfaces: the deformation in
// solver and in user parameters, its knots, its saved copies and the result.

#include <algorithm>
#include <cmath>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "PlateFE/src/solvers/QORFESolverForms.h"
#include "PlateFE/src/solvers/QORMathPlateFEImp.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORDmxNurbsMultiForm.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

using QORFESolverForms::KeepCopy;

namespace {
// Above this degree the deformation keeps one more order of continuity at its knots.
constexpr int kHighDegree = 5;
// The code of a kernel error during a knot insertion.
constexpr int kInsertionFailed = 2;
// Below level 6 the knots of a defined start are all brought to one multiplicity.
bool EvensDefinedKnots(int iLevel) {
  return iLevel < 6;
}
// From level 11 a budget smaller than one row or column of patches goes to one direction.
bool BudgetByRowOrColumn(int iLevel) {
  return iLevel > 10;
}

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

// Every value other than 1 means V, the same choice KnotsOf makes, so a direction such as 0 reads
// and changes the same side of the surface.
int Direction(int iDir) {
  return iDir == 1 ? 1 : 2;
}

const QORKnotVector* KnotsOf(const QORMathNurbsBipar& iSurface, int iDir) {
  return iDir == 1 ? iSurface.GetKnotVectorU() : iSurface.GetKnotVectorV();
}

// The interior knots of ioSurface in iDir (1 U, 2 V) removed, and inserted again with
// iMultiplicity when it is positive.
void ResetInteriorKnots(QORMathNurbsBipar& ioSurface, int iDir, int iMultiplicity) {
  // Knots are numbered from 1 and each distinct value counts once, so the loop from 2 to the last
  // but one skips both ends: with 4 distinct knots it takes knots 2 and 3. Values and
  // multiplicities are gathered first because the removals change the vector being read.
  const QORKnotVector* knots = KnotsOf(ioSurface, iDir);
  std::vector<double> values;
  std::vector<int> mults;
  for (int k = 2; k < knots->GetNumberOfKnots(); ++k) {
    values.push_back(knots->GetKnot(k));
    mults.push_back(knots->GetKnotMultiplicity(k));
  }
  // Taking out a knot with its full multiplicity can change the shape. InitFunction can accept
  // that because it sets all poles to zero afterwards.
  for (size_t k = 0; k < values.size(); ++k) ioSurface.KnotRemoval(iDir, values[k], mults[k]);
  if (iMultiplicity < 1) return;
  for (double t : values) ioSurface.KnotInsertion(iDir, t, iMultiplicity);
}

// The interior knots of ioSurface in iDir whose multiplicity is not iMultiplicity removed and
// inserted again with it.
void EvenInteriorKnots(QORMathNurbsBipar& ioSurface, int iDir, int iMultiplicity) {
  // The knot vector is copied, not pointed to: the loop goes on reading indices and multiplicities
  // while the removals and insertions alter the surface's own vector.
  const QORKnotVector knots = *KnotsOf(ioSurface, iDir);
  for (int k = 2; k < knots.GetNumberOfKnots(); ++k) {
    const int m = knots.GetKnotMultiplicity(k);
    if (m == iMultiplicity) continue;
    ioSurface.KnotRemoval(iDir, knots.GetKnot(k), m);
    ioSurface.KnotInsertion(iDir, knots.GetKnot(k), iMultiplicity);
  }
}

int SpansOf(const QORMathNurbsBipar& iSurface, int iDir) {
  return KnotsOf(iSurface, iDir)->GetNumberOfArcs();
}
}  // namespace

// ---- Bounds and the change of variables ------------------------------------------------

int QORMathPlateFEImp::GetSurfaceBounds(const QORMathNurbsBipar* iSurface, double& oUMin,
                                        double& oUMax, double& oVMin, double& oVMax) {
  oUMin = oUMax = oVMin = oVMax = 0.0;
  if (!iSurface) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // GetLimits answers the limits of a limited direction and the knot range otherwise.
  iSurface->GetLimitsU(oUMin, oUMax);
  iSurface->GetLimitsV(oVMin, oVMax);
  return kSuccess;
}

// Sets the scales between user and solver parameters. An existing deformation always gives a new
// change of variables; without one, an existing change is kept, and the starting surface serves as
// reference only for the first. With no reference at all the answer is still kSuccess and the
// change stays null, which is why its users test it.
int QORMathPlateFEImp::InitChangementVariables() {
  const QORMathNurbsBipar* reference = _DeltaSurface.get();
  if (!reference) {
    if (_ChangementVariables) return kSuccess;
    reference = _InitSurface.get();
    if (!reference) return kSuccess;
  }
  double uMin, uMax, vMin, vMax;
  GetSurfaceBounds(_Surface.get(), uMin, uMax, vMin, vMax);
  double lu = _NormalizationCoefficient / (uMax - uMin);
  double lv = _NormalizationCoefficient / (vMax - vMin);
  // A non-positive anisotropy would make Lv vanish or reverse the knots: it counts as 1.
  const double anisotropy = _Anisotropy > 0.0 ? _Anisotropy : 1.0;
  // Only one scale is touched, and it is only ever reduced: an anisotropy of 0.5 halves lv, and
  // one of 2 halves lu. The ratio lv / lu is multiplied by the anisotropy in both cases.
  if (anisotropy <= 1.0)
    lv *= anisotropy;
  else
    lu /= anisotropy;
  // The exchange is asked for only when V has strictly fewer poles than U; equal counts leave the
  // directions as they are.
  const int exchange = reference->GetNumberOfCPsV() < reference->GetNumberOfCPsU() ? 1 : 0;
  _ChangementVariables = std::make_unique<QORChangementVariables>(lu, lv, exchange);
  return kSuccess;
}

// The answer is the larger scale, that of the shorter parameter range, without the anisotropy: for
// a coefficient of 10 and ranges of 2 and 5 it is max(5, 2) = 5.
void QORMathPlateFEImp::GetParameterRanges(double& oScale) {
  double uMin, uMax, vMin, vMax;
  GetSurfaceBounds(_Surface.get(), uMin, uMax, vMin, vMax);
  oScale = std::max(_NormalizationCoefficient / (uMax - uMin),
                    _NormalizationCoefficient / (vMax - vMin));
}

int QORMathPlateFEImp::GetKnotVectorsAndBounds(const QORKnotVector*& oU, const QORKnotVector*& oV,
                                               double& oUMin, double& oUMax, double& oVMin,
                                               double& oVMax) {
  oU = oV = nullptr;
  if (const int code = GetSurfaceBounds(_Surface.get(), oUMin, oUMax, oVMin, oVMax); code != 0)
    return code;
  oU = _Surface->GetKnotVectorU();
  oV = _Surface->GetKnotVectorV();
  return kSuccess;
}

// ---- The deformation in solver parameters ----------------------------------------------

int QORMathPlateFEImp::InitFunction(int iDegreeU, int iDegreeV, int iEnergyOrder, int& oMultU,
                                    int& oMultV) {
  if (!_Surface) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  _InitSurface = std::make_unique<QORDmxNurbsBipar>(*_Surface);
  _InitSurface->SetDegreeU(iDegreeU);
  _InitSurface->SetDegreeV(iDegreeV);

  // The continuity at the knots: what the energy order needs, at least the minimum asked.
  const bool targetMode = _Engine->GetQTargetMode();
  // Either degree above 5 raises both directions: degrees 6 and 3 both start from continuity 3. An
  // energy order of 4 also asks for 3.
  int c = iDegreeU > kHighDegree || iDegreeV > kHighDegree ? 3 : 2;
  c = std::max(c, iEnergyOrder - 1);
  // Target mode drops what the degree and the energy order asked for, but the minimum continuities
  // below can still raise the 2.
  if (targetMode) c = 2;
  int cU = std::max(c, _MinContinuityU), cV = std::max(c, _MinContinuityV);
  // The maximum is applied last, so it wins over the minimum and over the energy order; -1 means
  // no maximum.
  if (_MaxContinuity != -1) {
    cU = std::min(cU, _MaxContinuity);
    cV = std::min(cV, _MaxContinuity);
    Trace() << "on impose la continuite 2" << QORendl;
  }
  // A degree that cannot carry that continuity is raised for the multiplicities only.
  int dU = iDegreeU, dV = iDegreeV;
  // The multiplicity dU - cU must be at least 1. Degree 3 with continuity 3 counts as degree 4 and
  // gives multiplicity 1, while the surface itself keeps the degree set above.
  if (cU >= dU) {
    dU = cU + 1;
    Trace() << "Warning : Insuficent UDegree in PlateFE : Automatic Increasing !" << QORendl;
  }
  if (cV >= dV) {
    dV = cV + 1;
    Trace() << "Warning : Insuficent VDegree in PlateFE : Automatic Increasing !" << QORendl;
  }
  oMultU = dU - cU;
  oMultV = dV - cV;

  // In target mode the knots of the copied surface stay. Otherwise a defined start gets its
  // interior knots back with the new multiplicity, and an undefined one, through the 0, is left
  // with a single span per direction.
  if (!targetMode) {
    ResetInteriorKnots(*_InitSurface, 1, _DefineInit ? oMultU : 0);
    ResetInteriorKnots(*_InitSurface, 2, _DefineInit ? oMultV : 0);
  }
  // The poles are fetched and counted only now, since the degree and knot changes above alter
  // their number. All zero, they describe a null deformation.
  QORMathPoint* poles = _InitSurface->GetControlPoints();
  const size_t n = static_cast<size_t>(_InitSurface->GetNumberOfCPsU()) *
                   static_cast<size_t>(_InitSurface->GetNumberOfCPsV());
  std::fill(poles, poles + n, QORMathPoint(0.0, 0.0, 0.0));
  return SetInitSurface(nullptr);
}

// Every change of the solver-side deformation ends here. A null argument keeps the current
// surface, whose poles may just have been rewritten, and renews what depends on it: the user-side
// surface is dropped, to be converted again on demand, and the three coordinate functions are
// rebuilt. The argument is copied before anything is released, so it may be _DeltaSurface itself.
int QORMathPlateFEImp::SetInitSurface(const QORMathNurbsBipar* iSurface) {
  if (iSurface) _InitSurface = std::make_unique<QORDmxNurbsBipar>(*iSurface);
  _DeltaSurface.reset();
  _InitFX.reset();
  _InitFY.reset();
  _InitFZ.reset();
  if (!_InitSurface) return kFailure;
  QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  _InitSurface->GetGlobalEquation(x, y, z);
  _InitFX.reset(x);
  _InitFY.reset(y);
  _InitFZ.reset(z);
  return kSuccess;
}

int QORMathPlateFEImp::GetDeltaKnotVectors(bool& ioNeedsV, const QORKnotVector*& oU,
                                           const QORKnotVector*& oV, int iEnergyOrder,
                                           short iMode) {
  ioNeedsV = true;
  oU = oV = nullptr;
  if (!_ChangementVariables) {
    staticWarningPtrNULL(QOR_HERE);
    return kFailure;
  }
  // Mode 1 converts the starting surface, mode 2 the user-side deformation with the knots inserted
  // in it; other modes take _InitSurface as already being in solver parameters. When there is
  // nothing to convert, the null passed on leaves the current _InitSurface in place.
  if (iMode == 1 || iMode == 2) {
    const QORMathNurbsBipar* source = iMode == 1 ? _InitSurface.get() : _DeltaSurface.get();
    const Surface converted(source ? _ChangementVariables->ConvertSurface(source) : nullptr);
    if (SetInitSurface(converted.get()) != kSuccess) {
      Trace() << " QORMathPlateFEImp::GetDeltaKnotVectors ERROR !!! " << QORendl;
      return kFailure;
    }
  }
  if (!_InitSurface) {
    staticWarningPtrNULL(QOR_HERE);
    return kFailure;
  }
  // Continuity is degree minus multiplicity: degree 5 with energy order 3 gives multiplicity 3 and
  // continuity 2. The degree must be at least the energy order, or the multiplicity falls below 1.
  const int mU = _InitSurface->GetDegreeU() - iEnergyOrder + 1;
  const int mV = _InitSurface->GetDegreeV() - iEnergyOrder + 1;
  if (mU < 1 || mV < 1) {
    Trace() << "Erreur : degree insuffisant" << QORendl;
    return kFailure;
  }
  // All interior knots give continuity iEnergyOrder - 1.
  if (_DefineInit && EvensDefinedKnots(_CodeLevel)) {
    QORDmxNurbsBipar evened(*_InitSurface);
    EvenInteriorKnots(evened, 1, mU);
    EvenInteriorKnots(evened, 2, mV);
    SetInitSurface(&evened);
  }
  // The vectors are read after the evening, which replaces _InitSurface; pointers taken earlier
  // would refer to the surface it released. For the same reason these last only until the next
  // replacement.
  oU = _InitSurface->GetKnotVectorU();
  oV = _InitSurface->GetKnotVectorV();
  return kSuccess;
}

// Writes the poles as the starting solution, in three consecutive blocks X, Y, Z; ioSol must have
// room for 3·nU·nV values.
int QORMathPlateFEImp::InitSol(double* ioSol) {
  const int nU = _InitSurface ? _InitSurface->GetNumberOfCPsU() : 0;
  const int nV = _InitSurface ? _InitSurface->GetNumberOfCPsV() : 0;
  if (nU < 1 || nV < 1 || !ioSol) {
    Trace() << " QORMathPlateFEImp::InitSol error1" << QORendl;
    return kFailure;
  }
  // Kernel pole (i, j) lies at i·nV + j; the solution holds it at i + nU·j in each block.
  const size_t n = static_cast<size_t>(nU) * static_cast<size_t>(nV);
  const QORMathPoint* poles = _InitSurface->GetControlPoints();
  for (int i = 0; i < nU; ++i) {
    for (int j = 0; j < nV; ++j) {
      const QORMathPoint& p = poles[static_cast<size_t>(i) * nV + j];
      // With nU = 3 and nV = 4, pole (1, 2) is kernel pole 6 and solution entry 1 + 3·2 = 7; its Y
      // is at 12 + 7 = 19 and its Z at 31.
      const size_t k = static_cast<size_t>(i) + static_cast<size_t>(nU) * j;
      ioSol[k] = p.GetX();
      ioSol[n + k] = p.GetY();
      ioSol[2 * n + k] = p.GetZ();
    }
  }
  return kSuccess;
}

// The inverse of InitSol, with the same index rule. The bases must have as many vertices as the
// surface has poles in each direction; otherwise the blocks would be cut at the wrong places, so
// the poles are left untouched.
int QORMathPlateFEImp::SetSolution(const double* iSol, QORSingleVarBB* iU, QORSingleVarBB* iV) {
  if (!_InitSurface || !iSol || !iU || !iV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int nU = iU->GetNumberOfVertices(), nV = iV->GetNumberOfVertices();
  if (nU != _InitSurface->GetNumberOfCPsU() || nV != _InitSurface->GetNumberOfCPsV())
    return kFailure;
  const size_t n = static_cast<size_t>(nU) * static_cast<size_t>(nV);
  QORMathPoint* poles = _InitSurface->GetControlPoints();
  for (int i = 0; i < nU; ++i) {
    for (int j = 0; j < nV; ++j) {
      const size_t k = static_cast<size_t>(i) + static_cast<size_t>(nU) * j;
      poles[static_cast<size_t>(i) * nV + j] = QORMathPoint(iSol[k], iSol[n + k], iSol[2 * n + k]);
    }
  }
  return SetInitSurface(nullptr);
}

int QORMathPlateFEImp::SaveInitSurface() {
  KeepCopy(_SavedInitSurface, _InitSurface.get());
  return kSuccess;
}

// The saved copy is dropped whether or not it is put back, so one save serves one call. If a
// restore is asked for without a copy, the current surface stays and only its derived data are
// renewed.
int QORMathPlateFEImp::RestoreInitSurface(bool iRestore) {
  int code = kSuccess;
  if (iRestore) code = SetInitSurface(_SavedInitSurface.get());
  _SavedInitSurface.reset();
  return code;
}

int QORMathPlateFEImp::GetNumberOfPatches(int& oNb) {
  oNb = 0;
  if (!_InitSurface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int u = SpansOf(*_InitSurface, 1), v = SpansOf(*_InitSurface, 2);
  if (u < 1 || v < 1) return kFailure;
  oNb = u * v;
  return kSuccess;
}

// ---- The deformation in user parameters ------------------------------------------------

QORDmxNurbsBipar* QORMathPlateFEImp::DeltaSurface() {
  // The conversion back to user parameters is made on first use and kept until SetInitSurface
  // drops it. The result is null while the starting surface or the change of variables is missing.
  if (!_DeltaSurface && _InitSurface && _ChangementVariables)
    _DeltaSurface.reset(_ChangementVariables->RetourSurface(_InitSurface.get()));
  return _DeltaSurface.get();
}

int QORMathPlateFEImp::SaveDeltaSurface() {
  KeepCopy(_SavedDeltas.best, DeltaSurface());
  return kSuccess;
}

int QORMathPlateFEImp::SaveCurrentDeltaSurface() {
  KeepCopy(_SavedDeltas.current, DeltaSurface());
  return kSuccess;
}

// Unlike the two saves above, the cut copies report a missing copy, because ComputeAllowedCuts and
// the mean in SelectDeltaSurface need both of them.
int QORMathPlateFEImp::SaveDeltaSurfaceForCutU() {
  KeepCopy(_SavedDeltas.cutU, DeltaSurface());
  return _SavedDeltas.cutU ? kSuccess : kFailure;
}

int QORMathPlateFEImp::SaveDeltaSurfaceForCutV() {
  KeepCopy(_SavedDeltas.cutV, DeltaSurface());
  return _SavedDeltas.cutV ? kSuccess : kFailure;
}

void QORMathPlateFEImp::ChangeKnotVector(QORDmxNurbsBipar& ioSurface, int iDir,
                                         const QORKnotVector& iKnots) const {
  // The surface is treated as a family of curves in one direction, whose common knot vector is
  // changed before they are written back. Both steps must use the same direction.
  const int dir = Direction(iDir);
  QORDmxNurbsMultiForm curves(_SoftwareConfiguration, &ioSurface, dir, &Tolerance());
  curves.ChangeKnotVector(&iKnots);
  ioSurface.SetGlobal(curves, dir);
}

int QORMathPlateFEImp::SelectDeltaSurface(int iSource) {
  auto fromSolution = [this](Surface& oDelta) {
    // This converts the current solution afresh and does not go through DeltaSurface, whose kept
    // surface may hold knots inserted since.
    if (!_InitSurface || !_ChangementVariables) return kFailure;
    oDelta.reset(_ChangementVariables->RetourSurface(_InitSurface.get()));
    return oDelta ? kSuccess : kFailure;
  };
  // The mean of the two cut copies: the U cuts of the first, the V cuts of the second.
  auto mean = [this](Surface& oDelta) {
    const QORDmxNurbsBipar& cutU = *_SavedDeltas.cutU;
    const QORDmxNurbsBipar& cutV = *_SavedDeltas.cutV;
    oDelta = std::make_unique<QORDmxNurbsBipar>(cutU);
    ChangeKnotVector(*oDelta, 2, *cutV.GetKnotVectorV());
    // Both sides are brought to a common form on working copies, so the saved cuts stay as they
    // were. Each pole of the result is then the half sum: 2 and 4 give 3.
    QORDmxNurbsBipar a(cutU), b(cutV);
    if (QORFESolverForms::MakeCompatible(a, b) != kSuccess) return kNotAvailable;
    return QORFESolverForms::CombinePoles(0.5, a, 0.5, b, *oDelta);
  };
  return QORFESolverForms::SelectDelta(iSource, _DeltaSurface, _SavedDeltas, fromSolution, mean);
}

// oNb counts distinct knots, without repeating multiple ones. The array belongs to the user-side
// deformation, so it must not be kept across a call that replaces that surface.
const double* QORMathPlateFEImp::GetDeltaKnots(int iDir, int& oNb) {
  oNb = 0;
  const QORKnotVector* knots = GetDeltaKnotVector(iDir);
  if (!knots) return nullptr;
  oNb = knots->GetNumberOfKnots();
  return knots->GetKnots();
}

const QORKnotVector* QORMathPlateFEImp::GetDeltaKnotVector(int iDir) {
  const QORDmxNurbsBipar* delta = DeltaSurface();
  if (!delta) {
    staticWarningPtrNULL(QOR_HERE);
    return nullptr;
  }
  return KnotsOf(*delta, iDir);
}

// The knots go into the user-side deformation only. They reach the solver when GetDeltaKnotVectors
// runs in mode 2; a call to SetInitSurface before that discards them. If an insertion throws, the
// knots inserted before it remain.
int QORMathPlateFEImp::InsertionKnot(const double* iKnots, const int* iMult, int iNb, int iDir) {
  QORDmxNurbsBipar* delta = DeltaSurface();
  if (!iKnots || !iMult || !delta) return staticErrorPtrNULL(QOR_HERE, kFailure);
  try {
    for (int k = 0; k < iNb; ++k) delta->KnotInsertion(Direction(iDir), iKnots[k], iMult[k]);
  } catch (const QORError&) {
    return SurfGeoErrorMessg(" Exception in InsertKnots ", kInsertionFailed, QOR_HERE);
  }
  return kSuccess;
}

// This works on _DeltaSurface directly and never triggers the conversion, so the deformation must
// already have been asked for or selected.
void QORMathPlateFEImp::SetReturnedDeltaKnotVector(int iDir, const QORKnotVector* iKnots) {
  if (!_DeltaSurface || !iKnots) return staticWarningPtrNULL(QOR_HERE);
  ChangeKnotVector(*_DeltaSurface, iDir, *iKnots);
}

int QORMathPlateFEImp::GetNumberOfArcs(int iDir, int& oNb) {
  oNb = 0;
  if (!_Surface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The two end knots are left out: 5 distinct knots give 3.
  oNb = KnotsOf(*_Surface, iDir)->GetNumberOfKnots() - 2;
  return kSuccess;
}

int QORMathPlateFEImp::ComputeAllowedCuts(bool iU, bool iV, int& oNbU, int& oNbV, int iMax) {
  oNbU = oNbV = 0;
  if (!_SavedDeltas.cutU || !_SavedDeltas.cutV) return kFailure;
  // Each direction is counted on the copy that was cut in it, so the cuts already made in both are
  // taken into account.
  const int nU = SpansOf(*_SavedDeltas.cutU, 1), nV = SpansOf(*_SavedDeltas.cutV, 2);
  if (nU < 1 || nV < 1) return kFailure;
  // Limits per direction come before the limit on the total and apply only when both are set. With
  // neither kind set, both answers stay 0. A direction already above its limit gives a negative
  // number here, which the final clamp turns into 0.
  if (_MaxNbSpansU >= 1 && _MaxNbSpansV >= 1) {
    if (iU) oNbU = _MaxNbSpansU - nU;
    if (iV) oNbV = _MaxNbSpansV - nV;
  } else if (_MaxNbSpans >= 1) {
    // x spans may still be added to nU × nV.
    const double T = _MaxNbSpans, x = T - nU * nV;
    if (iU && !iV) {
      // One more U span adds nV patches. With T = 100 and 8 × 10 spans, x = 20 allows 20 / 10 = 2
      // cuts; the 0.01 keeps a quotient rounded to just below 2 from losing one.
      oNbU = static_cast<int>(std::floor(x / nV + 0.01));
    } else if (iV && !iU) {
      oNbV = static_cast<int>(std::floor(x / nU + 0.01));
    } else if (iU && iV && BudgetByRowOrColumn(_CodeLevel) && nU > x) {
      // A V cut would cost nU patches, more than remain, so U takes the whole budget: 30 × 4 spans
      // with T = 130 leave x = 10, hence 2 cuts in U and none in V.
      oNbU = static_cast<int>(std::floor(x / nV));
    } else if (iU && iV && BudgetByRowOrColumn(_CodeLevel) && nV > x) {
      oNbV = static_cast<int>(std::floor(x / nU));
    } else if (iU && iV) {
      // The new counts keep their product near T and share it as the spans are now.
      const double h = x / 2.0, a = nU + h / nV, b = nV + h / nU;
      const double r = 1.0 / std::sqrt(a * b / T);
      oNbU = static_cast<int>(std::floor(std::max(0.0, r * a - nU + 0.01)));
      oNbV = static_cast<int>(std::floor(std::max(0.0, r * b - nV + 0.01)));
    }
  }
  // The inner max keeps the upper bound from falling below the lower one when iMax is negative, a
  // case std::clamp does not define.
  oNbU = std::clamp(oNbU, 0, std::max(0, iMax));
  oNbV = std::clamp(oNbV, 0, std::max(0, iMax));
  return kSuccess;
}

// Both terms of the sum must be in user parameters, so the deformation comes from DeltaSurface and
// not from _InitSurface. The input surface is not changed.
int QORMathPlateFEImp::ComputeResult() {
  if (!_Surface || !_ChangementVariables) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  const QORDmxNurbsBipar* delta = DeltaSurface();
  if (!delta) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  _ResultSurface = QORFESolverForms::SumOf<QORDmxNurbsBipar>(*_Surface, *delta);
  return _ResultSurface ? kSuccess : kNotAvailable;
}

// ---- What the variants do ----------------------------------------------------------------

int QORMathPlateFEImp::OptimUV(int, double&, double&, double&, double&) {
  return kSuccess;
}

// Nothing to prepare in the linear case; QORPlateFENoLinear makes its three matrices in its own
// version.
int QORMathPlateFEImp::InitNLMatrices(short) {
  return kSuccess;
}

// No iteration exists here, so the code is kFailure and the two values carry no measured energy or
// error.
int QORMathPlateFEImp::SolveNL(double& oEE, double& oEQ) {
  oEE = oEQ = -1e25;
  return kFailure;
}

void QORMathPlateFEImp::DumpDetails(int) {}
