#pragma once
#include <memory>

#include "geometry/QORCurve.h"
#include "operators/QORHYXOperator.h"
#include "operators/QORMapX.h"

class QORDistanceMinPtCrv;

/// The map between two curves that run together: the parameter on the other curve is
/// that of the foot of the normal, found globally and then polished by Newton's method
/// on the curve's own extension, so that it reaches machine precision and goes on
/// smoothly beyond the ends. It holds both curves.
class QOR_KERNEL_API QORFootMapX final : public QORMapX {
 public:
  QORFootMapX(QORCurve* iFirst, QORCurve* iSecond);
  ~QORFootMapX() override;
  int GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam, QORCrvParam& oParam,
                         int iOption = 1) const override;
  /// s(t) from the first curve to the second: s' = C1'·C2' / (|C2'|² + (C2 − C1)·C2''), s''
  /// by differences of s'.
  QORMathFunctionX* CreateFunctionX(int iKind = 1, int iUnused = 0,
                                    void* iUnusedData = nullptr) const override;

 private:
  double Foot(int iTo, const QORMathPoint& iPoint, double iStart) const;
  QORHolder<QORCurve> _Holders[2];
  std::unique_ptr<QORDistanceMinPtCrv> _Distances[2];
};

/// A curve of the factory made of two curves that run together: it evaluates as its
/// reference curve (the first), over its limits.
class QOR_KERNEL_API QOREdgeCurve final : public QORCurve {
 public:
  QOREdgeCurve(QORCurve* iFirst, QORCurve* iSecond, const QORCrvLimits& iFirstLimits,
               const QORCrvLimits& iSecondLimits, int iSecondOrientation);
  /// Curve iIndex (1 or 2).
  QORCurve* GetCurve(int iIndex) const;
  /// +1 when curve iIndex runs as the reference curve, −1 when it runs against it.
  int GetOrientation(int iIndex) const;
  QORCurve* GetReferenceCurve() const noexcept { return _Curves[0].get(); }
  /// The parameter on curve iIndex of the edge's parameter iT.
  double GetCurveParam(int iIndex, double iT) const;
  /// A new map between curves iFrom and iTo (1 or 2) of the edge, the caller's; it holds
  /// the curves and outlives the edge.
  QORMapX* CreateMapX(int iFrom, int iTo) const;

  void EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
              QORMathVector* oSecond) const override;
  const char* IsA() const override { return "QOREdgeCurve"; }

 private:
  QORHolder<QORCurve> _Curves[2];
  QORCrvLimits _SecondLimits;
  int _Orientation;
  std::unique_ptr<QORFootMapX> _Map;
};

/// Makes the edge curve of two curves: curve 1 on a surface, curve 2 on a surface or in
/// space, each within its limits. They make one edge when the feet on curve 2 of points
/// running along curve 1 advance strictly one way, the ends face the ends, and no point of
/// curve 1 is farther from curve 2 than the edge's tolerance: the factory's resolution, or
/// a hundredth of curve 1's length when that is larger. Curves that have parted by a gap
/// of that size (a fillet's border beside the curve it should meet) still make an edge: its
/// map joins the points that face each other, and GetGap tells how far apart they are.
class QOR_KERNEL_API QOREdgeCurveComputation : public QORHYXOperator {
 public:
  /// @throws QORMathInputError on a null curve.
  QOREdgeCurveComputation(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                          QORCurve* iFirst, QORCurve* iSecond);
  ~QOREdgeCurveComputation() override;
  void SetLimits(const QORCrvLimits& iFirst, const QORCrvLimits& iSecond);
  /// The edge curve, in the factory; null before Run or when the curves do not match.
  QOREdgeCurve* GetEdgeCurve() const noexcept { return _Edge; }
  /// The largest distance from curve 1 to curve 2 measured by the last Run that made an
  /// edge; 0 otherwise.
  double GetGap() const noexcept { return _Gap; }

 protected:
  /// Run: 0 with an edge curve; kFailure when the curves do not match.
  int RunOperator() override;

 private:
  // Points of curve 1 tried against curve 2, ends included: kMatchSamples + 1.
  static constexpr int kMatchSamples = 32;
  // Two curves further apart than this share of their length are two edges, not one.
  static constexpr double kLargestGapToLength = 0.01;
  struct Samples;
  Samples Sample() const;
  static bool FeetAdvance(const Samples& iSamples);

  QORCurve* _Curves[2];
  QORCrvLimits _Limits[2];
  QOREdgeCurve* _Edge = nullptr;
  double _Gap = 0.0;
  QORHolder<QOREdgeCurve> _Owned;  // the edge made without a factory
};

/// The edge-curve computation, which the caller owns (or removes through the factory).
QOR_KERNEL_API QOREdgeCurveComputation* QORCreateEdgeCurveComputation(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, QORCurve* iFirst,
    QORCurve* iSecond);
