// The fillet-connection improvement's codes, choices and traces: what a run refuses, when it
// has nothing to do, how it picks the borders it keeps, and what it leaves in the factory.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "QORDmxFSImproveConnections.h"
#include "fillet/QORFilletScene.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "operators/QOREdgeCurve.h"
#include "support/QORTestSupport.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

using namespace qorfillet;

constexpr double kTolG0 = 0.001, kTolG1 = 0.5;
const QORMathVector kFloorNormal(0.0, 0.0, 1.0), kWallNormal(1.0, 0.0, 0.0);

// A floor, a wall and a disturbed fillet between them (d = 2), and the operator.
struct Scene {
  Scene() : op(QORCreateDmxFSImproveFilletSurfaces(&factory, config)) {}
  ~Scene() {
    op.reset();
    QORSoftwareConfigurationRelease(config);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  QORSurface* Result() const {
    QORSurface* result = nullptr;
    return op->GetResult(result);
  }
  int Count(const std::string& iText, const std::string& iWhat) const {
    int n = 0;
    for (auto at = iText.find(iWhat); at != std::string::npos; at = iText.find(iWhat, at + 1)) ++n;
    return n;
  }

  QORGeoFactory factory;
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORPlane* floor = MakeFloor(factory);
  QORPlane* wall = MakeWall(factory);
  QORNurbsSurface* fillet = MakeFillet(factory, 0.0, kUniform, true);
  std::unique_ptr<QORDmxImproveFilletSurfaces> op;
};

TEST(ImproveFilletRun, MissingInputsGiveNothing) {
  // Without a factory nothing can be made.
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  std::unique_ptr<QORDmxImproveFilletSurfaces> orphan(
      QORCreateDmxFSImproveFilletSurfaces(nullptr, config));
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->Run(), 0);
  QORSoftwareConfigurationRelease(config);

  struct Inputs {
    const char* what;
    bool support0, support1, fillet;
    int d;
  };
  for (const Inputs& in :
       {Inputs{"never set", false, false, false, 0}, Inputs{"no support 0", false, true, true, 2},
        Inputs{"no support 1", true, false, true, 2}, Inputs{"no fillet", true, true, false, 2},
        Inputs{"no fillet, d = 1", true, true, false, 1}, Inputs{"d = 0", true, true, true, 0},
        Inputs{"d = 3", true, true, true, 3}}) {
    Scene s;
    const int objects = s.factory.GetNumberOfObjects();
    if (in.d != 0 || in.support0)
      s.op->SetInputs(in.support0 ? s.floor : nullptr, in.support1 ? s.wall : nullptr,
                      in.fillet ? s.fillet : nullptr, in.d, nullptr, -1, nullptr, -1);
    EXPECT_EQ(s.op->Run(), 0) << in.what;
    EXPECT_EQ(s.Result(), nullptr) << in.what;
    EXPECT_EQ(s.factory.GetNumberOfObjects(), objects) << in.what;
  }
}

