/*
 * Gives a cloud of points and a single point the same indexed interface. Two contact classes
 * answer for orders, tolerances, derivatives and filter flags, and two location classes store and
 * return surface parameters and positions. Each of the four holds one underlying object through
 * QORReplaceHeld and forwards most calls to it. Many getters check the output pointer, preset the
 * output and only then look for the held object, so a failed call can still leave a defined value.
 * Callers should therefore go by the returned status and the flags, not by the values.
 */
#include "QORCldContacts.h"

#include <cstring>

#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"
#include "system/QORStatus.h"

namespace {

// A null name matches nothing; otherwise the comparison is exact and case-sensitive.
bool IsOneOf(const char* iName, const char* iFirst, const char* iSecond) {
  return iName && (!std::strcmp(iName, iFirst) || !std::strcmp(iName, iSecond));
}

// Reports the missing pointer and narrows the result to the short status used by the contact
// classes.
short Missing() {
  return static_cast<short>(staticErrorPtrNULL(QOR_HERE, kFailure));
}
// Placeholder for parameters and coordinates that have not been obtained; the accompanying flag
// tells whether they count.
constexpr double kUnset = 1e25;
}  // namespace

// ------------------------------------------------------------------ cloud contact

QORCldPolygonContact::QORCldPolygonContact(QORIPowerCldPolygon* iCloud, double iRatio)
    : _Ratio(iRatio) {
  QORReplaceHeld(_Cloud, iCloud);
}
// Passing null through the same helper gives up the cloud taken in the constructor.
QORCldPolygonContact::~QORCldPolygonContact() {
  QORReplaceHeld<QORIPowerCldPolygon>(_Cloud, nullptr);
}

unsigned char QORCldPolygonContact::IsAKindOf(const char* iClassName) const {
  return IsOneOf(iClassName, "QORCldPolygonContact", "QORICldContact") ? 1 : 0;
}

// The highest order is 1 where the cloud reports G1 and 0 elsewhere. Order 0 is thus available at
// any index and order 2 at none, in line with D2, which always fails.
short QORCldPolygonContact::IsOrderAvailable(int iPoint, short iOrder, unsigned char* oAvailable) {
  if (!_Cloud) return Missing();
  if (!oAvailable) return kFailure;
  *oAvailable = iOrder <= (_Cloud->IsG1(iPoint) ? 1 : 0) ? 1 : 0;
  return kSuccess;
}
// The answer is 1 for any order and does not need a cloud.
short QORCldPolygonContact::GetOrderFlag(short, unsigned char* oFlag) {
  if (!oFlag) return kFailure;
  *oFlag = 1;
  return kSuccess;
}
short QORCldPolygonContact::GetToleranceG0(int iPoint, double* oTol) {
  // The null test comes before the preset, and the preset before the cloud test, so 0.0 is left
  // behind when the cloud is missing.
  if (!oTol) return Missing();
  *oTol = 0.0;
  if (!_Cloud) return Missing();
  return static_cast<short>(_Cloud->ToleranceG0(iPoint, *oTol));
}
// Without a cloud the output holds -0.5 and the call fails, so the status must be read before the
// tolerance.
short QORCldPolygonContact::GetToleranceG1(int iPoint, double* oTol) {
  if (!oTol) return Missing();
  *oTol = -0.5;
  if (!_Cloud) return Missing();
  return static_cast<short>(_Cloud->ToleranceG1(iPoint, *oTol));
}
// Succeeds with -1.0 for any index, even without a cloud, since this contact offers no second
// order.
short QORCldPolygonContact::GetToleranceG2(int, double* oTol) {
  if (!oTol) return Missing();
  *oTol = -1.0;
  return kSuccess;
}
short QORCldPolygonContact::D0(int iPoint, QORMathPoint* oPoint) {
  if (!_Cloud) return Missing();
  return static_cast<short>(_Cloud->GetPoint(iPoint, oPoint));
}
// Directions exist only where the cloud reports G1. Elsewhere the call fails before anything is
// written, including the point, which D0 can still supply.
short QORCldPolygonContact::D1(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1,
                               QORMathVector* oD2) {
  if (!_Cloud) return Missing();
  if (!oPoint || !oD1 || !oD2 || !_Cloud->IsG1(iPoint)) return kFailure;
  _Cloud->GetPoint(iPoint, oPoint);
  _Cloud->D1(iPoint, *oD1, *oD2);
  return kSuccess;
}
short QORCldPolygonContact::D2(int, QORMathPoint*, QORMathVector*, QORMathVector*, QORMathVector*,
                               QORMathVector*, QORMathVector*) {
  return kFailure;
}
// An absent cloud counts as 0 points here, whereas QORCldPolygonContactLocation answers -1.
int QORCldPolygonContact::GetNumberOfPoints() {
  return _Cloud ? _Cloud->GetNumberOfPoints() : 0;
}
// Changes nothing and returns the message's status; the filterable flag can only be read through
// this class.
short QORCldPolygonContact::SetIsFilterable(int, const unsigned char&) {
  return static_cast<short>(
      SurfGeoErrorMessg(" DEPRECATED Method SetIsFilterable called !!! ", kFailure, QOR_HERE));
}
short QORCldPolygonContact::GetIsFilterable(int iPoint, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = 0;
  if (!_Cloud) return Missing();
  return static_cast<short>(_Cloud->GetIsFilterable(iPoint, *oFlag));
}
short QORCldPolygonContact::SetIsFiltered(int iPoint, const unsigned char& iFlag) {
  if (!_Cloud) return Missing();
  return static_cast<short>(_Cloud->SetIsFiltered(iPoint, iFlag));
}
// The flag reads 0, not filtered, when there is no cloud.
short QORCldPolygonContact::GetIsFiltered(int iPoint, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = 0;
  if (!_Cloud) return Missing();
  return static_cast<short>(_Cloud->GetIsFiltered(iPoint, *oFlag));
}
unsigned char QORCldPolygonContact::IsFree(int iPoint) {
  if (!_Cloud) return static_cast<unsigned char>(Missing());
  return _Cloud->IsFree(iPoint);
}

