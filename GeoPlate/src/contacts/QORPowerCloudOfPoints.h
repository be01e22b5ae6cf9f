#pragma once
#include "QORIPowerCldPolygon.h"

class QORCloudOfPoints;

/// A cloud filled from a coordinate array (x, y, z per point, or null for zeros) or
/// from a kernel cloud, every point with the same position tolerance. A failed fill
/// leaves it invalid (IsValid 0).
class QORPowerCloudOfPoints final : public QORIPowerCldPolygon {
 public:
  QORPowerCloudOfPoints(int iNumberOfPoints, const double* iXYZ, double iTolG0);
  QORPowerCloudOfPoints(int iNumberOfPoints, const QORCloudOfPoints* iCloud, double iTolG0);
  /// True for "QORPowerCloudOfPoints", then as the base.
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  ~QORPowerCloudOfPoints() override = default;
  bool Prepare(int iNumberOfPoints);
};
