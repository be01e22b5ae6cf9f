#include "QORBuildPlateDeformImp.h"

#include <algorithm>
#include <new>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "QORCContactLocation.h"
#include "QORGeoPlateUtilities.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "nurbs/QORMathNurbsBipar.h"
#include "operators/QORMapX.h"
#include "system/QORDebug.h"
#include "system/QORError.h"
#include "system/QORErrorFrame.h"
#include "system/QORStatus.h"

namespace {
// ConvertToNurbs enlarges the constraints' box by this share of its sides.
constexpr double kConversionMargin = 0.01;
// Update's answers of its own.
constexpr int kRunAgain = 2;
constexpr int kNoResult = 102;
}  // namespace

QORBuildPlateDeform::QORBuildPlateDeform(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig)
    : QORHYXOperator(iFactory, iConfig) {}

QORBuildPlateDeform::~QORBuildPlateDeform() = default;

QORBuildPlateDeform* CreateDeform(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig) {
  // The constructor allocates too (solver, checker): out of memory is null here as well.
  return QORCallInFrame(static_cast<QORBuildPlateDeform*>(nullptr), [&]() -> QORBuildPlateDeform* {
    return new QORBuildPlateDeformImp(iFactory, iConfig);
  });
}

void RemoveDeform(QORBuildPlateDeform*& ioBuilder) {
  delete ioBuilder;
  ioBuilder = nullptr;
}

QORBuildPlateDeformImp::QORBuildPlateDeformImp(QORGeoFactory* iFactory,
                                               QORSoftwareConfiguration* iConfig)
    : QORBuildPlateDeform(iFactory, iConfig), _myConfig(iConfig) {
  _myPlate = CreateQORMathPlateSolver();
  SetDiscretisationParameters(3, 10);
  SetPlateDegree(3);
  for (int k = 0; k < QOROptionPlateFE::kNbEnergyOrders; ++k)
    _myOptionPlateFE.SetEnergyCoefficient(k, -1.0);
  _myOptionPlateFE.SetEnergyCoefficient(1, 1.0);
  _myOptionPlateFE.SetIterationsOfStep2(-1);
  _myChecker = new QORBuildPlateDeformControl(iFactory, iConfig, this, _level, _TangentAngleTest);
  SetOrientation(1);
  SetRatioMax(0.0);
  SetIncompatibilityThreshold(Tolerance()->GetScaleFactor() * 0.1);
  if (QORHYXDebugAvailable()) _myVerbose = QORMathDebug::_integerGetEnv("ZRW_Algos_Verbose");
}

QORBuildPlateDeformImp::~QORBuildPlateDeformImp() {
  // A run that ended between the hand-over and the end of its solve left the copy here.
  ReleasePlateFunctionCopy();
  RemoveQORMathPlateSolver(_myPlate);
  delete _myPlateFE;
  for (QORCurveConstraint* c : _myCurveConstraints) {
    if (!c) continue;
    RemoveProjectedCurves(*c);
    delete c->GetMapXPoints();
    delete c->GetTotalMapXPoints();
    delete c->GetMapX();
    delete c;
  }
  for (QORFillingIncompatibility* record : _myIncompatibilities) delete record;
  for (QORICldConstraint* c : _myCldConstraints) delete c;
  if (_myGivenSurface) {
    _myGivenSurface->UnmarkInUse();
    _myGivenSurface->Release();
  } else {
    RemoveOwnSurface(_mySurfInit);
  }
  if (_myWorkSurface && _Factory) _Factory->Remove(_myWorkSurface);
  // Results nobody took are the builder's own: they go with it.
  RemoveOwnSurface(_myNurbsResult);
  RemoveOwnSurface(_myPlateResult);
  delete _myChecker;
  delete _myProgressHolder;
  delete _myPlanePoints;
}

// A surface handed out is marked for as long as the builder lives, whichever of its fields
// holds the surface then: a caller may keep any surface it was given.
void QORBuildPlateDeformImp::MarkHandedOut(const QORSurface* iSurface) {
  if (iSurface && !IsHandedOut(iSurface)) _myHandedOut.push_back(iSurface);
}

