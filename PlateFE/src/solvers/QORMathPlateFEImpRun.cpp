// The linear plate solver's run and re-run, its results and its dumps.

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/solvers/QORMathPlateFEImp.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathFunctionXY.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORList.h"
#include "system/QORStatus.h"

namespace {
// The code of a rational surface to deform.
constexpr int kRationalSurface = 3;
// From level 15 the solver tells its linear-scalar container whether it is compacted.
bool TellsCompaction(int iLevel) {
  return iLevel > 14;
}
// From level 7 the pinpoint tolerances are always scaled by the derivative factors.
bool AlwaysScalesTolerances(int iLevel) {
  return iLevel >= 7;
}

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

// A missing knot vector counts as 0 spans, so the dumps can print without testing it.
int SpansOf(const QORKnotVector* iKnots) {
  return iKnots ? iKnots->GetNumberOfArcs() : 0;
}
}  // namespace

// ---- Run -------------------------------------------------------------------------------

int QORMathPlateFEImp::Run() {
  // A run needs a surface to deform and at least one kind of constraint. These tests come before
  // any reset, so a refused run leaves the earlier results in place.
  if (!_Surface) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  if (!_PPCs && !_LSCs && !_LXYZs) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // Hands over the flag as it stands on entry; ComputeWhichMatrix can still clear it afterwards.
  if (TellsCompaction(_CodeLevel) && _LSCs) _LSCs->SetCompacted(_LSCCompacted);
  // Also ahead of the resets, so refusing a rational surface does not lose an earlier result.
  if (_Surface->IsRational()) {
    Trace() << "Erreur PlateFE : Ne Traite pas les surfaces rationnelle" << QORendl;
    return kRationalSurface;
  }
  // Dropping _UpdateInitSurface with the result makes the next RunUpdate copy the working surface
  // of this run and not that of an older one.
  _ResultSurface.reset();
  _UpdateInitSurface.reset();
  // A new run sets its change of variables up from the surface to deform as it is now.
  _ChangementVariables.reset();
  if (_PPCs) {
    // Below level 7 the scaling is off as soon as there are linear-XYZ constraints: level 5 with
    // them gives 0, without them 1.
    const unsigned char scaled = AlwaysScalesTolerances(_CodeLevel) || !_LXYZs ? 1 : 0;
    _PPCs->SetScaledTolerances(scaled);
  }
  // No local relaxation with linear-scalar constraints.
  if (_LSCs) _Engine->DeleteLocalRelax();
  return SolveInFrame([this] { return _Engine->Run(); });
}

// Turns exceptions of the engine into return codes, so callers deal with codes alone and their
// clean-up after the call still runs. Memory failures and QORError leave a message; anything else
// gives a bare kFailure. Without an exception the code of iSolve is passed on unchanged.
int QORMathPlateFEImp::SolveInFrame(const std::function<int()>& iSolve) {
  try {
    return iSolve();
  } catch (const std::bad_alloc&) {
    return SurfGeoErrorMessg(" Out of memory ", kFailure, QOR_HERE);
  } catch (const QORError& error) {
    return SurfGeoErrorMessg(error.what(), kFailure, QOR_HERE);
  } catch (...) {
    return kFailure;
  }
}

