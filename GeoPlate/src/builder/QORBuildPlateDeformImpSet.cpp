// Filling the builder: constraints added and replaced, the surface to deform given, and
// the services the rest of the builder and its checker share.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/constraints/QORCldPolygonConstraint.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORPointConstraint.h"
#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORCContactLocation.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORIPContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORCloneManager.h"
#include "geometry/QORCurve.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "operators/QORMapX.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// The adders' refusals.
constexpr int kG1NeedsDegree3 = -1;
constexpr int kG2NeedsDegree4 = -2;
// The adders answer a refusal with a negative code because their success value is a count, 1 or
// more, that the caller keeps as an index.
constexpr int kRefused = -3;
// SetPlateDegree's refusals.
constexpr int kDegreeG1 = 1, kDegreeG2 = 2, kDegreeTooLow = 3, kDegreeTooHigh = 4, kMissing = 5;
// Both ends are accepted by SetPlateDegree: 2 and 8 pass, 1 answers kDegreeTooLow and 9 answers
// kDegreeTooHigh.
constexpr int kMinDegree = 2, kMaxDegree = 8;
// mapx's answer for a missing part.
constexpr double kNoParameter = -1e25;
// Below this length ratio the model's scale gives the reference length.
constexpr double kMinimalLengthFloor = 8e-06;
// This is the inverse of kMinimalLengthFloor, 1 / 8e-06 = 125000, so the two branches of
// ApplyLengthScale meet at the floor without a jump. Change one constant and the other must
// follow.
constexpr double kReferenceLengthScale = 125000.0;

// Finite limits, points at both ends and halfway, and tolerances: a contact that gives no
// number there can be neither met nor measured.
bool GivesNumbersContact(QORICContact& ioContact) {
  double start = 0.0, end = 0.0;
  // A nonzero status means that the contact gives no value for this question, which is no reason
  // to refuse it. Here and in the tests below, a value refuses the contact when it comes with
  // status 0 and is infinite or not a number.
  if (ioContact.GetParamLimits(&start, &end) == 0 && !(std::isfinite(start) && std::isfinite(end)))
    return false;
  for (double t : {start, 0.5 * (start + end), end}) {
    double p[3] = {}, tol = 0.0;
    if (ioContact.D0(t, p) == 0 &&
        !(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])))
      return false;
    for (auto get : {&QORICContact::GetToleranceG0, &QORICContact::GetToleranceG1,
                     &QORICContact::GetToleranceG2})
      if ((ioContact.*get)(t, &tol) == 0 && !std::isfinite(tol)) return false;
  }
  return true;
}
bool IsFinite(const QORMathPoint& iPoint) {
  return std::isfinite(iPoint.GetX()) && std::isfinite(iPoint.GetY()) &&
         std::isfinite(iPoint.GetZ());
}

// The same for a point contact: its point and tolerances.
bool GivesNumbersPointContact(QORIPContact& ioContact) {
  QORMathPoint p;
  if (ioContact.D0(p) == 0 && !IsFinite(p)) return false;
  double tol = 0.0;
  for (auto get : {&QORIPContact::GetToleranceG0, &QORIPContact::GetToleranceG1,
                   &QORIPContact::GetToleranceG2})
    if ((ioContact.*get)(&tol) == 0 && !std::isfinite(tol)) return false;
  return true;
}

// And for every point of a cloud.
bool GivesNumbersCloudContact(QORICldContact& ioContact) {
  const int n = ioContact.GetNumberOfPoints();
  // Cloud points are numbered from 0, while the constraint lists of the builder start at 1. An
  // empty cloud skips the loop and passes.
  for (int k = 0; k < n; ++k) {
    QORMathPoint p;
    if (ioContact.D0(k, &p) == 0 && !IsFinite(p)) return false;
    double tol = 0.0;
    for (auto get : {&QORICldContact::GetToleranceG0, &QORICldContact::GetToleranceG1,
                     &QORICldContact::GetToleranceG2})
      if ((ioContact.*get)(k, &tol) == 0 && !std::isfinite(tol)) return false;
  }
  return true;
}

