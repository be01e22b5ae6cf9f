// Edges of curves that have parted: a fillet's border beside the curve it should meet. The
// edge is made while the gap stays within a hundredth of the curve's length, and its map
// joins the points that face each other, measured against the curves' formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "operators/QOREdgeCurve.h"

namespace {

constexpr double kLength = 40.0;

struct Outcome {
  bool edge;
  double gap;
  int orientation;
};

// Runs the computation of iFirst and iSecond over their own limits; the edge is removed
// from the factory after iCheck has seen it.
template <class Check>
Outcome Compute(QORGeoFactory& ioFactory, QORCurve* iFirst, QORCurve* iSecond, Check iCheck) {
  std::unique_ptr<QOREdgeCurveComputation> computation(
      QORCreateEdgeCurveComputation(&ioFactory, nullptr, iFirst, iSecond));
  computation->SetLimits(iFirst->GetLimits(), iSecond->GetLimits());
  const int code = computation->Run();
  QOREdgeCurve* edge = computation->GetEdgeCurve();
  EXPECT_EQ(code == 0, edge != nullptr);
  if (!edge) return {false, computation->GetGap(), 0};
  iCheck(*edge);
  const Outcome outcome{true, computation->GetGap(), edge->GetOrientation(2)};
  ioFactory.Remove(edge);
  return outcome;
}

// A border on the floor along x over [0, kLength], and a space line above it at height
// `lift`, over [start, end] in x, run forwards or backwards.
TEST(PartedEdge, StraightCurvesMakeAnEdgeWhileTheGapIsSmallAtTheirScale) {
  struct Row {
    const char* what;
    double lift, start, end;
    bool backwards, edge;
  };
  for (const Row& row : {Row{"touching", 0.0, 0.0, kLength, false, true},
                         Row{"0.05 above", 0.05, 0.0, kLength, false, true},
                         Row{"0.05 above, backwards", 0.05, 0.0, kLength, true, true},
                         Row{"0.39 above", 0.39, 0.0, kLength, false, true},
                         Row{"0.41 above: more than a hundredth", 0.41, 0.0, kLength, false, false},
                         Row{"0.05 above, a quarter shorter", 0.05, 0.0, 30.0, false, false},
                         Row{"0.05 above, shifted by a quarter", 0.05, 10.0, 50.0, false, false}}) {
    QORGeoFactory factory;
    QORPlane* floor = factory.CreatePlane({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
                                          QORSurLimits({-10.0, -10.0}, {60.0, 10.0}));
    QORPCurve* border = factory.CreatePLine(floor, {0.0, 0.0}, {kLength, 0.0});
    const QORMathPoint a(row.start, 0.0, row.lift), b(row.end, 0.0, row.lift);
    QORLine* line = row.backwards ? factory.CreateLine(b, a) : factory.CreateLine(a, b);
    const int objects = factory.GetNumberOfLiveObjects();
    const Outcome out = Compute(factory, border, line, [&](const QOREdgeCurve& iEdge) {
      // The map joins each point of the border to the point of the line above it.
      std::unique_ptr<QORMapX> map(iEdge.CreateMapX(1, 2));
      for (const double t : {0.0, 0.1, 0.5, 0.77, 1.0}) {
        QORCrvParam s;
        map->GetEquivalentParam(border, QORCrvParam(t), s);
        const QORMathPoint p = border->EvalPoint(t), q = line->EvalPoint(s.GetParam());
        EXPECT_NEAR(q.GetX(), p.GetX(), 1e-9) << row.what << " " << t;
        EXPECT_NEAR(p.DistanceTo(q), row.lift, 1e-9) << row.what << " " << t;
      }
    });
    EXPECT_EQ(out.edge, row.edge) << row.what;
    if (row.edge) {
      EXPECT_NEAR(out.gap, row.lift, 1e-9) << row.what;
      EXPECT_EQ(out.orientation, row.backwards ? -1 : 1) << row.what;
    } else {
      EXPECT_EQ(out.gap, 0.0) << row.what;
    }
    // The edge was a temporary object of the factory.
    EXPECT_EQ(factory.GetNumberOfLiveObjects(), objects) << row.what;
  }
}

// A quarter circle of radius 10 and concentric ones 0.05 and 0.2 outside it (the tolerance
// is a hundredth of 5π, 0.157): the map joins the points on one radius, s₂ = s₁·R₂/R₁ in arc
// length.
TEST(PartedEdge, ConcentricArcsMapAlongTheirRadii) {
  for (const double lift : {0.05, 0.2}) {
    QORGeoFactory factory;
    constexpr double R = 10.0;
    const double quarter = 0.5 * M_PI;
    const QORMathVector normal(0.0, 1.0, 0.0), first(1.0, 0.0, 0.0);
    auto* inner = factory.CreateCircle({0.0, 0.0, 0.0}, normal, first, R, {0.0, R * quarter});
    auto* outer =
        factory.CreateCircle({0.0, 0.0, 0.0}, normal, first, R + lift, {0.0, (R + lift) * quarter});
    const Outcome out = Compute(factory, inner, outer, [&](const QOREdgeCurve& iEdge) {
      std::unique_ptr<QORMapX> map(iEdge.CreateMapX(1, 2));
      for (const double s1 : {0.0, 3.0, 7.5, R * quarter}) {
        QORCrvParam s2;
        map->GetEquivalentParam(inner, QORCrvParam(s1), s2);
        EXPECT_NEAR(s2.GetParam(), s1 * (R + lift) / R, 1e-9) << lift << " " << s1;
      }
    });
    EXPECT_EQ(out.edge, lift < 0.01 * R * quarter) << lift;
    if (out.edge) {
      EXPECT_NEAR(out.gap, lift, 1e-9);
    }
  }
}

}  // namespace
