// The initial plane computed again over the products of an earlier computation.
#include <gtest/gtest.h>

#include "initsurf/QORInitialSurfaceFixture.h"

namespace {

using Probe = QORInitialSurfaceProbe;

// Every PCurve of the builder lies on the surface it deforms now.
void ExpectProjectedOnTheSurfaceToDeform(QORBuildPlateDeformImp& b, int iLevel) {
  for (QORCurveConstraint* c : Probe::Curves(b)) {
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    c->GetLocation()->GetPCurve(&pcurve, &limits);
    ASSERT_TRUE(pcurve) << iLevel;
    EXPECT_EQ(pcurve->GetSupport(), Probe::SurfInit(b)) << iLevel;
  }
}

// A skew quadrilateral is solved; the plane is then computed twice more and the hole
// solved again. Each new plane gets PCurves of its own, the old ones go from the factory,
// and so does every plane nobody took: the factory holds after the third plane what it
// held after the second (the first one stays, the checker's analyses took it).
TEST(InitialSurfaceRerun, ProjectionsFollowTheNewPlane) {
  for (int level : {1, 4}) {
    qortest::BuilderFixture f;
    f.builder.SetLevel(level);
    f.AddPolygon({{0, 0, 0}, {100, 0, 10}, {100, 100, 0}, {0, 100, 10}});
    ASSERT_EQ(f.builder.Run(), 0) << level;
    ASSERT_EQ(Probe::SurfInitIsResult(f.builder), 0) << level;
    ExpectProjectedOnTheSurfaceToDeform(f.builder, level);

    ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 1) << level;
    ExpectProjectedOnTheSurfaceToDeform(f.builder, level);
    const int held = f.factory.GetNumberOfObjects(), live = f.factory.GetNumberOfLiveObjects();
    ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 1) << level;
    ExpectProjectedOnTheSurfaceToDeform(f.builder, level);
    EXPECT_EQ(f.factory.GetNumberOfObjects(), held) << level;
    EXPECT_EQ(f.factory.GetNumberOfLiveObjects(), live) << level;

    ASSERT_EQ(f.builder.Run(), 0) << level;
    ExpectProjectedOnTheSurfaceToDeform(f.builder, level);
    ASSERT_EQ(f.builder.Run(), 0) << level;
    ExpectProjectedOnTheSurfaceToDeform(f.builder, level);
  }
}

}  // namespace
