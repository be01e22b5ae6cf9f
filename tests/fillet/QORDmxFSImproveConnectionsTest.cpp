// The fillet-connection improvement: disturbed fillets brought back onto their supports and
// their neighbours, measured against the planes' and the neighbours' own formulas.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "GeoPlate/src/operators/QORDmxFSImproveConnections.h"
#include "QORDmxFSImproveConnections.h"
#include "fillet/QORFilletScene.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORPCurve.h"
#include "support/QORTestSupport.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

using namespace qorfillet;

constexpr double kTolG0 = 0.001, kTolG1 = 0.5;
const QORMathVector kFloorNormal(0.0, 0.0, 1.0), kWallNormal(1.0, 0.0, 0.0);

/// The gaps of a border of iOther to iSurf, which should pass through it: each sample has its
/// foot anywhere on iSurf (a grid search polished by Newton steps), points and normals.
inline Gaps BorderOntoSurface(const QORSurface& iOther, Border iOtherBorder,
                              const QORSurface& iSurf, int iSamples = 200) {
  Gaps gaps;
  for (int k = 0; k <= iSamples; ++k) {
    const QORSurParam uv = BorderParam(iOther, iOtherBorder, k, iSamples);
    const QORMathPoint p = iOther.EvalPoint(uv);
    const QORSurParam foot = qorfill::Foot(iSurf, p);
    const QORMathVector n = NormalAt(iOther, uv.GetParamU(), uv.GetParamV());
    gaps.Take(iSurf.EvalPoint(foot).DistanceTo(p),
              NormalAt(iSurf, foot.GetParamU(), foot.GetParamV()).AngleTo(n));
  }
  return gaps;
}

struct Operator {
  explicit Operator(QORGeoFactory* iFactory)
      : op(QORCreateDmxFSImproveFilletSurfaces(iFactory, config)) {}
  ~Operator() { QORSoftwareConfigurationRelease(config); }
  Operator(const Operator&) = delete;
  Operator& operator=(const Operator&) = delete;
  QORDmxImproveFilletSurfaces* operator->() const { return op.get(); }
  QORSurface* Result() const {
    QORSurface* result = nullptr;
    return op->GetResult(result);
  }
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  std::unique_ptr<QORDmxImproveFilletSurfaces> op;
};

// The borders of a fillet made by MakeFillet: on the floor, on the wall, at y low, at y high.
struct Borders {
  Border floor, wall, start, end;
};
Borders BordersOf(int d) {
  if (d == 2) return {{false, false}, {false, true}, {true, false}, {true, true}};
  return {{true, false}, {true, true}, {false, false}, {false, true}};
}

struct Case {
  int d;
  int mode;
  Disturbance disturbance;
};
std::string Name(const testing::TestParamInfo<Case>& i) {
  const char name[] = {'d', static_cast<char>('0' + i.param.d),    'm', 'o', 'd',
                       'e', static_cast<char>('0' + i.param.mode), '\0'};
  return name;
}

class ImproveFillet : public testing::TestWithParam<Case> {};

TEST_P(ImproveFillet, BringsADisturbedFilletBackOntoItsSupports) {
  const auto [d, mode, disturbance] = GetParam();
  QORGeoFactory factory;
  QORPlane* floor = MakeFloor(factory);
  QORPlane* wall = MakeWall(factory);
  QORNurbsSurface* fillet = MakeFillet(factory, 0.0, kUniform, d == 2, disturbance);
  const Borders b = BordersOf(d);
  // The disturbance is there before the run.
  const Gaps before = BorderToPlane(*fillet, b.floor, kFloorNormal);
  ASSERT_NEAR(before.distance, disturbance.miss, 1e-12);
  ASSERT_NEAR(before.angleDegrees, disturbance.tiltDegrees, 1e-9);
  const int objects = factory.GetNumberOfObjects();

  Operator op(&factory);
  op->SetInputs(floor, wall, fillet, d, nullptr, -1, nullptr, -1);
  op->SetMode(mode);
  ASSERT_EQ(op->Run(), 1);
  QORSurface* result = op.Result();
  ASSERT_NE(result, nullptr);
  for (const auto& [border, normal] : {std::pair{b.floor, kFloorNormal}, {b.wall, kWallNormal}}) {
    const Gaps gaps = BorderToPlane(*result, border, normal);
    EXPECT_LE(gaps.distance, kTolG0);
    EXPECT_LE(gaps.angleDegrees, kTolG1);
  }
  // What the run made for itself is gone; the result is the caller's.
  EXPECT_EQ(factory.GetNumberOfObjects(), objects + 1);
}

