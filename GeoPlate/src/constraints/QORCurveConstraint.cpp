/*
 * Keeps what one curve constraint brings to a plate computation: its location and contacts, its
 * relaxed tolerance zones, its lengths, its samples and the constraint arrays gathered for the
 * solvers. Lengths are measured on first request and cached until the location or contact they
 * depend on is replaced. The Add methods collect arrays, the two Load methods hand them to a
 * solver, and ClearDiscretisation releases them, so loading has to come between the two. Zones,
 * samples and midpoints are numbered from 1.
 */
#include "QORCurveConstraint.h"

#include <algorithm>
#include <cmath>

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "QORCContactLocation.h"
#include "QORICContact.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathConstants.h"
#include "math/QORTolerance.h"
#include "operators/QORMassProperties1D.h"
#include "system/QORBaseUnknown.h"
#include "system/QORStatus.h"

namespace {
// The reference length never exceeds this many units of the model's scale factor.
constexpr double kLongestReference = 125000.0;
// GetReferenceLength takes a negative value as not yet known, so this one forces a new
// measurement.
constexpr double kUnsetReference = -1e10;

// The bounds may come in either order and both ends belong to the zone: 0.3 lies in (0.5, 0.2).
bool Contains(double a, double b, double t) {
  return a < b ? (a <= t && t <= b) : (b <= t && t <= a);
}

double LengthBetween(const QORMassProperties1D& iLengths, const QORCrvLimits& iLimits) {
  return iLengths.GetLengthFromParams(iLimits.GetLow().GetParam(), iLimits.GetHigh().GetParam());
}
}  // namespace

QORCurveConstraint::LengthTable::LengthTable() = default;
QORCurveConstraint::LengthTable::~LengthTable() = default;

// Rebuilds the table when the curve or its limits differ from those last measured, so repeated
// calls on an unchanged curve cost little. The returned reference is valid until the next rebuild
// or Clear.
const QORMassProperties1D& QORCurveConstraint::LengthTable::For(QORSoftwareConfiguration* iConfig,
                                                                QORCurve* iCurve) {
  const QORCrvLimits& limits = iCurve->GetLimits();
  const double lo = limits.GetLow().GetParam(), hi = limits.GetHigh().GetParam();
  if (!lengths || curve.get() != iCurve || lo != low || hi != high) {
    lengths = std::make_unique<QORMassProperties1D>(iConfig, iCurve);
    curve = QORHolder<QORCurve>::Share(iCurve);
    low = lo, high = hi;
  }
  return *lengths;
}

// The old bounds may stay, since a missing table is enough to force a rebuild.
void QORCurveConstraint::LengthTable::Clear() {
  lengths.reset();
  curve.reset();
}

QORCurveConstraint::QORCurveConstraint(QORCContactLocation* iLoc, QORICContact* iContact,
                                       QORICContact* iInitialContact,
                                       QORSoftwareConfiguration* iConfig, const QORTolerance* iTol)
    : _Config(iConfig), _Tol(iTol ? iTol : QORGetDefaultTolerance()) {
  QORReplaceHeld(_Loc, iLoc);
  QORReplaceHeld(_ContactF, iContact);
  QORReplaceHeld(_InitialContact, iInitialContact);
}

// ClearDiscretisation comes in here because the gathered arrays need an explicit Release, which
// clearing their lists would not give.
QORCurveConstraint::~QORCurveConstraint() {
  ClearDiscretisation();
  ClearZones();
  ClearMidPoints();
  QORReplaceHeld<QORCContactLocation>(_Loc, nullptr);
  QORReplaceHeld<QORICContact>(_ContactF, nullptr);
  QORReplaceHeld<QORICContact>(_InitialContact, nullptr);
}

void QORCurveConstraint::SetLocation(QORCContactLocation* iLoc) {
  QORReplaceHeld(_Loc, iLoc);
  // The lengths belong to the old curves: measure the new ones when next asked.
  _CurveLength = _PCurveLength = 0.0;
  // A pointer obtained earlier from GetPCurveLengthTable is no longer valid after this.
  _CurveTable.Clear();
  _PCurveTable.Clear();
}

