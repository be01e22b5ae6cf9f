// Holes with a corner or a side where the neighbour's parametrisation degenerates: a row of
// NURBS poles collapsed to one point, on a nearly flat fan, on a sphere and at the apex of
// a cone. There Du × Dv vanishes (its rounding is all that is left of Du), and a fill's
// gap changes on the scale of the distance to that point. Every deviation reported for a
// side is held against the sweep's oracle (the result's poles evaluated by a code of its
// own, 200 samples a side, its own nearest-point search), outside the relaxed zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "QORGeoFilling.h"
#include "QORSweepDegenerate.h"
#include "QORSweepRun.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "support/QORTestChild.h"

namespace qorsweep {
namespace {

constexpr unsigned kSeconds = 120;
constexpr int kMaxSides = 4;
constexpr int kSamples = 200;
constexpr double kTolG1 = 0.5, kTolG2 = 0.05;
// Sampled gaps below this share of their tolerance are not held against a report.
constexpr double kFloorShare = 0.1;

// The flat poles: a bicubic and a biquintic fan about the origin, and a biquintic one with
// wavy rows far from it, as a model places its faces.
enum class Degenerate { kFlatCubic, kFlatQuintic, kWavyQuinticAway, kSphere, kCone };

// A fan of Bézier degree p in both directions over iAngle (radians) and the radius iRadius:
// the poles of row j on the circle of radius iRadius j / p at the height z[j], raised from
// the third row on by iWave r sin 3θ, and moved by iAt; row 0 all at iAt. z[1] = 0: the
// tangent plane at the pole is z = 0. Away from the origin the pole's Du is the rounding of
// coinciding poles, not 0.
struct FanShape {
  int p = 3;
  double angle = 2.0, radius = 30.0;
  std::vector<double> z;
  double wave = 0.0;
  Vec3 at{};
};

NurbsData Fan(const FanShape& iFan) {
  NurbsData s;
  const int p = iFan.p;
  s.degreeU = s.degreeV = p;
  s.knotsU.assign(p + 1, 0.0);
  s.knotsU.insert(s.knotsU.end(), p + 1, 1.0);
  s.knotsV = s.knotsU;
  for (int i = 0; i <= p; ++i)
    for (int j = 0; j <= p; ++j) {
      const double angle = iFan.angle * i / p, r = iFan.radius * j / p;
      const double wave = j >= 2 ? iFan.wave * r * std::sin(3.0 * angle) : 0.0;
      s.poles.push_back({iFan.at[0] + r * std::cos(angle), iFan.at[1] + r * std::sin(angle),
                         iFan.at[2] + iFan.z[j] + wave});
    }
  return s;
}

// A NURBS surface scaled by iScale about the origin.
NurbsData Scaled(NurbsData iSurface, double iScale) {
  Place(iSurface, iScale, {0.0, 0.0, 0.0});
  return iSurface;
}

NurbsData MakeDegenerate(Degenerate iKind) {
  switch (iKind) {
    case Degenerate::kFlatCubic:
      return Fan({3, 2.0, 30.0, {0.0, 0.0, -1.0, -4.0}});
    case Degenerate::kFlatQuintic:
      return Fan({5, 2.0, 30.0, {0.0, 0.0, -0.5, -1.0, -2.0, -4.0}});
    case Degenerate::kWavyQuinticAway:
      return Fan({5, 2.5, 5.0, {0.0, 0.0, -0.2, 0.3, -0.5, -1.5}, 0.2, {812.5, -433.3, 291.7}});
    case Degenerate::kSphere:
      return Scaled(SphereOctant(), 50.0);  // its pole at v = 1
    case Degenerate::kCone:
      return Scaled(ConeQuarter(1.0), 30.0);  // base radius 30, height 30
  }
  return {};
}

enum class Shape {
  kMeridians,     // two parameter lines to the pole and one across: the pole a side of its own
  kDiagonals,     // two slanted lines meeting at the pole, one across
  kCornerOfFour,  // four sides, one corner at the pole
};

// The hole in the neighbour's parameters; the pole row at v = 0 (fans) or v = 1.
std::vector<Side> MakeHole(Degenerate iKind, Shape iShape) {
  const bool fan = iKind != Degenerate::kSphere && iKind != Degenerate::kCone;
  const double ua = 0.2, ub = 0.8, pole = fan ? 0.0 : 1.0, far = fan ? 0.6 : 0.5;
  const double um = 0.5 * (ua + ub), vm = 0.5 * (pole + far);
  std::vector<std::array<double, 2>> corners;
  switch (iShape) {
    case Shape::kMeridians:
      corners = {{ua, pole}, {ua, far}, {ub, far}, {ub, pole}};
      break;
    case Shape::kDiagonals:
      corners = {{ua, far}, {ub, far}, {um, pole}};
      break;
    case Shape::kCornerOfFour:
      corners = {{ua, pole}, {ua, far}, {ub, far}, {ub, vm}};
      break;
  }
  std::vector<Side> sides;
  for (std::size_t k = 0; k < corners.size(); ++k)
    sides.push_back({corners[k], corners[(k + 1) % corners.size()]});
  return sides;
}

struct PoleCase {
  Degenerate kind;
  Shape shape;
  int level;
  short order;
  double tolG0;
};

void PrintTo(const PoleCase& c, std::ostream* os) {
  static const char* const kKinds[] = {"bicubic flat pole", "biquintic flat pole",
                                       "wavy biquintic flat pole far from the origin",
                                       "sphere pole", "cone apex"};
  static const char* const kShapes[] = {"meridians", "diagonals", "corner of four"};
  *os << kKinds[static_cast<int>(c.kind)] << ", " << kShapes[static_cast<int>(c.shape)]
      << ", level " << c.level << ", G" << c.order << ", G0 " << c.tolG0;
}

// What a fill did, for the pipe from its child.
struct PoleOutcome {
  int code = -1;
  bool surface = false;
  int sides = 0;
  std::array<bool, kMaxSides> point{};  // the side is one point in space
  std::array<std::array<double, 3>, kMaxSides> reported{};
  std::array<std::array<double, 3>, kMaxSides> sampled{};  // outside the relaxed zones
};

PoleOutcome FillAndSample(const PoleCase& c) {
  PoleOutcome o;
  QORGeoFactory factory;
  const NurbsData neighbour = MakeDegenerate(c.kind);
  QORNurbsSurface* support = MakeNeighbour(factory, neighbour);
  const std::vector<Side> sides = MakeHole(c.kind, c.shape);
  std::vector<QORPLine*> lines;
  for (const Side& side : sides)
    lines.push_back(factory.CreatePLine(support, {side.a[0], side.a[1]}, {side.b[0], side.b[1]}));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* line : lines)
    fill->AddConstraint(line, line->GetLimits(), c.order, 1, c.tolG0, kTolG1, kTolG2);
  fill->SetLevel(c.level);
  o.code = fill->Run();
  const QORNurbsSurface* surface = fill->GetSurface();
  NurbsData result;
  o.surface = surface && ReadResult(*surface, result);
  if (!o.surface) return o;
  // From level 4 on G2 is the gap of the normal curvatures across the side, below by the
  // mean and Gaussian curvatures.
  const bool across = c.level >= 4 && c.order == 2;
  int incompatibilities = 0;
  const std::vector<Kept> kept = KeptShares(*fill, lines, incompatibilities);
  o.sides = static_cast<int>(sides.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    const Frame a = neighbour.Eval(sides[i].a[0], sides[i].a[1]);
    const Frame b = neighbour.Eval(sides[i].b[0], sides[i].b[1]);
    o.point[i] = std::hypot(a.s[0] - b.s[0], a.s[1] - b.s[1], a.s[2] - b.s[2]) < 1e-9;
    o.reported[i] = {fill->GetG0MaxDeviation(index), fill->GetG1MaxDeviation(index),
                     fill->GetG2MaxDeviation(index)};
    const Gaps g = SampleSide(result, neighbour, sides[i], kSamples, kept[i].from, kept[i].to);
    o.sampled[i] = {g.distance, g.angleDegrees, across ? g.curvature : g.meanGaussian};
  }
  return o;
}

class DegenerateCorner : public ::testing::TestWithParam<PoleCase> {};

// Each side's report is at least what the oracle samples, up to the slack of the sweep
// (Outcome::kReportSlack): a bump of the gap two of the check's steps wide loses at most a
// quarter between its samples. Near the degenerate point the check reads a series of
// samples, a thousandth of the side in and doubling, so a gap that grows towards the
// point (a cone's curvature grows as the inverse of the distance) is read at least as
// close as the oracle's first sample, which lies 1/400 of the side in.
TEST_P(DegenerateCorner, ReportsAtLeastTheSampledGaps) {
  const PoleCase c = GetParam();
  const auto child = qortest::RunInChild<PoleOutcome>([c] { return FillAndSample(c); }, kSeconds);
  ASSERT_TRUE(child.finished) << "signal " << child.signal << (child.threw ? ", threw" : "");
  const PoleOutcome& o = child.value;
  ASSERT_EQ(o.code, 0);
  ASSERT_TRUE(o.surface);
  const double tol[3] = {c.tolG0, kTolG1, kTolG2};
  for (int i = 0; i < o.sides; ++i) {
    if (o.point[i]) continue;
    for (int g = 0; g <= c.order; ++g) {
      if (o.sampled[i][g] <= kFloorShare * tol[g]) continue;
      EXPECT_GE(Outcome::kReportSlack * o.reported[i][g], o.sampled[i][g])
          << "side " << i + 1 << ", G" << g;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Family, DegenerateCorner,
    ::testing::Values(PoleCase{Degenerate::kCone, Shape::kCornerOfFour, 4, 2, 1e-2},
                      PoleCase{Degenerate::kCone, Shape::kCornerOfFour, 5, 2, 1e-4},
                      PoleCase{Degenerate::kCone, Shape::kCornerOfFour, 3, 2, 1e-4},
                      PoleCase{Degenerate::kCone, Shape::kMeridians, 3, 2, 1e-2},
                      PoleCase{Degenerate::kCone, Shape::kMeridians, 4, 1, 1e-2},
                      PoleCase{Degenerate::kCone, Shape::kDiagonals, 4, 2, 1e-2},
                      PoleCase{Degenerate::kSphere, Shape::kMeridians, 3, 2, 1e-2},
                      PoleCase{Degenerate::kSphere, Shape::kDiagonals, 5, 2, 1e-4},
                      PoleCase{Degenerate::kSphere, Shape::kCornerOfFour, 4, 2, 1e-2},
                      PoleCase{Degenerate::kFlatCubic, Shape::kMeridians, 4, 2, 1e-4},
                      PoleCase{Degenerate::kFlatQuintic, Shape::kDiagonals, 4, 2, 1e-2},
                      PoleCase{Degenerate::kFlatQuintic, Shape::kCornerOfFour, 5, 1, 1e-4},
                      PoleCase{Degenerate::kWavyQuinticAway, Shape::kMeridians, 4, 2, 1e-2},
                      PoleCase{Degenerate::kWavyQuinticAway, Shape::kMeridians, 4, 2, 1e-4},
                      PoleCase{Degenerate::kWavyQuinticAway, Shape::kMeridians, 5, 2, 1e-4}));

// On the pole of the sphere the support's frame is degenerate, and its mean and Gaussian
// curvatures read from it are those of a plane: the two sides that reach the pole were
// reported 0.0186 and 0.0184 (the fill's own curvature against none, for the G0
// tolerances below) where the oracle samples 0.0073 and 0.0082 at most. The check reads
// them just inside instead, and its report is the sampled gap.
TEST(DegenerateCorner, DoesNotReadTheSphereAsFlatAtItsPole) {
  for (const double tolG0 : {1e-2, 1e-4}) {
    const PoleCase c{Degenerate::kSphere, Shape::kMeridians, 3, 2, tolG0};
    const auto child = qortest::RunInChild<PoleOutcome>([c] { return FillAndSample(c); }, kSeconds);
    ASSERT_TRUE(child.finished);
    const PoleOutcome& o = child.value;
    ASSERT_EQ(o.code, 0);
    for (int i : {0, 2}) {  // the sides along the meridians, to the pole
      EXPECT_LE(o.reported[i][2], Outcome::kReportSlack * o.sampled[i][2]) << "side " << i + 1;
      EXPECT_GE(Outcome::kReportSlack * o.reported[i][2], o.sampled[i][2]) << "side " << i + 1;
    }
  }
}

}  // namespace
}  // namespace qorsweep