// A contact that throws where it is evaluated gives no number there either.
bool IsFiniteContact(QORICContact& ioContact) {
  return QORCallInFrame(false, [&] { return GivesNumbersContact(ioContact); });
}
bool IsFinitePointContact(QORIPContact& ioContact) {
  return QORCallInFrame(false, [&] { return GivesNumbersPointContact(ioContact); });
}
bool IsFiniteCloudContact(QORICldContact& ioContact) {
  return QORCallInFrame(false, [&] { return GivesNumbersCloudContact(ioContact); });
}

// Above this level the orders available are also bounded by the highest one asked.
constexpr int kOrderBoundLevel = 9;

void PrintDegreeRefusal() {
  QORHYXOutput::GetOut() << "pb avec la contrainte et le degree de Plate"
                         << "\n";
}

// Raises ioMaxOrder by the orders 1 and 2 the contact offers and gives the adder's code.
template <class Contact>
int OrderCode(Contact* iContact, int iPlateDegree, int& ioMaxOrder, bool* oG1 = nullptr,
              bool* oG2 = nullptr) {
  // Order 2 is examined last, so its code replaces that of order 1. A contact offering both orders
  // gets -2 at plate degree 2 and also at degree 3, and 0 from degree 4 on. The order is raised
  // whatever the code, and a contact that leaves the flag unwritten counts as not offering the
  // order, since the flag is set to 0 before each question.
  int code = 0;
  unsigned char available = 0;
  iContact->IsOrderAvailable(1, &available);
  if (oG1) *oG1 = available != 0;
  if (available) {
    ioMaxOrder = std::max(ioMaxOrder, 1);
    if (iPlateDegree < 3) code = kG1NeedsDegree3;
  }
  available = 0;
  iContact->IsOrderAvailable(2, &available);
  if (oG2) *oG2 = available != 0;
  if (available) {
    ioMaxOrder = std::max(ioMaxOrder, 2);
    if (iPlateDegree < 4) code = kG2NeedsDegree4;
  }
  return code;
}
}  // namespace

// ---- adders

// The adders never throw: a caller's contact or location that throws when asked, or memory
// that runs out, is a refusal that leaves the builder as it was.
int QORBuildPlateDeformImp::AddCurveConstraint(QORCContactLocation* iLoc, QORICContact* iContact,
                                               QORICContact* iInitialContact) {
  return QORCallInFrame(
      kRefused, [&] { return AddCurveConstraintUnframed(iLoc, iContact, iInitialContact); });
}

int QORBuildPlateDeformImp::AddPointConstraint(QORPContactLocation* iLoc, QORIPContact* iContact,
                                               QORIPContact* iSecondContact) {
  return QORCallInFrame(kRefused,
                        [&] { return AddPointConstraintUnframed(iLoc, iContact, iSecondContact); });
}

int QORBuildPlateDeformImp::AddCldConstraint(QORICldLocation* iLoc, QORICldContact* iContact,
                                             QORICldContact* iSecondContact) {
  return QORCallInFrame(kRefused,
                        [&] { return AddCldConstraintUnframed(iLoc, iContact, iSecondContact); });
}

