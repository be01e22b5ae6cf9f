// The builder's options: most store a value that the run reads later.
#include <algorithm>
#include <new>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "QORFillingDebugOptions.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// A level given as this value is level 8 with a mark of its own.
constexpr int kMarkedLevel = -8;
// From this level the contour's self-intersection test is on.
constexpr int kContourIntersectionLevel = 9;
}  // namespace

// Both values are stored before the test, so a kFailure return doesn't mean the previous ones were
// kept. The return value depends on iNbMaxLoads alone; iNbPointsPerConstraint is taken as given.
int QORBuildPlateDeformImp::SetDiscretisationParameters(int iNbMaxLoads,
                                                        int iNbPointsPerConstraint) {
  _myNbMaxLoads = iNbMaxLoads;
  _myNbPointsPerConstraint = iNbPointsPerConstraint;
  return iNbMaxLoads < 1 ? kFailure : kSuccess;
}

// Chooses between an anisotropy to be computed and one imposed by the caller. Every call, even one
// with iOn at 0, first cancels the automatic choice, so SetAutomaticAnisotropy has to come after
// this method to have an effect.
int QORBuildPlateDeformImp::SetAnisotropy(unsigned char iOn, double iValue, unsigned char iMode) {
  _AutomaticAnisotropy = 0;
  if (!iOn) {
    _ComputeAnisotropy = 0;
    return kSuccess;
  }
  // A value not above the epsilon can't serve as an imposed anisotropy and asks for a computed one
  // instead, in the way iMode says. With 2.5 the value itself is kept and iMode is ignored.
  if (iValue <= Tolerance()->GetEpsilon()) {
    _ComputeAnisotropy = 1;
    _AnisotropyMode = iMode;
  } else {
    _ComputeAnisotropy = 0;
    _myAnisotropy = iValue;
  }
  return kSuccess;
}

int QORBuildPlateDeformImp::SetAutomaticAnisotropy(unsigned char iOn) {
  // The debug option wins over the caller: with HigherExponent at 1 the flag is stored as 0, and
  // the return is still kSuccess.
  _AutomaticAnisotropy = QORFillingDebugOptions::HigherExponent == 1 ? 0 : iOn;
  return kSuccess;
}

void QORBuildPlateDeformImp::SetDegreesAndSpansUV(int iApproxContinuityU, int iApproxContinuityV,
                                                  int iDegU, int iDegV, int iNbSpansU,
                                                  int iNbSpansV) {
  _myI1 = iApproxContinuityU, _myI2 = iApproxContinuityV;
  _myDegU = iDegU, _myDegV = iDegV;
  _mySpansU = iNbSpansU, _mySpansV = iNbSpansV;
  // The span limit is the product of the two counts, where a count below 1 weighs as 1: 4 and 3
  // give 12, 0 and 3 give 3, 0 and 0 give 1. _mySpansU and _mySpansV keep the raw counts.
  _myMaxSpans = iNbSpansU > 0 ? iNbSpansU : 1;
  if (iNbSpansV >= 1) _myMaxSpans *= iNbSpansV;
}

// Here the caller gives the total limit directly. It is stored without the lower bound of 1 that
// SetDegreesAndSpansUV applies, and the counts per direction stay as they were.
void QORBuildPlateDeformImp::SetDegreesAndSpans(int iApproxContinuityU, int iApproxContinuityV,
                                                int iDegU, int iDegV, int iMaxSpans) {
  _myI1 = iApproxContinuityU, _myI2 = iApproxContinuityV;
  _myDegU = iDegU, _myDegV = iDegV;
  _myMaxSpans = iMaxSpans;
}

int QORBuildPlateDeformImp::SetContinuity(int iContinuity) {
  // A refused value leaves the previous continuity in force.
  if (iContinuity < 1) return kFailure;
  _myContinuity = iContinuity;
  return kSuccess;
}

void QORBuildPlateDeformImp::SetPlateMode(int iMode) {
  _myPlateMode = iMode;
}
void QORBuildPlateDeformImp::SetIntersectionSearch(unsigned char iOn) {
  _IntersectionSearch = iOn;
}

void QORBuildPlateDeformImp::SetTangentAngleTest(unsigned char iOn) {
  _TangentAngleTest = iOn;
  // The checker holds its own copy of the flag, so the two must change together. With no checker,
  // only the builder's copy is set.
  if (_myChecker) _myChecker->SetTangentAngleTest(iOn);
}

void QORBuildPlateDeformImp::SetResultCheck(unsigned char iOn) {
  _ResultCheck = iOn;
}
void QORBuildPlateDeformImp::SetToleranceFactor(double iFactor) {
  _myToleranceFactor = iFactor;
}