// A non-zero length is returned as given by GetPCurveLength; 0 asks for a new measurement.
void QORCurveConstraint::SetPCurveLength(double iLength) {
  _PCurveLength = iLength;
  _PCurveTable.Clear();
}

void QORCurveConstraint::SetContact(QORICContact* iContact) {
  QORReplaceHeld(_ContactF, iContact);
  // The reference length depends on whether the contact has a curvature order, so it is forgotten,
  // even if SetReferenceLength had given it.
  _ReferenceLength = kUnsetReference;
}

void QORCurveConstraint::SetInitialContact(QORICContact* iContact) {
  QORReplaceHeld(_InitialContact, iContact);
}

// The tolerance and parameter getters require a contact, so they must not be called after this
// until SetContact supplies one.
void QORCurveConstraint::ReleaseContact() {
  QORReplaceHeld<QORICContact>(_ContactF, nullptr);
}

// ------------------------------------------------------------------ tolerances

void QORCurveConstraint::AddRelaxZone(int iOrder, double iStart, double iEnd, double iTol) {
  _Relax[iOrder].bounds.Append(iStart);
  _Relax[iOrder].bounds.Append(iEnd);
  _Relax[iOrder].tolerances.Append(iTol);
}

// Must be called in the same zone order as AddRelaxZone: ZoneValue matches these bounds to the
// tolerances by position alone.
void QORCurveConstraint::AddRelaxZoneContact(int iOrder, double iStart, double iEnd) {
  _Relax[iOrder].contactBounds.Append(iStart);
  _Relax[iOrder].contactBounds.Append(iEnd);
}

void QORCurveConstraint::GetRelaxZone(int iOrder, int i, double& oStart, double& oEnd) const {
  oStart = _Relax[iOrder].bounds[2 * i - 1];
  oEnd = _Relax[iOrder].bounds[2 * i];
}

double QORCurveConstraint::ZoneValue(int iOrder, double iT, bool& oInside) const {
  const RelaxZones& zones = _Relax[iOrder];
  double value = 0.0;
  oInside = false;
  // Zones that lack either their tolerance or their contact bounds are ignored: three tolerances
  // and four bounds make two zones.
  const int count = std::min(zones.tolerances.Size(), zones.contactBounds.Size() / 2);
  for (int i = 1; i <= count; ++i) {
    if (!Contains(zones.contactBounds[2 * i - 1], zones.contactBounds[2 * i], iT)) continue;
    oInside = true;
    if (iOrder != 0) return zones.tolerances[i];   // G1 and G2: the first containing zone
    value = std::max(value, zones.tolerances[i]);  // G0: the largest
  }
  return value;
}

double QORCurveConstraint::GetToleranceG0(double iContactParam) {
  QOR_REQUIRE_NOT_NULL(_ContactF);
  double contact = 0.0;
  _ContactF->GetToleranceG0(iContactParam, &contact);
  bool inside = false;
  const double zone = ZoneValue(0, iContactParam, inside);
  return zone > contact ? zone : contact;
}

double QORCurveConstraint::GetToleranceG1(double iContactParam) {
  QOR_REQUIRE_NOT_NULL(_ContactF);
  double contact = 0.0;
  _ContactF->GetToleranceG1(iContactParam, &contact);
  bool inside = false;
  const double zone = ZoneValue(1, iContactParam, inside);
  return zone > contact ? zone : contact;
}

double QORCurveConstraint::GetToleranceG2(double iContactParam, unsigned char* oFromContact) {
  QOR_REQUIRE_NOT_NULL(_ContactF);
  double contact = 0.0;
  _ContactF->GetToleranceG2(iContactParam, &contact);
  if (oFromContact) *oFromContact = 1;
  bool inside = false;
  const double zone = ZoneValue(2, iContactParam, inside);
  // The flag tells whether a zone contains the parameter, not which of the two tolerances is the
  // larger.
  if (inside && oFromContact) *oFromContact = 0;
  return zone > contact ? zone : contact;
}