// ---------------------------------------------------------------- single point contact

QORCldSinglePointContact::QORCldSinglePointContact(QORIPContact* iContact) {
  QORReplaceHeld(_Contact, iContact);
}
QORCldSinglePointContact::~QORCldSinglePointContact() {
  QORReplaceHeld<QORIPContact>(_Contact, nullptr);
}
// Only the contact is exchanged. The filter flags belong to this object and keep their values for
// the new contact.
void QORCldSinglePointContact::SetPointContact(QORIPContact* iContact) {
  QORReplaceHeld(_Contact, iContact);
}

unsigned char QORCldSinglePointContact::IsAKindOf(const char* iClassName) const {
  return IsOneOf(iClassName, "QORCldSinglePointContact", "QORICldContact") ? 1 : 0;
}

// IsUsable has to pass before _Contact is dereferenced; the same guard opens the other indexed
// queries that forward to the contact.
short QORCldSinglePointContact::IsOrderAvailable(int iPoint, short iOrder,
                                                 unsigned char* oAvailable) {
  if (!IsUsable(iPoint) || !oAvailable) return Missing();
  *oAvailable = 0;
  return _Contact->IsOrderAvailable(iOrder, oAvailable);
}
// There is no point index to check, so only the contact's presence is tested.
short QORCldSinglePointContact::GetOrderFlag(short iOrder, unsigned char* oFlag) {
  if (!_Contact) return Missing();
  return _Contact->GetOrderFlag(iOrder, oFlag);
}
// The preset 0.001 remains if the point is not usable. The G1 and G2 versions work the same way
// with 0.5 and 0.001.
short QORCldSinglePointContact::GetToleranceG0(int iPoint, double* oTol) {
  if (!oTol) return Missing();
  *oTol = 0.001;
  if (!IsUsable(iPoint)) return Missing();
  return _Contact->GetToleranceG0(oTol);
}
short QORCldSinglePointContact::GetToleranceG1(int iPoint, double* oTol) {
  if (!oTol) return Missing();
  *oTol = 0.5;
  if (!IsUsable(iPoint)) return Missing();
  return _Contact->GetToleranceG1(oTol);
}
short QORCldSinglePointContact::GetToleranceG2(int iPoint, double* oTol) {
  if (!oTol) return Missing();
  *oTol = 0.001;
  if (!IsUsable(iPoint)) return Missing();
  return _Contact->GetToleranceG2(oTol);
}
short QORCldSinglePointContact::D0(int iPoint, QORMathPoint* oPoint) {
  if (!IsUsable(iPoint) || !oPoint) return Missing();
  return _Contact->D0(*oPoint);
}
// The contact takes references, so null outputs must be refused before they are dereferenced.
short QORCldSinglePointContact::D1(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1,
                                   QORMathVector* oD2) {
  if (!IsUsable(iPoint) || !oPoint || !oD1 || !oD2) return Missing();
  return _Contact->D1(*oPoint, *oD1, *oD2);
}
// The mixed derivative comes last, after both pure second derivatives. All five vectors have the
// same type, so the compiler would not notice a swap.
short QORCldSinglePointContact::D2(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1,
                                   QORMathVector* oD2, QORMathVector* oD11, QORMathVector* oD22,
                                   QORMathVector* oD12) {
  if (!IsUsable(iPoint) || !oPoint || !oD1 || !oD2 || !oD11 || !oD22 || !oD12) return Missing();
  return _Contact->D2(*oPoint, *oD1, *oD2, *oD11, *oD22, *oD12);
}
// One point with a contact; without one, the error is reported with 0 as the count.
int QORCldSinglePointContact::GetNumberOfPoints() {
  return _Contact ? 1 : staticErrorPtrNULL(QOR_HERE, 0);
}
// Kept in this object and not passed to the contact. The index is ignored because there is a
// single point, and the call works without a contact.
short QORCldSinglePointContact::SetIsFilterable(int, const unsigned char& iFlag) {
  _Filterable = iFlag;
  return kSuccess;
}
short QORCldSinglePointContact::GetIsFilterable(int, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = _Filterable;
  return kSuccess;
}
short QORCldSinglePointContact::SetIsFiltered(int, const unsigned char& iFlag) {
  _Filtered = iFlag;
  return kSuccess;
}
// Returns the flag last stored by SetIsFiltered, whatever the index.
short QORCldSinglePointContact::GetIsFiltered(int, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = _Filtered;
  return kSuccess;
}
short QORCldSinglePointContact::GetMode() {
  if (!_Contact) return static_cast<short>(staticErrorPtrNULL(QOR_HERE, 0));
  return _Contact->GetMode();
}

