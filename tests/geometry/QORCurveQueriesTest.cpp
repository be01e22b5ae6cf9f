/*
 * Checks two queries on curves: the exact (u, v) box of a parameter curve, and the lowest order of
 * continuity a curve has inside given limits. The box is compared with dense sampling of the same
 * curve, while the continuity answers follow from knot multiplicities chosen by hand. In both
 * queries empty limits stand for the whole curve. The continuity cases cover a curve in space, a
 * line, and parameter lines on a creased surface, where the surface's own knots count too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPlane.h"
#include "math/QORMathGrid.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORContinuityQuery.h"
#include "operators/QORExactUVBox.h"

namespace {

// A wiggly (u, v) curve: a quintic with a double inner knot. Its exact box holds every
// dense sample and touches their extremes.
TEST(ExactUVBox, IsTightAgainstDenseSampling) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-9, -9}, {9, 9}));
  const double knots[3] = {0.0, 0.6, 1.0};
  const int mults[3] = {6, 2, 6};
  const double uv[20] = {0, 0, 3, -2, -1, 4, 2, 1, -3, 0, 4, 3, 0, -4, 2, 2, -2, 1, 1, 1};
  const QORMathNurbsMultiForm form(QORKnotVector(5, 0, 3, knots, mults, 0), 2, 1, uv, nullptr);
  QORPCurve* curve = form.ConvertToPNurbs(&factory, plane);
  ASSERT_NE(curve, nullptr);
  // The second range starts and ends inside knot spans and still contains the knot at 0.6, so the
  // extremes may lie at its cut ends as well as at inner turning points.
  for (const QORCrvLimits limits : {QORCrvLimits(), QORCrvLimits(0.1, 0.77)}) {
    QORUVBox box;
    ASSERT_EQ(QORExactUVBox(curve, limits, box, 0, 0), 0);
    const QORCrvLimits& l = limits.IsEmpty() ? curve->GetLimits() : limits;
    QORUVBox dense;
    for (int k = 0; k <= 100000; ++k) {
      const QORSurParam p =
          curve->GetSurParam(QORCrvParam(l.GetLow().GetParam() + l.GetLength() * k / 100000));
      dense.Add(p.GetParamU(), p.GetParamV());
    }
    // Containment is tested without tolerance, since a sample outside the box would mean the box
    // is not a bound; tightness is tested separately below.
    EXPECT_LE(box.uMin, dense.uMin);
    EXPECT_GE(box.uMax, dense.uMax);
    EXPECT_LE(box.vMin, dense.vMin);
    EXPECT_GE(box.vMax, dense.vMax);
    // The samples miss an extremum by at most h² |c''| / 8 ≈ 1e-10 |c''|.
    EXPECT_NEAR(box.uMin, dense.uMin, 1e-8);
    EXPECT_NEAR(box.uMax, dense.uMax, 1e-8);
    EXPECT_NEAR(box.vMin, dense.vMin, 1e-8);
    EXPECT_NEAR(box.vMax, dense.vMax, 1e-8);
  }
  QORUVBox none;
  EXPECT_NE(QORExactUVBox(nullptr, {}, none, 0, 0), 0);
}

TEST(ContinuityQuery, LowestContinuityInsideTheLimits) {
  QORGeoFactory factory;
  QORGeoFactoryProtected* creator = QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory);
  const double knots[4] = {0.0, 0.3, 0.6, 1.0};
  const int mults[4] = {4, 1, 2, 4};  // cubic: C2 at 0.3, C1 at 0.6
  const QORMathPoint poles[7] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0},
                                 {4, 0, 0}, {5, 1, 0}, {6, 0, 0}};
  // The multiplicities add up to 4 + 1 + 2 + 4 = 11, which for degree 3 calls for 11 - 3 - 1 = 7
  // poles.
  QORNurbsCurve* curve = creator->CreateNurbsCurve(QORKnotVector(3, 0, 4, knots, mults, 0), 0,
                                                   QORMathSetOfPoints(7, poles), nullptr);
  EXPECT_EQ(QORContinuityQuery::GetMinContinuity(curve, {}), 1);
  // Only the knot at 0.3 lies inside these limits, so the answer is 3 - 1 = 2; over the whole
  // curve the double knot at 0.6 lowers it to 3 - 2 = 1.
  EXPECT_EQ(QORContinuityQuery::GetMinContinuity(curve, {0.0, 0.5}), 2);
  // A knot at the very end of the limits does not count, because the curve is not crossed there.
  EXPECT_EQ(QORContinuityQuery::GetMinContinuity(curve, {0.0, 0.3}), QORContinuityQuery::kSmooth);
  EXPECT_EQ(QORContinuityQuery::GetMinContinuity(factory.CreateLine({0, 0, 0}, {1, 0, 0}), {}),
            QORContinuityQuery::kSmooth);
  // A parameter line across a knot line of a bilinear surface with a C0 knot at u = 0.5.
  const double sk[3] = {0.0, 0.5, 1.0};
  const int sm[3] = {2, 1, 2};
  QORMathGridOfPoints grid(3, 2);
  // The middle row of points is raised to z = 0.3, which folds the surface into a roof with its
  // crease along u = 0.5.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      grid.GetPoints()[2 * i + j] = {0.5 * i, 1.0 * j, i == 1 ? 0.3 : 0.0};
  QORNurbsSurface* surface = creator->CreateNurbsSurface(QORKnotVector(1, 0, 3, sk, sm, 0),
                                                         QORKnotVector(1), 0, grid, nullptr);
  QORPLine* across = factory.CreatePLine(surface, {0.1, 0.5}, {0.9, 0.5});
  // This line runs from u = 0.1 to u = 0.3 and never reaches the crease, so it stays within one
  // smooth patch.
  QORPLine* along = factory.CreatePLine(surface, {0.1, 0.1}, {0.3, 0.9});
  EXPECT_EQ(QORContinuityQuery::GetMinContinuity(across, {}), 0);
  EXPECT_EQ(QORContinuityQuery::GetMinContinuity(along, {}), QORContinuityQuery::kSmooth);
}

}  // namespace