short QORCurveConstraint::GetReferenceLength(double& oLength) {
  oLength = -QORMathInfinite;
  if (_ReferenceLength >= 0.0) {
    oLength = _ReferenceLength;
    return kSuccess;
  }
  if (!_ContactF || !_Loc) return static_cast<short>(staticErrorPtrNULL(QOR_HERE, kFailure));
  unsigned char curvature = 0;
  _ContactF->IsOrderAvailable(2, &curvature);
  // A contact without curvature order succeeds with the negative length set above, so callers must
  // check the value as well as the code.
  if (!curvature) return kSuccess;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  _Loc->GetPCurve(&pcurve, &limits);
  if (!pcurve || !pcurve->GetSupport())
    return static_cast<short>(staticErrorPtrNULL(QOR_HERE, kFailure));
  QORSurface* support = pcurve->GetSupport();
  QORMathPoint low, high;
  if (!support->GetBox(low, high, &support->GetLimits()))
    return static_cast<short>(SurfGeoErrorMessg(" supportBox Vide ", kFailure, QOR_HERE));
  // The length is the diagonal of the support's box within its limits: sides of 3, 4 and 0 give 5.
  // It is cached for the next call.
  _ReferenceLength = std::min((high - low).Norm(), QORMathInfinite);
  oLength = _ReferenceLength;
  return kSuccess;
}

int QORCurveConstraint::SetReferenceLength(double iLength) {
  // In units of the model: the scale factor.
  _ReferenceLength = std::min(iLength, kLongestReference * _Tol->GetScaleFactor());
  return kSuccess;
}

double QORCurveConstraint::GetStartParam() {
  QOR_REQUIRE_NOT_NULL(_ContactF);
  double start = 0.0, end = 0.0;
  _ContactF->GetParamLimits(&start, &end);
  return start;
}

double QORCurveConstraint::GetEndParam() {
  QOR_REQUIRE_NOT_NULL(_ContactF);
  double start = 0.0, end = 0.0;
  _ContactF->GetParamLimits(&start, &end);
  return end;
}

double QORCurveConstraint::GetPCurveLength() {
  QOR_REQUIRE_NOT_NULL(_Loc);
  if (_PCurveLength != 0.0) return _PCurveLength;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  _Loc->GetPCurve(&pcurve, &limits);
  // The table covers the whole pcurve, while the length is taken between the limits of the
  // location. Without a pcurve the result stays 0, which also means not measured.
  if (pcurve) _PCurveLength = LengthBetween(_PCurveTable.For(_Config, pcurve), limits);
  return _PCurveLength;
}

// The caller does not own the table; its address holds until the pcurve or its limits change, or
// the table is cleared.
const QORMassProperties1D* QORCurveConstraint::GetPCurveLengthTable() {
  QOR_REQUIRE_NOT_NULL(_Loc);
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  _Loc->GetPCurve(&pcurve, &limits);
  if (!pcurve) {
    _PCurveTable.Clear();
    return nullptr;
  }
  return &_PCurveTable.For(_Config, pcurve);
}

double QORCurveConstraint::GetCurveLength() {
  QOR_REQUIRE_NOT_NULL(_Loc);
  if (_CurveLength != 0.0) return _CurveLength;
  QORCurve* curve = nullptr;
  QORCrvLimits limits;
  _Loc->GetCurve(&curve, &limits);
  if (curve) {
    _CurveLength = LengthBetween(_CurveTable.For(_Config, curve), limits);
  } else {
    // Without a 3D curve, the length comes from the initial contact if it is of the derivative
    // kind, and from the pcurve if that gives nothing.
    if (_InitialContact && _InitialContact->IsAKindOf("QORCContactDerivative"))
      _CurveLength = _InitialContact->GetLength();
    if (_CurveLength == 0.0) _CurveLength = GetPCurveLength();
  }
  return _CurveLength;
}

