// The beam's imposed knots and fixed extremities, checked on the result curve itself:
// the knot vector for the knots, the deformation evaluated at its clamped ends for the
// extremities, and the targets measured on the curve.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/solvers/QORMathBeamFEImp.h"
#include "engines/QORMathPlateCurvPPCArray.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "system/QORStatus.h"

namespace {

using Vec3 = std::array<double, 3>;

constexpr double kT0 = 1.0, kT1 = 6.0;
constexpr int kDegree = 3;

// A cubic of one arc whose poles sit on a line: no curvature of its own.
QORMathNurbsMultiForm Line() {
  const double knots[2] = {kT0, kT1};
  const int mults[2] = {kDegree + 1, kDegree + 1};
  const QORKnotVector kv(kDegree, 0, 2, knots, mults);
  std::vector<double> poles;
  for (int i = 0; i <= kDegree; ++i) poles.insert(poles.end(), {1.0 * i, 0.5 * i, 0.0});
  return QORMathNurbsMultiForm(kv, 3, 1, poles.data(), nullptr);
}

Vec3 At(const QORMathNurbsMultiForm& iCurve, double t) {
  double v[3] = {};
  iCurve.Eval(t, 0, v);
  return {v[0], v[1], v[2]};
}

Vec3 Wave(double t) {
  return {0.4 * std::sin(1.3 * t), 0.3 * std::cos(0.9 * t), 0.05 * t * t};
}

struct Beam {
  QORMathNurbsMultiForm curve = Line();
  QORMathBeamFEImp beam{3, 2};
  QORHolder<QORIMathPlateCurvPPCArray> pins;
  std::vector<double> at;  // pin parameters, strictly inside the range

