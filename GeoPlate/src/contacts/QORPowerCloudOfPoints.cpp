/*
 * Fills the base's point storage from a coordinate array or a kernel cloud. Constructors return no
 * code, so a failure while filling is recorded by clearing _Valid, which makes the indexed
 * accessors refuse.
 */
#include "QORPowerCloudOfPoints.h"

#include <cstring>

#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORPoint.h"
#include "system/QORStatus.h"

// Init has to come first, as it checks the count before the coordinates are sized. SetPoint
// refuses an empty coordinate array, so this must precede any filling.
bool QORPowerCloudOfPoints::Prepare(int iNumberOfPoints) {
  if (Init(iNumberOfPoints) != kSuccess) return false;
  _Coordinates.assign(3 * static_cast<std::size_t>(iNumberOfPoints), 0.0);
  return true;
}

QORPowerCloudOfPoints::QORPowerCloudOfPoints(int iNumberOfPoints, const double* iXYZ,
                                             double iTolG0) {
  if (!Prepare(iNumberOfPoints)) return;
  for (int i = 0; i < iNumberOfPoints; ++i) {
    int code = SetTolerancesG0(i, iTolG0);
    // With a null array the zeros from Prepare remain.
    if (code == kSuccess && iXYZ) code = SetPoint(i, iXYZ[3 * i], iXYZ[3 * i + 1], iXYZ[3 * i + 2]);
    if (code != kSuccess) {
      _Valid = 0;
      return;
    }
  }
}

QORPowerCloudOfPoints::QORPowerCloudOfPoints(int iNumberOfPoints, const QORCloudOfPoints* iCloud,
                                             double iTolG0) {
  if (!Prepare(iNumberOfPoints)) return;
  if (!iCloud) {
    _Valid = 0;
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return;
  }
  // iCloud must hold at least iNumberOfPoints points.
  for (int i = 0; i < iNumberOfPoints; ++i) {
    int code = SetTolerancesG0(i, iTolG0);
    if (code == kSuccess) {
      const QORMathPoint& p = iCloud->GetPoint(i);
      code = SetPoint(i, p.GetX(), p.GetY(), p.GetZ());
    }
    if (code != kSuccess) {
      _Valid = 0;
      return;
    }
  }
}

unsigned char QORPowerCloudOfPoints::IsAKindOf(const char* iClassName) const {
  if (iClassName && !std::strcmp(iClassName, "QORPowerCloudOfPoints")) return 1;
  return QORIPowerCldPolygon::IsAKindOf(iClassName);
}
