#pragma once
// The parameter correspondence of two curves of one edge, which the contacts build in
// place of an edge-curve computation: the point of the first curve at t corresponds to
// its nearest point on the second, at s(t).
#include <memory>

#include "geometry/QORCurve.h"
#include "operators/QORMapX.h"

/// The map between two curves that run along one another over the given limits.
/// s(t) is found by Newton's method on (C2(s) − C1(t))·C2'(s) = 0 from the best of a
/// sampled start and the affine guess between the limits; its derivative follows from
/// the implicit function theorem:
///   s'(t) = C1'(t)·C2'(s) / (|C2'(s)|² + (C2(s) − C1(t))·C2''(s)).
/// The curves are borrowed and must outlive the map.
class QOREdgeMapX final : public QORMapX {
 public:
  QOREdgeMapX(const QORCurve* iFirst, const QORCrvLimits& iLimits1, const QORCurve* iSecond,
              const QORCrvLimits& iLimits2);
  /// +1 when the second curve runs the way of the first, -1 when it runs back.
  int GetOrientation() const noexcept { return _Orientation; }
  /// The largest distance between corresponding points over the first limits (sampled).
  double GetLargestGap() const noexcept { return _Gap; }

  int GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam, QORCrvParam& oParam,
                         int iOption = 1) const override;
  /// s(t) with two derivatives, the first exact, the second by differences of it.
  QORMathFunctionX* CreateFunctionX(int iKind = 1, int iUnused = 0,
                                    void* iUnusedData = nullptr) const override;
  /// ds/dt at t.
  double Derivative(double iT) const;

 private:
  double Project(const QORCurve& iOnto, const QORCrvLimits& iLimits, const QORMathPoint& iPoint,
                 double iGuess) const;
  double Forward(double iT) const;
  QORCrvLimits _Limits[2];
  int _Orientation = 1;
  double _Gap = 0.0;
};

/// The map of an edge, or null when the two curves do not follow one another within
/// iGap over the first limits.
std::unique_ptr<QOREdgeMapX> QORMakeEdgeMap(const QORCurve* iFirst, const QORCrvLimits& iLimits1,
                                            const QORCurve* iSecond, const QORCrvLimits& iLimits2,
                                            double iGap);
