/*
 * Sets up and tears down the checker and holds the small helpers its analyses share: node reset,
 * bounds-checked list access, running maxima and a cached surface size. The constructor takes
 * tolerance and working length from the factory; the options stored later decide whether the
 * surface size is needed at all.
 */
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"

#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORSurface.h"
#include "system/QORDebug.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

QORBuildPlateDeformControl::QORBuildPlateDeformControl(QORGeoFactory* iFactory,
                                                       QORSoftwareConfiguration* iConfig,
                                                       QORBuildPlateDeformServices* iBuilder,
                                                       int iLevel, unsigned char iTangentAngleTest)
    : _TangentAngleTest(iTangentAngleTest),
      _Builder(iBuilder),
      _Factory(iFactory),
      _Config(iConfig),
      _Tolerance(iFactory ? &iFactory->GetTolerance() : QORGetDefaultTolerance()),
      _Level(iLevel) {
  // The initialisers run before these two checks, which is why the tolerance one tests iFactory
  // itself.
  if (!_Builder) QORFatalError("AssertionFailed:NULL!=_Builder", QORReportPath(__FILE__), __LINE__);
  if (!_Factory) QORFatalError("AssertionFailed:NULL!=_Factory", QORReportPath(__FILE__), __LINE__);
  // The working length starts at the model's typical length; the perform replaces it
  // with the diagonal of the boundary's box.
  _Resolution = _Factory->GetModelLength();
  if (QORHYXDebugAvailable()) _Verbose = QORMathDebug::_integerGetEnv("ZRW_Algos_Verbose");
  if (GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_GeoPlateIncompG0G0InnerCrvXscaleCompliant) {
    _XScaleCompliant = 1;
    if (Verbose())
      QORHYXOutput::GetOut() << " XScaleCompliant active pour la gestion incomp" << QORendl;
  }
}

// Only the nodes and cutting values belong to the checker; the builder, factory, configuration and
// surface pointers are dropped without deleting their objects.
QORBuildPlateDeformControl::~QORBuildPlateDeformControl() {
  ClearNodes();
  _CuttingU.RemoveAll();
  _CuttingV.RemoveAll();
  _Builder = nullptr;
  _Factory = nullptr;
  _Config = nullptr;
  _InitSurface = nullptr;
}

int QORBuildPlateDeformControl::SetIncompatibilityOptions(unsigned char iKessanMode,
                                                          unsigned char iRawDeviation,
                                                          double iRelativeTolerance) {
  _KessanCheckerMode = iKessanMode;
  // A nonzero flag also makes UpdateCheckedSurfaceDiagonal return at once, as raw gaps are not
  // scaled by the surface's size.
  _RawCurvatureDeviation = iRawDeviation;
  _RelativeG2Tolerance = iRelativeTolerance;
  return kSuccess;
}

void QORBuildPlateDeformControl::ClearNodes() {
  _Nodes.clear();
  // No nodes describe no constraints: a search that stops half-way leaves them stale.
  _NodesUpToDate = 0;
}

QORCurveConstraint* QORBuildPlateDeformControl::ConstraintAt(const QORCurveConstraintList& iList,
                                                             int iIndex) const {
  // A position out of range and an empty entry both give null, so callers need a single test.
  if (iIndex < 1 || iIndex > iList.Size()) return nullptr;
  return iList[iIndex];
}

void QORBuildPlateDeformControl::RaiseEntry(double* iTable, int iIndex, double iValue) {
  // Positions count from 1: iIndex 3 raises iTable[2], and only to a larger value. The upper bound
  // is the caller's to keep.
  if (iTable && iIndex >= 1 && iValue > iTable[iIndex - 1]) iTable[iIndex - 1] = iValue;
}

int QORBuildPlateDeformControl::UpdateCheckedSurfaceDiagonal(QORSurface* iSurface) {
  // Negative means not computed yet, so a diagonal of 0.0 counts as known. A failed box leaves it
  // negative and the next call tries again.
  if (_RawCurvatureDeviation != 0 || _CheckedSurfaceDiagonal >= 0.0) return kSuccess;
  QORMathPoint low, high;
  if (!iSurface->GetBox(low, high)) return SurfGeoErrorMessg(" Surface Vide ", kFailure, QOR_HERE);
  _CheckedSurfaceDiagonal = low.DistanceTo(high);
  return kSuccess;
}