int QORBuildPlateDeformImp::AddCurveConstraintUnframed(QORCContactLocation* iLoc,
                                                       QORICContact* iContact,
                                                       QORICContact* iInitialContact) {
  if (!iLoc || !iContact || !IsFiniteContact(*iContact)) return kRefused;
  bool g1 = false, g2 = false;
  // The order is worked out in a local copy, and the location is asked for its bound flag before
  // anything is stored. If the contact or the location throws while answering, _myMaxOrder and
  // _myAskedOrder still hold their former values.
  int maxOrder = _myMaxOrder;
  const int code = OrderCode(iContact, _myPlateDegree, maxOrder, &g1, &g2);
  unsigned char bound = 0;
  iLoc->GetIsBound(&bound);
  _myMaxOrder = maxOrder;
  // RecomputeInitialSurface may lower _myMaxOrder to 1 to drop G2 from the loading. This member
  // keeps the highest order asked, and CheckOn measures the surface with the larger of the two.
  _myAskedOrder = std::max(_myAskedOrder, _myMaxOrder);
  if (g2) _myG2Status = 1;
  if (code < 0) {
    PrintDegreeRefusal();
    return code;
  }
  std::unique_ptr<QORCurveConstraint> constraint(new (std::nothrow) QORCurveConstraint(
      iLoc, iContact, iInitialContact, _myConfig, Tolerance()));
  if (!constraint) return kRefused;
  constraint->_IsBound = bound ? 1 : 0;
  // Every list grows before the constraint is counted in: one that cannot leaves the
  // builder as it was.
  const int index = _myNbCurves + 1;
  // The sizes before the additions tell the handler below which lists really grew. With 2 curves
  // present, a failure while the index map grows finds 3 constraints against 2 and removes
  // position 3, and finds the map still at 2 and leaves it alone.
  const int constraints = _myCurveConstraints.Size(), indices = _myCurveIndexMap.Size();
  try {
    RecordCallerPCurve(constraint.get(), iLoc);
    _myCurveConstraints.Append(constraint.get());
    _myCurveIndexMap.Append(index);
    // The bound list grows last: nothing after it inside the try block can throw, so the handler
    // has no entry to take back from it.
    if (bound) _myBoundConstraints.Append(index);
  } catch (...) {
    // The constraint still belongs to the unique_ptr here, which deletes it as the exception
    // leaves. The lists and the PCurve table must therefore forget its address first, or they
    // would keep a dangling pointer. The exception then reaches AddCurveConstraint, which answers
    // kRefused.
    _myCallerPCurves.erase(constraint.get());
    if (_myCurveConstraints.Size() > constraints)
      _myCurveConstraints.RemovePosition(constraints + 1);
    if (_myCurveIndexMap.Size() > indices) _myCurveIndexMap.RemovePosition(indices + 1);
    throw;
  }
  static_cast<void>(constraint.release());  // the lists hold it now
  _myNbCurves = index;
  // Entries 0 and 1 of _myChanges concern locations, of curves and of points or clouds; entries 2
  // and 3 concern their contacts in the same order. An addition writes 2 and a replacement writes
  // 1. FinishRun and DiscardRun set them back to 0.
  _myChanges[0] = _myChanges[2] = 2;
  _myRecordsCurrent = 0;
  if (bound) {
    ++_myNbBound;
    // A negative value means that no bound curve offering order 1 has been added yet. The first
    // one found keeps its index here, and later ones do not replace it.
    if (g1 && _myFirstBoundG1 < 0) _myFirstBoundG1 = _myNbCurves;
  }
  _mySurfInitIsResult = 0;
  // The new count is also the 1-based index by which the caller names this curve in SetContact,
  // SetInitialContact and SetLocation.
  return _myNbCurves;
}

int QORBuildPlateDeformImp::AddPointConstraintUnframed(QORPContactLocation* iLoc,
                                                       QORIPContact* iContact,
                                                       QORIPContact* iSecondContact) {
  if (!iLoc || !iContact || !IsFinitePointContact(*iContact)) return kRefused;
  if (iSecondContact && !IsFinitePointContact(*iSecondContact)) return kRefused;
  int maxOrder = _myMaxOrder;
  const int code = OrderCode(iContact, _myPlateDegree, maxOrder);
  _myMaxOrder = maxOrder;
  _myAskedOrder = std::max(_myAskedOrder, _myMaxOrder);
  if (code < 0) {
    PrintDegreeRefusal();
    return code;
  }
  std::unique_ptr<QORPointConstraint> constraint(
      new (std::nothrow) QORPointConstraint(iLoc, iContact, iSecondContact));
  if (!constraint) return kRefused;
  // A single list grows here, so an Append that throws needs no handler: the unique_ptr still owns
  // the constraint and deletes it.
  _myCldConstraints.Append(constraint.get());
  static_cast<void>(constraint.release());  // the lists hold it now
  ++_myNbClds;
  _myChanges[1] = _myChanges[3] = 2;
  // Points and clouds share one list and one count of constraints, while this member counts the
  // points themselves. Adding a point, a cloud of 50 points and another point returns the indices
  // 1, 2 and 3 and adds 1 + 50 + 1 = 52 here.
  ++_myNbCloudPoints;
  return _myNbClds;
}