void QORCurveConstraint::ClearZones() {
  for (RelaxZones& zones : _Relax) {
    zones.bounds.RemoveAll();
    zones.contactBounds.RemoveAll();
    zones.tolerances.RemoveAll();
  }
  _DropZoneBounds.RemoveAll();
  _KeepZoneBounds.RemoveAll();
  _DropZoneContactBounds.RemoveAll();
  _KeepZoneContactBounds.RemoveAll();
}

// ------------------------------------------------------------------ samples

QORSurParam* QORCurveConstraint::GetSampleUV(int i) const {
  QOR_REQUIRE(i >= 1 && i <= static_cast<int>(_SampleUVs.size()));
  return _SampleUVs[static_cast<std::size_t>(i - 1)].get();
}

namespace {
// Per-sample flags, counted from 1, all 0 when made; reading a table never made is a broken
// precondition of the caller.
void MakeFlags(std::unique_ptr<int[]>& oFlags, int iNb) {
  oFlags.reset(iNb >= 1 ? new int[static_cast<std::size_t>(iNb)]() : nullptr);
}
// The table is checked but the index is not: callers must keep i between 1 and the count given to
// MakeFlags.
int& FlagOf(const std::unique_ptr<int[]>& iFlags, const char* iFailure, int i) {
  if (!iFlags) QORFatalError(iFailure, QORReportPath(__FILE__), __LINE__);
  return iFlags[i - 1];
}
constexpr const char* kNoPasMini = "AssertionFailed:NULL!=_isPasMini";
constexpr const char* kNoProjected = "AssertionFailed:NULL!=_isprojected";
}  // namespace

void QORCurveConstraint::InitIsPasMini(int iNb) {
  MakeFlags(_isPasMini, iNb);
}
void QORCurveConstraint::SetIsPasMini(int i, unsigned char iFlag) {
  FlagOf(_isPasMini, kNoPasMini, i) = iFlag;
}
unsigned char QORCurveConstraint::IsPasMini(int i) const {
  return static_cast<unsigned char>(FlagOf(_isPasMini, kNoPasMini, i));
}
void QORCurveConstraint::InitIsProjected(int iNb) {
  MakeFlags(_isprojected, iNb);
}
void QORCurveConstraint::SetIsProjected(int i, unsigned char iFlag) {
  FlagOf(_isprojected, kNoProjected, i) = iFlag;
}
unsigned char QORCurveConstraint::IsProjected(int i) const {
  return static_cast<unsigned char>(FlagOf(_isprojected, kNoProjected, i));
}
// Sized from _NbPoints, which must therefore be set beforehand; a negative count gives an empty
// list.
void QORCurveConstraint::InitLoadLevels() {
  _LoadLevels.assign(static_cast<std::size_t>(std::max(_NbPoints, 0)), 0);
}

// The list takes over iUV, so the caller must not delete it. Point and flag are appended together
// because GetMidPoint reads both at the same rank.
void QORCurveConstraint::AddMidPoint(QORSurParam* iUV, unsigned char iFlag) {
  _MidPoints.emplace_back(iUV);
  _MidPointFlags.Append(iFlag);
}

QORSurParam* QORCurveConstraint::GetMidPoint(int i, unsigned char& oFlag) const {
  QOR_REQUIRE(i >= 1 && i <= static_cast<int>(_MidPoints.size()));
  oFlag = static_cast<unsigned char>(_MidPointFlags[i]);
  return _MidPoints[static_cast<std::size_t>(i - 1)].get();
}

void QORCurveConstraint::ClearMidPoints() {
  _MidPoints.clear();
  _MidPointFlags.RemoveAll();
}

// ------------------------------------------------------------------ gathered arrays

