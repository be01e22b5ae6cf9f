/*
 * Gathers the pinpoint and tangency constraints of a cloud of points and hands them to a plate.
 * Arrays arrive one by one with their tolerances; loading into the finite element plate first
 * merges the ordinary and the hard pinpoints into one array each, then adds the tangency arrays.
 * The lists own the arrays they hold, and the counters must agree with the tolerances for a load
 * to start. Exclusion flags live here, one per point of the contact, whereas filter flags are kept
 * by the contact itself.
 */
#include "QORCldPolygonConstraint.h"

#include <cmath>
#include <cstring>

#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateSolver.h"
#include "system/QORBaseUnknown.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
short Missing() {
  return static_cast<short>(staticErrorPtrNULL(QOR_HERE, kFailure));
}
short Message(const char* iText, int iLine) {
  return static_cast<short>(SurfGeoErrorMessg(iText, kFailure, QORReportPath(__FILE__), iLine));
}

// Gives up one reference per entry. Null entries are passed over because Group leaves nulls behind
// for arrays it has already released.
void ReleaseAll(QORICldConstraint::PPCList& ioList) {
  for (int i = ioList.Size(); i >= 1; --i)
    if (ioList[i]) ioList[i]->Release();
  ioList.RemoveAll();
}

QORIPowerCldPolygon* CloudOf(QORICldContact* iContact) {
  // Only a cloud's contact is ever held (SetContact checks its kind; the constructor
  // does not, so check here).
  if (!iContact || !iContact->IsAKindOf("QORCldPolygonContact")) return nullptr;
  return static_cast<QORCldPolygonContact*>(iContact)->GetCloud();
}
}  // namespace

QORCldPolygonConstraint::QORCldPolygonConstraint(QORICldLocation* iLoc, QORICldContact* iContact,
                                                 QORICldContact* iSecond) {
  QORReplaceHeld(_Location, iLoc);
  QORReplaceHeld(_Contact, iContact);
  QORReplaceHeld(_SecondContact, iSecond);
  // The flags are sized from the contact, so this has to follow its assignment above.
  MakeExcludedFlags();
  ResetLoadedArrays();
  ResetFilterTools();
}

QORCldPolygonConstraint::~QORCldPolygonConstraint() {
  QORReplaceHeld<QORICldLocation>(_Location, nullptr);
  QORReplaceHeld<QORICldContact>(_Contact, nullptr);
  QORReplaceHeld<QORICldContact>(_SecondContact, nullptr);
  _Excluded.clear();
  ResetLoadedArrays();
}

short QORCldPolygonConstraint::MakeExcludedFlags() {
  const int n = _Contact ? _Contact->GetNumberOfPoints() : 0;
  // With no contact or no points the vector is empty, which CheckPoint reports as a missing
  // object.
  _Excluded.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0);
  return kSuccess;
}

short QORCldPolygonConstraint::SetLocation(QORICldLocation* iLoc) {
  // The kind is checked before anything is exchanged, so a refused object leaves the former one
  // held.
  if (!iLoc || !iLoc->IsAKindOf("QORCldPolygonContactLocation")) return Missing();
  QORReplaceHeld(_Location, iLoc);
  return kSuccess;
}

short QORCldPolygonConstraint::SetContact(QORICldContact* iContact) {
  if (!iContact || !iContact->IsAKindOf("QORCldPolygonContact")) return Missing();
  // Read before the exchange, which may destroy the old contact. The -1 matches no real count, so
  // a first contact gets fresh flags; a later one with the same count keeps the flags already set.
  const int before = _Contact ? _Contact->GetNumberOfPoints() : -1;
  QORReplaceHeld(_Contact, iContact);
  // The excluded flags follow the number of points: new ones, all 0, when it changes.
  if (iContact->GetNumberOfPoints() != before) MakeExcludedFlags();
  return kSuccess;
}

short QORCldPolygonConstraint::SetSecondContact(QORICldContact* iContact) {
  if (!iContact || !iContact->IsAKindOf("QORCldPolygonContact")) return Missing();
  QORReplaceHeld(_SecondContact, iContact);
  return kSuccess;
}

