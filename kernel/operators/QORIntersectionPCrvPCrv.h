#pragma once
#include <memory>
#include <vector>

#include "geometry/QORPCurve.h"
#include "operators/QORHYXOperator.h"

/// The intersection of two curves on surfaces within their limits, measured in space.
///
/// - Crossings and tangent contacts are points, reported once each, polished to machine
///   precision and snapped to the curves' ends when they lie within the resolution of one.
/// - Ends that meet with a gap up to ten resolutions are points too.
/// - Where the curves run together (closer than the resolution over a stretch), that
///   stretch is one confusion and no point; its ends are the limits exactly where it
///   reaches them. A stretch that spans no more than two resolutions in space (a curve
///   that stands still, as a side collapsed onto a pole) is a point.
/// - A curve with itself gives only its true self-crossings.
class QOR_KERNEL_API QORIntersectionPCrvPCrv : public QORHYXOperator {
 public:
  /// @throws QORMathInputError on a null curve or bad limits.
  QORIntersectionPCrvPCrv(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                          const QORPCurve* iFirst, const QORCrvLimits& iFirstLimits,
                          const QORPCurve* iSecond, const QORCrvLimits& iSecondLimits);
  ~QORIntersectionPCrvPCrv() override;
  QORIntersectionPCrvPCrv(const QORIntersectionPCrvPCrv&) = delete;
  QORIntersectionPCrvPCrv& operator=(const QORIntersectionPCrvPCrv&) = delete;

  int GetNumberOfPoints() const noexcept { return static_cast<int>(_Points.size()); }
  int GetNumberOfConfusions() const noexcept { return static_cast<int>(_Confusions.size()); }

  /// Steps through the points in the order of the first curve's parameter.
  /// @return false when there is no (further) point.
  bool BeginningPoint() noexcept;
  bool NextPoint() noexcept;
  /// The parameter of the current point on curve iCurve (1 or 2).
  QORCrvParam GetCurveParam(int iCurve) const;

  bool BeginningConfusion() noexcept;
  bool NextConfusion() noexcept;
  /// The parameter of end iEnd (0 or 1) of the current confusion on curve iCurve (1 or 2).
  QORCrvParam GetCurrentConfusionExtremityParam(int iEnd, int iCurve) const;

 protected:
  /// Run: 0.
  int RunOperator() override;

 private:
  struct Point {
    double s, t;
  };
  struct Confusion {
    double s[2], t[2];
  };
  struct Search;
  void FindConfusions(Search& ioSearch);
  void SettleConfusionEnd(Search& ioSearch, bool iAtLimitOfA, double& ioS, double& oT) const;
  std::vector<Point> FindPoints(Search& ioSearch) const;
  void KeepPoints(const Search& iSearch, std::vector<Point> ioFound);
  bool InConfusion(double iS) const;
  const QORPCurve* _Curves[2];
  QORCrvLimits _Limits[2];
  std::vector<Point> _Points;
  std::vector<Confusion> _Confusions;
  int _PointCursor = -1, _ConfusionCursor = -1;
};

/// The intersection operator; skill 0 runs it at creation. The caller deletes it.
QOR_KERNEL_API QORIntersectionPCrvPCrv* QORCreateIntersection(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, const QORPCurve* iFirst,
    const QORCrvLimits& iFirstLimits, const QORPCurve* iSecond, const QORCrvLimits& iSecondLimits,
    QORSkillValue iSkill);
