/*
 * Sets up the beam solver, takes its constraints, curve and settings, starts the solve and hands
 * out the curves. Construction builds the constraint containers first and then the engine, which
 * keeps a pointer back to this object and drives the solve through the call-backs. A caller adds
 * constraints, gives a curve, calls Run and then asks for the result or the delta, which come as
 * new curves it must delete. SetInitCurve and MakeUserDelta keep the two forms of the deformation
 * in step.
 */
#include "PlateFE/src/solvers/QORMathBeamFEImp.h"

#include <cmath>
#include <new>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints1D.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints1D.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateCurvLSCArray.h"
#include "engines/QORMathPlateCurvPPCArray.h"
#include "geometry/QORGeoFactory.h"
#include "math/QORMathFunctionX.h"
#include "math/QORTolerance.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
constexpr double kMinimalScale = 1e-6;
QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}
}  // namespace

QORMathBeamFEImp::QORMathBeamFEImp(int iDegree, int iEnergyOrder) : _Degree(iDegree) {
  MakeContainers();
  // The engine calls back into this object while it is made: the containers exist.
  _Engine = std::make_unique<QORMathPlateFEBasic>(iDegree, 0, iEnergyOrder, this);
  SetAccumulateInMatrix(false);
  _Engine->SetMaxNumberOfSpans(-1, _MaxNumberOfArcs, 0);
  _Engine->SetMinimalContinuities(_MinimalContinuity, 0);
}

QORMathBeamFEImp::~QORMathBeamFEImp() {
  // The engine points back to this object, so it goes first, while the containers and curves it
  // may call on still exist.
  _Engine.reset();
  if (_Config) QORSoftwareConfigurationRelease(_Config);
}

// Replaces both containers, so the constraints in the old ones are gone, then copies the code
// level, level count and accumulation flag back in. Without that the fresh containers would
// disagree with the settings kept here.
void QORMathBeamFEImp::MakeContainers() {
  _PPCs = std::make_unique<QORAllPinpointConstraints1D>(_CodeLevel);
  _LSCs = std::make_unique<QORAllLinearScalarConstraints1D>(_CodeLevel);
  QOR_REQUIRE_AS(_PPCs != nullptr, "NULL != _PPCs");
  QOR_REQUIRE_AS(_LSCs != nullptr, "NULL != _LSCs");
  _PPCs->_NbLevels = _NbLevels;
  _PPCs->_AccumulateInMatrix = _Accumulate ? 1 : 0;
  _LSCs->_AccumulateInMatrix = _Accumulate ? 1 : 0;
}

const QORTolerance& QORMathBeamFEImp::Tolerance() const {
  return _Factory ? _Factory->GetTolerance() : *QORGetDefaultTolerance();
}

bool QORMathBeamFEImp::HasLinearScalars() const {
  return _LSCs && _LSCs->_NbLSC > 0;
}

bool QORMathBeamFEImp::HasPinpoints() const {
  return _PPCs && _PPCs->_NbArrays > 0;
}