// ------------------------------------------------------------------ cloud location

QORCldPolygonContactLocation::QORCldPolygonContactLocation(QORIPowerCldPolygon* iCloud) {
  // A null cloud is reported, but the object is still built. Its later calls then answer kFailure,
  // or -1 for the number of points.
  if (!iCloud) staticErrorPtrNULL(QOR_HERE, kFailure);
  QORReplaceHeld(_Cloud, iCloud);
}
QORCldPolygonContactLocation::~QORCldPolygonContactLocation() {
  QORReplaceHeld<QORIPowerCldPolygon>(_Cloud, nullptr);
}
unsigned char QORCldPolygonContactLocation::IsAKindOf(const char* iClassName) const {
  return IsOneOf(iClassName, "QORCldPolygonContactLocation", "QORICldLocation") ? 1 : 0;
}
int QORCldPolygonContactLocation::GetNumberOfPoints() const {
  return _Cloud ? _Cloud->GetNumberOfPoints() : -1;
}
int QORCldPolygonContactLocation::SetUV(int iPoint, double iU, double iV) {
  return _Cloud ? _Cloud->SetUV(iPoint, iU, iV) : kFailure;
}
// Both parameters start at 1e25 and the flag at 0, so a missing cloud leaves them plainly
// undefined. Unlike SetPoint and GetPoint, the parameter calls fail without reporting an error.
int QORCldPolygonContactLocation::GetUV(int iPoint, double& oU, double& oV,
                                        unsigned char& oDefined) {
  oU = oV = kUnset;
  oDefined = 0;
  return _Cloud ? _Cloud->GetUV(iPoint, oU, oV, oDefined) : kFailure;
}
int QORCldPolygonContactLocation::SetPoint(int iPoint, double iX, double iY, double iZ) {
  if (!_Cloud) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return _Cloud->SetPoint(iPoint, iX, iY, iZ);
}
int QORCldPolygonContactLocation::GetPoint(int iPoint, double& oX, double& oY, double& oZ,
                                           unsigned char& oFound) {
  oX = oY = oZ = kUnset;
  oFound = 0;
  if (!_Cloud) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The cloud's call has no found flag, so oFound is derived from its status and becomes 1 only
  // after success.
  if (_Cloud->GetPoint(iPoint, oX, oY, oZ) != kSuccess) return kFailure;
  oFound = 1;
  return kSuccess;
}
int QORCldPolygonContactLocation::ResetUV() {
  return _Cloud ? _Cloud->ResetUV() : kFailure;
}

