// The schedule of the non-linear plate solver: the initial weight, the quadratic phase,
// the power phases, then weight adjustments (phase B) and refinements (phase C).
#include <cmath>
#include <memory>

#include "PlateFE/src/containers/QORAllPinpointConstraintsNL.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/solvers/QORPlateFENoLinear.h"
#include "QORSurfGeoErrorMessg.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
constexpr double kRunX = 1.0;
// InitialWeight stops lowering the weight below this value, and RunPhases then gives up with
// kFailure. The -1.0 that InitialWeight returns without an engine or container fails the same
// test.
constexpr double kMinimalWeight = 1e-15;
// The refinements of phase A stop beyond this many patches.
constexpr int kMaxPatches = 270;
// A refinement that moves the largest error by less than this ends phase A, even if the threshold
// on the power is still exceeded.
constexpr double kErrMaxStill = 1e-6;
// The loop of Run goes on while one of these changes, or the largest error, is large.
constexpr double kChangeToGoOn = 0.013;
// When both changes of phase C fall below this, the loop of RunPhases ends even with a largest
// error still above 1.
constexpr double kChangeToStop = 1e-5;
constexpr double kEnergyToStop = 2.0;
// RunPhases enters phase B only below this value, while the loop inside phase B goes on up to
// kErrorAdjusted.
constexpr double kErrorForPhaseB = 0.8;
// Phase B adjusts the weight while the largest error is below this, raises it above 1.15.
constexpr double kErrorAdjusted = 0.9;
constexpr double kErrorTooLarge = 1.15;
constexpr double kErrorSmall = 0.2;
constexpr double kWeightFloorB = 0.01;
// Compared with _NbPhaseB, which carries over from one call of PhaseB to the next. Once it is
// passed, a call makes at most one adjustment.
constexpr int kMaxPhasesB = 30;
constexpr double kEnergyChangeB = 1e-4;
// How many times in a row phase B may raise its weight tenfold.
constexpr int kMaxWeightRaises = 30;
const char* const kDashes = "------------------------------------";

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

// (before − after) / before, as an absolute value; 0 when both are 0.
double RelativeChange(double iBefore, double iAfter) {
  // Without this test 0/0 would give a NaN, and every comparison with it would be false. When only
  // iBefore is 0 the quotient is infinite and counts as a large change. From 4.0 to 3.0 the result
  // is 0.25.
  if (iBefore == 0.0 && iAfter == 0.0) return 0.0;
  return std::fabs((iBefore - iAfter) / iBefore);
}

// Copies that PrepareSolveAndEstimate hands over.
struct Estimate {
  // Both pointers are filled through references and owned here, so each way out of the caller
  // frees them, a failed solve included.
  double* rhs = nullptr;
  QORFEMatrix* matrix = nullptr;
  double c = 0.0;
  ~Estimate() {
    delete[] rhs;
    delete matrix;
  }
};
}  // namespace

double QORPlateFENoLinear::ErrorNL() const {
  // The residuals are taken with _InitFX, _InitFY and _InitFZ, so the value depends on the surface
  // these were last made from.
  QORAllPinpointConstraintsNL* nl = NLPinpoints();
  if (!nl) return -100.0;
  return nl->EvalErrorNL(_Engine->GetBasisU(), _Engine->GetBasisV(), _ChangementVariables.get(),
                         _InitFX.get(), _InitFY.get(), _InitFZ.get());
}

// The same deviation weighs more as the power grows: an error of 1.5 gives 2.25 for _PowerIndex 1,
// about 5.06 for 2 and about 25.6 for 4.
double QORPlateFENoLinear::PowerOfError(double iErrMax) const {
  double p = 1.0;
  for (int k = 0; k < 2 * _PowerIndex; ++k) p *= iErrMax;
  return p;
}

int QORPlateFENoLinear::PrintSpans(int iPatches) const {
  if (!_InitSurface) return iPatches;
  const int nU = _InitSurface->GetKnotVectorU()->GetNumberOfArcs();
  const int nV = _InitSurface->GetKnotVectorV()->GetNumberOfArcs();
  Trace() << "Decoupe " << nU << " * " << nV << QORendl;
  return nU * nV;
}