void QORBuildPlateDeformImp::SetMinimalStepFactor(double iFactor) {
  // Zero and negative factors are dropped silently, and the former factor stays.
  if (iFactor > 0.0) _myMinimalStepFactor = iFactor;
}

int QORBuildPlateDeformImp::SetTangentCuttingTest(unsigned char iOn) {
  // The builder keeps no copy of this option, so without a checker the request would be lost; the
  // caller gets an error instead.
  if (!_myChecker) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  _myChecker->SetTangentCuttingTest(iOn);
  return kSuccess;
}

int QORBuildPlateDeformImp::SetChainingOnSupports() {
  if (!_myChecker) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  _myChecker->SetChainingOnSupports();
  return kSuccess;
}

void QORBuildPlateDeformImp::SetArcLengthDiscretisation() {
  _ArcLengthDiscretisation = 1;
}
void QORBuildPlateDeformImp::SetFilterCloudPoints(unsigned char iOn) {
  _FilterCloudPoints = iOn;
}

// Examples: -8 gives level 8 plus the mark, -3 gives 5, and 9 gives 9 with the contour test
// switched on. A later call with a lower level clears neither the mark nor the contour mode.
void QORBuildPlateDeformImp::SetLevel(int iLevel) {
  if (iLevel == kMarkedLevel) {
    _level = 8;
    _myLevelMinus8 = 1;
  } else {
    _level = iLevel < 0 ? 5 : iLevel;
  }
  // The checker receives the translated level, so it sees 8 and not -8.
  if (_myChecker) _myChecker->SetLevel(_level);
  if (iLevel >= kContourIntersectionLevel) _myContourMode = 1;
}

int QORBuildPlateDeformImp::GetLevel() {
  return _level;
}
// Switches on the same field as a level of 9 or more, without changing the level.
void QORBuildPlateDeformImp::SetContourIntersectionMode() {
  _myContourMode = 1;
}
void QORBuildPlateDeformImp::SetNurbsResult() {
  _NurbsResult = 1;
}
void QORBuildPlateDeformImp::SetChainingGapTolerance(unsigned char iOn) {
  _ChainingGapTolerance = iOn;
}
void QORBuildPlateDeformImp::SetKeepInitialSurface(unsigned char iOn) {
  _KeepInitialSurface = iOn;
}
void QORBuildPlateDeformImp::SetExactUVBox(unsigned char iOn) {
  _ExactUVBox = iOn;
}
void QORBuildPlateDeformImp::SetRationalCheck(unsigned char iOn) {
  _RationalCheck = iOn;
}
void QORBuildPlateDeformImp::SetConversionKnotMode(int iMode) {
  _myKnotMode = iMode;
}
void QORBuildPlateDeformImp::SetSingularContactMode(unsigned char iOn) {
  _SingularContactMode = iOn;
}
void QORBuildPlateDeformImp::SetChainingEndTest(unsigned char iOn) {
  _ChainingEndTest = iOn;
}

void QORBuildPlateDeformImp::SetFineG0Threshold(unsigned char iOn) {
  _FineG0Threshold = iOn;
  // The checker's fine threshold can only be switched on, whatever the flag says.
  if (_myChecker) _myChecker->SetFineG0Threshold();
}

void QORBuildPlateDeformImp::SetProgressiveLoad(bool iOn, int iNbLevel, unsigned char iOption) {
  _ProgressiveLoad = iOn ? 1 : 0;
  if (!iOn) {
    _myProgressiveLevels = 0;
    return;
  }
  // The stored number is one less than the one asked: 3 gives 2, and 2 gives 1. iOption counts
  // only for 2; for 3 the option is forced to 0.
  if (iNbLevel == 3 || iNbLevel == 2) {
    _myProgressiveLevels = iNbLevel - 1;
    _ProgressiveLoadOption = iNbLevel == 3 ? 0 : iOption;
    return;
  }
  if (_myVerbose)
    QORHYXOutput::GetOut() << "***QORBuildPlateDeformImp::SetProgressiveLoad : "
                           << " Wrong iNbLevel, iNbLevel: " << iNbLevel << "\n";
  // Any other number leaves progressive loading on with 3 stored, and the option keeps its earlier
  // value. The message appears only in verbose mode.
  _myProgressiveLevels = 3;
}

void QORBuildPlateDeformImp::SetPlaneSampling(int iSampling) {
  _myPlaneSampling = iSampling;
}
void QORBuildPlateDeformImp::SetIgnoreInvalidPoints() {
  _myIgnoreInvalidPoints = 1;
}
void QORBuildPlateDeformImp::SetOrientation(unsigned char iOrientation) {
  _Orientation = iOrientation;
}

