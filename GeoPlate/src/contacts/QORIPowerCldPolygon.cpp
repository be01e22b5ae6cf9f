/*
 * Keeps per-point data for the contacts: coordinates, UV parameters, position tolerances, pairs of
 * first derivatives and bit flags, all addressed by the same point index. Init must succeed before
 * indexed access, because IsValidIx tests _Valid and the point count; it leaves the coordinates to
 * the derived class. Derivative pairs and free flags are created on first use. Normalisation does
 * not rewrite the stored points: Normalize3D only computes a translation and a scale, which are
 * applied when points, position tolerances and derivatives are read.
 */
#include "QORIPowerCldPolygon.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathPoint.h"
#include "system/QORDebug.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Outputs receive these values before the index is checked, so after a failure they hold an
// implausible number instead of whatever the caller had there.
constexpr double kUnsetCoordinate = 1e25;
constexpr double kUnsetTolerance = 1e10;
constexpr double kBoxStart = 1e300;
}  // namespace

// Eight flags share a byte and one byte is always added, so 8 points take 2 bytes and a count of 0
// still takes 1. Bits beyond the count are filled as well and carry no meaning.
void QORIPowerCldPolygon::BitSet::Fill(int iCount, bool iValue) {
  _Bytes.assign(static_cast<std::size_t>(std::max(iCount, 0)) / 8 + 1, iValue ? 0xFF : 0x00);
}

// Point 10 is bit 2 of byte 1, mask 0x04. The index is not tested here, so callers check it with
// IsValidIx first.
void QORIPowerCldPolygon::BitSet::Set(int i, bool iValue) {
  const unsigned char bit = static_cast<unsigned char>(1u << (i % 8));
  if (iValue)
    _Bytes[i / 8] |= bit;
  else
    _Bytes[i / 8] &= static_cast<unsigned char>(~bit);
}

QORIPowerCldPolygon::~QORIPowerCldPolygon() {
  CleanG1Tools();
}

unsigned char QORIPowerCldPolygon::IsAKindOf(const char* iClassName) const {
  if (!iClassName) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  return !std::strcmp(iClassName, "QORIPowerCldPolygon") ? 1 : 0;
}

unsigned char QORIPowerCldPolygon::IsValidIx(int iPoint) const {
  return _Valid && iPoint >= 0 && iPoint < _NumberOfPoints ? 1 : 0;
}

// Starting again discards earlier tolerances, UV and the four flag sets below. Points begin
// filterable, not filtered, without UV and within tolerance.
int QORIPowerCldPolygon::Init(int iNumberOfPoints) {
  _NumberOfPoints = iNumberOfPoints;
  if (iNumberOfPoints < 1)
    return SurfGeoErrorMessg(" ****** error Number of pts <1  ", kFailure, QOR_HERE);
  const auto n = static_cast<std::size_t>(iNumberOfPoints);
  _UV.assign(2 * n, 0.0);
  _TolerancesG0.assign(n, 0.0);
  _Filterable.Fill(iNumberOfPoints, true);
  _Filtered.Fill(iNumberOfPoints, false);
  _UVDefined.Fill(iNumberOfPoints, false);
  _OutOfTolerance.Fill(iNumberOfPoints, false);
  _Valid = 1;
  return kSuccess;
}

void QORIPowerCldPolygon::CleanG1Tools() {
  _FirstD1.clear();
  _SecondD1.clear();
}

// The count is only checked against the range 1 to _NumberOfPoints. The arrays get one slot per
// point whatever the count, so a point index addresses them directly and an empty slot means no
// derivatives. Earlier pairs are dropped even when the count is then refused.
int QORIPowerCldPolygon::InitG1(int iNumberOfG1) {
  CleanG1Tools();
  if (iNumberOfG1 < 1)
    return SurfGeoErrorMessg(" ****** iNumberOfG1 of pts <1  ", kFailure, QOR_HERE);
  if (iNumberOfG1 > _NumberOfPoints)
    return SurfGeoErrorMessg(" ****** iNumberOfG1 >_NumberOfPoints  ", kFailure, QOR_HERE);
  _FirstD1.assign(static_cast<std::size_t>(_NumberOfPoints), std::nullopt);
  _SecondD1.assign(static_cast<std::size_t>(_NumberOfPoints), std::nullopt);
  return kSuccess;
}