int QORCldPolygonConstraint::GetNumberOfPoints() {
  return _Contact ? _Contact->GetNumberOfPoints() : 0;
}

short QORCldPolygonConstraint::AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                           unsigned char iHard) {
  if (!iArray) return Missing();
  PPCList& list = iHard ? _HardPPCArrays : _PPCArrays;
  int& count = iHard ? _NbHardPPCs : _NbPPCs;
  std::vector<double>& tolerances = iHard ? _HardPPCTolerances : _PPCTolerances;
  int n = 0;
  iArray->GetNumberOfPinpointConstraints(n);
  count += n;
  // No reference is added: the list takes over the caller's, and Group or ReleaseAll later
  // releases it.
  list.Append(iArray);
  // Without tolerances the count still grows by n, so the two no longer agree and LoadInPlateFE
  // refuses to load.
  if (iTolerances) tolerances.insert(tolerances.end(), iTolerances, iTolerances + n);
  return kSuccess;
}

short QORCldPolygonConstraint::AddLSCArray(QORIMathPlateLScalarCArray* iArray, double iAngle) {
  QORIPowerCldPolygon* cloud = CloudOf(_Contact);
  if (!iArray || !cloud) return Missing();
  int m = 0;
  iArray->GetNumberOfConstraints(m);
  if (m != 2) return Message(" ==> tableau de  lsca de taille !=2 ", __LINE__);
  double scale = 1.0, tx = 0.0, ty = 0.0, tz = 0.0;
  cloud->GetTransfo(scale, tx, ty, tz);  // reports a cloud that is not normalised; scale 1
  // Half the angle gives the sine, scaled to the cloud: iAngle 0.2 and scale 10 give sin(0.1) ×
  // 10, about 0.998.
  const double tolerance = std::sin(0.5 * iAngle) * scale;
  _LSCArrays.Append(iArray);
  // Pushed together with the array: LoadLinearScalar pairs the two lists by position.
  _LSCTolerances.push_back({tolerance, tolerance});
  return kSuccess;
}

short QORCldPolygonConstraint::GetSlideUV(int, double&, double&) {
  return Message(" QORCldPolygonConstraint:: Method non encore implementee ", __LINE__);
}
short QORCldPolygonConstraint::SetSlideUV(int, double, double) {
  return Message(" QORCldPolygonConstraint:: Method non encore implementee ", __LINE__);
}
short QORCldPolygonConstraint::SetSlideParameters(double, int) {
  return Message(" QORCldPolygonConstraint:: Method non encore implementee ", __LINE__);
}

// Merges a list's pinpoints, in order, into one new array that the caller then owns. On success
// the list and its tolerances are emptied but the count stays, so another LoadInPlateFE is refused
// until ResetLoadedArrays.
short QORCldPolygonConstraint::Group(Gathered iList, QORIMathPlatePPCArray*& oArray,
                                     std::vector<double>& oTolerances) {
  if (oArray && !oTolerances.empty()) return Message(" Outputs must be null ", __LINE__);
  const int n = *iList.count;
  oArray = CreatePPCArray(n);
  if (!oArray) return Message(" insuffisance de memoire ", __LINE__);
  int next = 0;
  for (int i = 1; i <= iList.arrays->Size(); ++i) {
    QORIMathPlatePPCArray* source = (*iList.arrays)[i];
    int count = 0;
    if (source) source->GetNumberOfPinpointConstraints(count);
    for (int k = 0; source && k < count; ++k) {
      const QORMathPlatePinpointConstraint* ppc = nullptr;
      source->GetPinpointConstraint(k, ppc);
      // The bound on next stops the copy from running past the n places created, should the
      // sources hold more than was counted.
      if (!ppc || next >= n) {
        source = nullptr;
        break;
      }
      oArray->SetPinpointConstraint(next++, *ppc);
    }
    if (!source) {
      // Only the new array is dropped. The current source and those after it stay in the list,
      // which still owns them.
      oArray->Release();
      oArray = nullptr;
      return Message(" regroupement des ppcs ", __LINE__);
    }
    // Released once its pinpoints are transferred; the entry is then nulled so that ReleaseAll
    // cannot release it a second time.
    source->Release();
    (*iList.arrays)[i] = nullptr;
  }
  // AddPPCArray appended arrays and tolerances in the same order, so tolerance k still belongs to
  // pinpoint k of the merged array.
  oTolerances = *iList.tolerances;
  iList.arrays->RemoveAll();
  iList.tolerances->clear();
  return kSuccess;
}