bool QORBuildPlateDeformImp::IsHandedOut(const QORSurface* iSurface) const {
  return std::find(_myHandedOut.begin(), _myHandedOut.end(), iSurface) != _myHandedOut.end();
}

void QORBuildPlateDeformImp::RemoveOwnSurface(QORSurface* iSurface) {
  if (!iSurface || !_Factory || iSurface == _myGivenSurface) return;
  if (_myRecomputation.active && iSurface == _myRecomputation.start) return;
  const auto mark = std::find(_myHandedOut.begin(), _myHandedOut.end(), iSurface);
  if (mark != _myHandedOut.end()) {
    // Fetched only by the checker during a recomputation: the builder's own phase surface.
    const auto before = static_cast<std::ptrdiff_t>(_myRecomputation.handedOutBefore);
    if (!_myRecomputation.active || mark - _myHandedOut.begin() < before) return;
    _myHandedOut.erase(mark);
  }
  if (_myChecker) _myChecker->ForgetInitialSurface(iSurface);
  _Factory->Remove(iSurface);
}

// The curves on the surface that the builder made (projections, clones) go with it; a
// curve on the surface that the caller's location carried stays.
void QORBuildPlateDeformImp::RemoveProjectedCurves(QORCurveConstraint& ioConstraint) {
  if (!_Factory) return;
  if (QORCContactLocation* location = ioConstraint.GetLocation()) {
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    location->GetPCurve(&pcurve, &limits);
    const auto given = _myCallerPCurves.find(&ioConstraint);
    const bool callers = given != _myCallerPCurves.end() && given->second == pcurve;
    if (pcurve && !callers && pcurve->GetFactory() == _Factory) _Factory->Remove(pcurve);
  }
  if (QORPCurve* total = ioConstraint.GetTotalPCurve()) _Factory->Remove(total);
}

const QORTolerance* QORBuildPlateDeformImp::Tolerance() const {
  return _Factory ? &_Factory->GetTolerance() : QORGetDefaultTolerance();
}

QORSurface* QORBuildPlateDeformImp::ConvertToNurbs(QORSurface* iSurf) {
  QOR_REQUIRE_NOT_NULL(iSurf);
  if (iSurf->IsAKindOf("QORNurbsSurface")) return iSurf;
  QORUVBox box;
  ComputeUVBox(box, kConversionMargin, 1);
  // Within the surface's limits, except across the seam of a periodic surface, where the
  // curves run on past them and the surface repeats: the conversion covers the whole hole.
  box = ClampedBox(box, iSurf);
  // Constraints that span no area (one straight side) leave nothing to convert.
  if (!(box.uMin < box.uMax) || !(box.vMin < box.vMax)) return nullptr;
  QORSurface* nurbs = nullptr;
  QORGeoPlateUtilities::ConvertSupportToNurbs(_myDegU, _myDegV, _myMaxSpans, QORSurLimits(box),
                                              iSurf, _myKnotMode, _Factory, _myConfig, nurbs);
  return nurbs;
}

int QORBuildPlateDeformImp::Update() {
  return QORCallInFrame(
      kFailure, [this] { return UpdateUnframed(); }, [this] { DiscardRun(); });
}

int QORBuildPlateDeformImp::UpdateUnframed() {
  if (_myChanges[0] > 0 || _myChanges[1] > 0 || _myChanges[2] > 0 || _myChanges[3] > 1)
    return kRunAgain;
  if (_mySurfInitIsResult) return Run();
  // The read of the result below is not a hand-over.
  const std::vector<const QORSurface*> handedOut = _myHandedOut;
  QORSurface* result = GetSurface();
  _myHandedOut = handedOut;
  if (!result) return staticErrorPtrNULL(QOR_HERE, kNoResult);
  _ResultMadeThisRun = 0;
  const int code = SolvePlate(2, 2, 1, _myI1, _myI2, _myDegU, _myDegV, _myMaxSpans, _myPlateMode,
                              _myPlateDegree, result->GetLimits().GetBox(), 1, nullptr, 1, 0);
  std::fill(std::begin(_myChanges), std::end(_myChanges), 0);
  return code;
}

void QORBuildPlateDeformImp::ReleaseContacts() {
  for (QORCurveConstraint* c : _myCurveConstraints)
    if (c) c->ReleaseContact();
}