int QORIPowerCldPolygon::InitIsFree() {
  if (!_Valid || _NumberOfPoints < 1)
    return SurfGeoErrorMessg(" ****** error Number of pts <1 or invalid object  ", kFailure,
                             QOR_HERE);
  _Free.Fill(_NumberOfPoints, true);
  return kSuccess;
}

int QORIPowerCldPolygon::SetTolerancesG0(int iPoint, double iTol) {
  if (!IsValidIx(iPoint) || _TolerancesG0.empty())
    return SurfGeoErrorMessg(" ****** error ", kFailure, QOR_HERE);
  _TolerancesG0[static_cast<std::size_t>(iPoint)] = iTol;
  return kSuccess;
}

int QORIPowerCldPolygon::ToleranceG0(int iPoint, double& oTol) const {
  oTol = kUnsetTolerance;
  if (!IsValidIx(iPoint) || _TolerancesG0.empty())
    return SurfGeoErrorMessg(" ****** error ", kFailure, QOR_HERE);
  oTol = _TolerancesG0[static_cast<std::size_t>(iPoint)];
  // A tolerance is a length, so it follows the scale but not the translation: 0.01 stored reads as
  // 0.005 at scale 0.5.
  if (_NormalizationActive) oTol *= _Scale;
  return kSuccess;
}

void QORIPowerCldPolygon::RawPoint(int iPoint, double oXYZ[3]) const {
  const auto k = 3 * static_cast<std::size_t>(iPoint);
  oXYZ[0] = _Coordinates[k], oXYZ[1] = _Coordinates[k + 1], oXYZ[2] = _Coordinates[k + 2];
}

