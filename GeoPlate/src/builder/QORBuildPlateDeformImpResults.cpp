// What callers read after a run, and the records the checker writes.
#include <algorithm>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/constraints/QORPointConstraint.h"
#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORCContactLocation.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "system/QORError.h"
#include "system/QORErrorFrame.h"
#include "system/QORStatus.h"

namespace {
// Answers of the per-constraint getters for a bad index and for an empty entry.
constexpr double kBadIndex = -999.0;
// Positive, unlike kBadIndex, so a caller of the maximum getters can tell an index outside the map
// from an index whose constraint is absent.
constexpr double kEmptyEntry = 100.0;
// The constraint a caller's curve index designates; null for a bad index or an empty
// entry.
QORCurveConstraint* ByCallerIndex(const QORList<int>& iMap,
                                  const QORList<QORCurveConstraint*>& iList, int i) {
  // Two lookups, both counted from 1: the caller's index selects a map entry, and that entry is
  // the position in the constraint list. With iMap[2] = 5, caller index 2 reads iList[5], not
  // iList[2].
  if (i < 1 || i > iMap.Size()) return nullptr;
  const int position = iMap[i];
  // The mapped position is checked too, so a map entry of 0 or one past the list gives null
  // instead of an out-of-range read.
  if (position < 1 || position > iList.Size()) return nullptr;
  return iList[position];
}

// The point constraint at point index i (clouds answer null silently).
QORPointConstraint* PointAt(const QORList<QORICldConstraint*>& iList, int i, int iLine) {
  // Point indices address the list directly; there is no caller map as there is for curves.
  if (i < 1 || i > iList.Size()) return nullptr;
  QORICldConstraint* entry = iList[i];
  // An empty entry within range is reported as an error under the calling getter's line, which is
  // why iLine is passed in. An index out of range returns null with no report.
  if (!entry) {
    staticErrorPtrNULL(QORReportPath(__FILE__), iLine, kFailure);
    return nullptr;
  }
  // The kind must be tested before the cast below, because the list mixes point constraints with
  // clouds.
  if (!entry->IsAKindOf("QORPointConstraint")) return nullptr;
  return static_cast<QORPointConstraint*>(entry);
}
}  // namespace

QORICContact* QORBuildPlateDeformImp::GetContact(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetContact() : nullptr;
}

QORICContact* QORBuildPlateDeformImp::GetInitialContact(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetInitialContact() : nullptr;
}

QORCContactLocation* QORBuildPlateDeformImp::GetLocation(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetLocation() : nullptr;
}

QORPCurve* QORBuildPlateDeformImp::GetProjectedCurve(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetTotalPCurve() : nullptr;
}

QORMathSetOfPoints* QORBuildPlateDeformImp::GetProjectionMap(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetMapXPoints() : nullptr;
}

QORMathSetOfPoints* QORBuildPlateDeformImp::GetTotalProjectionMap(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetTotalMapXPoints() : nullptr;
}

QORIPContact* QORBuildPlateDeformImp::GetPointContact(int i) {
  QORPointConstraint* p = PointAt(_myCldConstraints, i, __LINE__);
  if (!p) return nullptr;
  // The cast has no run-time check: it relies on a point constraint's contact being a
  // QORCldSinglePointContact, the adapter that holds the point contact callers want.
  auto* adapter = static_cast<QORCldSinglePointContact*>(p->GetContact());
  // The comma expression reports the missing adapter first, then returns null.
  if (!adapter) return staticErrorPtrNULL(QOR_HERE, 0), nullptr;
  return adapter->GetPointContact();
}

QORIPContact* QORBuildPlateDeformImp::GetPointSecondContact(int i) {
  QORPointConstraint* p = PointAt(_myCldConstraints, i, __LINE__);
  if (!p) return nullptr;
  auto* adapter = static_cast<QORCldSinglePointContact*>(p->GetSecondContact());
  if (!adapter) return staticErrorPtrNULL(QOR_HERE, 0), nullptr;
  return adapter->GetPointContact();
}