// The phases run outside the linear run's frame: they get one of their own.
int QORPlateFENoLinear::Run() {
  return SolveInFrame([this] { return RunPhases(); });
}

int QORPlateFENoLinear::RunPhases() {
  // Tested before anything is reset, so a refused surface leaves the state of the previous run as
  // it was.
  if (_Surface && _Surface->IsRational()) {
    Trace() << "Erreur PlateFE : Ne Traite pas les surfaces rationnelle" << QORendl;
    return 3;
  }
  // A second run starts quadratic again, and the linear run stays quadratic: the matrices
  // of the last power phase belong to knots that the quadratic phase will change.
  _NonLinearActive = 0;
  if (_Engine) _Engine->SetNonLinear(false);
  DropNLMatrices();
  if (_LXYZs || _LSCs) {
    Trace() << "Warning PlateFENoLinear : LinearScalar ou LinearXYZ non traite => PlateFE Classique"
            << QORendl;
    return QORMathPlateFEImp::Run();
  }
  // The container made at construction takes percent arrays as it takes the others, and
  // runs the phases. A percent container, which a first percent array makes after an
  // emptying, has no non-linear term: the phases would leave its pinpoints unmet, so the
  // linear plate imposes their fraction.
  if (_PPCs && !NLPinpoints()) return QORMathPlateFEImp::Run();
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_Surface || !_PPCs || _PPCs->_NbArrays == 0)
    return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  _UpdateInitSurface.reset();
  _ChangementVariables.reset();

  _Engine->InitFunction();
  int r = _Engine->InitMember(1);
  // Cleared before the status of InitMember is tested, so a failed start leaves no result of an
  // earlier run. The end of this method also relies on it, since ComputeResult runs only while the
  // result is empty.
  _ResultSurface.reset();
  if (r > 0) return r;
  _NonLinearActive = 0;
  _WeightPPC = _WeightLSC = 1.0;
  _Engine->SetNonLinear(false);

  double w = InitialWeight();
  if (w < kMinimalWeight) return kFailure;
  double EE = 0.0, EQ = 0.0, ErrMax = 0.0;
  _PowerIndex = 1;
  r = PhaseAQuadratique(w, kRunX, &EE, &EQ, &ErrMax);
  if (r > 0) return r;

  _NonLinearActive = 1;
  _Engine->SetNonLinear(true);
  // Each power starts from the surface and the knots that the phase before it left, at the same
  // weight w.
  for (int power : {2, 4}) {
    _PowerIndex = power;
    r = PhaseAPuissance(w, kRunX, &EE, &EQ, &ErrMax);
    if (r > 0) return r;
  }

  // Starting both changes at 1.0 makes the loop condition true on entry, whatever ErrMax phase A
  // reached.
  double diffEE = 1.0, diffErr = 1.0;
  while (diffEE > kChangeToGoOn || diffErr > kChangeToGoOn || ErrMax > 1.0) {
    // A close fit alone is not enough to stop here: the energy must be low too, otherwise phase B
    // gets a chance to lower the weight.
    if (ErrMax < _ErrMaxTarget && EE < kEnergyToStop) break;
    // Phase B may change w, and the phase C below refines at the new value. Phase C also
    // overwrites both changes, so the loop condition judges the refinement and not the weight
    // adjustment.
    if (ErrMax < kErrorForPhaseB) PhaseB(&w, kRunX, &EE, &EQ, &ErrMax, &diffEE, &diffErr);
    r = PhaseC(w, kRunX, &EE, &EQ, &ErrMax, &diffEE, &diffErr);
    if (diffEE < kChangeToStop && diffErr < kChangeToStop) break;
  }
  if (!_ResultSurface) ComputeResult();
  return r;
}

