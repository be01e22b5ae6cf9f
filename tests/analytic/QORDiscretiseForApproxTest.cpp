// The targets of the approximation criterion, from curve constraints whose samples are set
// by hand and a cloud: which samples give targets, and their values against the contact's
// formula.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImpApprox.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformServices.h"
#include "GeoPlate/src/constraints/QORCldPolygonConstraint.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPowerCldPolygon.h"
#include "engines/QORDiscrPoint.h"
#include "geometry/QORGeoFactory.h"
#include "support/QORTestShapes.h"

namespace {

// The builder's services as the discretisation reads them: the contact parameter of a
// PCurve parameter s is 2 s (the contact runs twice as fast).
class Services final : public QORBuildPlateDeformServices {
 public:
  QORSurface* GetInitialSurface() override { return nullptr; }
  QORSurface* GetSurfInit() const override { return nullptr; }
  double ComputeUVBoxSize() override { return 0.0; }
  int GetLevel() override { return 1; }
  unsigned char IsClosedBoundaryCheckOn() override { return 1; }
  unsigned char GetIntersectionSearch() override { return 1; }
  unsigned char GetChainingEndTest() override { return 0; }
  unsigned char GetSingularContactMode() override { return 0; }
  int GetMaxContactOrder() override { return 1; }
  int GetNbInactiveConstraints() override { return 0; }
  double GetG0Bound() override { return 0.0; }
  double mapx(int iMode, int iIndex, double iParam, unsigned char, unsigned char) override {
    calls.push_back({iMode, iIndex});
    return 2.0 * iParam;
  }
  int IsContactOrderAvailable(QORICContact*, short, unsigned char* oAvailable) override {
    *oAvailable = 1;
    return 0;
  }
  double* GetInitialG0Measures() override { return nullptr; }
  double* GetInitialG1Measures() override { return nullptr; }
  double* GetInitialG2Measures() override { return nullptr; }
  void MarkSeveralClosedBoundaries() override {}
  void SetChainingGap(const double&) override {}
  void SetNbIncompatibilities(const int&) override {}
  void SetNbG0G0Incompatibilities(const int&) override {}
  void SetNbG0G1Incompatibilities(const int&) override {}
  void SetNbG1G1Incompatibilities(const int&) override {}
  void SetRatioMax(double) override {}
  void SetInitialFitCheck(unsigned char) override {}
  std::vector<std::pair<int, int>> calls;
};

// A constraint along the PLine (0, 1) → (1, 1) of a torus: five samples at PCurve
// parameters 0.05 j, contact parameters 0.1 j; sample 3 has no G0 flag, sample 2 was
// removed by the minimal step, sample 5 was not projected; mid points 1 to 4, the third
// without its flag.
struct Curve {
  qortest::Torus torus{10.0, 3.0};
  QORGeoFactory factory;
  QORPCurve* pcurve = factory.CreatePLine(&torus, {0, 1}, {1, 1});
  QORCrvLimits limits{0.0, 1.0};
  QORHolder<QORCContactLocation> location =
      QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
  QORHolder<QORICContact> contact =
      QORHolder<QORICContact>::Adopt(CreateContact(pcurve, &limits, 1, 1, 0.05, 0.5, 0.2));
  std::unique_ptr<QORCurveConstraint> c;