// A wall that the fillet's border reaches over only a share of its length: its projection
// is kept from 0.98 of the border's chord on; below, the wall side has no constraint and
// one support alone leaves nothing to improve.
TEST(ImproveFilletRun, ShortProjectionLeavesItsSideOut) {
  for (const double share : {0.97, 0.99, 0.0}) {
    Scene s;
    const double length = share * kLength;
    // share 0: the wall lies where the border has no normal foot at all.
    QORPlane* wall =
        share > 0.0 ? s.factory.CreatePlane({0.0, 0.0, -5.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
                                            QORSurLimits({0.0, 0.0}, {length, 50.0}))
                    : s.factory.CreatePlane({0.0, 200.0, -5.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
                                            QORSurLimits({0.0, 0.0}, {10.0, 50.0}));
    const int objects = s.factory.GetNumberOfObjects();
    s.op->SetInputs(s.floor, wall, s.fillet, 2, nullptr, -1, nullptr, -1);
    qortest::TraceCapture trace;
    EXPECT_EQ(s.op->Run(), 1) << share;
    const bool kept = share > 0.98;
    EXPECT_EQ(s.Count(trace.Text(),
                      " QORDmxFSImproveConnections:: Projection des traces RATIO "
                      "traceProjected/Trace[iTrace] : "),
              share > 0.0 && !kept ? 1 : 0)
        << share;
    EXPECT_EQ(s.Count(trace.Text(), " _Builder, err : "), kept ? 1 : 0) << share;
    EXPECT_EQ(s.Result() != nullptr, kept) << share;
    EXPECT_EQ(s.factory.GetNumberOfObjects(), objects + (kept ? 1 : 0)) << share;
  }
}

// Traces on the supports, 0.03 inside the lines where the fillet's borders fall: the fillet
// is brought onto them, tangent to the planes there, whether its contacts lie on the traces
// or map its borders onto them (each trace point has its foot on the result, found by a
// search of its own).
TEST(ImproveFilletRun, SupportTracesAreWhereTheFilletConnects) {
  for (const int mode : {0, 1}) {
    Scene s;
    const double at = kRadius - 0.03 + 5.0;
    // Floor parameters are (x + 5, y + 50), wall parameters (y + 50, z + 5).
    QORPLine* onFloor = s.factory.CreatePLine(s.floor, {at, 50.0}, {at, 90.0});
    QORPLine* onWall = s.factory.CreatePLine(s.wall, {90.0, at}, {50.0, at});
    QORNurbsSurface* fillet = s.fillet;
    s.op->SetInputs(s.floor, s.wall, fillet, 2, nullptr, -1, nullptr, -1);
    s.op->SetSupportTraces(onFloor, onWall);
    s.op->SetMode(mode);
    ASSERT_EQ(s.op->Run(), 1);
    ASSERT_NE(s.Result(), nullptr);
    for (const auto& [trace, normal] : {std::pair{onFloor, kFloorNormal}, {onWall, kWallNormal}})
      for (int k = 0; k <= 40; ++k) {
        const QORMathPoint p = trace->EvalPoint(k / 40.0);
        const QORSurParam foot = qorfill::Foot(*s.Result(), p);
        EXPECT_LE(s.Result()->EvalPoint(foot).DistanceTo(p), kTolG0) << mode << " " << k;
        const double angle =
            NormalAt(*s.Result(), foot.GetParamU(), foot.GetParamV()).AngleTo(normal);
        EXPECT_LE(std::min(angle, 180.0 - angle), kTolG1) << mode << " " << k;
      }
  }
}

// Contacts with a map need the fillet's border and the neighbour's curve to make one edge.
// Where they lie 1.0 apart (more than a hundredth of their length) no edge is made and the
// contact holds no order: the run ends with 0 and leaves nothing, instead of handing back
// the unchanged fillet as improved.
TEST(ImproveFilletRun, MappedContactWithoutEdgeFails) {
  struct Row {
    const char* what;
    int d;
    bool disturbedFillet, previous;
  };
  constexpr Disturbance kParted = {1.0, 2.0};
  for (const Row& row :
       {Row{"supports, d = 2", 2, true, false}, Row{"supports, d = 1", 1, true, false},
        Row{"previous fillet", 2, false, true}}) {
    Scene s;
    QORNurbsSurface* fillet =
        MakeFillet(s.factory, 0.0, row.disturbedFillet ? kUniform : kExact, row.d == 2, kParted);
    // The previous fillet misses this one's start by 1.0 and 2 degrees.
    QORNurbsSurface* previous =
        row.previous ? MakeFillet(s.factory, -kLength, kUniform, row.d == 2, kParted) : nullptr;
    const int objects = s.factory.GetNumberOfObjects();
    s.op->SetInputs(s.floor, s.wall, fillet, row.d, previous, -1, nullptr, -1);
    s.op->SetMode(1);
    qortest::TraceCapture trace;
    EXPECT_EQ(s.op->Run(), 0) << row.what;
    EXPECT_EQ(s.Result(), nullptr) << row.what;
    EXPECT_EQ(s.Count(trace.Text(), " _Builder, err : "), 0) << row.what;
    EXPECT_EQ(s.factory.GetNumberOfObjects(), objects) << row.what;
  }
}

TEST(ImproveFilletRun, PlateCoefficientChoosesTheNormalisation) {
  struct Row {
    double coefficient;
    const char* line;
  };
  for (const Row& row :
       {Row{1.0, "coeff plate =1\n"}, Row{9.99, "coeff plate =1\n"}, Row{10.0, "coeff plate =5\n"},
        Row{49.9, "coeff plate =5\n"}, Row{50.0, "coeff plate =2.5\n"}}) {
    Scene s;
    s.op->SetInputs(s.floor, s.wall, nullptr, 2, nullptr, -1, nullptr, -1);
    s.op->SetPlateCoefficient(row.coefficient);
    qortest::TraceCapture trace;
    EXPECT_EQ(s.op->Run(), 0);
    EXPECT_NE(trace.Text().find(row.line), std::string::npos) << row.coefficient;
  }
}

TEST(ImproveFilletRun, HeaderTracesNameTheSettings) {
  Scene s;
  s.op->SetInputs(s.floor, s.wall, nullptr, 2, nullptr, -1, nullptr, -1);
  s.op->SetContinuities(0, 1, 2);
  s.op->SetPlateParameters(5, 4, 12, 1, 0);
  qortest::TraceCapture trace;
  s.op->Run();
  EXPECT_EQ(trace.Text().rfind(" #################################### \n"
                               " #### continuite supports : 1\n"
                               " #### continuite interne  : 2\n"
                               " #### max segments  : 12\n",
                               0),
            0u);
}

// Curvature asked along the supports: the plate is of degree 4, so the G2 contacts are taken
// and the fillet still meets both planes in position and tangency.
TEST(ImproveFilletRun, CurvatureContinuityIsAccepted) {
  Scene s;
  s.op->SetInputs(s.floor, s.wall, s.fillet, 2, nullptr, -1, nullptr, -1);
  s.op->SetContinuities(2, 2, 1);
  ASSERT_EQ(s.op->Run(), 1);
  ASSERT_NE(s.Result(), nullptr);
  for (const auto& [border, normal] :
       {std::pair{Border{false, false}, kFloorNormal}, {Border{false, true}, kWallNormal}}) {
    const Gaps gaps = BorderToPlane(*s.Result(), border, normal);
    EXPECT_LE(gaps.distance, kTolG0);
    EXPECT_LE(gaps.angleDegrees, kTolG1);
  }
}

// A tangency that cannot be reached: the previous fillet leans 10 degrees off the planes, so
// its corners cannot meet both. Without a second run the improvement fails at once; with
// it the run is made again with more spans, and fails as well. Nothing stays behind.
TEST(ImproveFilletRun, MissedTangencyFailsWithOrWithoutASecondRun) {
  for (const int noRetry : {1, 0}) {
    Scene s;
    QORNurbsSurface* previous = MakeFillet(s.factory, -kLength, kUniform, true, {0.0, 10.0});
    const int objects = s.factory.GetNumberOfObjects();
    s.op->SetInputs(s.floor, s.wall, s.fillet, 2, previous, -1, nullptr, -1);
    s.op->SetPlateParameters(6, 6, 20, 1, noRetry);
    qortest::TraceCapture trace;
    EXPECT_EQ(s.op->Run(), 0) << noRetry;
    EXPECT_EQ(s.Result(), nullptr) << noRetry;
    EXPECT_EQ(s.Count(trace.Text(), " #################################### On n'a pas le G1 "),
              noRetry ? 0 : 1);
    EXPECT_EQ(s.factory.GetNumberOfObjects(), objects) << noRetry;
  }
}

// The same leaning previous fillet under a G1 tolerance wide enough for its 10 degrees: the
// contacts and the check take the tolerances given. The fillet cannot meet the floor and
// the wall within 0.001 where it meets the previous fillet (the check measures 3.4e-3
// there), so with that G0 tolerance nothing is improved; with 0.01 the first run is
// accepted, and the fillet meets both planes within the tolerances given at dense samples
// of its whole borders.
TEST(ImproveFilletRun, TheTolerancesGivenDecideTheCheck) {
  constexpr double kLooseG1 = 15.0;
  constexpr int kSamples = 200;
  for (const double tolG0 : {kTolG0, 10.0 * kTolG0}) {
    Scene s;
    QORNurbsSurface* previous = MakeFillet(s.factory, -kLength, kUniform, true, {0.0, 10.0});
    s.op->SetInputs(s.floor, s.wall, s.fillet, 2, previous, -1, nullptr, -1);
    s.op->SetPlateParameters(6, 6, 20, 1, 1);
    s.op->SetTolerances(tolG0, kLooseG1, 0.05, 0.5);
    if (tolG0 == kTolG0) {
      EXPECT_EQ(s.op->Run(), 0);
      EXPECT_EQ(s.Result(), nullptr);
      continue;
    }
    ASSERT_EQ(s.op->Run(), 1);
    const QORSurface* result = s.Result();
    ASSERT_NE(result, nullptr);
    for (const auto& [border, normal] :
         {std::pair{Border{false, false}, kFloorNormal}, {Border{false, true}, kWallNormal}}) {
      Gaps gaps;
      for (int k = 0; k <= kSamples; ++k) {
        const QORSurParam uv = BorderParam(*result, border, k, kSamples);
        gaps.Take(std::abs(QORMathVector(result->EvalPoint(uv)).Dot(normal)),
                  NormalAt(*result, uv.GetParamU(), uv.GetParamV()).AngleTo(normal));
      }
      EXPECT_LE(gaps.distance, tolG0);
      EXPECT_LE(gaps.angleDegrees, kLooseG1);
    }
  }
}

// Both connection continuities asked of a fillet without neighbours: its two connection
// borders keep their poles, so a fillet exact at its ends keeps its ends. Across the
// other direction (d = 1) the bump cannot be brought within 0.001 of the planes (the
// check measures 0.0019 after the second run): nothing is improved, and the trace shows
// the same connection borders kept.
TEST(ImproveFilletRun, BothConnectionsKeptWithoutNeighbours) {
  for (const int d : {2, 1}) {
    Scene s;
    QORNurbsSurface* bump = MakeFillet(s.factory, 0.0, kBump, d == 2);
    QORNurbsSurface* own = MakeFillet(s.factory, 0.0, kExact, d == 2);
    s.op->SetInputs(s.floor, s.wall, bump, d, nullptr, 1, nullptr, 1);
    qortest::TraceCapture trace;
    const int improved = s.op->Run();
    const std::string next =
        d == 2 ? " isoparNext = 0\n isoparPrev = 1\n" : " isoparNext = 2\n isoparPrev = 3\n";
    EXPECT_NE(trace.Text().find(" PrevNext 6 isopars \n" + next), std::string::npos) << d;
    if (d == 1) {
      EXPECT_EQ(improved, 0);
      continue;
    }
    ASSERT_EQ(improved, 1);
    const Border ends[2] = {{d == 2, false}, {d == 2, true}};
    for (const Border end : ends) {
      const Gaps gaps = BorderToBorder(*s.Result(), end, *own, end);
      EXPECT_LE(gaps.distance, kTolG0) << d;
      EXPECT_LE(gaps.angleDegrees, kTolG1) << d;
    }
  }
}

// The previous connection in its three forms. An edge curve of two curves on surfaces is
// met through the map between them; a curve on the fillet asked to stay is kept; an edge
// curve whose second curve lies in space is refused.
TEST(ImproveFilletRun, PreviousConnectionKinds) {
  Scene s;
  QORNurbsSurface* previous = MakeFillet(s.factory, -kLength, kExact, true);
  QORNurbsSurface* bump = MakeFillet(s.factory, 0.0, kBump, true);
  QORPLine* start = s.factory.CreatePLine(bump, {0.0, 0.0}, {0.0, 1.0});
  QORPLine* end = s.factory.CreatePLine(previous, {1.0, 0.0}, {1.0, 1.0});
  std::unique_ptr<QOREdgeCurveComputation> computation(
      QORCreateEdgeCurveComputation(&s.factory, s.config, start, end));
  computation->SetLimits(start->GetLimits(), end->GetLimits());
  ASSERT_EQ(computation->Run(), 0);
  QOREdgeCurve* edge = computation->GetEdgeCurve();
  ASSERT_NE(edge, nullptr);
  {
    qortest::TraceCapture trace;
    s.op->SetInputs(s.floor, s.wall, bump, 2, edge, -1, nullptr, -1);
    ASSERT_EQ(s.op->Run(), 1);
    EXPECT_NE(trace.Text().find(" PrevNext 1 _ContactMapX \n"), std::string::npos);
    const Gaps gaps = BorderToBorder(*s.Result(), {true, false}, *previous, {true, true});
    EXPECT_LE(gaps.distance, kTolG0);
    EXPECT_LE(gaps.angleDegrees, kTolG1);
  }
  {
    // Kept up to tangency, and the far border opposite it too, whose poles stay.
    qortest::TraceCapture trace;
    s.op->SetInputs(s.floor, s.wall, bump, 2, start, 1, nullptr, 1);
    ASSERT_EQ(s.op->Run(), 1);
    EXPECT_NE(trace.Text().find(" PrevNext 3 connexion prev a fixer \n"), std::string::npos);
    EXPECT_NE(trace.Text().find(" PrevNext 4 isopar U \n isoparNext = 1\n isoparPrev = -1\n"),
              std::string::npos);
    QORNurbsSurface* own = MakeFillet(s.factory, 0.0, kExact, true);
    const Gaps gaps = BorderToBorder(*s.Result(), {true, true}, *own, {true, true});
    EXPECT_LE(gaps.distance, kTolG0);
    EXPECT_LE(gaps.angleDegrees, kTolG1);
  }
  {
    // A straight line on the floor, and the same line in space.
    QORPLine* onFloor = s.factory.CreatePLine(s.floor, {5.0, 50.0}, {5.0, 90.0});
    QORLine* line = s.factory.CreateLine(onFloor->EvalPoint(0.0), onFloor->EvalPoint(1.0));
    std::unique_ptr<QOREdgeCurveComputation> mixed(
        QORCreateEdgeCurveComputation(&s.factory, s.config, onFloor, line));
    mixed->SetLimits(onFloor->GetLimits(), line->GetLimits());
    ASSERT_EQ(mixed->Run(), 0);
    ASSERT_NE(mixed->GetEdgeCurve(), nullptr);
    const int objects = s.factory.GetNumberOfObjects();
    qortest::TraceCapture trace;
    s.op->SetInputs(s.floor, s.wall, bump, 2, mixed->GetEdgeCurve(), -1, nullptr, -1);
    EXPECT_EQ(s.op->Run(), 0);
    EXPECT_NE(trace.Text().find("*** ERROR : null object"), std::string::npos);
    EXPECT_EQ(s.factory.GetNumberOfObjects(), objects);
  }
}

}  // namespace