short QORCldPolygonConstraint::LoadInPlateFE(QORMathPlateFE* iPlateFE) {
  // At least one ordinary pinpoint is required, while hard ones may be absent. Three pinpoints
  // with two tolerances are refused.
  if (!_Contact || !iPlateFE) return Missing();
  // Both lists must bring one tolerance per pinpoint before anything is grouped.
  const bool gatheredOk = _NbPPCs >= 1 && _NbPPCs == static_cast<int>(_PPCTolerances.size());
  const bool hardOk = _NbHardPPCs == static_cast<int>(_HardPPCTolerances.size());
  if (!gatheredOk || !hardOk) return Message(" Pb de tol des ppcs", __LINE__);

  QORIMathPlatePPCArray* gathered = nullptr;
  QORIMathPlatePPCArray* hard = nullptr;
  std::vector<double> gatheredTolerances, hardTolerances;
  short code = Group({&_PPCArrays, &_NbPPCs, &_PPCTolerances}, gathered, gatheredTolerances);
  // Back in the list, the merged array has an owner again, and LoadInPlateSolver finds it there.
  // This happens even if the hard grouping fails afterwards.
  if (gathered) _PPCArrays.Append(gathered);
  if (_NbHardPPCs > 0) {
    QORHYXOutput::GetOut() << " ++++++ load hard constraints : " << _NbHardPPCs << QORendl;
    code = static_cast<short>(
        code + Group({&_HardPPCArrays, &_NbHardPPCs, &_HardPPCTolerances}, hard, hardTolerances));
    if (hard) _HardPPCArrays.Append(hard);
  }
  // Nothing has reached the plate yet, so a failure in either grouping loads neither.
  if (code != kSuccess) return code;
  if (_Mode == 1) {
    // In this mode hard pinpoints are asked for in full, with a ratio of 1, and the ordinary ones
    // at the contact's own ratio.
    const double whole = 1.0, ratio = _Contact->GetRatioObjective();
    if (hard) iPlateFE->AddPercentPinpointConstraints(hard, hardTolerances.data(), &whole);
    iPlateFE->AddPercentPinpointConstraints(gathered, gatheredTolerances.data(), &ratio);
  } else {
    iPlateFE->AddPinpointConstraints(gathered, gatheredTolerances.data(), 0);
    if (hard) iPlateFE->AddPinpointConstraints(hard, hardTolerances.data(), 0);
  }
  return LoadLinearScalar(*iPlateFE);
}

short QORCldPolygonConstraint::LoadLinearScalar(QORMathPlateFE& ioPlateFE) {
  if (_LSCArrays.IsEmpty()) return kSuccess;
  ioPlateFE.SetLSCCompacted(1);
  QORHYXOutput::GetOut() << " Nb LSCs : " << _LSCArrays.Size() << QORendl;
  // The list counts from 1 and the vector from 0: array 3 goes with tolerances[2].
  for (int i = _LSCArrays.Size(); i >= 1; --i)
    ioPlateFE.AddLinearScalarConstraints(_LSCArrays[i],
                                         _LSCTolerances[static_cast<std::size_t>(i - 1)].data());
  return kSuccess;
}

short QORCldPolygonConstraint::LoadInPlateSolver(QORMathPlateSolver* iSolver) {
  if (!iSolver) return Missing();
  for (int i = 1; i <= _PPCArrays.Size(); ++i) iSolver->AddPinpointArray(_PPCArrays[i]);
  return kSuccess;
}

