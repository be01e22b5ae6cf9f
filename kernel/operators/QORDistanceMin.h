#pragma once
#include <memory>

#include "geometry/QORCurve.h"
#include "geometry/QORGeoParams.h"
#include "geometry/QORSurface.h"
#include "math/QORMathPoint.h"
#include "system/QORExport.h"

class QORGeoFactory;
class QORSoftwareConfiguration;
class QORCurveBoxTree;
class QORSurfaceBoxTree;

/// The global minimum distance from a point to a curve within limits; the ends count.
/// The curve is cut once into arcs that turn little, under a hierarchy of boxes; each
/// new point costs about log(arcs) box tests and one polishing. On a curve on a surface
/// the distance is measured in space.
class QOR_KERNEL_API QORDistanceMinPtCrv {
 public:
  /// @throws QORMathInputError on a null curve or a non-finite point.
  QORDistanceMinPtCrv(QORGeoFactory* iFactory, const QORMathPoint& iPoint, const QORCurve* iCurve);
  virtual ~QORDistanceMinPtCrv();
  QORDistanceMinPtCrv(const QORDistanceMinPtCrv&) = delete;
  QORDistanceMinPtCrv& operator=(const QORDistanceMinPtCrv&) = delete;

  /// Limits within the curve's parameter range (the curve's own at first).
  /// @throws QORMathInputError on empty, reversed or non-finite limits.
  void SetLimits(const QORCrvLimits& iLimits);
  /// @throws QORMathInputError on a non-finite point.
  void SetPoint(const QORMathPoint& iPoint);

  /// @return 0 when the nearest point was computed; kFailure on a degenerate curve (its
  /// nearest point is still given: the point it collapses to).
  virtual int Run();

  double GetDistance() const noexcept { return _Distance; }
  QORCrvParam GetParam() const noexcept { return QORCrvParam(_Param); }
  const QORMathPoint& GetNearestPoint() const noexcept { return _Nearest; }

 private:
  void EnsureTree();
  QORGeoFactory* _Factory;
  const QORCurve* _Curve;
  QORMathPoint _Point;
  QORCrvLimits _Limits;
  std::unique_ptr<QORCurveBoxTree> _Tree;
  double _Distance = -1.0, _Param = 0.0;
  QORMathPoint _Nearest;
};

/// The global minimum distance from a point to a surface within limits.
///
/// The surface is cut once into cells that turn little, under a quadtree of boxes. The
/// result is valid when its nearest point is the foot of a normal, the border included:
/// a point beyond the border has a nearest point that is not, and is detected so.
class QOR_KERNEL_API QORDistanceMinPtSur {
 public:
  /// @throws QORMathInputError on a null surface or a non-finite point.
  QORDistanceMinPtSur(QORGeoFactory* iFactory, const QORMathPoint& iPoint,
                      const QORSurface* iSurface, const QORSurLimits* iLimits = nullptr);
  virtual ~QORDistanceMinPtSur();
  QORDistanceMinPtSur(const QORDistanceMinPtSur&) = delete;
  QORDistanceMinPtSur& operator=(const QORDistanceMinPtSur&) = delete;

  /// @throws QORMathInputError on empty or non-finite limits.
  void SetLimits(const QORSurLimits& iLimits);
  void SetPoint(const QORMathPoint& iPoint);
  /// A new point with a start parameter, which speeds the search but leaves it global.
  void SetPoint(const QORMathPoint& iPoint, const QORSurParam& iStart);
  /// Option 1 searches again with cells four times smaller (after a run that was not valid).
  void SetRetryOption(int iOption);

  /// @return 0 whenever a nearest point was computed, valid or not.
  virtual int Run();

  /// Whether the nearest point is the foot of a normal inside the limits.
  bool IsValid() const noexcept { return _Valid; }
  bool IsFound() const noexcept { return _Valid; }
  bool IsConverged() const noexcept { return _Valid; }
  double GetDistance() const noexcept { return _Distance; }
  /// The nearest point's parameter, valid or not.
  const QORSurParam& GetSurParam() const noexcept { return _Param; }
  const QORMathPoint& GetNearestPoint() const noexcept { return _Nearest; }

 private:
  void EnsureTree();
  bool IsFootOfNormal() const;
  QORGeoFactory* _Factory;
  const QORSurface* _Surface;
  QORMathPoint _Point;
  QORSurLimits _Limits;
  bool _HasStart = false;
  QORSurParam _Start;
  int _Retry = 0;
  std::unique_ptr<QORSurfaceBoxTree> _Tree;
  int _TreeRefine = 0;
  bool _Valid = false;
  double _Distance = -1.0;
  QORSurParam _Param;
  QORMathPoint _Nearest;
};

/// The global minimum distance between two curves within limits; the ends count.
class QOR_KERNEL_API QORDistanceMinCrvCrv {
 public:
  /// @throws QORMathInputError on a null curve.
  QORDistanceMinCrvCrv(QORGeoFactory* iFactory, const QORCurve* iFirst, const QORCurve* iSecond);
  virtual ~QORDistanceMinCrvCrv();
  QORDistanceMinCrvCrv(const QORDistanceMinCrvCrv&) = delete;
  QORDistanceMinCrvCrv& operator=(const QORDistanceMinCrvCrv&) = delete;

  void SetLimits(const QORCrvLimits& iFirst, const QORCrvLimits& iSecond);
  /// @return 0 when the nearest pair was computed.
  virtual int Run();

  double GetDistance() const noexcept { return _Distance; }
  QORCrvParam GetFirstParam() const noexcept { return QORCrvParam(_Params[0]); }
  QORCrvParam GetSecondParam() const noexcept { return QORCrvParam(_Params[1]); }

 private:
  QORGeoFactory* _Factory;
  const QORCurve* _Curves[2];
  QORCrvLimits _Limits[2];
  std::unique_ptr<QORCurveBoxTree> _Trees[2];
  double _Distance = -1.0, _Params[2] = {0.0, 0.0};
};

/// The distance operators. Skill 0 runs the operator at its creation; with 1 the caller
/// sets it up and calls Run. The caller owns the operator.
/// @throws QORMathInputError on a null operand.
QOR_KERNEL_API QORDistanceMinPtSur* QORCreateDistanceMin(QORGeoFactory* iFactory,
                                                         QORSoftwareConfiguration* iConfiguration,
                                                         const QORMathPoint& iPoint,
                                                         const QORSurface* iSurface,
                                                         unsigned char iOption, int iSkill);
QOR_KERNEL_API QORDistanceMinPtCrv* QORCreateDistanceMin(QORGeoFactory* iFactory,
                                                         QORSoftwareConfiguration* iConfiguration,
                                                         const QORMathPoint& iPoint,
                                                         QORCurve* iCurve, int iSkill);
QOR_KERNEL_API QORDistanceMinCrvCrv* QORCreateDistanceMin(QORGeoFactory* iFactory,
                                                          QORSoftwareConfiguration* iConfiguration,
                                                          QORCurve* iFirst, QORCurve* iSecond,
                                                          int iSkill);
/// The point-surface operator with its limits given at creation.
QOR_KERNEL_API QORDistanceMinPtSur* QORCreateDistanceMinLim(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, const QORMathPoint& iPoint,
    const QORSurface* iSurface, const QORSurLimits& iLimits, int iOption, int iSkill);
