/*
 * Sets up and configures the plate solve engine: construction, the caller's settings, knot lists
 * and fixed borders, plus small reset and dump operations. The setters mostly just store values in
 * members for a later solve; a few forward to the energy or the function object, so those two stay
 * in step with the engine. The energy weight sits outside the class, at process level, so
 * concurrent or nested engines share one value. Methods that can refuse input return a code and
 * report through the error helpers or the trace.
 */
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"

#include <algorithm>

#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEImposedCutting.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORDebug.h"

using namespace QORPlateFEEngine;

namespace {
// Shared by every engine of the process, set to 1 at the start of every run and by the
// oracle; the weight-on-energy search sets it to each accepted trial weight.
double gEnergyWeight = 1.0;

constexpr int kMaxEnergyOrder = 9;
constexpr double kSmallestScale = 1e-6;
}  // namespace

// Hands out a writable reference, so an assignment through it changes the weight for every engine
// at once.
double& QORPlateFEEngine::EnergyWeight() {
  return gEnergyWeight;
}

// Returns the code as well as tracing, so a caller can log and leave in one return statement.
int QORPlateFEEngine::InterruptWarning(const char* iFile, int iLine) {
  Trace() << "*** WARNING : Interrupt in " << iFile << " at line " << iLine << QORendl;
  return kInterrupted;
}

double QORMathPlateFEBasic::GetEnergyWeight() noexcept {
  return gEnergyWeight;
}

QORMathPlateFEBasic::QORMathPlateFEBasic(int iDegreeU, int iDegreeV, int iEnergyOrder,
                                         QORPlateFEBasicFunction* iFunc)
    : _Func(iFunc), _DegreeU(iDegreeU), _DegreeV(iDegreeV) {
  // Later methods call through _Func without testing it, so a null pointer has to stop here.
  QOR_REQUIRE_AS(nullptr != _Func, "NULL != _Func");
  _Energy = std::make_unique<QOREnergy>(iEnergyOrder);
  // The function object may still be under construction: it answers from its base state.
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  // Without debug support the environment is not read and the verbosity stays 0.
  if (QORHYXDebugAvailable()) _Verbose = QORMathDebug::_integerGetEnv("ZRW_Algos_Verbose");
}

QORMathPlateFEBasic::~QORMathPlateFEBasic() {
  // The work data needs this explicit release; the smart pointers free their objects after this
  // body, and the function object is left alone because it owns the engine.
  ReleaseFEWorkData(_WorkData);
}

void QORMathPlateFEBasic::SetCodeLevel(int iLevel) {
  _CodeLevel = iLevel;
  if (_Energy) _Energy->SetCodeLevel(iLevel);
}

void QORMathPlateFEBasic::SetCoefficients(double iNormalization, double iAnisotropy) noexcept {
  _NormalizationCoefficient = iNormalization;
  _Anisotropy = iAnisotropy;
}

int QORMathPlateFEBasic::SetEnergyCoefficient(int iOrder, double iCoef) {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // Orders 0 to 9 pass; 10 or -1 is refused before it reaches the energy.
  if (iOrder > kMaxEnergyOrder || iOrder < 0) {
    Trace() << "Wrong energy order !!" << QORendl;
    return kFailure;
  }
  _Energy->SetOrderWeight(iOrder, iCoef);
  return kSuccess;
}

void QORMathPlateFEBasic::SetIterationsOfSteps(int iStep1, int iStep2, int iStep3,
                                               int iStep4) noexcept {
  _IterationsStep1 = iStep1;
  _IterationsStep2 = iStep2;
  _IterationsStep3 = iStep3;
  _IterationsStep4 = iStep4;
}

void QORMathPlateFEBasic::SetMaxNumberOfSpans(int iTotal, int iU, int iV) noexcept {
  _MaxSpans = iTotal;
  _MaxSpansUV[0] = iU;
  _MaxSpansUV[1] = iV;
}

void QORMathPlateFEBasic::SetMinimalContinuities(int iU, int iV) noexcept {
  _MinimalContinuity[0] = iU;
  _MinimalContinuity[1] = iV;
}

namespace {
void CopyKnotList(int iNb, const double* iValues, int iContinuity, std::vector<double>& oValues,
                  bool& oGiven, int& oContinuity) {
  // A null pointer leaves the earlier list, its flag and its continuity as they were. A non-null
  // pointer with a count of 0 or less stores an empty list that still counts as given.
  if (!iValues) return;
  oValues.assign(iValues, iValues + std::max(0, iNb));
  oGiven = true;
  oContinuity = iContinuity;
}
}  // namespace

void QORMathPlateFEBasic::SetImposedKnotsU(int iNb, const double* iValues, int iContinuity) {
  KnotList& l = _ImposedKnots[0];
  CopyKnotList(iNb, iValues, iContinuity, l.values, l.given, l.continuity);
}
void QORMathPlateFEBasic::SetImposedKnotsV(int iNb, const double* iValues, int iContinuity) {
  KnotList& l = _ImposedKnots[1];
  CopyKnotList(iNb, iValues, iContinuity, l.values, l.given, l.continuity);
}
void QORMathPlateFEBasic::SetPreferredKnotsU(int iNb, const double* iValues, int iContinuity) {
  KnotList& l = _PreferredKnots[0];
  CopyKnotList(iNb, iValues, iContinuity, l.values, l.given, l.continuity);
}
void QORMathPlateFEBasic::SetPreferredKnotsV(int iNb, const double* iValues, int iContinuity) {
  KnotList& l = _PreferredKnots[1];
  CopyKnotList(iNb, iValues, iContinuity, l.values, l.given, l.continuity);
}