short QORCldPolygonConstraint::CheckPoint(int iPoint) {
  if (_Excluded.empty() || !_Contact) return Missing();
  // Valid indices run from 0 to n - 1. The flags' size is tested as well, since the contact's
  // count can change after they were made.
  if (iPoint < 0 || iPoint >= _Contact->GetNumberOfPoints() ||
      iPoint >= static_cast<int>(_Excluded.size()))
    return Message(" index Invalide ", __LINE__);
  return kSuccess;
}

short QORCldPolygonConstraint::GetIsExcluded(int iPoint, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = 0;
  const short code = CheckPoint(iPoint);
  // On failure the caller reads 0, not excluded, along with the error code.
  if (code == kSuccess) *oFlag = _Excluded[static_cast<std::size_t>(iPoint)];
  return code;
}

short QORCldPolygonConstraint::SetIsExcluded(int iPoint, unsigned char iFlag) {
  const short code = CheckPoint(iPoint);
  if (code == kSuccess) _Excluded[static_cast<std::size_t>(iPoint)] = iFlag;
  return code;
}

// Answers 1 whatever the point, and a null oFlag is accepted; SetUVToReset stores nothing that
// could change this.
short QORCldPolygonConstraint::GetUVToReset(int, unsigned char* oFlag) {
  if (oFlag) *oFlag = 1;
  return kSuccess;
}

// Each step runs even when an earlier one failed; the codes are added up. Exclusions, gathered
// arrays and filter flags are all lost, while the location and contacts stay held.
short QORCldPolygonConstraint::Refresh() {
  short code = _Location ? static_cast<short>(_Location->ResetUV()) : 0;
  code = static_cast<short>(code + MakeExcludedFlags());
  code = static_cast<short>(code + ResetLoadedArrays());
  return static_cast<short>(code + ResetFilterTools());
}

short QORCldPolygonConstraint::ResetLoadedArrays() {
  ReleaseAll(_PPCArrays);
  ReleaseAll(_HardPPCArrays);
  for (int i = _LSCArrays.Size(); i >= 1; --i)
    if (_LSCArrays[i]) _LSCArrays[i]->Release();
  _LSCArrays.RemoveAll();
  _LSCTolerances.clear();
  _PPCTolerances.clear();
  _HardPPCTolerances.clear();
  // Counts and tolerances are cleared together so that they agree again for the next gathering.
  _NbPPCs = _NbHardPPCs = 0;
  return kSuccess;
}

short QORCldPolygonConstraint::ResetFilterTools() {
  if (!_Contact) return Missing();
  const int n = _Contact->GetNumberOfPoints();
  for (int i = 0; i < n; ++i) {
    // The first failure ends the loop, leaving the points after it with their former flags.
    const short code = _Contact->SetIsFiltered(i, 0);
    if (code != kSuccess)
      return static_cast<short>(SurfGeoErrorMessg(" erreur ResetFilterTools ", code, QOR_HERE));
  }
  return kSuccess;
}

short QORCldPolygonConstraint::SetIsFiltered(int iPoint, const unsigned char& iFlag) {
  if (!_Contact) return Missing();
  return _Contact->SetIsFiltered(iPoint, iFlag);
}
short QORCldPolygonConstraint::GetIsFiltered(int iPoint, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = 1;
  // Without a contact the caller reads 1, filtered, whereas GetIsFilterable falls back to 0.
  if (!_Contact) return Missing();
  return _Contact->GetIsFiltered(iPoint, oFlag);
}
short QORCldPolygonConstraint::GetIsFilterable(int iPoint, unsigned char* oFlag) {
  if (!oFlag) return Missing();
  *oFlag = 0;
  if (!_Contact) return Missing();
  return _Contact->GetIsFilterable(iPoint, oFlag);
}

unsigned char QORCldPolygonConstraint::IsAKindOf(const char* iClassName) const {
  if (!iClassName) return 0;
  // Accepts this class's name, then lets the base class answer for its own.
  return !std::strcmp(iClassName, "QORCldPolygonConstraint") ||
         QORICldConstraint::IsAKindOf(iClassName);
}