double QORPlateFENoLinear::InitialWeight() {
  if (!_Engine || !_PPCs) {
    staticWarningPtrNULL(QOR_HERE);
    return -1.0;
  }
  _Engine->InitGlobalWeight(1.0, _NonLinearActive != 0);
  double sum = 0.0, mean = 0.0, least = 0.0;
  int count = 0, above = 0;
  // Forced: a second run on the same constraints needs the mean tolerance again.
  _PPCs->ComputeToleranceStats(sum, mean, least, count, _ChangementVariables.get(), above, true);
  // The fourth power follows the mean tolerance: 0.005 gives 1e9 and 0.05 gives 1e13. A mean of
  // 0.2 would give 2.56e15, which becomes 1e15 when the least tolerance is above 0.01 and 1e9 when
  // it is below.
  double w = 1e9 * std::pow(200.0 * mean, 4);
  if (w > 1e15 && least > 0.01)
    w = 1e15;
  else if (w > 1e9 && least < 0.01)
    w = 1e9;
  _Engine->InitGlobalWeight(w, _NonLinearActive != 0);
  // A failed solve is retried with a weight a hundred times smaller, for example 1e13 and then
  // 1e11. An interruption ends the trials at once, since a smaller weight would not cure it.
  for (int r = _Engine->SolveOnce(); r != kSuccess; r = _Engine->SolveOnce()) {
    if (r == kInterrupted || w < kMinimalWeight) break;
    Trace() << "Diminution initiale du poids" << QORendl;
    w /= 100.0;
    _Engine->InitGlobalWeight(w, _NonLinearActive != 0);
  }
  Trace() << "Poids initial : TheW = " << w << QORendl;
  return w;
}

int QORPlateFENoLinear::PhaseAQuadratique(double iW, double iX, double* ioEE, double* ioEQ,
                                          double* ioErrMax) {
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _Engine->InitGlobalWeight(iW, _NonLinearActive != 0);
  // Solves and measures in one go. The copies in e die with the call, so only ioEQ and ioEE carry
  // the result. After a failed solve both keep their former values.
  auto estimate = [&]() -> int {
    Estimate e;
    if (const int s = _Engine->PrepareSolveAndEstimate(e.rhs, e.matrix, e.c); s != kSuccess)
      return s;
    *ioEQ =
        _Engine->EvalLeastSquares(e.matrix, e.rhs, e.c / 2.0, nullptr, nullptr, nullptr, nullptr);
    *ioEE = _Engine->GetEnergyValue(nullptr);
    return kSuccess;
  };
  if (const int s = estimate(); s != kSuccess) return s;
  // ErrorNL reads the functions of the working surface, so each solve is followed by this call
  // before the error is measured.
  SetInitSurface(nullptr);
  if (!_PPCs) return kFailure;
  *ioErrMax = ErrorNL();
  double P = PowerOfError(*ioErrMax);
  Trace() << "XJB ------------ Phase A quadratique ------------" << QORendl;
  Trace() << "ErrMax " << *ioErrMax << QORendl;
  // The patches as last printed: none before the first refinement.
  int patches = 0;
  // With _PowerIndex at 1 the threshold of 10 lets the loop run while the largest error exceeds
  // about 3.16. It also ends on too many patches, on a still error or on a failed step.
  for (int k = 1; P > _PhaseAThreshold; ++k) {
    const double previous = *ioErrMax;
    if (patches > kMaxPatches) break;
    if (const int s = _Engine->RefineLoop(*ioEQ, *ioEE, iW, iX, 1, 1.0, false, 1); s != kSuccess)
      return s;
    _Engine->SetAccumulate(false);
    if (const int s = _Engine->BuildSystem(1, 0, false); s != kSuccess && _NonLinearActive == 0)
      return s;
    if (const int s = estimate(); s != kSuccess) return s;
    // Neither a sum of squares nor an energy can be negative, so a negative value is taken as a
    // failure of the evaluation.
    if (*ioEQ < 0.0 || *ioEE < 0.0) return kFailure;
    SetInitSurface(nullptr);
    *ioErrMax = ErrorNL();
    P = PowerOfError(*ioErrMax);
    Trace() << "Phase A quadratique " << k << QORendl;
    Trace() << "EQ = " << *ioEQ << QORendl;
    Trace() << "EE = " << *ioEE << QORendl;
    Trace() << "ErrMax " << *ioErrMax << QORendl;
    patches = PrintSpans(patches);
    if (std::fabs(*ioErrMax - previous) < kErrMaxStill) break;
  }
  return kSuccess;
}