void QORMathPlateFEBasic::SetProgressiveLoad(int iNbLevel) noexcept {
  _ProgressiveLevels = iNbLevel;
  // A level of 0 or less switches progressive loading off.
  _ProgressiveLoad = iNbLevel > 0;
}

int QORMathPlateFEBasic::SetScale(double iScale) {
  // A scale of 1e-7 is refused and the previous one kept; exactly 1e-6 is accepted.
  if (iScale < kSmallestScale) return SurfGeoErrorMessg(" Invalid scale ", kFailure, QOR_HERE);
  _Scale = iScale;
  return kSuccess;
}

int QORMathPlateFEBasic::SetPrefValuesInWeightCutting() noexcept {
  _PreferValuesInWeightCutting = true;
  return kSuccess;
}

int QORMathPlateFEBasic::UnsetPrefValuesInWeightCutting() noexcept {
  _PreferValuesInWeightCutting = false;
  return kSuccess;
}

int QORMathPlateFEBasic::SetAccumulateInMatrix(bool iFlag) {
  // Stores the function object's answer, which may differ from the flag asked for.
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(iFlag);
  return kSuccess;
}

void QORMathPlateFEBasic::SetProgressBar(QORHYXProgressBar* iBar) {
  // The old holder is destroyed before a new one is built, so two never exist together.
  _Progress.reset();
  if (iBar) _Progress = std::make_unique<QORPlateProgressHolder>(iBar);
}

int QORMathPlateFEBasic::SetFixedBoundaries(const int iFixed[4]) {
  _FixedBorderCount = 0;
  for (int k = 0; k < 4; ++k) {
    _FixedBorders[k] = iFixed[k];
    // Adds up rows, not borders: {2, 0, 1, 0} gives 3.
    _FixedBorderCount += iFixed[k];
  }
  return kSuccess;
}

int QORMathPlateFEBasic::SetFixedExtremities(short iMethod, bool iOn, const bool iFixed[2],
                                             const double iValues[6]) {
  // Cleared before any check, so a refused call or one with iOn false also drops the earlier count
  // and values.
  _FixedBorderCount = 0;
  _FixedExtremityValues.clear();
  if (iMethod != 1) {
    return SurfGeoErrorMessg("Wrong Methode call ,  see interface", kFailure, QOR_HERE);
  }
  if (!iFixed || !iValues) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!iOn) return kSuccess;
  // A curve has only the U-start and U-end borders, so the V entries are 0; a fixed start alone
  // gives {1, 0, 0, 0} and a count of 1.
  const int fixed[4] = {iFixed[0] ? 1 : 0, iFixed[1] ? 1 : 0, 0, 0};
  SetFixedBoundaries(fixed);
  _FixedExtremityValues.assign(iValues, iValues + 6);
  return kSuccess;
}

int QORMathPlateFEBasic::InitWeights(double iWeight, bool iUniform) {
  // Only the engine's own flag is cleared here; the function object is not asked, unlike in
  // SetAccumulateInMatrix.
  _AccumulateInMatrix = false;
  // The engine's uniform mode wins over a caller that passes false.
  return _Func->InitWeights(iWeight, iUniform || _UniformWeights);
}

void QORMathPlateFEBasic::ReInitFunction() {
  // With no return value, a missing energy is only reported and the function object stays
  // uninitialised by this call.
  if (!_Energy) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return;
  }
  _Func->InitFunction(_DegreeU, _DegreeV, _Energy->GetMaxOrder(), _KnotMultiplicity[0],
                      _KnotMultiplicity[1]);
}

int QORMathPlateFEBasic::RestoreInitAndEnergy(double iEnergy, int iCode) {
  _Func->RestoreInitSurface(true);
  // Values of -100 or less act as "no energy known" and keep the current one; the -1e25 that
  // GetEnergyValue gives without an energy falls in that range.
  if (iEnergy > -100.0) _EE = iEnergy;
  return iCode;
}

void QORMathPlateFEBasic::DeleteLocalRelax() {
  _LocalRelax.reset();
  // The flag goes down with the object, so the two agree afterwards.
  _LocalRelaxOn = false;
}

void QORMathPlateFEBasic::DumpFE(int iLevel) {
  QORHYXOutput& out = Trace();
  _Func->DumpHeader(iLevel);
  out << "    - Coefficient    : " << _NormalizationCoefficient << QORendl;
  out << "    - Anisotropie    : " << _Anisotropy << QORendl;
  _Func->DumpBounds();
  // Four digits apply to the energy weights only; the precision is set to 6 before the function
  // object prints its details.
  out.SetPrecision(4);
  QOR_REQUIRE_AS(nullptr != _Energy, "NULL != _Energy");
  out << "    - Energy Definition :" << QORendl << "    ";
  for (int k = _Energy->GetMinOrder(); k <= _Energy->GetMaxOrder(); ++k) {
    out << "  E[" << k << "]=" << _Energy->GetOrderWeight(k);
  }
  out << QORendl;
  out.SetPrecision(6);
  _Func->DumpDetails(iLevel);
  _Func->DumpResults(iLevel);
  if (iLevel >= 3) _Func->DumpWeights();
  out << "====fe==fe==fe==fe==fe==fe====" << QORendl;
}

void DumpKnots(const QORKnotVector* iKnots) {
  if (!iKnots || iKnots->GetNumberOfKnots() < 1 || !iKnots->GetKnots()) return;
  QORHYXOutput& out = Trace();
  for (int k = 0; k < iKnots->GetNumberOfKnots(); ++k) {
    // The separator precedes every value but the first, so 0, 0.5, 1 prints as "0 ; 0.5 ; 1" with
    // nothing trailing.
    if (k > 0) out << " ; ";
    out << iKnots->GetKnots()[k];
  }
  out << QORendl;
}