QORPContactLocation* QORBuildPlateDeformImp::GetPointLocation(int i) {
  QORPointConstraint* p = PointAt(_myCldConstraints, i, __LINE__);
  if (!p) return nullptr;
  auto* adapter = static_cast<QORCldSinglePointLocation*>(p->GetLocation());
  if (!adapter) return staticErrorPtrNULL(QOR_HERE, 0), nullptr;
  return adapter->GetPointLocation();
}

int QORBuildPlateDeformImp::IsCurveConstraintOutside(const int& i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  // An index that leads to no constraint counts as outside, so 1 does not prove that a curve
  // exists.
  return c ? c->IsOutsideInitSurface() : 1;
}

int QORBuildPlateDeformImp::IsPointConstraintIgnored(const int& i) {
  // The bound is _myNbClds, so the list must hold at least that many entries. A bad index or an
  // empty entry answers ignored, without the error report PointAt would make.
  if (i < 1 || i > _myNbClds || !_myCldConstraints[i]) return 1;
  QORICldConstraint* entry = _myCldConstraints[i];
  // A cloud answers 0: only point constraints carry an ignored state here.
  if (!entry->IsAKindOf("QORPointConstraint")) return 0;
  return static_cast<QORPointConstraint*>(entry)->IsIgnored();
}

// ---- deviations and status

namespace {
double MaxDeviation(QORCurveConstraint* iConstraint, bool iBadIndex, int iOrder,
                    QORMathPoint* oWhere) {
  // Tested before the null check, since ByCallerIndex returns null for a bad index and for an
  // empty entry alike. On either early return oWhere is left untouched.
  if (iBadIndex) return kBadIndex;
  if (!iConstraint) return kEmptyEntry;
  double value = 0.0;
  switch (iOrder) {
    case 0:
      value = iConstraint->GetG0MaxDeviation();
      if (oWhere) iConstraint->GetG0MaxDeviationPoint(*oWhere);
      break;
    case 1:
      value = iConstraint->GetG1MaxDeviation();
      if (oWhere) iConstraint->GetG1MaxDeviationPoint(*oWhere);
      break;
    // Any order other than 0 or 1 is treated as G2.
    default:
      value = iConstraint->GetG2MaxDeviation();
      if (oWhere) iConstraint->GetG2MaxDeviationPoint(*oWhere);
  }
  return value;
}
}  // namespace

// The flag covers the caller's index only. With a map of 3 entries, i = 4 gives -999, while i = 2
// mapped to an empty position gives 100.
double QORBuildPlateDeformImp::GetG0MaxDeviation(int i, QORMathPoint* oWhere) {
  return MaxDeviation(ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i),
                      i > _myCurveIndexMap.Size() || i < 1, 0, oWhere);
}
double QORBuildPlateDeformImp::GetG1MaxDeviation(int i, QORMathPoint* oWhere) {
  return MaxDeviation(ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i),
                      i > _myCurveIndexMap.Size() || i < 1, 1, oWhere);
}
double QORBuildPlateDeformImp::GetG2MaxDeviation(int i, QORMathPoint* oWhere) {
  return MaxDeviation(ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i),
                      i > _myCurveIndexMap.Size() || i < 1, 2, oWhere);
}
// Without an index, the getters return the run-wide values, stored by continuity order: slot 0 for
// G0, 1 for G1, 2 for G2.
double QORBuildPlateDeformImp::GetG0MaxDeviation() {
  return _myMaxDev[0];
}
double QORBuildPlateDeformImp::GetG1MaxDeviation() {
  return _myMaxDev[1];
}
double QORBuildPlateDeformImp::GetG2MaxDeviation() {
  return _myMaxDev[2];
}

// The mid getters return -999 for an empty entry as well as for a bad index; they never use
// kEmptyEntry.
double QORBuildPlateDeformImp::GetG0MidDeviation(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetG0MidDeviation() : kBadIndex;
}
double QORBuildPlateDeformImp::GetG1MidDeviation(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetG1MidDeviation() : kBadIndex;
}
double QORBuildPlateDeformImp::GetG2MidDeviation(int i) {
  QORCurveConstraint* c = ByCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  return c ? c->GetG2MidDeviation() : kBadIndex;
}