void QORBuildPlateDeformImp::SetResolution(const double& iLength) {
  _myResolution = iLength;
  if (_myChecker) _myChecker->SetResolution(iLength);
  // Records that the resolution came from a caller, whatever its value.
  _myResolutionGiven = 1;
}

// The sense in which the caller asks G2 judges the result, also in a later run after one
// dropped G2 from the loading: the builder's own changes go through the options alone.
int QORBuildPlateDeformImp::SetIncompatibilityOptions(unsigned char iFlag1, unsigned char iFlag2,
                                                      double iValue) {
  _myAskedMeasure = {iFlag1, iFlag2, iValue};
  return ApplyIncompatibilityOptions(iFlag1, iFlag2, iValue);
}

// Sets the options in force, here and in the checker, without touching _myAskedMeasure; what the
// caller asked therefore survives a change made through this method.
int QORBuildPlateDeformImp::ApplyIncompatibilityOptions(unsigned char iFlag1, unsigned char iFlag2,
                                                        double iValue) {
  _myIncompatibilityOption = iValue;
  _IncompatibilityZoneFlag1 = iFlag1;
  _IncompatibilityZoneFlag2 = iFlag2;
  if (_myChecker) _myChecker->SetIncompatibilityOptions(iFlag1, iFlag2, iValue);
  return kSuccess;
}

void QORBuildPlateDeformImp::SetNoBorderCheck() {
  _NoBorderCheck = 1;
}

void QORBuildPlateDeformImp::SetProgressBar(QORHYXProgressBar* iBar) {
  // The builder owns the holder, so the old one is freed before it is replaced. A null iBar just
  // removes it, and deleting a null holder is harmless.
  delete _myProgressHolder;
  _myProgressHolder = iBar ? new QORPlateProgressHolder(iBar) : nullptr;
}

void QORBuildPlateDeformImp::SetStatistics(unsigned char iOn) {
  _Statistics = iOn;
}

void QORBuildPlateDeformImp::SetLocalToleranceZones() {
  _LocalToleranceZones = 1;
  if (_myChecker) _myChecker->SetLocalToleranceZones();
}

void QORBuildPlateDeformImp::SetRatioValue(double iValue) {
  // Zero is accepted here, unlike in SetMinimalStepFactor; a negative value is ignored.
  if (iValue >= 0.0) _myRatioValue = iValue;
}

void QORBuildPlateDeformImp::SetInitialPlaneThresholds(double iMaxAnglePoints,
                                                       double iMaxAngleNormals) {
  _myMaxAnglePoints = iMaxAnglePoints;
  _myMaxAngleNormals = iMaxAngleNormals;
}

// iFixed must point to four readable ints, since the 4 in the parameter isn't enforced by the
// language. They are copied, so the caller's array may go away afterwards.
int QORBuildPlateDeformImp::SetFixedBoundaries(const int iFixed[4]) {
  // The nothrow form returns null when memory runs out, which the next line turns into an error
  // code rather than an exception.
  _myImposedSpans.reset(new (std::nothrow) int[4]);
  if (!_myImposedSpans) return staticErrorPtrNULL(QOR_HERE, kFailure);
  std::copy(iFixed, iFixed + 4, _myImposedSpans.get());
  return kSuccess;
}

// Separate from SetFilterCloudPoints, which sets another field; neither call affects the other.
int QORBuildPlateDeformImp::SetCloudFiltering(unsigned char iOn) {
  _CloudFiltering = iOn;
  return kSuccess;
}

// Kept in the builder alone: unlike the incompatibility options, the threshold isn't passed to the
// checker here.
int QORBuildPlateDeformImp::SetIncompatibilityThreshold(double iThreshold) {
  _myIncompatibilityThreshold = iThreshold;
  return kSuccess;
}

void QORBuildPlateDeformImp::SetClosedBoundaryCheck(unsigned char iOn) {
  _ClosedBoundaryCheck = iOn;
  // Raised even when iOn is 0, so that an explicit "off" also counts as a choice made by the
  // caller.
  _myClosedCheckSet = 1;
}

void QORBuildPlateDeformImp::SetTotalReprojection() {
  _myTotalReprojection = 1;
}
void QORBuildPlateDeformImp::SetPlaneOrientationFromSupport() {
  _PlaneOrientationFromSupport = 1;
}
void QORBuildPlateDeformImp::SetC2CuttingsForNotClosedBoundaries() {
  _C2CuttingsForNotClosedBoundaries = 1;
}
