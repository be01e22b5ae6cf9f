/*
 * Checks who keeps geometry alive and what creation lets in. A factory holds what it creates until
 * Remove, while a curve holds its surface and a caller can add a hold with AddRef.
 * GetNumberOfObjects drops at Remove, but GetNumberOfLiveObjects drops only at destruction, so
 * comparing the two shows deferred destruction and refused creations that leave nothing. The
 * remaining tests pin down tolerances, lock counting, type tests and the conventions of limits and
 * parameters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORPoint.h"
#include "support/QORTestShapes.h"
#include "system/QORError.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The axes are X and Y from the origin, so (u, v) evaluates to (u, v, 0); the survivor test relies
// on this when it expects Y to equal v.
QORPlane* UnitPlane(QORGeoFactory& factory) {
  return factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({0, 0}, {1, 1}));
}

// Removing a surface and its curves in every order: each object goes exactly when its
// last holder lets go, and the factory ends empty (the sanitizers see the rest).
TEST(GeoFactory, RemovalInAnyOrderDefersDestructionToTheLastHolder) {
  // Index 0 is the plane, 1 to 3 its sides. The order must start sorted: next_permutation returns
  // false on wrapping back to it, so 24 orders run.
  std::vector<int> order = {0, 1, 2, 3};
  do {
    QORGeoFactory factory;
    QORPlane* plane = UnitPlane(factory);
    std::vector<QORGeoObject*> objects = {plane};
    for (QORPLine* side : qortest::MakePolygon(factory, plane, {{0, 0}, {1, 0}, {1, 1}}))
      objects.push_back(side);
    // A fatal check, because the loop below indexes objects with 0 to 3.
    ASSERT_EQ(factory.GetNumberOfObjects(), 4);
    int removed = 0;
    for (int index : order) {
      factory.Remove(objects[index]);
      ++removed;
      EXPECT_EQ(factory.GetNumberOfObjects(), 4 - removed);
      // The plane lives while any of its curves does.
      const bool curvesLeft =
          std::any_of(order.begin() + removed, order.end(), [](int i) { return i != 0; });
      const bool planeRemoved =
          std::find(order.begin(), order.begin() + removed, 0) != order.begin() + removed;
      // With order 0, 1, 2, 3 the live count goes 4, 3, 2, 0: removing the plane first destroys
      // nothing, and removing the last curve destroys both it and the plane.
      const int curvesAlive = static_cast<int>(
          std::count_if(order.begin() + removed, order.end(), [](int i) { return i != 0; }));
      EXPECT_EQ(factory.GetNumberOfLiveObjects(),
                curvesAlive + ((planeRemoved && !curvesLeft) ? 0 : 1));
    }
    EXPECT_EQ(factory.GetNumberOfLiveObjects(), 0);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(GeoFactory, RemoveAcceptsNullAndAHeldObjectOutlivesRemovalAndFactory) {
  QORPlane* survivor = nullptr;
  {
    QORGeoFactory factory;
    factory.Remove(nullptr);
    survivor = UnitPlane(factory);
    // This extra hold is what keeps the plane alive through Remove and then through the end of the
    // factory.
    survivor->AddRef();
    factory.Remove(survivor);
    EXPECT_TRUE(survivor->IsBeingRemoved());
    EXPECT_EQ(factory.GetNumberOfObjects(), 0);
    EXPECT_EQ(factory.GetNumberOfLiveObjects(), 1);
    EXPECT_EQ(survivor->GetFactory(), &factory);
  }
  // The factory's end clears the back pointer, so an outliving object never points at a destroyed
  // factory; its geometry still evaluates.
  EXPECT_EQ(survivor->GetFactory(), nullptr);
  EXPECT_NEAR(survivor->EvalPoint({0.5, 0.25}).GetY(), 0.25, 0.0);
  // Balances the AddRef above; the plane would leak without it.
  survivor->Release();
}

TEST(GeoFactory, ReportsItsToleranceValues) {
  QORGeoFactory factory;
  EXPECT_EQ(factory.GetResolution(0), 1e-3);
  EXPECT_EQ(factory.GetTolerance().GetScaleFactor(), 1.0);
  EXPECT_GT(factory.GetModelLength(), factory.GetResolution());
}

TEST(GeoObject, LockNestsAndUnlockWithoutLockThrows) {
  QORGeoFactory factory;
  QORPlane* plane = UnitPlane(factory);
  plane->Lock();
  plane->Lock();
  plane->Unlock();
  plane->Unlock();
  // The two locks are already paired off, so this third Unlock throws, and the count must stay at
  // 0 rather than go to -1.
  EXPECT_THROW(plane->Unlock(), QORError);
  EXPECT_EQ(plane->GetLockCount(), 0);
}

TEST(GeoObject, AnswersTypeTestsByNameAndNumber) {
  QORGeoFactory factory;
  QORPlane* plane = UnitPlane(factory);
  QORCircle* circle = factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2.0, {0.0, 1.0});
  QORPLine* line = factory.CreatePLine(plane, {0, 0}, {1, 1});
  EXPECT_TRUE(plane->IsAKindOf("QORPlane") && plane->IsAKindOf("QORSurface"));
  EXPECT_FALSE(plane->IsAKindOf("QORNurbsSurfaceType"));
  EXPECT_TRUE(circle->IsAKindOf("QORCircle") && circle->IsAKindOf("QORCurve"));
  EXPECT_TRUE(line->IsAKindOf("QORPCurve") && !line->IsAKindOf("QORCircle"));
  EXPECT_TRUE(circle->IsATypeOf(QORGeoType::kCurve) && line->IsATypeOf(0x3600003u));
  EXPECT_FALSE(plane->IsATypeOf(QORGeoType::kCurve));
  EXPECT_TRUE(plane->IsATypeOf(0x6060004u));
  EXPECT_FALSE(plane->IsATypeOf(QORGeoType::kInnerKnotSurface));
}

// Each creation refuses bad numbers with QORMathInputError and leaves nothing behind.
TEST(GeoFactory, CreationRefusesNonFiniteDataAndReversedLimits) {
  QORGeoFactory factory;
  QORPlane* plane = UnitPlane(factory);
  // Each case is a closure, so nothing is created until the loop calls it inside EXPECT_THROW. The
  // plane made above is the one object that stays live.
  const std::vector<std::function<void()>> refused = {
      [&] {
        factory.CreateCartesianPoint({kNaN, 0, 0});
      },
      [&] {
        factory.CreateLine({0, 0, 0}, {kInf, 0, 0});
      },
      [&] {
        factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, -1.0, {0.0, 1.0});
      },
      [&] {
        // The X direction is parallel to the normal, so it gives no direction within the circle's
        // plane.
        factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {0, 0, 3}, 1.0, {0.0, 1.0});
      },
      [&] {
        factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1.0, {2.0, 1.0});
      },
      [&] {
        // The second direction is twice the first, so the two span a line and not a plane.
        factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, QORSurLimits({0, 0}, {1, 1}));
      },
      [&] {
        factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({0, 0}, {kNaN, 1}));
      },
      [&] {
        // Finite but equal limits: a range of zero length is refused too.
        factory.CreatePLine(plane, {0, 0}, {1, 1}, {1.0, 1.0});
      },
      [&] {
        factory.CreatePLine(plane, {0, kNaN}, {1, 1});
      },
      [&] {
        factory.CreatePLine(nullptr, {0, 0}, {1, 1});
      },
      [&] {
        factory.CreatePointOnSurface(plane, {kInf, 0});
      },
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_THROW(refused[i](), QORMathInputError) << "case " << i;
    EXPECT_EQ(factory.GetNumberOfLiveObjects(), 1) << "case " << i;
  }
}

TEST(GeoParams, LimitsAndParametersFollowTheirConventions) {
  // The corners come in high first and are sorted for each coordinate: U gives 1 and 3, V gives 2
  // and 4.
  const QORSurLimits limits(QORSurParam(3, 4), QORSurParam(1, 2));
  double lu, lv, hu, hv;
  limits.GetExtremities(lu, lv, hu, hv);
  EXPECT_EQ((std::vector<double>{lu, lv, hu, hv}), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(limits.GetBox().uMax, 3.0);
  EXPECT_EQ(limits.GetBox().vMin, 2.0);

  // Curve limits keep their direction: low and high are sorted to 1 and 5, yet the start stays 5
  // as given.
  const QORCrvLimits reversed(5.0, 1.0);
  EXPECT_EQ(reversed.GetLow().GetParam(), 1.0);
  EXPECT_EQ(reversed.GetHigh().GetParam(), 5.0);
  EXPECT_EQ(reversed.GetStartParam().GetParam(), 5.0);
  EXPECT_TRUE(QORCrvLimits().IsEmpty());

  QORCrvParam p;
  // A ratio between two parameters: 2 + 0.25 * (6 - 2) = 3.
  p.SetParam(0.25, QORCrvParam(2.0), QORCrvParam(6.0));
  EXPECT_EQ(p.GetParam(), 3.0);
  p.SetParam(0.5, reversed);
  EXPECT_EQ(p.GetParam(), 3.0);
  EXPECT_EQ((p + 1.5) - p, 1.5);
  EXPECT_TRUE(QORCrvParam(2.0) >= QORCrvParam(2.0) && QORCrvParam(2.0) == QORCrvParam(2.0));
  EXPECT_DOUBLE_EQ(QORSurParam(0, 0).DistanceTo(QORSurParam(3, 4)), 5.0);
}

}  // namespace