int QORPlateFENoLinear::PhaseAPuissance(double iW, double iX, double* ioEE, double* ioEQ,
                                        double* ioErrMax) {
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _Engine->InitGlobalWeight(iW, _NonLinearActive != 0);
  // GetEnergyValue comes right after this energy assembly and before FillMatrixNL. That first fill
  // computes N with the second members only, while the fills after a refinement in the loop below
  // assemble the matrices as well.
  _Engine->BuildSystem(1, 0, false);
  *ioEE = _Engine->GetEnergyValue(nullptr);
  *ioEQ = FillMatrixNL(true);
  if (!_PPCs) return kFailure;
  *ioErrMax = ErrorNL();
  double P = PowerOfError(*ioErrMax);
  Trace() << "XJB ------------ Phase A Puissance " << 2 * _PowerIndex << " ------------" << QORendl;
  Trace() << "ErrMax " << *ioErrMax << QORendl;
  int patches = 0;
  // The fixed threshold gets stricter with the power: the loop runs while the largest error
  // exceeds about 1.78 for _PowerIndex 2 and about 1.33 for 4. As patches starts at 0, a first
  // refinement is never refused for their number.
  for (int k = 1; P > _PhaseAThreshold && patches <= kMaxPatches; ++k) {
    const double previous = *ioErrMax;
    _Engine->RefineLoop(*ioEQ, *ioEE, iW, iX, 1, 1.0, false, 1);
    _Engine->BuildSystem(1, 0, false);
    *ioEQ = FillMatrixNL(false);
    *ioEE = _Engine->GetEnergyValue(nullptr);
    if (!_PPCs) return kFailure;
    *ioErrMax = ErrorNL();
    P = PowerOfError(*ioErrMax);
    Trace() << "Phase A Puissance " << 2 * _PowerIndex << " " << k << QORendl;
    Trace() << "EQ = " << std::sqrt(std::fabs(*ioEQ)) << QORendl;
    Trace() << "EE = " << *ioEE << QORendl;
    Trace() << "ErrMax " << *ioErrMax << QORendl;
    patches = PrintSpans(patches);
    if (std::fabs(*ioErrMax - previous) < kErrMaxStill) break;
  }
  return kSuccess;
}

