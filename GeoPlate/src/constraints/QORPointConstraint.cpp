/*
 * Gathers the constraint arrays of one imposed point and loads them into either plate solver.
 * Arrays are appended first, then a load call passes them on; pinpoint arrays carry their own
 * tolerances, while those of linear-scalar arrays are worked out from the contact at load time.
 * The gathered references are held until the arrays are reset, which both a refresh and the
 * destructor do. Exclusion and UV-reset flags live here, whereas the filter flag is kept by the
 * contact.
 */
#include "QORPointConstraint.h"

#include <cmath>
#include <cstring>
#include <new>

#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateSolver.h"
#include "system/QORBaseUnknown.h"
#include "system/QORStatus.h"

namespace {
short Missing() {
  return static_cast<short>(staticErrorPtrNULL(QOR_HERE, kFailure));
}
// The G1 tolerance of a point, in degrees, becomes the tolerance of its two tangency
// constraints as a × (a × 0.1 × π/180): the angle enters twice.
constexpr double kTangencyFactor = 0.1 * M_PI / 180.0;
// A G2 tolerance of 0.2 is thus loaded as 0.1.
constexpr double kCurvatureFactor = 0.5;
}  // namespace

unsigned char QORICldConstraint::IsAKindOf(const char* iClassName) const {
  return iClassName && !std::strcmp(iClassName, "QORICldConstraint") ? 1 : 0;
}

// The point's location and contacts are wrapped in single-point cloud objects, so the cloud
// interface can serve one point.
QORPointConstraint::QORPointConstraint(QORPContactLocation* iLoc, QORIPContact* iContact,
                                       QORIPContact* iSecondContact) {
  if (iLoc) _Location = new QORCldSinglePointLocation(iLoc);
  if (iContact) _Contact = new QORCldSinglePointContact(iContact);
  if (iSecondContact) _SecondContact = new QORCldSinglePointContact(iSecondContact);
}

// The held objects are let go last, because the UV reset needs the location and the filter reset
// needs the contact.
QORPointConstraint::~QORPointConstraint() {
  ResetLoadedArrays();
  if (_UVToReset && _Location) _Location->ResetUV();
  _Excluded = 0;
  _UVToReset = 0;
  ResetFilterTools();
  QORReplaceHeld<QORICldLocation>(_Location, nullptr);
  QORReplaceHeld<QORICldContact>(_Contact, nullptr);
  QORReplaceHeld<QORICldContact>(_SecondContact, nullptr);
}

// Null is refused and the held object stays, so a setter can replace it but not clear it.
short QORPointConstraint::SetLocation(QORICldLocation* iLoc) {
  if (!iLoc) return Missing();
  QORReplaceHeld(_Location, iLoc);
  return kSuccess;
}
short QORPointConstraint::SetContact(QORICldContact* iContact) {
  if (!iContact) return Missing();
  QORReplaceHeld(_Contact, iContact);
  return kSuccess;
}
short QORPointConstraint::SetSecondContact(QORICldContact* iContact) {
  if (!iContact) return Missing();
  QORReplaceHeld(_SecondContact, iContact);
  return kSuccess;
}
QORICldContact* QORPointConstraint::GetContact() {
  return _Contact;
}
QORICldContact* QORPointConstraint::GetSecondContact() {
  return _SecondContact;
}
QORICldLocation* QORPointConstraint::GetLocation() {
  return _Location;
}

// The angle is ignored: tolerances for these arrays come from the contact in LoadLinearScalar.
short QORPointConstraint::AddLSCArray(QORIMathPlateLScalarCArray* iArray, double) {
  if (!iArray) return Missing();
  _LSCArrays.Append(iArray);
  return kSuccess;
}

// The tolerances are copied, so iTolerances must hold one value per pinpoint constraint of the
// array. On failure nothing is appended and the reference stays with the caller.
short QORPointConstraint::AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                      unsigned char) {
  if (!iArray) return Missing();
  std::unique_ptr<double[]> copy;
  if (iTolerances) {
    int count = 0;
    iArray->GetNumberOfPinpointConstraints(count);
    copy.reset(new (std::nothrow) double[count > 0 ? count : 1]);
    if (!copy)
      return static_cast<short>(SurfGeoErrorMessg(" insuffisance de memoire ", kFailure, QOR_HERE));
    for (int i = 0; i < count; ++i) copy[i] = iTolerances[i];
  }
  // Both lists grow together, with a null entry when no tolerances were given, since LoadInPlateFE
  // pairs them by position.
  _PPCArrays.Append(iArray);
  _PPCTolerances.push_back(std::move(copy));
  return kSuccess;
}

// Sliding is not provided here: the call reports an error and leaves oU and oV untouched.
short QORPointConstraint::GetSlideUV(int, double&, double&) {
  return static_cast<short>(SurfGeoErrorMessg(" Undef GetSlideUV ", kMissingTable, QOR_HERE));
}
short QORPointConstraint::SetSlideUV(int, double, double) {
  return static_cast<short>(SurfGeoErrorMessg(" Undef GetSlideUV ", kMissingTable, QOR_HERE));
}
short QORPointConstraint::SetSlideParameters(double, int) {
  return static_cast<short>(SurfGeoErrorMessg(" Undef GetSlideUV ", kMissingTable, QOR_HERE));
}