  Curve() {
    location->SetPCurve(pcurve, &limits);
    c = std::make_unique<QORCurveConstraint>(location.get(), contact.get(), nullptr, nullptr,
                                             nullptr);
    const int n = 5;
    c->InitIsPasMini(n);
    c->InitIsProjected(n);
    for (int j = 1; j <= n; ++j) {
      c->AddPCurveParam(0.05 * j);
      c->AddContactParam(0.1 * j);
      c->AddG0Flag(j == 3 ? 0 : 1);
      c->AddG1Flag(1);
      c->AddG2Flag(0);
      c->AddSampleUV(new QORSurParam(0.1 * j, 1.0 + 0.01 * j));
      c->SetIsPasMini(j, j == 2 ? 1 : 0);
      c->SetIsProjected(j, j == 5 ? 0 : 1);
    }
    for (int j = 1; j < n; ++j)
      c->AddMidPoint(new QORSurParam(0.1 * j + 0.05, 1.0), j == 3 ? 0 : 1);
  }
  QORMathPoint On(double t) const { return torus.EvalPoint({t, 1.0}); }
};

struct Targets {
  QORList<QORDiscrPoint*> list;
  ~Targets() {
    for (QORDiscrPoint* p : list) delete p;
  }
  std::vector<double> Us() const {
    std::vector<double> us;
    for (const QORDiscrPoint* p : list) {
      double u = 0, v = 0;
      p->GetValue2d(u, v);
      us.push_back(u);
    }
    return us;
  }
};

void ExpectUs(const Targets& iTargets, const std::vector<double>& iUs) {
  const std::vector<double> us = iTargets.Us();
  ASSERT_EQ(us.size(), iUs.size());
  for (std::size_t k = 0; k < us.size(); ++k) EXPECT_NEAR(us[k], iUs[k], 1e-15) << k;
}

TEST(DiscretiseForApprox, PositionsOfTheKeptSamplesAndTheirMidPoints) {
  Curve curve;
  QORList<QORCurveConstraint*> curves;
  curves.Append(curve.c.get());
  const QORList<QORICldConstraint*> clouds;
  Services services;
  Targets t;
  ASSERT_EQ(DiscretiseForApprox(&services, curves, clouds, 0, t.list, 0), 0);
  // Samples 1 and 4 (3 has no flag, 2 was filtered, 5 not projected); no mid point has
  // both its samples kept.
  ExpectUs(t, {0.1, 0.4});
  for (const QORDiscrPoint* p : t.list) {
    double u = 0, v = 0;
    p->GetValue2d(u, v);
    EXPECT_LE(p->GetValue3d().DistanceTo(curve.On(u)), 1e-12);  // the contact at t = u here
    EXPECT_EQ(p->GetOrder(), 0);
    EXPECT_EQ(p->GetTolerance(), 0.05);
  }
  EXPECT_TRUE(services.calls.empty());

  // Keeping the filtered samples: sample 2 comes back, with the mid point between 1 and 2
  // at the PCurve's 0.075, mapped to the contact's 0.15.
  Targets kept;
  ASSERT_EQ(DiscretiseForApprox(&services, curves, clouds, 0, kept.list, 1), 0);
  ExpectUs(kept, {0.1, 0.2, 0.4, 0.15});
  ASSERT_EQ(kept.list.Size(), 4);
  EXPECT_LE(kept.list[4]->GetValue3d().DistanceTo(curve.On(0.15)), 1e-12);
  ASSERT_EQ(services.calls.size(), 1u);
  EXPECT_EQ(services.calls[0], std::make_pair(2, 1));
}

TEST(DiscretiseForApprox, NormalsOfTheSamplesWithoutMidPoints) {
  Curve curve;
  QORList<QORCurveConstraint*> curves;
  curves.Append(curve.c.get());
  Services services;
  Targets t;
  ASSERT_EQ(DiscretiseForApprox(&services, curves, {}, 1, t.list, 1), 0);
  ExpectUs(t, {0.1, 0.2, 0.3, 0.4});
  for (const QORDiscrPoint* p : t.list) {
    double u = 0, v = 0;
    p->GetValue2d(u, v);
    double pt[3], du[3], dv[3];
    curve.contact->D1(u, pt, du, dv);
    const QORMathVector n = QORMathVector(du[0], du[1], du[2]).Cross({dv[0], dv[1], dv[2]});
    EXPECT_EQ(p->GetValue3d(), QORMathPoint(n[0], n[1], n[2]));
    EXPECT_GT(n.Norm(), 0.0);
    EXPECT_EQ(p->GetOrder(), 1);
    EXPECT_EQ(p->GetTolerance(), 0.5);
  }
  EXPECT_TRUE(services.calls.empty());
  Targets none;
  ASSERT_EQ(DiscretiseForApprox(&services, curves, {}, 2, none.list, 1), 0);
  EXPECT_EQ(none.list.Size(), 0);
}

TEST(DiscretiseForApprox, IgnoredConstraintsAndMissingParts) {
  Curve curve;
  QORList<QORCurveConstraint*> curves;
  curves.Append(curve.c.get());
  Services services;
  curve.c->SetIgnored(1);
  Targets t;
  ASSERT_EQ(DiscretiseForApprox(&services, curves, {}, 0, t.list, 1), 0);
  EXPECT_EQ(t.list.Size(), 0);
  curve.c->SetIgnored(0);
  // A null entry after a good one: reported, and what was made stays.
  curves.Append(nullptr);
  EXPECT_EQ(DiscretiseForApprox(&services, curves, {}, 0, t.list, 1), 1);
  EXPECT_EQ(t.list.Size(), 4);
  EXPECT_EQ(DiscretiseForApprox(nullptr, curves, {}, 0, t.list, 1), 1);
}

// A cloud: points without (u, v) and excluded ones give no target.
TEST(DiscretiseForApprox, UsablePointsOfACloud) {
  const double xyz[12] = {0, 0, 1, 1, 0, 2, 0, 1, 3, 1, 1, 4};
  auto* cloud = dynamic_cast<QORIPowerCldPolygon*>(CreatePowerCloudOfPoints(4, xyz, 0.02));
  ASSERT_NE(cloud, nullptr);
  QORHolder<QORICldContact> contact = QORHolder<QORICldContact>::Adopt(CreateContact(cloud, 1.0));
  QORHolder<QORICldLocation> location =
      QORHolder<QORICldLocation>::Adopt(CreateCldLocation(cloud, 0));
  cloud->Release();
  for (int k : {0, 1, 3}) location->SetUV(k, 10.0 + k, 20.0 + k);
  QORCldPolygonConstraint polygon(location.get(), contact.get(), nullptr);
  polygon.SetIsExcluded(3, 1);
  QORList<QORICldConstraint*> clouds;
  clouds.Append(&polygon);
  Services services;
  Targets t;
  ASSERT_EQ(DiscretiseForApprox(&services, {}, clouds, 0, t.list, 0), 0);
  ExpectUs(t, {10.0, 11.0});
  ASSERT_EQ(t.list.Size(), 2);
  EXPECT_EQ(t.list[2]->GetValue3d(), QORMathPoint(1, 0, 2));  // lists count from 1
  EXPECT_EQ(t.list[1]->GetTolerance(), 0.02);
  EXPECT_EQ(t.list[1]->GetOrder(), 0);
}

}  // namespace