// Chained: the previous fillet (exact) ends where this one starts, and this one keeps its own
// far border for the next fillet, which is exact. Two disturbances: a bump that leaves both
// ends exact, and rows that miss everything but the far end, so that the start misses the
// previous fillet by the whole disturbance.
TEST_P(ImproveFillet, ChainedFilletMeetsItsSupportsAndBothNeighbours) {
  const auto [d, mode, disturbance] = GetParam();
  constexpr std::array<double, 4> kStartOff = {1.0, 1.0, 1.0, 0.0};
  for (const auto& rows : {kBump, kStartOff}) {
    QORGeoFactory factory;
    QORPlane* floor = MakeFloor(factory);
    QORPlane* wall = MakeWall(factory);
    QORNurbsSurface* previous = MakeFillet(factory, -kLength, kExact, d == 2);
    QORNurbsSurface* fillet = MakeFillet(factory, 0.0, rows, d == 2, disturbance);
    QORNurbsSurface* own = MakeFillet(factory, 0.0, kExact, d == 2);
    const Borders b = BordersOf(d);
    const QORUVBox& box = fillet->GetLimits().GetBox();
    QORPCurve* next = d == 2
                          ? factory.CreatePLine(fillet, {box.uMax, box.vMin}, {box.uMax, box.vMax})
                          : factory.CreatePLine(fillet, {box.uMin, box.vMax}, {box.uMax, box.vMax});
    const bool startOff = rows[0] != 0.0;
    ASSERT_GE(BorderToPlane(*fillet, b.floor, kFloorNormal).distance, 0.9 * disturbance.miss);
    const Gaps startBefore = BorderToBorder(*fillet, b.start, *previous, b.end);
    ASSERT_GE(startBefore.distance, startOff ? 0.9 * disturbance.miss : 0.0);
    ASSERT_GE(startBefore.angleDegrees, startOff ? 0.9 * disturbance.tiltDegrees : 0.0);
    const int objects = factory.GetNumberOfObjects();

    Operator op(&factory);
    op->SetInputs(floor, wall, fillet, d, previous, -1, next, 1);
    op->SetMode(mode);
    ASSERT_EQ(op->Run(), 1) << startOff;
    QORSurface* result = op.Result();
    ASSERT_NE(result, nullptr);
    const Gaps onFloor = BorderToPlane(*result, b.floor, kFloorNormal);
    const Gaps onWall = BorderToPlane(*result, b.wall, kWallNormal);
    // Contacts on the neighbour's curve (mode 0) make the fillet pass through it; contacts
    // that map the fillet's border onto it make that border follow it.
    const Gaps toPrevious = mode == 0 ? BorderOntoSurface(*previous, b.end, *result)
                                      : BorderToBorder(*result, b.start, *previous, b.end);
    const Gaps toNext = BorderToBorder(*result, b.end, *own, b.end);
    for (const auto& [what, gaps] : {std::pair{"floor", onFloor},
                                     {"wall", onWall},
                                     {"previous", toPrevious},
                                     {"next", toNext}}) {
      EXPECT_LE(gaps.distance, kTolG0) << what << (startOff ? ", start off" : ", bump");
      EXPECT_LE(gaps.angleDegrees, kTolG1) << what << (startOff ? ", start off" : ", bump");
    }
    EXPECT_EQ(factory.GetNumberOfObjects(), objects + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(AllDirectionsAndModes, ImproveFillet,
                         testing::Values(Case{2, 0, kDisturbed}, Case{2, 1, kDisturbed},
                                         Case{1, 0, kDisturbed}, Case{1, 1, kDisturbed}),
                         Name);

}  // namespace
