// One builder run first by the finite-element plate, then by the analytic one: the solver
// that the first run did not need is there when the second one loads its constraints.
#include <gtest/gtest.h>

#include <cmath>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPlane.h"
#include "initsurf/QORInitialSurfaceFixture.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;

bool HasKnot(const QORKnotVector& iKnots, double iValue) {
  for (int k = 0; k < iKnots.GetNumberOfKnots(); ++k)
    if (std::fabs(iKnots.GetKnots()[k] - iValue) < 1e-6) return true;
  return false;
}

void AddSide(QORBuildPlateDeform& ioBuilder, QORPCurve* iSide) {
  QORICContact* contact = CreateContact(iSide, &iSide->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2);
  QORCContactLocation* loc = CreateCContactLocation();
  loc->SetCurve(iSide, &iSide->GetLimits());
  const unsigned char bound = 1;
  loc->SetIsBound(&bound);
  ASSERT_GT(ioBuilder.AddCurveConstraint(loc, contact, nullptr), 0);
  loc->Release();
  contact->Release();
}

// A given neighbour fits at once in plate mode 2, so that run needs no solver at all; the
// next run, in an analytic mode on the tangent plane at the middle of the cap, loads every
// side and meets the sphere along the boundary. The approximation of mode 1 is cut at the
// curvature breaks of the boundary: its knots hold the parameters of each corner's foot on
// the tangent plane.
TEST(BuildPlateDeformModeChange, AnalyticRunAfterAFiniteElementFitAtOnce) {
  for (const int mode : {0, 1}) {
    QORGeoFactory factory;
    const qorfill::Hole hole =
        qorfill::PolygonHole(factory, new qortest::Sphere(100.0), 4, M_PI, 0.0, M_PI / 6, M_PI / 4);
    QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
    QORBuildPlateDeform* builder = CreateDeform(&factory, config);
    builder->SetLevel(4);
    builder->SetPlateMode(2);
    builder->SetInitialSurface(hole.neighbour.get(), 0);
    for (QORPCurve* side : hole.sides) AddSide(*builder, side);
    ASSERT_EQ(builder->Run(), 0) << mode;
    auto& imp = *static_cast<QORBuildPlateDeformImp*>(builder);
    ASSERT_EQ(QORInitialSurfaceProbe::SurfInitIsResult(imp), 2) << mode;

    QORMathVector su, sv;
    hole.neighbour->EvalFirstDeriv({M_PI, 0.0}, su, sv);
    QORPlane* tangent =
        factory.CreatePlane(hole.neighbour->EvalPoint({M_PI, 0.0}), su * (1.0 / su.Norm()),
                            sv * (1.0 / sv.Norm()), QORSurLimits({-100.0, -100.0}, {100.0, 100.0}));
    builder->SetPlateMode(mode);
    ASSERT_EQ(builder->ChangeInitialSurface(tangent, 0), 0) << mode;
    ASSERT_EQ(builder->Run(), 0) << mode;
    EXPECT_NE(QORInitialSurfaceProbe::SurfInitIsResult(imp), 2) << mode;  // a real solve
    QORSurface* result = builder->GetSurface();
    ASSERT_NE(result, nullptr) << mode;
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*result, hole, 50);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0) << mode;
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1) << mode;
    if (mode == 1) {
      ASSERT_TRUE(result->GetKnotVectorU() && result->GetKnotVectorV());
      for (QORPCurve* side : hole.sides) {
        const QORSurParam corner =
            qorfill::Foot(*tangent, side->EvalPoint(side->GetLimits().GetLow().GetParam()));
        EXPECT_TRUE(HasKnot(*result->GetKnotVectorU(), corner.GetParamU()));
        EXPECT_TRUE(HasKnot(*result->GetKnotVectorV(), corner.GetParamV()));
      }
    }
    RemoveDeform(builder);
    QORSoftwareConfigurationRelease(config);
  }
}

}  // namespace