// Tests the run-time kind of the array before each cast and refuses any dimension but 3. With
// _NbLevels at 0, a pinpoint array is taken at level 0 and refused at level 1; for linear scalars
// the level is not looked at.
int QORMathBeamFEImp::AddConstraints(QORBaseUnknown* iArray, int iLevel) {
  if (!iArray || !_PPCs || !_LSCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (iArray->IsAKindOf("QORIMathPlateCurvPPCArray")) {
    auto* array = static_cast<QORIMathPlateCurvPPCArray*>(iArray);
    if (array->GetDimension() != 3) {
      Trace() << "*** Only Dimension == 3 is implemented " << QORendl;
      return kFailure;
    }
    // The beam loads no levels beyond those it hands its container: a later level would
    // never be activated, and a run would end as a success without it.
    if (iLevel < 0 || iLevel > _NbLevels)
      return SurfGeoErrorMessg(" loading level not handled ", kFailure, QOR_HERE);
    return _PPCs->AddCurvPPCArray(array, iLevel);
  }
  if (iArray->IsAKindOf("QORIMathPlateCurvLSCArray")) {
    auto* array = static_cast<QORIMathPlateCurvLSCArray*>(iArray);
    if (array->GetDimension() != 3) {
      Trace() << "*** Only Dimension == 3 is implemented " << QORendl;
      return kFailure;
    }
    return _LSCs->AddCurvLSCArray(array);
  }
  Trace() << " Seule PPCs  et LSCs sont definir pr l'instant" << QORendl;
  return kFailure;
}

void QORMathBeamFEImp::RemoveAllConstraints() {
  MakeContainers();
}

// The refusals come before the first assignment, so a rejected curve leaves the former curve,
// normalization and bounds in place.
int QORMathBeamFEImp::SetCurve(const QORMathNurbsMultiForm* iCurve, double iNormalization) {
  if (!iCurve || !_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (iCurve->GetDimension() != 3) {
    Trace() << "*** Only Dimension == 3 is implemented " << QORendl;
    return kFailure;
  }
  if (iCurve->IsRational()) {
    Trace() << "**Erreur  Ne Traite pas les Curves rationnelles" << QORendl;
    return kFailure;
  }
  const QORKnotVector* knots = iCurve->GetKnotVector();
  if (!iCurve->IsLimited() && (!knots || knots->GetNumberOfKnots() < 1))
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  _Curve = std::make_unique<QORMathNurbsMultiForm>(*iCurve);
  _Normalization = iNormalization;
  _Engine->SetCoefficients(iNormalization, -1.0);
  // A limited curve gives its own limits; otherwise the range runs from the first knot to the
  // last. InitChangementVariables divides the normalization by this range: 50 over [0, 10] gives a
  // factor of 5.
  if (iCurve->IsLimited()) {
    iCurve->GetLimits(_UMin, _UMax);
  } else {
    _UMin = knots->GetKnot(1);
    _UMax = knots->GetKnot(knots->GetNumberOfKnots());
  }
  return kSuccess;
}

int QORMathBeamFEImp::SetEnergyCoefficient(int iOrder, double iCoef) {
  if (!std::isfinite(iCoef))
    return SurfGeoErrorMessg(" Invalid energy coefficient ", kFailure, QOR_HERE);
  return _Engine ? _Engine->SetEnergyCoefficient(iOrder, iCoef) : kFailure;
}

void QORMathBeamFEImp::SetDefineInit(bool iFlag) {
  if (!_Engine) return staticWarningPtrNULL(QOR_HERE);
  _DefineInit = iFlag;
  _Engine->SetDefineInit(iFlag);
}

void QORMathBeamFEImp::SetIterationsOfSteps(int iStep1, int iStep2, int iStep3, int iStep4) {
  if (!_Engine) return staticWarningPtrNULL(QOR_HERE);
  _Engine->SetIterationsOfSteps(iStep1, iStep2, iStep3, iStep4);
}

void QORMathBeamFEImp::SetQTargetMode(bool iFlag) {
  if (!_Engine) return staticWarningPtrNULL(QOR_HERE);
  _Engine->SetQTargetMode(iFlag);
}

void QORMathBeamFEImp::SetMaxNumberOfArcs(int iNb) {
  if (!_Engine) return staticWarningPtrNULL(QOR_HERE);
  _MaxNumberOfArcs = iNb;
  _Engine->SetMaxNumberOfSpans(-1, iNb, 0);
}

void QORMathBeamFEImp::SetMinimalContinuity(int iContinuity) {
  if (!_Engine) return staticWarningPtrNULL(QOR_HERE);
  _MinimalContinuity = iContinuity;
  _Engine->SetMinimalContinuities(iContinuity, 0);
}

int QORMathBeamFEImp::SetImposedKnots(int iNb, const double* iValues, int iContinuity) {
  if (!_Engine) return kFailure;
  _Engine->SetImposedKnotsU(iNb, iValues, iContinuity);
  return kSuccess;
}

void QORMathBeamFEImp::SetCodeLevel(int iLevel) {
  // A negative level means 4, not the 3 a new object starts with. The same value then goes to both
  // containers and the engine.
  _CodeLevel = iLevel < 0 ? 4 : iLevel;
  if (_PPCs) _PPCs->SetCodeLevel(_CodeLevel);
  if (_LSCs) _LSCs->SetCodeLevel(_CodeLevel);
  if (_Engine) _Engine->SetCodeLevel(_CodeLevel);
}

void QORMathBeamFEImp::SetSoftwareConfiguration(QORSoftwareConfiguration* iConfig) {
  // The new reference is taken before the old one is released, so passing the configuration
  // already held cannot drop its last reference.
  if (iConfig) QORSoftwareConfigurationAddRef(iConfig);
  if (_Config) QORSoftwareConfigurationRelease(_Config);
  _Config = iConfig;
}

int QORMathBeamFEImp::Run() {
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Exhausted memory or a kernel error in the solve: the run fails.
  return QORCallInFrame(kFailure, [this] {
    // Cleared before the solve, so that a run failing ahead of ComputeResult does not leave the
    // curve of an earlier solve for GetResultCurve.
    _Result.reset();
    _Engine->DeleteLocalRelax();
    return _Engine->Run();
  });
}

int QORMathBeamFEImp::GetResultCurve(QORMathNurbsMultiForm*& oCurve) {
  oCurve = nullptr;
  if (!_Result) {
    Trace() << "PlateFE : Erreur pas de resultat ! " << QORendl;
    return kFailure;
  }
  oCurve = new QORMathNurbsMultiForm(*_Result);
  return kSuccess;
}

// A null or false flag gives the solver delta; true gives the user delta, built on demand, which
// needs the change of variables. oCurve is null on failure.
int QORMathBeamFEImp::GetDeltaCurve(QORMathNurbsMultiForm*& oCurve, const bool* iUserParameters) {
  oCurve = nullptr;
  if (iUserParameters && *iUserParameters) {
    if (!_CV || MakeUserDelta() != kSuccess) return kFailure;
    oCurve = new QORMathNurbsMultiForm(*_UserDelta);
    return kSuccess;
  }
  if (!_SolverDelta) return kFailure;
  oCurve = new QORMathNurbsMultiForm(*_SolverDelta);
  return kSuccess;
}

double QORMathBeamFEImp::GetFinalEnergy() {
  return _Engine ? _Engine->GetLastEnergy() : -1.0;
}

void QORMathBeamFEImp::Dump(int iLevel) {
  if (!_Engine) return staticWarningPtrNULL(QOR_HERE);
  _Engine->DumpFE(iLevel);
}

void QORMathBeamFEImp::SetFilterOfCuttingByRatio(bool iFlag) {
  if (!_Engine) return staticWarningPtrNULL(QOR_HERE);
  _Engine->SetFilterOfCuttingByRatio(iFlag);
}

int QORMathBeamFEImp::SetFixedExtremities(bool iOn, const bool iFixed[2], const double iValues[6]) {
  if (!_Engine) return kFailure;
  return _Engine->SetFixedExtremities(1, iOn, iFixed, iValues);
}

int QORMathBeamFEImp::SetScale(double iScale) {
  // The negated comparison also refuses NaN; infinity passes it and is stopped by isfinite. A
  // scale of 1e-6 is accepted, 1e-7 is not.
  if (!(iScale >= kMinimalScale) || !std::isfinite(iScale))
    return SurfGeoErrorMessg(" Invalid scale ", kFailure, QOR_HERE);
  if (!_Engine) return kFailure;
  _Scale = iScale;
  return _Engine->SetScale(iScale);
}

// Installs a copy of iDelta, or keeps the present solver delta when iDelta is null, then rebuilds
// what derives from it. Methods that have just changed control points in place pass null for this
// refresh. The user delta and coordinate functions are dropped even if the call then fails.
int QORMathBeamFEImp::SetInitCurve(const QORMathNurbsMultiForm* iDelta) {
  if (iDelta) _SolverDelta = std::make_unique<QORMathNurbsMultiForm>(*iDelta);
  _UserDelta.reset();
  _Fx.reset();
  _Fy.reset();
  _Fz.reset();
  if (!_SolverDelta) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORMathFunctionX *x = nullptr, *y = nullptr, *z = nullptr;
  _SolverDelta->GetGlobalEquation(0, x, y, z);
  _Fx.reset(x);
  _Fy.reset(y);
  _Fz.reset(z);
  return kSuccess;
}

int QORMathBeamFEImp::MakeUserDelta() {
  // An existing user delta is kept as it stands, with any knots inserted or removed in it since. A
  // new solver delta shows here only because SetInitCurve drops the old user delta.
  if (_UserDelta) return kSuccess;
  if (!_SolverDelta || !_CV) return kFailure;
  _UserDelta.reset(_CV->RetourCurve(_SolverDelta.get()));
  return _UserDelta ? kSuccess : kFailure;
}