// ---------------------------------------------------------------- single point location

QORCldSinglePointLocation::QORCldSinglePointLocation(QORPContactLocation* iLocation) {
  QORReplaceHeld(_Location, iLocation);
}
QORCldSinglePointLocation::~QORCldSinglePointLocation() {
  QORReplaceHeld<QORPContactLocation>(_Location, nullptr);
}
void QORCldSinglePointLocation::SetPointLocation(QORPContactLocation* iLoc) {
  QORReplaceHeld(_Location, iLoc);
}
unsigned char QORCldSinglePointLocation::IsAKindOf(const char* iClassName) const {
  return IsOneOf(iClassName, "QORCldSinglePointLocation", "QORICldLocation") ? 1 : 0;
}
// The index is tested before the location, so a wrong index is reported as such even when the
// location is missing too.
int QORCldSinglePointLocation::SetUV(int iPoint, double iU, double iV) {
  if (iPoint != 0) return SurfGeoErrorMessg(" index  invalide", kFailure, QOR_HERE);
  if (!_Location) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double uv[2] = {iU, iV};
  _Location->Set2DPoint(uv);
  return kSuccess;
}
// The unset value here is 0.0, not 1e25 as for a cloud. Since (0, 0) may also be a real parameter
// pair, only oDefined tells them apart; the call succeeds even when the flag is 0.
int QORCldSinglePointLocation::GetUV(int iPoint, double& oU, double& oV, unsigned char& oDefined) {
  oU = oV = 0.0;
  oDefined = 0;
  if (iPoint != 0) return SurfGeoErrorMessg(" index  invalide", kFailure, QOR_HERE);
  if (!_Location) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double uv[2] = {0.0, 0.0};
  _Location->Get2DPoint(uv, &oDefined);
  oU = uv[0], oV = uv[1];
  return kSuccess;
}
int QORCldSinglePointLocation::SetPoint(int, double iX, double iY, double iZ) {
  if (!_Location) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double xyz[3] = {iX, iY, iZ};
  _Location->SetPoint(xyz);
  return kSuccess;
}
int QORCldSinglePointLocation::GetPoint(int iPoint, double& oX, double& oY, double& oZ,
                                        unsigned char& oFound) {
  oX = oY = oZ = kUnset;
  oFound = 0;
  if (iPoint != 0) return SurfGeoErrorMessg(" index  invalide", kFailure, QOR_HERE);
  if (!_Location) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Starting the local array at 1e25 keeps the outputs marked as unset if the location writes no
  // coordinates. In that case kSuccess is still returned and oFound carries the answer.
  double xyz[3] = {kUnset, kUnset, kUnset};
  _Location->GetPoint(xyz, &oFound);
  oX = xyz[0], oY = xyz[1], oZ = xyz[2];
  return kSuccess;
}
int QORCldSinglePointLocation::ResetUV() {
  if (!_Location) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // A null pair stands for having no parameters, so Set2DPoint must accept a null pointer.
  _Location->Set2DPoint(nullptr);
  return kSuccess;
}