template <class Array>
int QORCurveConstraint::Gather(std::vector<Gathered<Array>>& ioList, Array* iArray, int iCount,
                               const double* iTolerances, int iLevel, const char* iMessage,
                               int iLine) {
  // The line comes from the calling Add method, so the report points there. A refused array is not
  // stored and will not be released here.
  if (iCount < 1) return SurfGeoErrorMessg(iMessage, kFailure, QORReportPath(__FILE__), iLine);
  std::unique_ptr<double[]> copy;
  if (iTolerances) copy.reset(new double[static_cast<std::size_t>(iCount)]);
  // The tolerances are copied, so the caller's buffer may go away after the call; a null pointer
  // stays null and is passed on as such.
  if (iTolerances) std::copy(iTolerances, iTolerances + iCount, copy.get());
  // No reference is taken here although ClearDiscretisation releases each array, so a successful
  // add hands one reference of the caller over to this object.
  ioList.push_back({iArray, std::move(copy), iLevel});
  return kSuccess;
}

int QORCurveConstraint::AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                    int iLevel) {
  if (!iArray) return kSuccess;
  int n = 0;
  iArray->GetNumberOfPinpointConstraints(n);
  return Gather(_PPCs, iArray, n, iTolerances, iLevel, " ==> tableau de  ppc de taille <1 ",
                __LINE__);
}

int QORCurveConstraint::AddLXYZArray(QORIMathPlateLXYZCArray* iArray, const double* iTolerances) {
  if (!iArray) return kSuccess;
  int n = 0;
  iArray->GetNumberOfConstraints(n);
  return Gather(_LXYZs, iArray, n, iTolerances, 0, " ==> tableau de  lxyz de taille <1 ", __LINE__);
}

int QORCurveConstraint::AddLSCArray(QORIMathPlateLScalarCArray* iArray, const double* iTolerances) {
  if (!iArray) return kSuccess;
  int n = 0;
  iArray->GetNumberOfConstraints(n);
  return Gather(_LSCs, iArray, n, iTolerances, 0, " ==> tableau de  lsca de taille <1 ", __LINE__);
}

void QORCurveConstraint::LoadInPlateFE(QORMathPlateFE* iSolver) {
  QOR_REQUIRE_NOT_NULL(iSolver);
  const double whole = 1.0;
  for (const auto& g : _PPCs) {
    // In percent mode the arrays are loaded with a fraction of 1.0, and their levels are not
    // passed on.
    if (_PercentMode == 1)
      iSolver->AddPercentPinpointConstraints(g.array, g.tolerances.get(), &whole);
    else
      iSolver->AddPinpointConstraints(g.array, g.tolerances.get(), g.level);
  }
  for (const auto& g : _LXYZs) iSolver->AddLinearXYZConstraints(g.array, g.tolerances.get());
  for (const auto& g : _LSCs) iSolver->AddLinearScalarConstraints(g.array, g.tolerances.get());
}

// This solver receives the arrays alone: the gathered tolerances and levels stay behind.
void QORCurveConstraint::LoadInPlateSolver(QORMathPlateSolver* iSolver) {
  QOR_REQUIRE_NOT_NULL(iSolver);
  for (const auto& g : _PPCs) iSolver->AddPinpointArray(g.array);
  for (const auto& g : _LSCs) iSolver->AddLinearScalarArray(g.array);
  for (const auto& g : _LXYZs) iSolver->AddLinearXYZArray(g.array);
}

// Drops the samples and the arrays but keeps the contacts, zones and lengths. A second call does
// no harm, as the lists are then empty.
void QORCurveConstraint::ClearDiscretisation() {
  _PCurveParams.RemoveAll();
  _ContactParams.RemoveAll();
  for (QORList<int>& flags : _Flags) flags.RemoveAll();
  _ZoneKinds.RemoveAll();
  _isPasMini.reset();
  _isprojected.reset();
  _SampleUVs.clear();
  ClearMidPoints();
  // The releases must come before the lists are cleared, or the pointers would be lost and the
  // references never given back.
  for (auto& g : _PPCs) g.array->Release();
  for (auto& g : _LXYZs) g.array->Release();
  for (auto& g : _LSCs) g.array->Release();
  _PPCs.clear();
  _LXYZs.clear();
  _LSCs.clear();
  _LSCParams.RemoveAll();
  _LoadLevels.clear();
}