int QORBuildPlateDeformImp::AddCldConstraintUnframed(QORICldLocation* iLoc,
                                                     QORICldContact* iContact,
                                                     QORICldContact* iSecondContact) {
  if (!iLoc || !iContact) return staticErrorPtrNULL(QOR_HERE, kRefused);
  if (!IsFiniteCloudContact(*iContact)) return kRefused;
  if (iSecondContact && !IsFiniteCloudContact(*iSecondContact)) return kRefused;
  const int n = iContact->GetNumberOfPoints();
  const double r = iContact->GetRatioObjective();
  int code = 0, maxOrder = _myMaxOrder;
  for (int k = 0; k < n && code == 0; ++k) {
    unsigned char g1 = 0, g2 = 0;
    code = iContact->IsOrderAvailable(k, 1, &g1);
    code += iContact->IsOrderAvailable(k, 2, &g2);
    if (g1) maxOrder = std::max(maxOrder, 1);
    if (g2) maxOrder = std::max(maxOrder, 2);
  }
  // A constraint is built below for a polygon contact alone. Any other cloud leaves the pointer
  // null and is refused with kRefused.
  const bool polygon = iContact->IsAKindOf("QORCldPolygonContact");
  // Comparing squares tests the distance of the ratio from 1 on both sides without an absolute
  // value: 0.8 and 1.2 both give 0.04. The flag is raised here and not lowered by a later cloud
  // whose ratio is 1.
  if ((r - 1.0) * (r - 1.0) > Tolerance()->GetSquareEpsilon()) _myPercentFlag = 1;
  _myMaxOrder = maxOrder;
  _myAskedOrder = std::max(_myAskedOrder, _myMaxOrder);
  // A positive status from the contact would read as a constraint index to the caller, so it
  // becomes -3. A negative one goes out as it is.
  if (code > 0) code = kRefused;
  if (code != 0)
    return SurfGeoErrorMessg(" pb avec la contrainte et le degree de Plate ", code, QOR_HERE);
  std::unique_ptr<QORCldPolygonConstraint> constraint;
  if (polygon)
    constraint.reset(new (std::nothrow) QORCldPolygonConstraint(iLoc, iContact, iSecondContact));
  if (!constraint) return SurfGeoErrorMessg(" memoire inssufisante ", kRefused, QOR_HERE);
  _myCldConstraints.Append(constraint.get());
  static_cast<void>(constraint.release());  // the lists hold it now
  ++_myNbClds;
  _myChanges[1] = _myChanges[3] = 2;
  _myNbCloudPoints += n;
  return _myNbClds;
}

void QORBuildPlateDeformImp::RecordCallerPCurve(const QORCurveConstraint* iC,
                                                QORCContactLocation* iLoc) {
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  if (iLoc) iLoc->GetPCurve(&pcurve, &limits);
  // The entry is written even for a null location, with a null PCurve. After SetLocation the table
  // therefore no longer holds the PCurve of the location that was replaced.
  _myCallerPCurves[iC] = pcurve;
}

// ---- replacements

namespace {
QORCurveConstraint* AtCallerIndex(const QORList<int>& iMap,
                                  const QORList<QORCurveConstraint*>& iList, int i) {
  // Two 1-based steps lead to the curve: the caller's index gives a position through the map, and
  // the position gives the constraint. If entry 2 of the map is 3, the caller's curve 2 is the
  // third of the list. Both steps are bounded, and null answers an index that leads nowhere.
  if (i < 1 || i > iMap.Size()) return nullptr;
  const int position = iMap[i];
  return position >= 1 && position <= iList.Size() ? iList[position] : nullptr;
}
}  // namespace

// A new or changed curve asks a new solve: the plane of an earlier planar fill is no
// result for it. The PCurves already made stay on the surface they lie on.
int QORBuildPlateDeformImp::SetContact(int i, QORICContact* iContact) {
  QORCurveConstraint* c = AtCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  // A contact that is given is evaluated before it is stored, so a refusal keeps the former
  // contact in place. A null contact skips this test and is handed to the constraint.
  if (!c || (iContact && !IsFiniteContact(*iContact))) return kFailure;
  c->SetContact(iContact);
  _myChanges[2] = 1;
  _myRecordsCurrent = 0;
  _mySurfInitIsResult = 0;
  return kSuccess;
}