double QORBuildPlateDeformImp::GetPointG0MaxDeviation() {
  return _myPointMaxDev[0];
}
double QORBuildPlateDeformImp::GetPointG1MaxDeviation() {
  return _myPointMaxDev[1];
}
double QORBuildPlateDeformImp::GetPointG2MaxDeviation() {
  return _myPointMaxDev[2];
}
// Set by PrintReachedDeviations, so it is meaningful once the report has run. When
// _WithInteriorTol is 1 it holds the interior verdict in place of the overall G0 one.
unsigned char QORBuildPlateDeformImp::IsG0Reached() {
  return _G0Reached;
}
unsigned char QORBuildPlateDeformImp::IsG1Reached() {
  return _G1Reached;
}
unsigned char QORBuildPlateDeformImp::IsG2Reached() {
  return _G2Reached;
}
double QORBuildPlateDeformImp::GetG0Bound() {
  return _myG0Bound;
}

double QORBuildPlateDeformImp::GetInitialG1Measure(int i) {
  if (i < 1 || i > _myCurveIndexMap.Size() || !_myStartTolerances[1]) return kBadIndex;
  // Map positions count from 1 and this array from 0, hence the -1: a mapped position of 5 reads
  // slot 4. The position itself is not range-checked here, so the map must hold at least 1 for
  // this curve.
  return _myStartTolerances[1][_myCurveIndexMap[i] - 1];
}

double QORBuildPlateDeformImp::GetInitialG2Measure(int i) {
  if (i < 1 || i > _myCurveIndexMap.Size() || !_myStartTolerances[2]) return kBadIndex;
  return _myStartTolerances[2][_myCurveIndexMap[i] - 1];
}

double QORBuildPlateDeformImp::GetAnisotropy() {
  return _myAnisotropy;
}
double QORBuildPlateDeformImp::GetRatioMax() {
  return _myRatioMax;
}
int QORBuildPlateDeformImp::G2ConstraintsLoaded() {
  return _myG2Status;
}
// Hands out the address of the member itself: changes made through it act on this object's
// options, and the pointer is valid only as long as the object.
QOROptionPlateFE* QORBuildPlateDeformImp::GetOptionPlateFE() {
  return &_myOptionPlateFE;
}
int QORBuildPlateDeformImp::GetReserved() {
  return 0;
}

// Answers 0 when there are no point constraints or when both counters are nonzero, 2 when
// _myPointProjected is 0, and 1 when only _myPointSeen is 0. The order matters: 2 wins when both
// are 0.
int QORBuildPlateDeformImp::GetPointProjectionState() {
  if (_myNbClds == 0) return 0;
  if (_myPointProjected == 0) return 2;
  return _myPointSeen == 0 ? 1 : 0;
}

int QORBuildPlateDeformImp::GetTooSmallProjectionIndex() {
  if (_myTooSmallIndex == 0) return 0;
  // _myTooSmallIndex is a list position, so the map is searched backwards for the caller's index.
  // With a map of 3, 1, 2 and a stored position of 1, the answer is 2. If several entries match,
  // the lowest caller index wins.
  for (int i = 1; i <= _myCurveIndexMap.Size(); ++i)
    if (_myCurveIndexMap[i] == _myTooSmallIndex) return i;
  return 0;
}

double QORBuildPlateDeformImp::GetFERatio() {
  // The resolution keeps the divisor above zero when nothing moved: displacement 0, resolution
  // 0.001 and pole norm 0.002 give 2. With no factory and no displacement the ratio is 0.
  const double d = _myMaxDisplacement + (_Factory ? _Factory->GetResolution() : 0.0);
  if (_myPlateFE) _myPlateFE->GetMaxPoleNorm(_myMaxPoleNorm);
  return d > 0.0 ? _myMaxPoleNorm / d : 0.0;
}