int QORIPowerCldPolygon::GetPoint(int iPoint, double& oX, double& oY, double& oZ) const {
  oX = oY = oZ = kUnsetCoordinate;
  if (!IsValidIx(iPoint) || _Coordinates.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double xyz[3];
  RawPoint(iPoint, xyz);
  // The translation is in stored units, so it has to be added before the scale is applied.
  if (_NormalizationActive)
    for (int c = 0; c < 3; ++c) xyz[c] = (xyz[c] + _Translation[c]) * _Scale;
  oX = xyz[0], oY = xyz[1], oZ = xyz[2];
  return kSuccess;
}

// On failure oPoint keeps its old value, unlike the three coordinates of the other overload.
int QORIPowerCldPolygon::GetPoint(int iPoint, QORMathPoint* oPoint) const {
  if (!oPoint) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double x = 0.0, y = 0.0, z = 0.0;
  const int code = GetPoint(iPoint, x, y, z);
  if (code == kSuccess) oPoint->SetCoord(x, y, z);
  return code;
}

// Takes stored, unnormalised coordinates even while normalisation is active; passing back what
// GetPoint returned would then transform the point twice. A translation and scale already computed
// are not updated.
int QORIPowerCldPolygon::SetPoint(int iPoint, double iX, double iY, double iZ) {
  if (!IsValidIx(iPoint) || _Coordinates.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const auto k = 3 * static_cast<std::size_t>(iPoint);
  _Coordinates[k] = iX, _Coordinates[k + 1] = iY, _Coordinates[k + 2] = iZ;
  return kSuccess;
}

// The output is 0 both for a cleared flag and for a failure; the return code alone tells them
// apart.
int QORIPowerCldPolygon::GetFlag(const BitSet& iSet, int iPoint, unsigned char& oFlag) const {
  oFlag = 0;
  if (!IsValidIx(iPoint) || !iSet.Exists()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oFlag = iSet.Get(iPoint) ? 1 : 0;
  return kSuccess;
}

int QORIPowerCldPolygon::SetFlag(BitSet& ioSet, int iPoint, unsigned char iFlag) {
  if (!IsValidIx(iPoint) || !ioSet.Exists()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioSet.Set(iPoint, iFlag != 0);
  return kSuccess;
}

int QORIPowerCldPolygon::SetIsFilterable(int iPoint, unsigned char iFlag) {
  return SetFlag(_Filterable, iPoint, iFlag);
}
int QORIPowerCldPolygon::GetIsFilterable(int iPoint, unsigned char& oFlag) const {
  return GetFlag(_Filterable, iPoint, oFlag);
}
int QORIPowerCldPolygon::SetIsFiltered(int iPoint, unsigned char iFlag) {
  return SetFlag(_Filtered, iPoint, iFlag);
}
int QORIPowerCldPolygon::GetIsFiltered(int iPoint, unsigned char& oFlag) const {
  return GetFlag(_Filtered, iPoint, oFlag);
}
int QORIPowerCldPolygon::GetIsOutOfTolerance(int iPoint, unsigned char& oFlag) const {
  return GetFlag(_OutOfTolerance, iPoint, oFlag);
}
int QORIPowerCldPolygon::SetIsOutOfTolerance(int iPoint, unsigned char iFlag) {
  return SetFlag(_OutOfTolerance, iPoint, iFlag);
}

int QORIPowerCldPolygon::SetUV(int iPoint, double iU, double iV) {
  if (!IsValidIx(iPoint) || _UV.empty() || !_UVDefined.Exists())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  _UV[2 * static_cast<std::size_t>(iPoint)] = iU;
  _UV[2 * static_cast<std::size_t>(iPoint) + 1] = iV;
  // (0, 0) is a legitimate parameter pair, so a separate bit records that the point has been given
  // one.
  _UVDefined.Set(iPoint, true);
  return kSuccess;
}

// A point without UV still returns success, with oDefined 0 and both parameters at the unset
// value, so callers must test oDefined before using them.
int QORIPowerCldPolygon::GetUV(int iPoint, double& oU, double& oV, unsigned char& oDefined) const {
  oU = oV = kUnsetCoordinate;
  oDefined = 0;
  if (!IsValidIx(iPoint) || _UV.empty() || !_UVDefined.Exists())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  oDefined = _UVDefined.Get(iPoint) ? 1 : 0;
  if (oDefined) {
    oU = _UV[2 * static_cast<std::size_t>(iPoint)];
    oV = _UV[2 * static_cast<std::size_t>(iPoint) + 1];
  }
  return kSuccess;
}

int QORIPowerCldPolygon::ResetUV() {
  if (!_Valid || _UV.empty() || !_UVDefined.Exists()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _UVDefined.Fill(_NumberOfPoints, false);
  std::fill(_UV.begin(), _UV.end(), 0.0);
  return kSuccess;
}

// The argument is the inverse of the stored bit: a nonzero iNotFree clears it. The first call
// creates the set with every point free, so the other points keep the answer they had without it.
int QORIPowerCldPolygon::SetIsNotFree(int iPoint, unsigned char iNotFree) {
  if (!IsValidIx(iPoint)) return SurfGeoErrorMessg(" Invalid object ", kFailure, QOR_HERE);
  if (!_Free.Exists()) {
    const int code = InitIsFree();
    if (code != kSuccess) return code;
  }
  _Free.Set(iPoint, iNotFree == 0);
  return kSuccess;
}

unsigned char QORIPowerCldPolygon::IsFree(int iPoint) const {
  if (!IsValidIx(iPoint))
    return static_cast<unsigned char>(SurfGeoErrorMessg(" Invalid Idx ", 1, QOR_HERE));
  return !_Free.Exists() || _Free.Get(iPoint) ? 1 : 0;
}

// Also the guard of D1, which dereferences both optionals on the strength of this answer.
unsigned char QORIPowerCldPolygon::IsG1(int iPoint) const {
  if (!IsValidIx(iPoint) || _FirstD1.empty()) return 0;
  const auto k = static_cast<std::size_t>(iPoint);
  return _FirstD1[k] && _SecondD1[k] ? 1 : 0;
}

// One tolerance serves all points: the index is ignored, and the value is an angle-like bound left
// unscaled by normalisation.
int QORIPowerCldPolygon::ToleranceG1(int, double& oTol) const {
  oTol = _ToleranceG1;
  return kSuccess;
}

int QORIPowerCldPolygon::SetD1(int iPoint, const QORMathVector& iD1, const QORMathVector& iD2) {
  if (!IsValidIx(iPoint)) return SurfGeoErrorMessg(" Invalid Idx ", kFailure, QOR_HERE);
  // The first pair given creates the slots for all points, so calling InitG1 beforehand is
  // optional.
  if (_FirstD1.empty()) {
    const int code = InitG1(_NumberOfPoints);
    if (code != kSuccess) return code;
  }
  const auto k = static_cast<std::size_t>(iPoint);
  _FirstD1[k] = Vector3{iD1.GetX(), iD1.GetY(), iD1.GetZ()};
  _SecondD1[k] = Vector3{iD2.GetX(), iD2.GetY(), iD2.GetZ()};
  return kSuccess;
}

int QORIPowerCldPolygon::D1(int iPoint, QORMathVector& oD1, QORMathVector& oD2) const {
  if (!IsG1(iPoint)) return kFailure;
  const auto k = static_cast<std::size_t>(iPoint);
  // Derivatives are vectors: moving the points does not change them, so only the scale applies.
  const double scale = _NormalizationActive ? _Scale : 1.0;
  oD1.SetCoord((*_FirstD1[k])[0] * scale, (*_FirstD1[k])[1] * scale, (*_FirstD1[k])[2] * scale);
  oD2.SetCoord((*_SecondD1[k])[0] * scale, (*_SecondD1[k])[1] * scale, (*_SecondD1[k])[2] * scale);
  return kSuccess;
}

// Reports the identity along with the failure when normalisation is off. A normalised coordinate X
// goes back to stored units as X / oScale - oTx, and likewise for y and z.
int QORIPowerCldPolygon::GetTransfo(double& oScale, double& oTx, double& oTy, double& oTz) const {
  oScale = 1.0, oTx = oTy = oTz = 0.0;
  if (!_NormalizationActive)
    return SurfGeoErrorMessg(" Normalze Is not Active ", kFailure, QOR_HERE);
  oScale = _Scale;
  oTx = _Translation[0], oTy = _Translation[1], oTz = _Translation[2];
  return kSuccess;
}

// The stored points were never altered, so clearing the transformation is enough to read the
// original values again.
int QORIPowerCldPolygon::DesactivateNormalize3D() {
  _NormalizationActive = 0;
  _Translation[0] = _Translation[1] = _Translation[2] = 0.0;
  _Scale = 1.0;
  return kSuccess;
}

// Centres the box of the points on the origin and scales it so that its half diagonal becomes
// iSize. For points (0,0,0) and (2,4,4) the translation is (-1,-2,-2), the half diagonal is 3, and
// iSize 1 gives a scale of 1/3.
int QORIPowerCldPolygon::Normalize3D(double iSize) {
  if (!_Valid || _NumberOfPoints < 0 || _Coordinates.empty())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The box of the stored points, whatever normalisation is active.
  _Translation[0] = _Translation[1] = _Translation[2] = 0.0;
  // The box starts inverted so that the first point replaces both bounds on each axis.
  double low[3] = {kBoxStart, kBoxStart, kBoxStart};
  double high[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
  for (int i = 0; i < _NumberOfPoints; ++i) {
    double xyz[3];
    RawPoint(i, xyz);
    for (int c = 0; c < 3; ++c)
      low[c] = std::min(low[c], xyz[c]), high[c] = std::max(high[c], xyz[c]);
  }
  for (int c = 0; c < 3; ++c) _Translation[c] = -(low[c] + high[c]) / 2.0;
  // After centring, the largest value on each axis is half the box's extent there, so these three
  // make up the half diagonal.
  double largest[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
  for (int i = 0; i < _NumberOfPoints; ++i) {
    double xyz[3];
    RawPoint(i, xyz);
    for (int c = 0; c < 3; ++c) largest[c] = std::max(largest[c], xyz[c] + _Translation[c]);
  }
  const double d =
      std::sqrt(largest[0] * largest[0] + largest[1] * largest[1] + largest[2] * largest[2]);
  // Coincident points (d = 0) have no scale, whatever iSize.
  const bool overflows = d <= 1.0 && iSize > d * DBL_MAX;
  // Both tests compare products instead of dividing first. The conditions on d keep d * DBL_MAX
  // from overflowing and d * DBL_MIN from underflowing.
  const bool underflows = d >= 1.0 && d * DBL_MIN > iSize;
  if (d == 0.0 || overflows || underflows)
    return SurfGeoErrorMessg(" division invalide", kFailure, QOR_HERE);
  _Scale = iSize / d;
  if (QORHYXDebugAvailable() && QORMathDebug::_integerGetEnv("P2SDebugLevel") != 0)
    QORHYXOutput::GetOut() << " -- Noramlize3D scale : " << _Scale << QORendl;
  _NormalizationActive = 1;
  return kSuccess;
}