int QORBuildPlateDeformImp::SetInitialContact(int i, QORICContact* iContact) {
  QORCurveConstraint* c = AtCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  if (!c || (iContact && !IsFiniteContact(*iContact))) return kFailure;
  c->SetInitialContact(iContact);
  _myChanges[2] = 1;
  _myRecordsCurrent = 0;
  _mySurfInitIsResult = 0;
  return kSuccess;
}

int QORBuildPlateDeformImp::SetLocation(int i, QORCContactLocation* iLoc) {
  QORCurveConstraint* c = AtCallerIndex(_myCurveIndexMap, _myCurveConstraints, i);
  if (!c) return kFailure;
  c->SetLocation(iLoc);
  RecordCallerPCurve(c, iLoc);
  _myChanges[0] = 1;
  _myRecordsCurrent = 0;
  _mySurfInitIsResult = 0;
  return kSuccess;
}

namespace {
// The point constraint at point index i, reporting what is missing. Null on a refusal.
QORPointConstraint* PointConstraintAt(const QORList<QORICldConstraint*>& iList, int i) {
  if (i < 1 || i > iList.Size()) return nullptr;
  QORICldConstraint* entry = iList[i];
  // The comma drops the code of the reporting call and answers null, which the three point setters
  // turn into kFailure. An index outside the list is refused above without a report.
  if (!entry) return staticErrorPtrNULL(QOR_HERE, kFailure), nullptr;
  if (!entry->IsAKindOf("QORPointConstraint"))
    return SurfGeoErrorMessg(" Index Constraint Erronne  ", kFailure, QOR_HERE), nullptr;
  return static_cast<QORPointConstraint*>(entry);
}
}  // namespace

int QORBuildPlateDeformImp::SetPointContact(int i, QORIPContact* iContact) {
  QORPointConstraint* p = PointConstraintAt(_myCldConstraints, i);
  if (!p || (iContact && !IsFinitePointContact(*iContact))) return kFailure;
  // A point constraint holds its contact inside a one-point cloud adapter. The setter changes what
  // the adapter refers to, so the constraint, its place in the list and the counts stay as they
  // are.
  auto* adapter = static_cast<QORCldSinglePointContact*>(p->GetContact());
  if (!adapter) return staticErrorPtrNULL(QOR_HERE, kFailure);
  adapter->SetPointContact(iContact);
  _myChanges[3] = 1;
  return kSuccess;
}

int QORBuildPlateDeformImp::SetPointSecondContact(int i, QORIPContact* iContact) {
  QORPointConstraint* p = PointConstraintAt(_myCldConstraints, i);
  if (!p || (iContact && !IsFinitePointContact(*iContact))) return kFailure;
  // The second contact is replaced inside an adapter that must already exist. When there is none,
  // the answer is kFailure and no adapter is made.
  auto* adapter = static_cast<QORCldSinglePointContact*>(p->GetSecondContact());
  if (!adapter) return staticErrorPtrNULL(QOR_HERE, kFailure);
  adapter->SetPointContact(iContact);
  _myChanges[3] = 1;
  return kSuccess;
}

int QORBuildPlateDeformImp::SetPointLocation(int i, QORPContactLocation* iLoc) {
  QORPointConstraint* p = PointConstraintAt(_myCldConstraints, i);
  if (!p) return kFailure;
  auto* adapter = static_cast<QORCldSinglePointLocation*>(p->GetLocation());
  if (!adapter) return staticErrorPtrNULL(QOR_HERE, kFailure);
  adapter->SetPointLocation(iLoc);
  _myChanges[1] = 1;
  return kSuccess;
}

// The count is of the constraints the caller has set inactive now, so that repeats and
// reactivations do not make active curves look absent; failed projections set the same
// ignored flag but are no caller's choice.
void QORBuildPlateDeformImp::SetCurveConstraintInactive(int iPosition, unsigned char iInactive) {
  // This is the position in the list itself; it does not go through _myCurveIndexMap as the
  // caller's index in SetContact does.
  if (iPosition < 1 || iPosition > _myCurveConstraints.Size()) return;
  QORCurveConstraint* c = _myCurveConstraints[iPosition];
  if (!c) return;
  c->SetIgnored(iInactive);
  if (iInactive)
    _myCallerInactive.insert(c);
  else
    _myCallerInactive.erase(c);
  // RunUnframed subtracts this from the number of constraints. With 3 curves, no point and all 3
  // curves inactive it finds 0 + 3 - 3 = 0 and ends with kFailure. A repeated call must not count
  // twice, or the result would be -1 and pass that test.
  _myNbInactive = static_cast<int>(_myCallerInactive.size());
  _myRecordsCurrent = 0;
}