short QORPointConstraint::LoadInPlateFE(QORMathPlateFE* iPlateFE) {
  if (!iPlateFE || !_Contact) return Missing();
  // The level stays 0 for a contact of another kind; the class check also guards the cast.
  short level = 0;
  if (_Contact->IsAKindOf("QORCldSinglePointContact"))
    level = static_cast<QORCldSinglePointContact*>(_Contact)->GetMode();
  const double fraction = _Contact->GetRatioObjective();
  for (int i = 1; i <= _PPCArrays.Size(); ++i) {
    // The QORList counts from 1 and the vector from 0, hence the i - 1.
    const double* tolerances = _PPCTolerances[static_cast<std::size_t>(i - 1)].get();
    // In mode 1 the contact's ratio goes with the array and the level is not used.
    if (_Mode == 1)
      iPlateFE->AddPercentPinpointConstraints(_PPCArrays[i], tolerances, &fraction);
    else
      iPlateFE->AddPinpointConstraints(_PPCArrays[i], tolerances, level);
  }
  return LoadLinearScalar(*iPlateFE);
}

// Needs a contact, which LoadInPlateFE has checked. The first failing tolerance query ends the
// loop and its code is returned; arrays added before it stay in the solver.
short QORPointConstraint::LoadLinearScalar(QORMathPlateFE& ioPlateFE) {
  short code = kSuccess;
  for (int i = 1; i <= _LSCArrays.Size() && code == kSuccess; ++i) {
    QORIMathPlateLScalarCArray* array = _LSCArrays[i];
    if (!array) return Missing();
    int m = 0;
    array->GetNumberOfConstraints(m);
    std::unique_ptr<double[]> tolerances(new (std::nothrow) double[m > 0 ? m : 1]);
    if (!tolerances)
      return static_cast<short>(SurfGeoErrorMessg(" insuffisance de memoire ", kFailure, QOR_HERE));
    double value = 0.0;
    // The number of constraints in the array selects the order: one for position, two for
    // tangency, three for curvature. Any other count keeps the tolerance at 0.
    if (m == 1) {
      code = _Contact->GetToleranceG0(0, &value);
    } else if (m == 2) {
      code = _Contact->GetToleranceG1(0, &value);
      // For a G1 tolerance of 2 degrees this gives 2 × 2 × 0.001745, about 0.00698.
      value = value * (value * kTangencyFactor);
    } else if (m == 3) {
      code = _Contact->GetToleranceG2(0, &value);
      value *= kCurvatureFactor;
    }
    for (int k = 0; k < m; ++k) tolerances[k] = value;
    if (code == kSuccess) ioPlateFE.AddLinearScalarConstraints(array, tolerances.get());
  }
  return code;
}

// This solver receives the arrays without tolerances, level or mode, so no contact is needed.
short QORPointConstraint::LoadInPlateSolver(QORMathPlateSolver* iSolver) {
  if (!iSolver) return Missing();
  for (int i = 1; i <= _PPCArrays.Size(); ++i) iSolver->AddPinpointArray(_PPCArrays[i]);
  for (int i = 1; i <= _LSCArrays.Size(); ++i) iSolver->AddLinearScalarArray(_LSCArrays[i]);
  return kSuccess;
}

// The point index is ignored, as one flag serves the single point.
short QORPointConstraint::GetIsExcluded(int, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = _Excluded;
  return kSuccess;
}
short QORPointConstraint::SetIsExcluded(int, unsigned char iFlag) {
  _Excluded = iFlag;
  return kSuccess;
}
short QORPointConstraint::GetUVToReset(int, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = _UVToReset;
  return kSuccess;
}
short QORPointConstraint::SetUVToReset(int, unsigned char iFlag) {
  _UVToReset = iFlag;
  return kSuccess;
}

// Returns the constraint to its ungathered state but keeps location and contacts. The UV reset
// must come before its flag is cleared. The filter reset's result is dropped, so a missing contact
// does not make this fail.
short QORPointConstraint::Refresh() {
  ResetLoadedArrays();
  if (_UVToReset && _Location) _Location->ResetUV();
  _Excluded = 0;
  _UVToReset = 0;
  ResetFilterTools();
  return kSuccess;
}

// Gives back the references taken over by the Add methods, then empties the lists so that a second
// call releases nothing twice. The tolerances go too, which keeps them paired with the pinpoint
// arrays.
short QORPointConstraint::ResetLoadedArrays() {
  for (int i = 1; i <= _PPCArrays.Size(); ++i)
    if (_PPCArrays[i]) _PPCArrays[i]->Release();
  for (int i = 1; i <= _LSCArrays.Size(); ++i)
    if (_LSCArrays[i]) _LSCArrays[i]->Release();
  _PPCArrays.RemoveAll();
  _LSCArrays.RemoveAll();
  _PPCTolerances.clear();
  return kSuccess;
}

short QORPointConstraint::ResetFilterTools() {
  return SetIsFiltered(0, 0);
}

short QORPointConstraint::SetIsFiltered(int iPoint, const unsigned char& iFlag) {
  if (!_Contact) return Missing();
  return _Contact->SetIsFiltered(iPoint, iFlag);
}
// The flag is preset to 1, so without a contact the point reads as filtered although the call
// fails.
short QORPointConstraint::GetIsFiltered(int iPoint, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = 1;
  if (!_Contact) return Missing();
  return _Contact->GetIsFiltered(iPoint, oFlag);
}
// Without a contact the point reads as not filterable, and the call fails.
short QORPointConstraint::GetIsFilterable(int iPoint, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = 0;
  if (!_Contact) return Missing();
  return _Contact->GetIsFilterable(iPoint, oFlag);
}

unsigned char QORPointConstraint::IsAKindOf(const char* iClassName) const {
  if (!iClassName) return 0;
  // Accepts the class's own name, then defers to the base class for its name.
  return !std::strcmp(iClassName, "QORPointConstraint") || QORICldConstraint::IsAKindOf(iClassName);
}
