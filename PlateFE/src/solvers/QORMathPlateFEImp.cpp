/*
 * Sets up a plate solve: makes the engine, gathers constraints in three containers and passes
 * settings on. A container is made when the first array of its kind arrives, so code level and
 * progressive level count are kept here as well, for containers made later. A change of either is
 * also pushed to the containers that already exist. The engine holds a pointer back to this
 * object, which ties its lifetime to the solver's.
 */
#include "PlateFE/src/solvers/QORMathPlateFEImp.h"

#include <cmath>
#include <new>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/containers/QORPercentPinpointConstraints.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
// Below this a scale is refused.
constexpr double kMinimalScale = 1e-6;
// A negative code level asks for this one.
constexpr int kDefaultNegativeLevel = 6;

// The values accepted by CreatePPCContainer, where anything but 1 gives the plain container.
enum PinpointKind : short { kPlainPinpoints = 0, kPercentPinpoints = 1 };
}  // namespace

// The caller owns the solver. Exhausted memory, in the solver or in the engine its constructor
// makes, gives null; other exceptions pass through.
QORMathPlateFE* CreatePlateFE(int iDegreeU, int iDegreeV, int iEnergyOrder) {
  try {
    return new QORMathPlateFEImp(iDegreeU, iDegreeV, iEnergyOrder);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The engine is made in the body, once the member defaults are set, because it calls back through
// this pointer. During that call virtual functions resolve to this class, even when a derived
// solver is being built.
QORMathPlateFEImp::QORMathPlateFEImp(int iDegreeU, int iDegreeV, int iEnergyOrder)
    : _DegreeU(iDegreeU), _DegreeV(iDegreeV) {
  // The engine asks this object for its accumulate state while it is made.
  _Engine = std::make_unique<QORMathPlateFEBasic>(iDegreeU, iDegreeV, iEnergyOrder, this);
  _Engine->UnsetPrefValuesInWeightCutting();
}

QORMathPlateFEImp::~QORMathPlateFEImp() {
  // The engine goes first, while the containers, surfaces and configuration it can reach through
  // its back pointer still exist. Left to member destruction, it would outlive the configuration's
  // release below.
  _Engine.reset();
  if (_SoftwareConfiguration) QORSoftwareConfigurationRelease(_SoftwareConfiguration);
  _Factory = nullptr;
}

const QORTolerance& QORMathPlateFEImp::Tolerance() const {
  return _Factory ? _Factory->GetTolerance() : *QORGetDefaultTolerance();
}

// ---- Containers ------------------------------------------------------------------------

void QORMathPlateFEImp::CreatePPCContainer(short iKind) {
  // The old container is destroyed before the new one is made, so an allocation failure leaves
  // none rather than a stale one.
  _PPCs.reset();
  if (iKind == kPercentPinpoints) {
    _PPCs = std::make_unique<QORPercentPinpointConstraints>(_CodeLevel);
    _Engine->SetPercentMode();
  } else {
    _PPCs = std::make_unique<QORAllPinpointConstraints>(_CodeLevel);
  }
  // SetProgressiveLoad may have run before any container existed; its count is handed over here.
  _PPCs->_NbLevels = _NbProgressiveLevels;
  _WeightPPC = 1.0;
}

void QORMathPlateFEImp::CreateLSCContainer() {
  _LSCs.reset();
  _LSCs = std::make_unique<QORAllLinearScalarConstraints>(_CodeLevel);
  _WeightLSC = 1.0;
}

void QORMathPlateFEImp::CreateLXYZContainer() {
  _LXYZs.reset();
  _LXYZs = std::make_unique<QORAllLinearXYZConstraints>(_CodeLevel);
  _WeightLXYZ = 1.0;
}

void QORMathPlateFEImp::AddPinpointConstraints(QORIMathPlatePPCArray* iArray,
                                               const double* iTolerances, int iLevel) {
  if (!iArray) return;
  // The first array added decides the container's kind; a later one joins whatever container is
  // there. Null arrays return earlier, so they never create an empty container.
  if (!_PPCs) CreatePPCContainer(kPlainPinpoints);
  _PPCs->AddPPCArray(iArray, iTolerances, iLevel, 1.0);
}

void QORMathPlateFEImp::AddPercentPinpointConstraints(QORIMathPlatePPCArray* iArray,
                                                      const double* iTolerances,
                                                      const double* iPercent) {
  if (!iArray) return;
  if (!iPercent) return staticWarningPtrNULL(QOR_HERE);
  if (!_PPCs) CreatePPCContainer(kPercentPinpoints);
  // One percentage, read at once through the pointer, applies to the whole array, which enters at
  // level 0.
  _PPCs->AddPPCArray(iArray, iTolerances, 0, *iPercent);
}

void QORMathPlateFEImp::AddLinearScalarConstraints(QORIMathPlateLScalarCArray* iArray,
                                                   const double* iTolerances) {
  if (!iArray) return;
  if (!_LSCs) CreateLSCContainer();
  _LSCs->AddLSCArray(iArray, iTolerances);
}

void QORMathPlateFEImp::AddLinearXYZConstraints(QORIMathPlateLXYZCArray* iArray,
                                                const double* iTolerances) {
  if (!iArray) return;
  if (!_LXYZs) CreateLXYZContainer();
  _LXYZs->AddLXYZArray(iArray, iTolerances);
}

// Only the containers go: settings stay, and a container's weight returns to 1 when the next one
// is made.
void QORMathPlateFEImp::RemoveAllConstraints() {
  _PPCs.reset();
  _LSCs.reset();
  _LXYZs.reset();
}

// ---- Settings --------------------------------------------------------------------------

void QORMathPlateFEImp::SetFactory(QORGeoFactory* iFactory) {
  _Factory = iFactory;
  _Engine->SetFactory(iFactory);
}

void QORMathPlateFEImp::SetSoftwareConfiguration(QORSoftwareConfiguration* iConfig) {
  // Setting the same configuration again must stop here: releasing it first could drop the last
  // reference before AddRef runs.
  if (iConfig == _SoftwareConfiguration) return;
  if (_SoftwareConfiguration) QORSoftwareConfigurationRelease(_SoftwareConfiguration);
  _SoftwareConfiguration = iConfig;
  if (iConfig) QORSoftwareConfigurationAddRef(iConfig);
}

int QORMathPlateFEImp::SetSurface(const QORMathNurbsBipar* iSurface, double iAnisotropy,
                                  double iNormalizationCoefficient) {
  if (!iSurface) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // Both tests come before any assignment, so a refused call keeps the previous surface and
  // coefficients.
  if (!std::isfinite(iAnisotropy) || !std::isfinite(iNormalizationCoefficient))
    return SurfGeoErrorMessg(" Invalid coefficients ", kFailure, QOR_HERE);
  // The solver works on its own copy, so the caller's surface need not outlive this call.
  // GetSurface lends out this copy, valid until the next SetSurface.
  _Surface = std::make_unique<QORDmxNurbsBipar>(*iSurface);
  _Anisotropy = iAnisotropy;
  _NormalizationCoefficient = iNormalizationCoefficient;
  _Engine->SetCoefficients(iNormalizationCoefficient, iAnisotropy);
  return kSuccess;
}

const QORMathNurbsBipar* QORMathPlateFEImp::GetSurface() {
  return _Surface.get();
}

int QORMathPlateFEImp::SetEnergyCoefficient(int iOrder, double iCoefficient) {
  if (!std::isfinite(iCoefficient))
    return SurfGeoErrorMessg(" Invalid energy coefficient ", kFailure, QOR_HERE);
  return _Engine->SetEnergyCoefficient(iOrder, iCoefficient);
}

void QORMathPlateFEImp::SetDefineInit(unsigned char iDefine) {
  _DefineInit = iDefine;
  _Engine->SetDefineInit(iDefine != 0);
}

void QORMathPlateFEImp::SetIterationsOfSteps(int iStep1, int iStep2, int iStep3, int iStep4) {
  _Engine->SetIterationsOfSteps(iStep1, iStep2, iStep3, iStep4);
}

void QORMathPlateFEImp::SetQTargetMode(unsigned char iMode) {
  _Engine->SetQTargetMode(iMode != 0);
}

// Limits per direction and a total limit exclude each other, with -1 marking the unused form.
// After (8, 5) the total is -1; a later SetMaxNumberOfSpans(40) puts both directions back to -1.
void QORMathPlateFEImp::SetMaxNumberOfSpansUV(int iU, int iV) {
  _MaxNbSpansU = iU;
  _MaxNbSpansV = iV;
  _MaxNbSpans = -1;
  _Engine->SetMaxNumberOfSpans(-1, iU, iV);
}

void QORMathPlateFEImp::SetMaxNumberOfSpans(int iTotal) {
  _MaxNbSpans = iTotal;
  _MaxNbSpansU = _MaxNbSpansV = -1;
  _Engine->SetMaxNumberOfSpans(iTotal, -1, -1);
}

void QORMathPlateFEImp::SetMinimalContinuities(int iU, int iV) {
  _MinContinuityU = iU;
  _MinContinuityV = iV;
  _Engine->SetMinimalContinuities(iU, iV);
}

void QORMathPlateFEImp::SetImposedKnotsU(int iNb, const double* iValues, int iContinuity) {
  _Engine->SetImposedKnotsU(iNb, iValues, iContinuity);
}

void QORMathPlateFEImp::SetImposedKnotsV(int iNb, const double* iValues, int iContinuity) {
  _Engine->SetImposedKnotsV(iNb, iValues, iContinuity);
}

void QORMathPlateFEImp::SetPreferredKnotsU(int iNb, const double* iValues, int iContinuity) {
  _Engine->SetPreferredKnotsU(iNb, iValues, iContinuity);
}

void QORMathPlateFEImp::SetPreferredKnotsV(int iNb, const double* iValues, int iContinuity) {
  _Engine->SetPreferredKnotsV(iNb, iValues, iContinuity);
}

void QORMathPlateFEImp::SetImposedCutting(unsigned char iOn) {
  _Engine->SetImposedCutting(iOn != 0);
}

void QORMathPlateFEImp::SetCodeLevel(int iLevel) {
  // Only negative levels are replaced: -1 becomes 6, while 0 stays 0.
  _CodeLevel = iLevel < 0 ? kDefaultNegativeLevel : iLevel;
  if (_PPCs) _PPCs->SetCodeLevel(_CodeLevel);
  if (_LSCs) _LSCs->SetCodeLevel(_CodeLevel);
  if (_LXYZs) _LXYZs->SetCodeLevel(_CodeLevel);
  _Engine->SetCodeLevel(_CodeLevel);
}

void QORMathPlateFEImp::SetProgressiveLoad(int iNbLevels) {
  _NbProgressiveLevels = iNbLevels;
  // The flag follows the sign of the count: 3 gives 1, while 0 or -2 gives 0, though the count
  // itself is stored and forwarded unchanged.
  _ProgressiveLoad = iNbLevels > 0 ? 1 : 0;
  _Engine->SetProgressiveLoad(iNbLevels);
  if (_PPCs) _PPCs->_NbLevels = iNbLevels;
}

void QORMathPlateFEImp::SetFilterOfCuttingByRatio(unsigned char iOn) {
  _Engine->SetFilterOfCuttingByRatio(iOn != 0);
}

void QORMathPlateFEImp::SetWeightOnEnergy(unsigned char iOn) {
  _Engine->SetWeightOnEnergy(iOn != 0);
}

void QORMathPlateFEImp::SetBegingWith1(unsigned char iOn) {
  _Engine->SetBegingWith1(iOn != 0);
}

void QORMathPlateFEImp::SetProgressBar(QORHYXProgressBar* iBar) {
  _Engine->SetProgressBar(iBar);
}

int QORMathPlateFEImp::SetFixedBoundaries(const int iFixed[4]) {
  if (!iFixed) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return _Engine->SetFixedBoundaries(iFixed);
}

int QORMathPlateFEImp::SetPrefValuesInWeightCutting() {
  return _Engine->SetPrefValuesInWeightCutting();
}

int QORMathPlateFEImp::UnsetPrefValuesInWeightCutting() {
  return _Engine->UnsetPrefValuesInWeightCutting();
}

int QORMathPlateFEImp::SetScale(double iScale) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with small, zero and negative scales. Infinity passes that test and needs the second
  // one. A refused scale leaves the old one in place, here and in the engine.
  if (!(iScale >= kMinimalScale) || !std::isfinite(iScale))
    return SurfGeoErrorMessg(" Invalid scale ", kFailure, QOR_HERE);
  _Scale = iScale;
  return _Engine->SetScale(iScale);
}