void QORBuildPlateDeformImp::SetCurveConstraintMode(const int& iPosition, const int& iMode) {
  if (iPosition < 1 || iPosition > _myCurveConstraints.Size()) return;
  if (QORCurveConstraint* c = _myCurveConstraints[iPosition]) c->_IsBound = iMode;
}

// ---- plate degree

int QORBuildPlateDeformImp::SetPlateDegree(int iDegree) {
  int code = iDegree < kMinDegree ? kDegreeTooLow : iDegree > kMaxDegree ? kDegreeTooHigh : 0;
  // This pass finds a missing curve or contact before any order is asked, which is why the next
  // loops can use both pointers without a test.
  for (int i = 1; code == 0 && i <= _myNbCurves; ++i) {
    QORCurveConstraint* c = _myCurveConstraints[i];
    if (!c || !c->GetContact()) return kMissing;
  }
  // G1 needs degree 3 and G2 degree 4, hence order + 2. Order 1 is asked of the curves before
  // order 2, so at degree 2 a curve offering both answers kDegreeG1.
  for (int order = 1; order <= 2 && code == 0; ++order) {
    for (int i = 1; code == 0 && i <= _myNbCurves; ++i) {
      unsigned char available = 0;
      _myCurveConstraints[i]->GetContact()->IsOrderAvailable(static_cast<short>(order), &available);
      if (available && iDegree < order + 2) code = order == 1 ? kDegreeG1 : kDegreeG2;
    }
  }
  for (int j = 1; code == 0 && j <= _myNbClds; ++j) {
    QORICldConstraint* c = _myCldConstraints[j];
    if (!c || !c->GetContact()) return staticErrorPtrNULL(QOR_HERE, kMissing);
    QORICldContact* contact = c->GetContact();
    // Both orders are asked of a point before the loop condition is read again. At degree 2 a
    // point offering both thus answers kDegreeG2, unlike a curve. A nonzero status from the
    // contact also ends the loops and is a refusal.
    for (int k = 0; code == 0 && k < c->GetNumberOfPoints(); ++k) {
      unsigned char available = 0;
      code = contact->IsOrderAvailable(k, 1, &available);
      if (available && iDegree < 3) code = kDegreeG1;
      available = 0;
      code += contact->IsOrderAvailable(k, 2, &available);
      if (available && iDegree < 4) code = kDegreeG2;
    }
  }
  if (code == 0) {
    // The degree is stored once every test has passed, so a refusal keeps the former one.
    _myPlateDegree = iDegree;
    return kSuccess;
  }
  QORHYXOutput::GetOut() << "pb avec le Degree de Plate "
                         << "\n";
  return code;
}

// ---- the surface to deform

void QORBuildPlateDeformImp::SetInitialSurface(QORSurface* iSurf, unsigned char iFlag) {
  // A surface that is null, no longer referenced or being removed is ignored without a report, and
  // the builder keeps the surface it had.
  if (!iSurf || iSurf->GetRefCount() == 0 || iSurf->IsBeingRemoved() ||
      !iSurf->IsAKindOf("QORSurface"))
    return;
  if (_myGivenSurface) {
    _myGivenSurface->UnmarkInUse();
    _myGivenSurface->Release();
  }
  _myGivenSurface = iSurf;
  iSurf->AddRef();
  iSurf->MarkInUse();
  _mySurfInit = iSurf;
  // A given surface is not recomputed in phases by RunUnframed, and its default margin in
  // RunMargin is 0 instead of 0.01.
  _mySurfInitIsGive = 1;
  _myKeepSurfInit = 0;
  _GivenSurfaceFlag = iFlag;
  _mySurfNotPlane = iSurf->IsAKindOf("QORPlane") ? 0 : 1;
  // A former result was the former surface, and the constraints were placed on it: the
  // next run places them on this one and deforms it.
  _mySurfInitIsResult = 0;
  _myPlaneDone = 0;
}

