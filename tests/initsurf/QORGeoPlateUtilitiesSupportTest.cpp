/*
 * Checks the plate utilities that cut and convert support surfaces, mark coincident points, and
 * examine contours and angles. The surface tests build a small spline, call one utility, then
 * compare knots and sampled points with the source. The marking test sets a bucketed search
 * against a plain all-pairs loop, and the remaining ones use tables of hand-made cases. Outputs
 * are often preset to impossible values, so that a call which leaves them unwritten fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "QORGeoPlateUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "math/QORMathPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestShapes.h"
#include "support/QORTestSupport.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

// Owns one configuration and releases it when the test ends, including when a failed ASSERT
// returns early.
struct Config {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  ~Config() { QORSoftwareConfigurationRelease(config); }
};

// With 0 as its third argument Eval has to fill just the three coordinates, which is all that xyz
// has room for.
QORMathPoint FormPoint(const QORMathNurbsBipar& iForm, double u, double v) {
  double xyz[3];
  iForm.Eval(u, v, 0, xyz);
  return {xyz[0], xyz[1], xyz[2]};
}

// A bicubic surface of 4 × 4 arcs on [0, 1]² with poles of a smooth bump.
QORNurbsSurface* Bicubic(QORGeoFactory& ioFactory) {
  // Four equal arcs put the knots at 0, 0.25, 0.5, 0.75 and 1. The cuts in the tests below are
  // chosen by their distance from these. A cubic with four arcs has 4 + 3 = 7 vertices, so there
  // are 49 poles.
  const QORKnotVector knots(3, 0, 4, 0.0, 1.0);
  const int n = knots.GetNumberOfVertices();
  std::vector<QORMathPoint> poles;
  // The v index runs fastest, the order in which the form reads its poles.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      poles.emplace_back(10.0 * i, 10.0 * j, 3.0 * std::sin(i * 0.9) * std::cos(j * 0.7));
  return ioFactory.Create<QORNurbsSurface>(QORDmxNurbsBipar(knots, knots, poles.data(), nullptr));
}

// Compares both at the same (u, v) on a grid of 13 by 13 that includes the borders, so the form
// must keep the parameters of the surface and not just its shape.
void ExpectSameSurface(const QORMathNurbsBipar& iForm, const QORSurface& iSurface,
                       const QORUVBox& iBox) {
  for (int a = 0; a <= 12; ++a)
    for (int b = 0; b <= 12; ++b) {
      const double u = iBox.uMin + a * iBox.Width() / 12, v = iBox.vMin + b * iBox.Height() / 12;
      EXPECT_NEAR(FormPoint(iForm, u, v).DistanceTo(iSurface.EvalPoint({u, v})), 0.0, 1e-9)
          << u << " " << v;
    }
}

// Cut to a box away from every knot: no merge, and the form is S(u, v) on the box.
TEST(ExteriorCorrection, WithoutMergeKeepsTheSurface) {
  QORGeoFactory factory;
  Config c;
  QORNurbsSurface* surface = Bicubic(factory);
  struct Case {
    QORUVBox box;
    unsigned char exact;
  };
  // The second case repeats the first with the exact flag set, the third keeps the full range, and
  // the fourth cuts one side in each direction. The closest that a cut comes to a knot is 0.05,
  // from 0.2 to 0.25.
  const Case cases[] = {{{0.1, 0.9, 0.2, 0.6}, 0},
                        {{0.1, 0.9, 0.2, 0.6}, 1},
                        {{0.0, 1.0, 0.0, 1.0}, 0},
                        {{0.33, 1.0, 0.0, 0.6}, 0}};
  for (const Case& k : cases) {
    // Preset to -1 so that the 0 expected below proves the call wrote it.
    int merges = -1;
    auto form = QORGeoPlateUtilities::ExteriorCorrection(c.config, surface, k.box.uMin, k.box.uMax,
                                                         k.box.vMin, k.box.vMax, merges, k.exact,
                                                         &factory.GetTolerance());
    ASSERT_TRUE(form);
    EXPECT_EQ(merges, 0);
    const QORKnotVector& ku = *form->GetKnotVectorU();
    const QORKnotVector& kv = *form->GetKnotVectorV();
    EXPECT_NEAR(ku.GetKnots()[0], k.box.uMin, 1e-12);
    EXPECT_NEAR(ku.GetKnots()[ku.GetNumberOfKnots() - 1], k.box.uMax, 1e-12);
    EXPECT_NEAR(kv.GetKnots()[0], k.box.vMin, 1e-12);
    EXPECT_NEAR(kv.GetKnots()[kv.GetNumberOfKnots() - 1], k.box.vMax, 1e-12);
    ExpectSameSurface(*form, *surface, k.box);
  }
  int untouched = 0;
  // A null surface gives a null form, and here the tolerance may be null as well.
  EXPECT_EQ(QORGeoPlateUtilities::ExteriorCorrection(c.config, nullptr, 0, 1, 0, 1, untouched, 0,
                                                     nullptr),
            nullptr);
}

// A side beyond the knot range is told once and left at the surface's end; a side within
// the margin is not cut either.
TEST(ExteriorCorrection, SidesOutsideAreKeptAtTheEnd) {
  QORGeoFactory factory;
  Config c;
  QORNurbsSurface* surface = Bicubic(factory);
  // Has to exist before the call, since it gathers the messages written while it is alive.
  qortest::TraceCapture trace;
  int merges = -1;
  // Three sides do not fit: -0.5 and 1.5 lie outside and are reported, while 0.995 lies inside but
  // too near the end to be cut and passes in silence. That makes two messages.
  auto form = QORGeoPlateUtilities::ExteriorCorrection(c.config, surface, -0.5, 0.995, 0.0, 1.5,
                                                       merges, 0, nullptr);
  ASSERT_TRUE(form);
  const std::string text = trace.Text();
  std::size_t count = 0;
  for (std::size_t at = text.find("Correction Exterieur"); at != std::string::npos;
       at = text.find("Correction Exterieur", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  // All five original knots remain, so nothing was cut in u.
  EXPECT_EQ(form->GetKnotVectorU()->GetNumberOfKnots(), 5);
  ExpectSameSurface(*form, *surface, {0.0, 1.0, 0.0, 1.0});
}

// A cut within a thousandth of the range of a knot leaves a sliver arc: the knot goes.
TEST(ExteriorCorrection, MergesTheKnotNextToACut) {
  QORGeoFactory factory;
  Config c;
  QORNurbsSurface* surface = Bicubic(factory);
  int merges = 0;
  // The cut lies 0.0004 before the knot at 0.25. Keeping that knot would give five knots with a
  // first arc of that length; dropping it leaves the four below.
  auto form = QORGeoPlateUtilities::ExteriorCorrection(c.config, surface, 0.2496, 1.0, 0.0, 1.0,
                                                       merges, 0, nullptr);
  ASSERT_TRUE(form);
  EXPECT_EQ(merges, 1);
  const QORKnotVector& ku = *form->GetKnotVectorU();
  ASSERT_EQ(ku.GetNumberOfKnots(), 4);  // 0.2496, 0.5, 0.75, 1
  EXPECT_NEAR(ku.GetKnots()[0], 0.2496, 1e-12);
  EXPECT_NEAR(ku.GetKnots()[1], 0.5, 1e-12);
}

// Builds a form that is cubic both ways, with the given knots in u and a single arc in v. End
// knots of multiplicity 4 clamp the cubic, so five knots give 4 + 1 + 1 + 1 + 4 - 4 = 7 rows of
// poles.
QORDmxNurbsBipar FormWithKnots(const std::vector<double>& iKnots) {
  std::vector<int> mults(iKnots.size(), 1);
  mults.front() = mults.back() = 4;
  const QORKnotVector ku(3, 0, static_cast<int>(iKnots.size()), iKnots.data(), mults.data());
  const QORKnotVector kv(3);
  std::vector<QORMathPoint> poles;
  for (int i = 0; i < ku.GetNumberOfVertices(); ++i)
    for (int j = 0; j < kv.GetNumberOfVertices(); ++j) poles.emplace_back(i, j, 0.1 * i * j);
  return QORDmxNurbsBipar(ku, kv, poles.data(), nullptr);
}

TEST(MergeEndKnots, DropsAKnotTooCloseToAnEnd) {
  Config c;
  struct Case {
    std::vector<double> knots;
    // Chooses the end to examine: nonzero for the first knot, 0 for the last. The last case below
    // has its short arc at the end but asks about the start, so nothing may change.
    int atStart;
    int merged;
    std::vector<double> after;
  };
  const Case cases[] = {
      {{0, 0.0005, 0.3, 0.7, 1}, 1, 1, {0, 0.3, 0.7, 1}},
      {{0, 0.3, 0.7, 1}, 1, 0, {0, 0.3, 0.7, 1}},
      {{0, 0.3, 0.7, 0.9995, 1}, 0, 1, {0, 0.3, 0.7, 1}},
      {{0, 0.3, 0.7, 0.9995, 1}, 1, 0, {0, 0.3, 0.7, 0.9995, 1}},
  };
  for (const Case& k : cases) {
    QORDmxNurbsBipar form = FormWithKnots(k.knots);
    EXPECT_EQ(QORGeoPlateUtilities::MergeEndKnots(c.config, k.atStart, 1, &form), k.merged);
    const QORKnotVector& ku = *form.GetKnotVectorU();
    ASSERT_EQ(ku.GetNumberOfKnots(), static_cast<int>(k.after.size()));
    // Exact equality, because the knots that stay must not be moved or recomputed.
    for (std::size_t i = 0; i < k.after.size(); ++i) EXPECT_EQ(ku.GetKnots()[i], k.after[i]);
    // The direction argument was 1, for u, so v keeps its two knots.
    EXPECT_EQ(form.GetKnotVectorV()->GetNumberOfKnots(), 2);
  }
  EXPECT_EQ(QORGeoPlateUtilities::MergeEndKnots(c.config, 1, 1, nullptr), 0);
}

// The conversion of a cylinder patch: degrees at least 5, at most the spans asked, and
// within the resolution of the cylinder at dense samples.
TEST(ConvertSupportToNurbs, ApproximatesTheSupportWithinTheResolution) {
  QORGeoFactory factory;
  Config c;
  auto* cylinder = factory.Adopt(new qortest::Cylinder(5.0, 20.0));
  // The patch runs over u from 0.2 to 2.0 and v from 1 to 12, the same ranges as the sampling loop
  // below.
  const QORSurLimits limits({0.2, 1.0}, {2.0, 12.0});
  struct Case {
    int degree, spans;
    int expectedDegree, maxArcsU, maxArcsV;
  };
  // The first case asks for degree 3 and gets the minimum of 5. The span limit covers both
  // directions together: 3 * 3 = 9 arcs stay within 10, and 8 * 8 = 64 just meet 64.
  const Case cases[] = {{3, 10, 5, 3, 3}, {8, 64, 8, 8, 8}};
  for (const Case& k : cases) {
    QORSurface* result = nullptr;
    ASSERT_EQ(QORGeoPlateUtilities::ConvertSupportToNurbs(k.degree, k.degree, k.spans, limits,
                                                          cylinder, 0, &factory, c.config, result),
              0);
    ASSERT_TRUE(result);
    auto* nurbs = dynamic_cast<QORNurbsSurface*>(result);
    ASSERT_TRUE(nurbs);
    EXPECT_EQ(nurbs->GetDegreeU(), k.expectedDegree);
    EXPECT_LE(nurbs->GetKnotVectorU()->GetNumberOfArcs(), k.maxArcsU);
    EXPECT_LE(nurbs->GetKnotVectorV()->GetNumberOfArcs(), k.maxArcsV);
    double worst = 0.0;
    for (int a = 0; a <= 40; ++a)
      for (int b = 0; b <= 40; ++b) {
        const double u = 0.2 + a * 1.8 / 40, v = 1.0 + b * 11.0 / 40;
        const QORMathPoint p = result->EvalPoint({u, v});
        // The distance from the axis less the radius of 5. This measures how far the result leaves
        // the cylinder, not whether a point has slid along it.
        worst = std::max(worst, std::fabs(std::hypot(p.GetX(), p.GetY()) - 5.0));
      }
    EXPECT_LE(worst, factory.GetResolution(0)) << k.spans;
  }
  QORSurface* none = nullptr;
  // A null support is answered with code 1.
  EXPECT_EQ(QORGeoPlateUtilities::ConvertSupportToNurbs(8, 8, 64, limits, nullptr, 0, &factory,
                                                        c.config, none),
            1);
}

// ---------------------------------------------------------------------------------------

// The rule of partners by brute force.
std::vector<unsigned char> ReferenceMarks(const std::vector<double>& u,
                                          const std::vector<double>& v,
                                          const std::vector<int>& labels,
                                          std::vector<unsigned char> flags, double tu, double tv) {
  const int n = static_cast<int>(u.size());
  for (int i = 0; i < n; ++i) {
    // A flag that is already set is left alone, whatever its value, but the point can still be the
    // partner of others.
    if (flags[i] != 0) continue;
    bool partner = false;
    for (int j = 0; j < n && !partner; ++j) {
      // An unlabelled point looks only at higher indices, so the last of a coincident group stays.
      // A positive label ignores its own group, and a negative one accepts any other point.
      if (j == i || (labels[i] == 0 && j < i) || (labels[i] > 0 && labels[j] == labels[i]))
        continue;
      // The tolerances form a box with its border included, not a circle.
      partner = std::fabs(u[i] - u[j]) <= tu && std::fabs(v[i] - v[j]) <= tv;
    }
    // 0 means that a partner was found and the point goes, 1 that it stays. Flags of partners are
    // not consulted, so the order of the loop does not matter: three coincident unlabelled points
    // end as 0, 0, 1.
    flags[i] = partner ? 0 : 1;
  }
  return flags;
}

TEST(MarkCoincidentPoints, BucketsFindTheSamePartnersAsAllPairs) {
  // The fixed seed repeats the same data on each run with a given library.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> where(-3.0, 5.0), jitter(-0.004, 0.004);
  std::uniform_int_distribution<int> label(-1, 3), kept(0, 9);
  for (int n : {50, 400, 3000}) {
    std::vector<double> u, v;
    std::vector<int> labels;
    std::vector<unsigned char> flags;
    for (int i = 0; i < n; ++i) {
      // About every third point is placed beside the one before it. The jitter of up to 0.004 is
      // within the u tolerance of 0.005 but can exceed the 0.003 in v, so about a quarter of these
      // twins just miss being partners.
      const bool twin = i > 0 && i % 3 == 0;
      u.push_back(twin ? u[i - 1] + jitter(random) : where(random));
      v.push_back(twin ? v[i - 1] + jitter(random) : 0.25 * where(random));
      labels.push_back(label(random));
      flags.push_back(kept(random) == 0 ? 1 : 0);
    }
    // The box is taken tight around the points, so some lie exactly on its border and must still
    // fall into a valid bucket.
    const auto [uMin, uMax] = std::minmax_element(u.begin(), u.end());
    const auto [vMin, vMax] = std::minmax_element(v.begin(), v.end());
    const auto expected = ReferenceMarks(u, v, labels, flags, 0.005, 0.003);
    ASSERT_EQ(QORGeoPlateUtilities::MarkCoincidentPoints(n, u.data(), v.data(), *uMin, *uMax, *vMin,
                                                         *vMax, labels.data(), flags.data(), 0.005,
                                                         0.003),
              0);
    EXPECT_EQ(flags, expected) << n;
  }
}

TEST(MarkCoincidentPoints, LabelsDecidePartners) {
  struct Case {
    std::vector<int> labels;
    std::vector<unsigned char> before, after;
  };
  // Points 0 and 1 coincide; point 2 lies far away.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 1, 1}},   // unlabelled: the higher index stays
      {{2, 2, 0}, {0, 0, 0}, {1, 1, 1}},   // one group: both stay
      {{2, 5, 0}, {0, 0, 0}, {0, 0, 1}},   // two groups: both go
      {{-1, 0, 0}, {0, 0, 0}, {0, 1, 1}},  // a negative label takes any partner
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}},   // a kept point is a partner, never examined
      {{0, 0, 0}, {7, 0, 0}, {7, 1, 1}},   // a flag other than 0 is left as it is
  };
  const double u[] = {1.0, 1.0, 4.0}, v[] = {2.0, 2.0, 0.0};
  for (const Case& k : cases) {
    std::vector<unsigned char> flags = k.before;
    QORGeoPlateUtilities::MarkCoincidentPoints(3, u, v, 1.0, 4.0, 0.0, 2.0, k.labels.data(),
                                               flags.data(), 1e-6, 1e-6);
    EXPECT_EQ(flags, k.after);
  }
  // A box of no width: every point in one column, partners still found by v.
  const double same[] = {1.0, 1.0, 1.0}, vs[] = {0.0, 0.5, 0.5};
  const int labels[] = {0, 0, 0};
  unsigned char flags[] = {0, 0, 0};
  QORGeoPlateUtilities::MarkCoincidentPoints(3, same, vs, 1.0, 1.0, 0.0, 0.5, labels, flags, 1e-6,
                                             1e-6);
  EXPECT_EQ(flags[0], 1);
  // Points 1 and 2 coincide without labels, so the lower index goes and the higher one stays.
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], 1);
  // A null coordinate array is refused with code 1.
  EXPECT_EQ(
      QORGeoPlateUtilities::MarkCoincidentPoints(3, nullptr, vs, 0, 1, 0, 1, labels, flags, 1, 1),
      1);
}

QORMathSetOfPoints Contour(const std::vector<QORMathPoint>& iPoints) {
  return QORMathSetOfPoints(static_cast<int>(iPoints.size()), iPoints.data());
}

TEST(CheckContourCrossing, CrossingStrictlyInsideTwoEdges) {
  // The plane z = 0; contours drawn in it, lifted out of it to be projected.
  const QORMathPlane plane;
  struct Case {
    std::vector<QORMathPoint> contour;
    unsigned char crosses;
  };
  // In the third contour the vertex (2, 0) lies on the first edge and the second edge runs back
  // along it, which is contact and not a crossing. In the fourth, the edge from (4, 4) to (2, -1)
  // cuts the first edge at (2.4, 0), inside both.
  const Case cases[] = {
      {{{0, 0, 1}, {4, 0, -2}, {4, 4, 3}, {0, 4, 0}}, 0},             // a square
      {{{0, 0, 1}, {4, 4, 0}, {4, 0, 2}, {0, 4, 0}}, 1},              // a figure of eight
      {{{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}, 0},   // edges that touch only
      {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, -1, 0}, {1, 5, 0}}, 1},  // a star-like crossing
  };
  for (int mode : {0, 1}) {
    for (const Case& k : cases) {
      double distance = -1.0;
      // 9 is neither answer, so the call must write the flag in both modes.
      unsigned char crosses = 9;
      const QORMathPoint others[] = {{2, 2, 7}, {2, 5, 0}};
      QORGeoPlateUtilities::CheckContourCrossing(plane, Contour(k.contour), others, distance,
                                                 crosses, nullptr, nullptr, mode);
      EXPECT_EQ(crosses, k.crosses) << mode;
      if (k.crosses == 0) {
        // Without a crossing there is nothing to measure from, so the distance is 0 even though
        // other points were given.
        EXPECT_EQ(distance, 0.0);
      }
    }
  }
  // The figure of eight crosses at (2, 2): the nearest other point, projected, is there.
  double distance = -1.0;
  unsigned char crosses = 0;
  const QORMathPoint others[] = {{2, 5, 1}, {5, 2, -1}};
  QORGeoPlateUtilities::CheckContourCrossing(plane, Contour(cases[1].contour), others, distance,
                                             crosses, nullptr, nullptr, 1);
  EXPECT_EQ(crosses, 1);
  // Both points lie 3 from (2, 2) once projected. Measured in space, the height of 1 would make it
  // about 3.16.
  EXPECT_NEAR(distance, 3.0, 1e-12);
  // A debug factory receives the crossing and a drawing of the contour.
  QORGeoFactory factory;
  QORGeoPlateUtilities::CheckContourCrossing(plane, Contour(cases[1].contour), {}, distance,
                                             crosses, nullptr, &factory, 1);
  // With no other points the distance is 0 although the contour crosses itself.
  EXPECT_EQ(distance, 0.0);
  // One object for the crossing and three for each of the four contour points, 13 in all.
  EXPECT_EQ(factory.GetNumberOfObjects(), 1 + 4 * 3);
}

TEST(CheckMinAngleToNormal, LeastFoldedAngle) {
  const QORMathVector normal(0, 0, 1);
  QORMathSetOfVectors vectors(2);
  // Angles beyond 90 degrees are folded back, so 100 counts as 180 - 100 = 80 and the least of the
  // two is 30.
  const double a100 = 100.0 * std::numbers::pi / 180.0, a30 = 30.0 * std::numbers::pi / 180.0;
  vectors.SetVector({std::sin(a100), 0, std::cos(a100)}, 0);
  vectors.SetVector({0, std::sin(a30), std::cos(a30)}, 1);
  double angle = 0.0;
  // The limit sits a hair under 30 so that rounding in the sine and cosine cannot tip the
  // comparison; 31 must then fail.
  EXPECT_EQ(QORGeoPlateUtilities::CheckMinAngleToNormal(normal, vectors, 30.0 - 1e-9, angle), 1);
  EXPECT_NEAR(angle, 30.0, 1e-9);
  EXPECT_EQ(QORGeoPlateUtilities::CheckMinAngleToNormal(normal, vectors, 31.0, angle), 0);
  EXPECT_EQ(QORGeoPlateUtilities::CheckMinAngleToNormal(normal, QORMathSetOfVectors(), 89.0, angle),
            1);
  // An empty set passes and reports 90, the largest folded angle possible.
  EXPECT_EQ(angle, 90.0);
}

}  // namespace