int QORPlateFENoLinear::PhaseB(double* ioW, double, double* ioEE, double* ioEQ, double* ioErrMax,
                               double* oDiffEE, double* oDiffErr) {
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const bool uniform = _NonLinearActive != 0;
  // One solve at the weight w from the current poles.
  auto solveAt = [&](double iWeight) {
    // The weight goes in before the assembly. SolveNL then takes the energy and N of the current
    // poles as its starting values and updates both through its references.
    _Engine->InitGlobalWeight(iWeight, uniform);
    _Engine->BuildSystem(1, 0, false);
    *ioEE = _Engine->GetEnergyValue(nullptr);
    *ioEQ = FillMatrixNL(true);
    SolveNL(*ioEE, *ioEQ);
  };
  // While the pinpoints are met with room to spare, the weight goes down in favour of the energy.
  // For _PowerIndex 4 an error of 0.8 multiplies it by 0.8^7, about 0.21. An error of 0.1 divides
  // it by 100000.
  while (*ioErrMax < kErrorAdjusted) {
    Trace() << kDashes << QORendl << "Phase B  " << _NbPhaseB << QORendl;
    // The floor is tested before the weight is lowered, so one adjustment may still take it below:
    // 0.02 can become 2e-7, and the next pass then returns.
    if (*ioW < kWeightFloorB) return kSuccess;
    *ioW =
        *ioErrMax < kErrorSmall ? *ioW / 100000.0 : *ioW * std::pow(*ioErrMax, 2 * _PowerIndex - 1);
    _Engine->InitGlobalWeight(*ioW, uniform);
    _Engine->BuildSystem(1, 0, false);
    // Measured at the new weight but before the solve, so the change printed below comes from the
    // moves of the poles alone.
    const double eeBefore = _Engine->GetEnergyValue(nullptr);
    const double errBefore = *ioErrMax;
    *ioEQ = FillMatrixNL(true);
    *ioEE = eeBefore;
    SolveNL(*ioEE, *ioEQ);
    if (!_PPCs) return kFailure;
    *ioErrMax = ErrorNL();
    // A weight lowered too far is brought back tenfold at a time, each solve starting from the
    // poles of the last. An error between 0.9 and 1.15 is accepted as it is and ends the outer
    // loop.
    for (int raises = 0; *ioErrMax > kErrorTooLarge && raises < kMaxWeightRaises; ++raises) {
      Trace() << "On reaugmente le poids " << QORendl;
      *ioW *= 10.0;
      solveAt(*ioW);
      if (!_PPCs) return kFailure;
      *ioErrMax = ErrorNL();
    }
    *oDiffEE = (eeBefore - *ioEE) / (eeBefore == 0.0 && *ioEE == 0.0 ? 1.0 : eeBefore);
    *oDiffErr = (errBefore - *ioErrMax) / (errBefore == 0.0 && *ioErrMax == 0.0 ? 1.0 : errBefore);
    // The trace shows signed changes, positive for a decrease. The absolute ones replace them
    // below, because the thresholds are compared with sizes.
    Trace() << "TheW = " << *ioW << QORendl << "ErrMax = " << *ioErrMax << QORendl
            << "EE = " << *ioEE << QORendl << "EQ = " << std::sqrt(std::fabs(*ioEQ)) << QORendl
            << "DiffEE : " << *oDiffEE << QORendl << "DiffErr : " << *oDiffErr << QORendl << kDashes
            << QORendl;
    *oDiffEE = RelativeChange(eeBefore, *ioEE);
    *oDiffErr = RelativeChange(errBefore, *ioErrMax);
    ++_NbPhaseB;
    if (_NbPhaseB > kMaxPhasesB || *oDiffEE < kEnergyChangeB) return kSuccess;
  }
  return kSuccess;
}

int QORPlateFENoLinear::PhaseC(double iW, double iX, double* ioEE, double* ioEQ, double* ioErrMax,
                               double* oDiffEE, double* oDiffErr) {
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  Trace() << kDashes << QORendl << "Phase C " << _NbPhaseC << QORendl;
  // Kept aside because both references are overwritten after the refinement, and the changes are
  // taken against the values the caller brought in.
  const double eeBefore = *ioEE, errBefore = *ioErrMax;
  _Engine->InitGlobalWeight(iW, _NonLinearActive != 0);
  _Engine->RefineLoop(*ioEQ, *ioEE, iW, iX, 1, 1.0, false, 1);
  _Engine->BuildSystem(1, 0, false);
  *ioEE = _Engine->GetEnergyValue(nullptr);
  *ioEQ = FillMatrixNL(true);
  if (!_PPCs) return kFailure;
  *ioErrMax = ErrorNL();
  *oDiffEE = RelativeChange(eeBefore, *ioEE);
  *oDiffErr = RelativeChange(errBefore, *ioErrMax);
  Trace() << "ErrMax = " << *ioErrMax << QORendl << "EE = " << *ioEE << QORendl
          << "EQ = " << std::sqrt(std::fabs(*ioEQ)) << QORendl << "DiffEE : " << *oDiffEE << QORendl
          << "DiffErr : " << *oDiffErr << QORendl;
  // The returned count is ignored: the patch limit applies to phase A only.
  PrintSpans(0);
  Trace() << kDashes << QORendl;
  ++_NbPhaseC;
  return kSuccess;
}