// Solves again from the surface of the last run. The pinpoint weights and levels are saved before
// the solve and put back after it, so one update does not influence the next.
int QORMathPlateFEImp::RunUpdate() {
  if (!_PPCs && !_LSCs && !_LXYZs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Without an earlier run there is nothing to update: a whole run sets everything up.
  if (!_InitSurface) return Run();
  std::unique_ptr<double[]> previous;
  QORRawCollint levels;
  if (_PPCs) {
    _PPCs->SetScaledTolerances(_LXYZs ? 0 : 1);
    double* w = nullptr;
    // The array becomes ours and is released with delete[] by the unique_ptr, whichever way the
    // method ends.
    _PPCs->GetWeightArray(w, true);
    previous.reset(w);
    if (previous) _PPCs->SetWeightArray(previous.get(), false);
    _PPCs->GetLevels(levels);
  }
  // Every update after one run starts from the same working surface.
  if (!_UpdateInitSurface) _UpdateInitSurface = std::make_unique<QORDmxNurbsBipar>(*_InitSurface);
  // The copy is made at the first update only and kept until the next Run, which discards it. It
  // is needed because a solve may replace _InitSurface.
  SetInitSurface(_UpdateInitSurface.get());
  // The lambda tests _InitSurface when it runs, after the call to SetInitSurface above.
  const int r = SolveInFrame([this] { return _Engine->RunUpdate(_InitSurface == nullptr); });
  // Reached after a failed solve too, as SolveInFrame lets no exception through; the pinpoints get
  // their saved state back either way.
  if (_PPCs) {
    if (previous) _PPCs->SetWeightArray(previous.get(), true);
    _PPCs->SetLevels(levels);
  }
  return r;
}

// ---- Results ---------------------------------------------------------------------------

void QORMathPlateFEImp::GetResultSurface(QORMathNurbsBipar*& oSurface) {
  // Stays null when there is no result, which is the caller's only sign of it.
  oSurface = nullptr;
  if (!_ResultSurface) {
    Trace() << "PlateFE : Erreur pas de resultat ! " << QORendl;
    return;
  }
  // A new copy that the caller must delete; it stays valid after a later Run has dropped
  // _ResultSurface.
  oSurface = new QORDmxNurbsBipar(*_ResultSurface);
}

// Prefers the stored delta surface and otherwise converts the working surface back through the
// change of variables. Either way the caller owns the object. It is null before a run has set up
// the variables or produced a surface.
void QORMathPlateFEImp::GetDeltaSurface(QORMathNurbsBipar*& oSurface) {
  oSurface = nullptr;
  if (!_ChangementVariables) return;
  if (_DeltaSurface) {
    oSurface = new QORDmxNurbsBipar(*_DeltaSurface);
  } else if (_InitSurface) {
    oSurface = _ChangementVariables->RetourSurface(_InitSurface.get());
  }
}

// The largest distance of a control point from the origin. Squares are compared and one root is
// taken at the end: a pole at (3, 4, 0) gives 25, then 5.
int QORMathPlateFEImp::GetMaxPoleNorm(double& oNorm) {
  oNorm = 0.0;
  if (!_InitSurface || !_InitSurface->GetControlPoints())
    return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // Both counts are widened before the product, so that a large grid does not overflow an int.
  const size_t n = static_cast<size_t>(_InitSurface->GetNumberOfCPsU()) *
                   static_cast<size_t>(_InitSurface->GetNumberOfCPsV());
  const QORMathPoint* poles = _InitSurface->GetControlPoints();
  double largest = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const double x = poles[k].GetX(), y = poles[k].GetY(), z = poles[k].GetZ();
    largest = std::max(largest, x * x + y * y + z * z);
  }
  oNorm = std::sqrt(largest);
  return kSuccess;
}

double QORMathPlateFEImp::GetFinalEnergy() {
  return _Engine->GetLastEnergy();
}

// ---- Dumps -----------------------------------------------------------------------------

void QORMathPlateFEImp::Dump(int iLevel) {
  _Engine->DumpFE(iLevel);
}

void QORMathPlateFEImp::DumpHeader(int) {
  Trace() << "===== Dump PlateFE (Level : " << _CodeLevel << ") ===========" << QORendl;
  Trace() << "    - Scale: " << _Scale << QORendl;
}

void QORMathPlateFEImp::DumpBounds() {
  double uMin = 0.0, uMax = 0.0, vMin = 0.0, vMax = 0.0;
  // Without a surface the four bounds are printed as 0.
  if (_Surface) GetSurfaceBounds(_Surface.get(), uMin, uMax, vMin, vMax);
  QORHYXOutput& out = Trace();
  const int kept = out.GetPrecision();  // the channel is shared: its precision is put back
  out.SetPrecision(14);
  out << "    - Bounds         : " << uMin << " " << uMax << " " << vMin << " " << vMax << QORendl;
  out.SetPrecision(kept);
}