// Marking the surface as handed out before returning it matters to the builder's later
// replacements: a surface the caller may hold must not be removed, even when the builder made it.
QORSurface* QORBuildPlateDeformImp::GetInitialSurface() {
  MarkHandedOut(_mySurfInit);
  return _mySurfInit;
}

// A copy that cannot be made (memory, a form the kernel cannot copy) is a failure that
// keeps the previous copy.
int QORBuildPlateDeformImp::SetInitialNurbs(const QORMathNurbsBipar* iNurbs) {
  if (!iNurbs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return QORCallInFrame(kFailure, [&] {
    _myInitialNurbs = std::make_unique<QORDmxNurbsBipar>(*iNurbs);
    // The option is set after the copy has succeeded, so a failed copy leaves it as it was.
    _myOptionPlateFE.SetDefineInit(1);
    return kSuccess;
  });
}

// ---- services

double QORBuildPlateDeformImp::LinearMap(double t, double p1, double p2, double q1, double q2) {
  if (p2 == p1) return p1;
  // The line sends p1 to q1 and p2 to q2. From 0..2 to 10..14 the slope is 2, and t = 1 gives 2 +
  // 14 - 4 = 12. Nothing is clamped: t = 3 gives 16, beyond q2.
  const double s = (q2 - q1) / (p2 - p1);
  return s * t + q2 - s * p2;
}

// Converts a parameter between a constraint's curve and its PCurve. The constraint's own map is
// tried first; without it, or when its answer fails or leaves the target limits, a linear map
// between the two pairs of limits answers instead. A caller must compare the result with
// kNoParameter, which stands for a bad position or a constraint lacking its location or contact.
double QORBuildPlateDeformImp::mapx(int iDirection, int iPosition, double iParam,
                                    unsigned char iSameSense, unsigned char iMapOption) {
  if (iPosition < 1 || iPosition > _myCurveConstraints.Size()) return kNoParameter;
  QORCurveConstraint* c = _myCurveConstraints[iPosition];
  if (!c || !c->GetLocation() || !c->GetContact()) return kNoParameter;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits pLimits;
  c->GetLocation()->GetPCurve(&pcurve, &pLimits);
  QORCurve* curve = nullptr;
  QORCrvLimits cLimits;
  c->GetLocation()->GetCurve(&curve, &cLimits);
  const double a = pLimits.GetStartParam().GetParam(), b = pLimits.GetEndParam().GetParam();
  double c0 = cLimits.GetStartParam().GetParam(), c1 = cLimits.GetEndParam().GetParam();
  // Without a curve on the location, the contact's own limits take the place of the curve's for
  // the linear map.
  if (!curve) c->GetContact()->GetParamLimits(&c0, &c1);
  if (QORMapX* map = c->GetMapX(); map && pcurve && curve) {
    // Direction 1 asks the map from the curve to the PCurve and accepts an answer within
    // the PCurve's limits; direction 2 the reverse.
    const bool toPCurve = iDirection == 1;
    QORCrvParam answer;
    const int failed = map->GetEquivalentParam(
        toPCurve ? static_cast<const QORCurve*>(curve) : static_cast<const QORCurve*>(pcurve),
        QORCrvParam(iParam), answer, iMapOption ? iMapOption : 1);
    // The limits may run downwards, so they are sorted before the comparison. An answer equal to a
    // limit is accepted.
    const double lo = toPCurve ? std::min(a, b) : std::min(c0, c1);
    const double hi = toPCurve ? std::max(a, b) : std::max(c0, c1);
    if (!failed && answer.GetParam() >= lo && answer.GetParam() <= hi) return answer.GetParam();
    if (_myVerbose)
      QORHYXOutput::GetOut() << "mapx hors limite"
                             << "\n";
  }
  // For opposite senses the ends of the source are exchanged. With a curve on 0..10 and a PCurve
  // on 0..1, parameter 2 gives 0.2 in the same sense and 0.8 in the opposite one.
  if (iDirection == 1)
    return iSameSense ? LinearMap(iParam, c0, c1, a, b) : LinearMap(iParam, c1, c0, a, b);
  return iSameSense ? LinearMap(iParam, a, b, c0, c1) : LinearMap(iParam, b, a, c0, c1);
}

int QORBuildPlateDeformImp::IsContactOrderAvailable(QORICContact* iContact, short iOrder,
                                                    unsigned char* oAvailable) {
  if (!iContact || !oAvailable) return staticErrorPtrNULL(QOR_HERE, kFailure);
  unsigned char available = 0;
  iContact->IsOrderAvailable(iOrder, &available);
  // Once a run has dropped G2 and set _myMaxOrder to 1, a contact that offers order 2 is reported
  // here as not offering it. At level 9 and below the contact's own answer stands.
  if (_level > kOrderBoundLevel) available = available && _myMaxOrder >= iOrder;
  *oAvailable = available;
  return kSuccess;
}

int QORBuildPlateDeformImp::ClearProjections() {
  if (_myPlate) _myPlate->Reset();
  ClearCurveProjections();
  for (QORICldConstraint* p : _myCldConstraints)
    if (p) p->Refresh();
  return kSuccess;
}

// The scale is written into the curves present at the time of the call. RunUnframed calls this
// again above level 9, which also reaches the curves added since SetMinimalLength.
int QORBuildPlateDeformImp::ApplyLengthScale() {
  const double s = Tolerance()->GetScaleFactor();
  const double lower = kMinimalLengthFloor / s;
  // The value handed to the curves is the inverse of a length. With a scale factor of 1, a minimal
  // length of 0.001 gives 1000, and one at the floor of 8e-06 gives 125000.
  const double scale =
      _myMinimalLength > lower ? 1.0 / _myMinimalLength : s * kReferenceLengthScale;
  for (QORCurveConstraint* c : _myCurveConstraints)
    if (c) c->SetReferenceLength(scale);
  return kSuccess;
}

int QORBuildPlateDeformImp::SetMinimalLength(double iLength) {
  // The stored length never falls below the floor for the model's scale: with a scale factor of 1,
  // a request of 0, a negative one or 1e-09 all store 8e-06.
  _myMinimalLength = std::max(kMinimalLengthFloor / Tolerance()->GetScaleFactor(), iLength);
  ApplyLengthScale();
  return kSuccess;
}

// Prepares a work surface shrunk to one point, the centre of the box of the surface to deform, and
// not of iSurf. A box from (0, 0, 0) to (4, 2, 6) gives (2, 1, 3). The same point becomes the
// translation origin.
void QORBuildPlateDeformImp::SetPunctualSurf(QORSurface* iSurf) {
  _myDirectLoading = 0;
  QORMathPoint low, high;
  QORMathPoint centre;
  if (_mySurfInit && _mySurfInit->GetBox(low, high))
    centre = QORMathPoint(0.5 * (low.GetX() + high.GetX()), 0.5 * (low.GetY() + high.GetY()),
                          0.5 * (low.GetZ() + high.GetZ()));
  // The former work surface goes before the null test below, so calling this with a null surface
  // simply drops it and leaves the translation origin unchanged.
  if (_myWorkSurface && _Factory) {
    _Factory->Remove(_myWorkSurface);
    _myWorkSurface = nullptr;
  }
  if (!iSurf || !_Factory) return;
  QORCloneManager clone(_Factory, 1);
  clone.Add(iSurf);
  clone.Run();
  // The work is done on a clone because its control points are overwritten next, and iSurf must
  // keep its shape. The clone belongs to the factory, and RemoveWorkSurface takes it away when the
  // run ends.
  _myWorkSurface = static_cast<QORSurface*>(clone.ReadImage(iSurf));
  // A point of a NURBS surface is a weighted mean of its control points, so placing them all at
  // the centre collapses the surface there while its grid keeps its size. A clone of another kind
  // keeps its shape.
  if (auto* nurbs = dynamic_cast<QORNurbsSurface*>(_myWorkSurface)) {
    for (int i = 1; i <= nurbs->GetNumberOfCPsU(); ++i)
      for (int j = 1; j <= nurbs->GetNumberOfCPsV(); ++j) nurbs->SetControlPoint(i, j, centre);
  }
  _myTranslationOrigin = centre;
}
