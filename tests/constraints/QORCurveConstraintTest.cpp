// The curve constraint: tolerance zones, lengths, records and loading.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "PlateFE/src/solvers/QORMathPlateFEImp.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "QORMathPlateFE.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "math/QORMathConstants.h"
#include "math/QORMathMxNMatrix.h"
#include "math/QORTolerance.h"
#include "operators/QORMassProperties1D.h"
#include "support/QORTestShapes.h"

namespace {

// The real plate solver and the analytic one, their loading operations logged.
struct Calls final : QORMathPlateFEImp, QORMathPlateSolver {
  Calls() : QORMathPlateFEImp(3, 3, 2) {}
  // Only the level and the presence of a tolerance pointer are logged. The base method is not
  // called, so the array is neither read nor loaded, and empty or default-filled arrays will do in
  // the tests.
  void AddPinpointConstraints(QORIMathPlatePPCArray*, const double* t, int level) override {
    log.push_back("ppc level " + std::to_string(level) + (t ? " tol" : ""));
  }
  // The first percentage is read through the pointer, so this override needs a non-null p.
  void AddPercentPinpointConstraints(QORIMathPlatePPCArray*, const double*,
                                     const double* p) override {
    log.push_back("percent " + std::to_string(*p));
  }
  void AddLinearScalarConstraints(QORIMathPlateLScalarCArray*, const double* t) override {
    log.push_back(std::string("lsc") + (t ? " tol" : ""));
  }
  void AddLinearXYZConstraints(QORIMathPlateLXYZCArray*, const double*) override {
    log.push_back("lxyz");
  }
  // Left out of the log on purpose of the comparisons below, which list loading calls alone.
  void SetLSCCompacted(unsigned char) override {}
  // The analytic solver's calls carry no level or tolerance, so its log shows nothing but the
  // order of the arrays.
  void AddLinearScalarArray(QORIMathPlateLScalarCArray*) override { log.push_back("lsc"); }
  void AddLinearXYZArray(QORIMathPlateLXYZCArray*) override { log.push_back("lxyz"); }
  void AddPinpointArray(QORIMathPlatePPCArray*) override { log.push_back("ppc"); }
  std::vector<std::string> log;
};

// Members are initialised in the order they are declared: the PCurve needs the torus and the
// factory, and the constructor body needs the location, the PCurve and the limits. Keep that
// order. The PCurve runs along v = 1 for u from 0 to 1.
struct Fixture {
  std::unique_ptr<qortest::Torus> torus = std::make_unique<qortest::Torus>(10.0, 3.0);
  QORGeoFactory factory;
  QORPCurve* pcurve = factory.CreatePLine(torus.get(), {0, 1}, {1, 1});
  QORCrvLimits limits{0.0, 1.0};
  QORHolder<QORCContactLocation> location =
      QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
  // Each call makes a new contact on the shared PCurve, and the holder takes over the creator's
  // reference. The default tolerances are the values expected wherever no zone applies.
  QORHolder<QORICContact> contact(short order, double g0 = 0.05, double g1 = 0.5, double g2 = 0.2) {
    return QORHolder<QORICContact>::Adopt(CreateContact(pcurve, &limits, order, 1, g0, g1, g2));
  }
  Fixture() { location->SetPCurve(pcurve, &limits); }
};

TEST(CurveConstraint, ZonesWidenTheContactsTolerances) {
  Fixture f;
  auto contact = f.contact(2);
  QORCurveConstraint c(f.location.get(), contact.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(c.GetNbPoints(), 10);
  EXPECT_EQ(c._IsBound, 1);
  EXPECT_EQ(c.IsSameSense(), 1);
  EXPECT_EQ(c._MaxCrossingAngle, 1e-9);
  EXPECT_EQ(c.GetToleranceG0(0.5), 0.05);
  // Two overlapping zones, the first given backwards.
  for (int order = 0; order < 3; ++order) {
    const double tol[2] = {0.1, 0.3};
    // Put in order, the zones are [0.2, 0.8] and [0.1, 0.6], so both cover [0.2, 0.6]. The scaling
    // by order gives 0.1 and 0.3 for G0, 1 and 3 for G1, 0.01 and 0.03 for G2.
    const double zone[2][2] = {{0.8, 0.2}, {0.1, 0.6}};
    for (int z = 0; z < 2; ++z) {
      // The comma joins both calls into the one statement that the if governs. With a semicolon
      // instead, the second call would run for every order.
      if (order == 0)
        c.AddG0RelaxZone(zone[z][0], zone[z][1], tol[z]),
            c.AddG0RelaxZoneContact(zone[z][0], zone[z][1]);
      if (order == 1)
        c.AddG1RelaxZone(zone[z][0], zone[z][1], tol[z] * 10),
            c.AddG1RelaxZoneContact(zone[z][0], zone[z][1]);
      if (order == 2)
        c.AddG2RelaxZone(zone[z][0], zone[z][1], tol[z] / 10),
            c.AddG2RelaxZoneContact(zone[z][0], zone[z][1]);
    }
  }
  struct Case {
    double t, g0, g1;
  };
  // Where both zones apply, G0 takes the larger tolerance, 0.3, while G1 gives 1.0, that of the
  // zone added first. The limits belong to a zone: 0.2 and 0.8 still get the first zone's values.
  // At 0.15 only the second zone applies, and at 0.05 neither does, which leaves the contact's
  // tolerances.
  for (const Case& k : {Case{0.5, 0.3, 1.0}, Case{0.2, 0.3, 1.0}, Case{0.8, 0.1, 1.0},
                        Case{0.05, 0.05, 0.5}, Case{0.15, 0.3, 3.0}}) {
    EXPECT_EQ(c.GetToleranceG0(k.t), k.g0) << k.t;
    EXPECT_EQ(c.GetToleranceG1(k.t), k.g1) << k.t;
  }
  // A G2 zone below the contact's value: the contact's, reported as from a zone.
  unsigned char fromContact = 9;
  EXPECT_EQ(c.GetToleranceG2(0.5, &fromContact), 0.2);
  EXPECT_EQ(fromContact, 0);
  // 0.95 lies outside both zones, so the flag must turn to 1.
  c.GetToleranceG2(0.95, &fromContact);
  EXPECT_EQ(fromContact, 1);
  EXPECT_EQ(c.GetNbG0RelaxZones(), 2);
  double a, b;
  // Zones are numbered from 1, and the limits come back as they were given, 0.8 first. Code that
  // reads a zone must not expect them in ascending order.
  c.GetG0RelaxZone(1, a, b);
  EXPECT_EQ(a, 0.8);
  c.ClearZones();
  EXPECT_EQ(c.GetToleranceG0(0.5), 0.05);
}

TEST(CurveConstraint, ReferenceAndCurveLengths) {
  Fixture f;
  auto g2 = f.contact(2), g1 = f.contact(1);
  QORCurveConstraint c(f.location.get(), g2.get(), nullptr, nullptr, nullptr);
  double length = 0;
  // For a contact of order 2 the reference length is the diagonal of the support's box.
  ASSERT_EQ(c.GetReferenceLength(length), 0);
  QORMathPoint low, high;
  f.torus->GetBox(low, high);
  EXPECT_NEAR(length, (high - low).Norm(), 1e-12);
  // A length that is too large is cut down to 125000 times the scale factor, not refused.
  c.SetReferenceLength(1e12);
  c.GetReferenceLength(length);
  EXPECT_EQ(length, 125000.0 * QORGetDefaultTolerance()->GetScaleFactor());
  // With a contact of order 1 the call still returns 0 but gives minus infinity, so the return
  // code alone does not tell whether the length can be used.
  c.SetContact(g1.get());
  EXPECT_EQ(c.GetReferenceLength(length), 0);
  EXPECT_EQ(length, -QORMathInfinite);

  // Without a space curve the length is the curve on the surface's: the v = 1 circle
  // of radius 10 + 3 cos 1 over one radian.
  const double radius = 10.0 + 3.0 * std::cos(1.0);
  EXPECT_NEAR(c.GetCurveLength(), radius, 1e-9);
  EXPECT_NEAR(c.GetPCurveLength(), radius, 1e-9);
  // A new location brings its own lengths.
  QORCurve* line = f.factory.CreateLine({0, 0, 0}, {3, 4, 0});
  auto other = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
  other->SetCurve(line, &f.limits);
  // This location holds a space curve and no PCurve. The curve length becomes 5, from the sides 3
  // and 4, and the PCurve length is 0, so neither is left over from the torus.
  c.SetLocation(other.get());
  EXPECT_NEAR(c.GetCurveLength(), 5.0, 1e-12);
  EXPECT_EQ(c.GetPCurveLength(), 0.0);
  EXPECT_EQ(c.GetStartParam(), 0.0);
  EXPECT_EQ(c.GetEndParam(), 1.0);
  // The first argument is the end and the second the value. The two flags are set on opposite
  // ends, which would show a mix-up of ends or of flags.
  c.SetUniformAtEnd(1, 1);
  c.SetEndDropped(0, 1);
  EXPECT_EQ(c.IsUniformAtEnd(1), 1);
  EXPECT_EQ(c.IsUniformAtEnd(0), 0);
  EXPECT_EQ(c.IsEndDropped(0), 1);
  EXPECT_EQ(c.IsEndDropped(1), 0);
}

// The PCurve's length table is made once and serves the discretisation; it follows the
// PCurve that the location holds, whether a projection stores a new one and forgets the
// length or the location's curve is replaced under it.
TEST(CurveConstraint, PCurveLengthTableFollowsThePCurve) {
  Fixture f;
  auto g0 = f.contact(0);
  QORCurveConstraint c(f.location.get(), g0.get(), nullptr, nullptr, nullptr);
  // The PCurve covers one radian of u, so its length equals the radius of the circle: about 11.62
  // at v = 1, 8.75 at v = 2 and 12.63 at v = 0.5.
  const auto circle = [](double v) { return 10.0 + 3.0 * std::cos(v); };  // radius at v
  const QORMassProperties1D* table = c.GetPCurveLengthTable();
  ASSERT_NE(table, nullptr);
  EXPECT_NEAR(c.GetPCurveLength(), circle(1.0), 1e-9);
  EXPECT_EQ(c.GetPCurveLengthTable(), table);
  // The comparison is exact because the length and the table must come from the same integration.
  EXPECT_EQ(table->GetLengthFromParams(0.0, 1.0), c.GetPCurveLength());

  struct Step {
    double v;
    bool forgetLength;  // a projection forgets the length after storing its PCurve
  };
  for (const Step step : {Step{2.0, true}, Step{0.5, false}}) {
    f.location->SetPCurve(f.factory.CreatePLine(f.torus.get(), {0, step.v}, {1, step.v}),
                          &f.limits);
    if (step.forgetLength) {
      // Zero stands for an unknown length, so the next query works it out again from the new
      // PCurve.
      c.SetPCurveLength(0.0);
      EXPECT_NEAR(c.GetPCurveLength(), circle(step.v), 1e-9);
    }
    // The table is asked for again instead of being read through the earlier pointer, since the
    // PCurve it was made for has been replaced.
    EXPECT_NEAR(c.GetPCurveLengthTable()->GetLength(), circle(step.v), 1e-9) << step.v;
  }
  QORCrvLimits none;
  f.location->SetPCurve(nullptr, &none);
  EXPECT_EQ(c.GetPCurveLengthTable(), nullptr);
}

TEST(CurveConstraint, GathersAndLoadsItsArrays) {
  Fixture f;
  auto contact = f.contact(1);
  auto* c = new QORCurveConstraint(f.location.get(), contact.get(), nullptr, nullptr, nullptr);
  const double tol[2] = {0.1, 0.2};
  QORIMathPlatePPCArray* first = CreatePPCArray(2);
  // The constraint takes over the reference it is handed. This extra one keeps the array alive for
  // the test, so that its count can be read after the constraint lets go.
  first->AddRef();
  EXPECT_EQ(c->AddPPCArray(first, tol, 0), 0);
  EXPECT_EQ(c->AddPPCArray(CreatePPCArray(1), nullptr, 1), 0);
  EXPECT_EQ(c->AddPPCArray(CreatePPCArray(1), tol, 2), 0);
  // A null array is accepted with 0 and adds nothing: the logs below show three pinpoint arrays.
  EXPECT_EQ(c->AddPPCArray(nullptr, tol, 2), 0);
  // Empty arrays are refused with 1 and stay the caller's, who releases them.
  QORIMathPlatePPCArray* empty = CreatePPCArray(0);
  EXPECT_EQ(c->AddPPCArray(empty, tol, 3), 1);
  if (empty) empty->Release();
  QORIMathPlateLScalarCArray* emptyLsc = CreateLScalarCArray();
  EXPECT_EQ(c->AddLSCArray(emptyLsc, tol), 1);
  emptyLsc->Release();
  QORIMathPlateLXYZCArray* emptyLxyz = CreateLXYZCArray();
  EXPECT_EQ(c->AddLXYZArray(emptyLxyz, tol), 1);
  emptyLxyz->Release();
  QORIMathPlateLScalarCArray* lsc = CreateLScalarCArray();
  QORIMathPlatePPCArray* one = CreatePPCArray(1);
  lsc->AddConstraint(one, QORMathGridOfPoints(1, 1));
  // Adding a pinpoint array to a linear array leaves the caller's reference with the caller, who
  // releases it here. Arrays handed to the constraint itself are not released afterwards.
  one->Release();
  c->AddLSCArray(lsc, nullptr);
  QORIMathPlateLXYZCArray* lxyz = CreateLXYZCArray();
  QORIMathPlatePPCArray* three = CreatePPCArray(3);
  lxyz->AddConstraint(three, QORMathMxNMatrix(1, 3));
  three->Release();
  c->AddLXYZArray(lxyz, tol);

  Calls fe;
  c->LoadInPlateFE(&fe);
  // Pinpoint arrays come first, in the order they were added, and the null tolerances of the
  // second stay null. Linear-XYZ goes before linear-scalar although it was added later; the
  // analytic solver below gets these two the other way round.
  EXPECT_EQ(fe.log, (std::vector<std::string>{"ppc level 0 tol", "ppc level 1", "ppc level 2 tol",
                                              "lxyz", "lsc"}));
  c->_PercentMode = 1;
  Calls percent;
  c->LoadInPlateFE(&percent);
  EXPECT_EQ(percent.log[2], "percent " + std::to_string(1.0));
  Calls solver;
  c->LoadInPlateSolver(&solver);
  EXPECT_EQ(solver.log, (std::vector<std::string>{"ppc", "ppc", "ppc", "lsc", "lxyz"}));

  c->AddPCurveParam(0.5);
  c->AddSampleUV(new QORSurParam(0.5, 1.0));
  c->InitIsPasMini(3);
  c->SetIsPasMini(2, 1);
  EXPECT_EQ(c->IsPasMini(2), 1);
  c->AddMidPoint(new QORSurParam(0.1, 0.2), 1);
  c->SetG1MidDeviation(0.25);
  // Two references: the test's and the constraint's. Clearing must drop exactly one.
  EXPECT_EQ(first->GetRefCount(), 2u);
  c->ClearDiscretisation();
  EXPECT_EQ(first->GetRefCount(), 1u);
  EXPECT_EQ(c->GetNbSamples(), 0);
  EXPECT_EQ(c->GetG1MidDeviation(), 0.25);  // deviations stay
  // Clearing also frees the flags made by InitIsPasMini, so they must be made again before any
  // query. The death test runs in a child process, and c stays usable here.
  EXPECT_DEATH(c->IsPasMini(1), "AssertionFailed:NULL!=_isPasMini");
  // Numbering starts again at 1 after clearing, so this point is found where the earlier one was.
  c->AddMidPoint(new QORSurParam(0.3, 0.4), 0);
  unsigned char flag = 9;
  EXPECT_EQ(c->GetMidPoint(1, flag)->GetParamU(), 0.3);
  EXPECT_EQ(flag, 0);
  delete c;
  first->Release();
}

}  // namespace

#include "QORGeoPlateUtilities.h"

namespace {
TEST(CurveConstraint, JoinedArrayGoesToTheConstraint) {
  Fixture f;
  auto contact = f.contact(1);
  QORCurveConstraint c(f.location.get(), contact.get(), nullptr, nullptr, nullptr);
  // Makes n pinpoints of order 0 at u0, u0 + 1 and so on, with no displacement.
  auto make = [](int n, double u0) {
    QORIMathPlatePPCArray* a = CreatePPCArray(n);
    for (int i = 0; i < n; ++i)
      a->SetPinpointConstraint(i, QORMathPlatePinpointConstraint({u0 + i, 0}, {}, 0, 0));
    return a;
  };
  QORIMathPlatePPCArray* first = make(1, 0.0);
  QORIMathPlatePPCArray* second = make(2, 10.0);
  second->AddRef();
  const double tol[3] = {0.1, 0.2, 0.3};
  // The count must be the sum of both sizes, here 1 + 2, with one tolerance per pinpoint. The
  // single log entry below shows that one joined array arrives.
  EXPECT_EQ(QORGeoPlateUtilities::JoinPPCArrays(&c, 3, first, second, tol, 2), 0);
  EXPECT_EQ(second->GetRefCount(), 1u);  // released by the join
  Calls fe;
  c.LoadInPlateFE(&fe);
  EXPECT_EQ(fe.log, (std::vector<std::string>{"ppc level 2 tol"}));
  // A second array one pinpoint short: nothing handed over.
  QORIMathPlatePPCArray* third = make(1, 0.0);
  const double tol4[4] = {};
  // The arrays hold 1 + 2 = 3 pinpoints where 4 are announced, so the join returns 1.
  EXPECT_EQ(QORGeoPlateUtilities::JoinPPCArrays(&c, 4, third, second, tol4, 0), 1);
  EXPECT_EQ(QORGeoPlateUtilities::JoinPPCArrays(nullptr, 3, nullptr, nullptr, tol, 0), 1);
}
}  // namespace