// The levels add up: 1 prints the energy and the delta surface, 2 adds the result surface and its
// knots, 3 adds the second energy line and the delta knots. Nothing is printed before a change of
// variables exists.
void QORMathPlateFEImp::DumpResults(int iLevel) {
  if (!_ChangementVariables) return;
  QORHYXOutput& out = Trace();
  if (!_InitSurface) {
    out << "    - No Solution => KO " << QORendl;
    return;
  }
  if (iLevel >= 1) {
    out << QORendl;
    const double e = _Engine->GetLastEnergy();
    out << "    - Energie Finale : " << e << QORendl;
    // The same energy times the square root of 2: 2 is printed as about 2.83.
    if (iLevel >= 3) out << "    - OLD Energie    : " << std::sqrt(2.0) * e << QORendl;
    // Owns the surface only when it had to be converted here; delta just borrows, from this or
    // from _DeltaSurface. It must therefore be declared outside the inner block, or delta would
    // dangle.
    std::unique_ptr<QORDmxNurbsBipar> converted;
    const QORMathNurbsBipar* delta = _DeltaSurface.get();
    if (!delta) {
      converted.reset(_ChangementVariables->RetourSurface(_InitSurface.get()));
      delta = converted.get();
    }
    QOR_REQUIRE_AS(nullptr != delta, "NULL !=surf");
    out << "    - Degree (U/V) on DeltaSurface are : " << delta->GetDegreeU() << " X "
        << delta->GetDegreeV() << QORendl;
    out << "    - Number of spans on DeltaSurface are: " << SpansOf(delta->GetKnotVectorU())
        << " X " << SpansOf(delta->GetKnotVectorV()) << QORendl;
  }
  if (iLevel >= 2) {
    if (_ResultSurface) {
      out << QORendl;
      out << "    - Degree (U/V) on Result Surface are : " << _ResultSurface->GetDegreeU() << " X "
          << _ResultSurface->GetDegreeV() << QORendl;
      out << "    - Number of spans : " << SpansOf(_ResultSurface->GetKnotVectorU()) << " X "
          << SpansOf(_ResultSurface->GetKnotVectorV()) << QORendl;
      auto knots = [&out](const char* iLabel, const QORKnotVector* iKnots) {
        out << iLabel << QORendl;
        DumpKnots(iKnots);
      };
      knots("    - Result Surface U Knots :", _ResultSurface->GetKnotVectorU());
      knots("    - Result Surface V Knots :", _ResultSurface->GetKnotVectorV());
      if (_Surface) {
        knots("    - Init Surface U Knots :", _Surface->GetKnotVectorU());
        knots("    - Init Surface V Knots :", _Surface->GetKnotVectorV());
      }
      // Tests the stored delta surface alone; one converted above for level 1 has its spans
      // printed but not its knots.
      if (iLevel >= 3 && _DeltaSurface) {
        knots("    - Delta Surface U Knots :", _DeltaSurface->GetKnotVectorU());
        knots("    - Delta Surface V Knots :", _DeltaSurface->GetKnotVectorV());
      }
    } else {
      out << " Result Surface is not Computed !" << QORendl;
    }
  }
  if (_ProgressiveLoad && _PPCs) {
    // Held as doubles so that the quotient keeps its fraction: 3 active arrays of 4 give 0.75,
    // where integers would give 0. With no arrays the division is skipped and 0 is printed.
    const double a = _PPCs->_NbActiveArrays, b = _PPCs->_NbArrays;
    out << "_PPCs : " << a << " Actives Sur " << b << "  Soit  : " << (b > 0 ? a / b : 0.0) << " %"
        << QORendl;
  }
}

// The pinpoint heading is printed even when there are no pinpoints; the other two headings appear
// only with their containers.
void QORMathPlateFEImp::DumpWeights() {
  QORHYXOutput& out = Trace();
  out << " Weights of PPC :" << QORendl;
  if (_PPCs) _PPCs->DumpWeights();
  if (_LXYZs) {
    out << " Weights of LXYZ :" << QORendl;
    _LXYZs->DumpWeights();
  }
  if (_LSCs) {
    out << " Weights of LSC :" << QORendl;
    _LSCs->DumpWeights();
  }
}

// Finds the delta surface as DumpResults does, converting it when it is not stored, but returns
// silently when there is none. The converted surface lives until the end of the method.
void QORMathPlateFEImp::DumpSpans() {
  std::unique_ptr<QORDmxNurbsBipar> converted;
  const QORMathNurbsBipar* delta = _DeltaSurface.get();
  if (!delta && _InitSurface && _ChangementVariables) {
    converted.reset(_ChangementVariables->RetourSurface(_InitSurface.get()));
    delta = converted.get();
  }
  if (!delta) return;
  Trace() << " Before Oracle Number of spans on DeltaSurface are: "
          << SpansOf(delta->GetKnotVectorU()) << " X " << SpansOf(delta->GetKnotVectorV())
          << QORendl;
}