  Beam(int iPins, double iTol) {
    EXPECT_EQ(beam.SetCurve(&curve, 50.0), kSuccess);
    pins = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(CreateCurvePPCArray(iPins, 3));
    for (int k = 0; k < iPins; ++k) {
      const double t = kT0 + (kT1 - kT0) * (k + 0.5) / iPins;
      const Vec3 w = Wave(t);
      pins->SetPinpointConstraint(k, QORMathPlateCurvPinpointConstraint(3, t, 0, iTol, w.data()));
      at.push_back(t);
    }
    EXPECT_EQ(beam.AddConstraints(pins.get(), 0), kSuccess);
  }
  std::unique_ptr<QORMathNurbsMultiForm> Result() {
    QORMathNurbsMultiForm* c = nullptr;
    EXPECT_EQ(beam.GetResultCurve(c), kSuccess);
    return std::unique_ptr<QORMathNurbsMultiForm>(c);
  }
  // Largest |(result - curve)(t) - Wave(t)| over the pins.
  double WorstGap(const QORMathNurbsMultiForm& iResult) const {
    double worst = 0.0;
    for (double t : at) {
      const Vec3 r = At(iResult, t), c = At(curve, t), w = Wave(t);
      worst =
          std::max(worst, std::hypot(r[0] - c[0] - w[0], r[1] - c[1] - w[1], r[2] - c[2] - w[2]));
    }
    return worst;
  }
};

double Distance(const Vec3& a, const Vec3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A fixed end keeps the deformation's end pole, and so its end point on a clamped knot
// vector, at the given value; a free end follows the targets.
TEST(BeamEnds, FixedExtremitiesHoldTheDeformationsEnds) {
  const double values[6] = {0.1, -0.2, 0.3, -0.05, 0.15, 0.4};
  struct Row {
    bool start, end;
  };
  for (const Row row : {Row{true, true}, Row{true, false}, Row{false, true}}) {
    SCOPED_TRACE(testing::Message() << row.start << row.end);
    Beam b(16, 1e-3);
    const bool fixed[2] = {row.start, row.end};
    ASSERT_EQ(b.beam.SetFixedExtremities(true, fixed, values), kSuccess);
    const int r = b.beam.Run();
    ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
    const auto result = b.Result();
    const Vec3 start = {values[0], values[1], values[2]}, end = {values[3], values[4], values[5]};
    const auto delta = [&](double t) {
      const Vec3 p = At(*result, t), c = At(b.curve, t);
      return Vec3{p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    };
    if (row.start) {
      EXPECT_LT(Distance(delta(kT0), start), 1e-12);
    }
    if (row.end) {
      EXPECT_LT(Distance(delta(kT1), end), 1e-12);
    }
    // The free end is left to the bending: near the wave, not at the value.
    if (!row.start) {
      EXPECT_GT(Distance(delta(kT0), start), 0.1);
    }
    if (!row.end) {
      EXPECT_GT(Distance(delta(kT1), end), 0.1);
    }
    if (r == kSuccess) {
      EXPECT_LE(b.WorstGap(*result), 1e-3 * (1 + 1e-9));
    }
  }
}

// Switched off, or refused, nothing is fixed: both ends follow the bending.
TEST(BeamEnds, OffOrRefusedFixesNothing) {
  const double values[6] = {0.1, -0.2, 0.3, -0.05, 0.15, 0.4};
  const bool both[2] = {true, true};
  for (const int call : {0, 1}) {
    SCOPED_TRACE(call);
    Beam b(16, 1e-3);
    ASSERT_EQ(b.beam.SetFixedExtremities(true, both, values), kSuccess);
    if (call == 0)
      ASSERT_EQ(b.beam.SetFixedExtremities(false, both, values), kSuccess);
    else
      ASSERT_EQ(b.beam.GetEngine()->SetFixedExtremities(2, true, both, values), 1);
    ASSERT_EQ(b.beam.Run(), kSuccess);
    const auto result = b.Result();
    const Vec3 p = At(*result, kT0), c = At(b.curve, kT0);
    EXPECT_GT(Distance({p[0] - c[0], p[1] - c[1], p[2] - c[2]}, {values[0], values[1], values[2]}),
              0.1);
    EXPECT_LE(b.WorstGap(*result), 1e-3 * (1 + 1e-9));
  }
  Beam b(4, 1e-3);
  EXPECT_EQ(b.beam.SetFixedExtremities(true, nullptr, values), 1);
  EXPECT_EQ(b.beam.SetFixedExtremities(true, both, nullptr), 1);
}

// Knots the refinement places at an imposed value carry the multiplicity of the
// continuity imposed with them; the others are simple. The knots already placed are
// snapped onto the imposed values they come near; with the values also preferred by the
// weight cutting, every imposed value gets its knot.
TEST(BeamKnots, ImposedKnotsKeepTheirContinuity) {
  const double imposed[2] = {2.75, 4.5};
  struct Row {
    int continuity;
    bool preferred;
  };
  for (const Row row : {Row{0, false}, Row{1, false}, Row{0, true}, Row{1, true}}) {
    SCOPED_TRACE(testing::Message() << row.continuity << row.preferred);
    Beam b(40, 1e-5);
    ASSERT_EQ(b.beam.SetImposedKnots(2, imposed, row.continuity), kSuccess);
    if (row.preferred) {
      ASSERT_EQ(b.beam.GetEngine()->SetPrefValuesInWeightCutting(), 0);
    }
    const int r = b.beam.Run();
    ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
    const auto result = b.Result();
    const QORKnotVector& kv = *result->GetKnotVector();
    ASSERT_GT(kv.GetNumberOfArcs(), 2);
    int found = 0;
    for (int k = 2; k < kv.GetNumberOfKnots(); ++k) {  // the inner knots, from 1
      const double t = kv.GetKnot(k);
      const bool isImposed = std::abs(t - imposed[0]) < 1e-9 || std::abs(t - imposed[1]) < 1e-9;
      found += isImposed;
      EXPECT_EQ(kv.GetKnotMultiplicity(k), isImposed ? kDegree - row.continuity : 1) << t;
    }
    EXPECT_GE(found, row.preferred ? 2 : 1);
    if (r == kSuccess) {
      EXPECT_LE(b.WorstGap(*result), 1e-5 * (1 + 1e-9));
    }
  }
}

// The beam loads one level only: a pinpoint array of a later level is refused rather than
// left unloaded by a run that would still answer success.
TEST(BeamLevels, ALaterLoadingLevelIsRefused) {
  Beam b(4, 1e-3);
  QORHolder<QORIMathPlateCurvPPCArray> later =
      QORHolder<QORIMathPlateCurvPPCArray>::Adopt(CreateCurvePPCArray(1, 3));
  const double lifted[3] = {0.0, 0.0, 0.3};
  later->SetPinpointConstraint(0, QORMathPlateCurvPinpointConstraint(3, 3.5, 0, 1e-3, lifted));
  for (const int level : {1, -1}) EXPECT_EQ(b.beam.AddConstraints(later.get(), level), kFailure);
  EXPECT_EQ(b.beam.Run(), kSuccess);
  EXPECT_LE(b.WorstGap(*b.Result()), 1e-3);
}

}  // namespace