// Callers should obtain the surface here, since HandedOutSurface only selects it and skips the
// MarkHandedOut step.
QORSurface* QORBuildPlateDeformImp::GetSurface() {
  QORSurface* result = HandedOutSurface();
  MarkHandedOut(result);
  return result;
}

QORSurface* QORBuildPlateDeformImp::HandedOutSurface() const {
  // These two flags take precedence over the plate mode: when either is set, the initial surface
  // is the result.
  if (_mySurfInitIsResult || _myResultIsTranslation) return _mySurfInit;
  return _myPlateMode == 0 ? _myPlateResult : _myNurbsResult;
}

// The plane surface handed out spans the samples of the initial plane, widened by a tenth;
// without samples it spans the unit square of the plane's frame.
QORSurLimits QORBuildPlateDeformImp::InitialPlaneLimits() const {
  constexpr double kWidening = 0.1;
  // The fallback box runs from -1 to 1 in both u and v, so each side is 2 long.
  if (!_myPlanePoints || _myPlanePoints->GetNumberOfPoints() == 0)
    return QORSurLimits(QORUVBox{-1.0, 1.0, -1.0, 1.0});
  QORUVBox box;
  for (int i = 0; i < _myPlanePoints->GetNumberOfPoints(); ++i) {
    double u = 0.0, v = 0.0;
    _myInitialPlane.Projection(_myPlanePoints->GetPoint(i), u, v);
    box.Add(u, v);
  }
  // The margin comes from the longer side and is added at all four edges: a 10 by 4 box gets a
  // margin of 1 and becomes 12 by 6. The resolution is the floor for samples that all project to
  // one point, where both sides are 0.
  const double margin =
      std::max(kWidening * std::max(box.Width(), box.Height()), Tolerance()->GetResolution());
  return QORSurLimits(
      QORUVBox{box.uMin - margin, box.uMax + margin, box.vMin - margin, box.vMax + margin});
}

// Without a factory oPlane keeps the caller's value, so it should be initialised beforehand; the
// two angles are written in every case.
void QORBuildPlateDeformImp::GetInitialPlane(QORPlane*& oPlane, double& oAnglePoints,
                                             double& oAngleNormals) {
  // A plane never computed has no frame: nothing to hand out.
  if (_Factory)
    oPlane = QORCallInFrame(static_cast<QORPlane*>(nullptr), [this] {
      return _Factory->CreatePlane(_myInitialPlane, InitialPlaneLimits());
    });
  oAnglePoints = _myAnglePoints;
  oAngleNormals = _myAngleNormals;
}

// ---- incompatibilities

int QORBuildPlateDeformImp::GetNumberOfIncompatibilities() {
  return _myNbIncompatibilities;
}
// Call this to start or restart a walk with GetNextIncompatibility; the cursor counts from 1 like
// the list.
void QORBuildPlateDeformImp::BeginningIncompatibility() {
  _myIncompatibilityCursor = 1;
}

bool QORBuildPlateDeformImp::GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1,
                                                    double& oParam2,
                                                    FillingIncompatibilityType& oType,
                                                    double& oValue) {
  // The walk ends at the recorded count or at the list's end, whichever comes first.
  if (_myNbIncompatibilities == 0 || _myIncompatibilityCursor > _myNbIncompatibilities ||
      _myIncompatibilityCursor > _myIncompatibilities.Size())
    return false;
  const QORFillingIncompatibility* record = _myIncompatibilities[_myIncompatibilityCursor];
  // A null record also ends the walk: the cursor stays on it, so later calls return false until
  // the walk is restarted. The outputs are written only when the answer is true.
  if (!record) return false;
  oIndex1 = record->GetIndex1();
  oIndex2 = record->GetIndex2();
  oParam1 = record->GetParam1();
  oParam2 = record->GetParam2();
  oType = record->GetType();
  oValue = record->GetValue();
  ++_myIncompatibilityCursor;
  return true;
}

unsigned char QORBuildPlateDeformImp::IsClosedBoundaryCheckOn() {
  // Until a value has been set, the check counts as on and _ClosedBoundaryCheck is not consulted.
  return _myClosedCheckSet ? _ClosedBoundaryCheck : 1;
}
