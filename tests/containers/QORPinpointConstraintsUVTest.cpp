// The sliding-parameter pinpoint container: its gradient against central differences of
// ½ Σ w |r|² under UpdateSlideUV, the invariance of Init + target, the point index and the
// add-then-remove of the sliding terms.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllPinpointConstraintsUV.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "QORContainerFixtures.h"
#include "support/QORTestPartialsXY.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::Pin;
using Dense = std::vector<double>;

// a sin(αu + βv + γ): the derivative of orders (i, j) is a α^i β^j sin(… + (i + j)π/2).
struct Wave final : qortest::PartialsXY<Wave> {
  // Amplitude, the two frequencies and the phase. A frequency may be negative, as pow is defined
  // for a negative base when the exponent is a whole number.
  double a, alpha, beta, gamma;
  Wave(double iA, double iAlpha, double iBeta, double iGamma)
      : a(iA), alpha(iAlpha), beta(iBeta), gamma(iGamma) {}
  double D(int i, int j, double u, double v) const {
    // Each derivative brings out one frequency and advances the phase by a quarter turn: orders
    // (1, 0) give a * alpha * cos(alpha * u + beta * v + gamma).
    return a * std::pow(alpha, i) * std::pow(beta, j) *
           std::sin(alpha * u + beta * v + gamma + (i + j) * M_PI / 2.0);
  }
};

class PinpointUV : public testing::TestWithParam<qortest::Exchange> {
 protected:
  qortest::Plate plate{GetParam()};
  QORAllPinpointConstraintsUV container{3};
  std::vector<QORHolder<QORIMathPlatePPCArray>> arrays;
  // The initial surface, one wave per component. It has to vary with u and v, since on a constant
  // one a point could move without any change to its targets.
  const Wave initX{0.7, 1.3, -0.6, 0.2}, initY{-0.4, 0.5, 1.7, 1.0}, initZ{0.3, -2.1, 0.9, -0.5};
  Dense poles;
  qortest::Plate::Surface delta;

  // A sliding array of three points (one of three orders with unequal u and v orders), a
  // fixed array, and a second sliding array; off the knots, where the criterion is smooth.
  void SetUp() override {
    // The first three pins share one (u, v) and so form one point. The arrays hold 3, 1 and 1
    // distinct parameters, of which 3 + 1 = 4 slide.
    const std::vector<std::vector<Pin>> pins = {
        {{0.3, 0.2, 0, 0, 1e-2},
         {0.3, 0.2, 1, 0, 1e-2},
         {0.3, 0.2, 0, 1, 1e-2},
         {1.1, 0.55, 0, 0, 1e-2},
         {1.7, -0.9, 1, 1, 1e-2}},
        {{0.5, 0.1, 0, 0, 1e-3}},
        {{0.9, -0.35, 0, 0, 2e-2}, {0.9, -0.35, 2, 0, 2e-2}}};
    for (size_t a = 0; a < pins.size(); ++a) {
      std::vector<double> tolerances;
      arrays.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(
          qortest::MakeArray(pins[a], static_cast<unsigned>(31 + a), tolerances)));
      ASSERT_EQ(container.AddPPCArray(arrays.back().get(), tolerances.data(), 0), 0);
    }
    // An array can be flagged only once the container holds it; SetSlideUV returns 1 for one it
    // does not find.
    ASSERT_EQ(container.SetSlideUV(arrays[0].get(), 1), 0);
    ASSERT_EQ(container.SetSlideUV(arrays[2].get(), 1), 0);
    ASSERT_EQ(container.InitWeights(1.0, &plate.cv, false), 0);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    poles.resize(3 * static_cast<size_t>(plate.N()));
    for (double& c : poles) c = dist(gen);
    // The solution surface stays as built here while the points slide, so the criterion changes
    // through the pinpoints alone.
    delta = plate.SurfaceOf(poles);
  }
  // ½ Σ w |r|² over the active pinpoints, in solver units.
  double Criterion() {
    double ls = 0.0;
    container.ComputeLeastSquares(ls, &plate.cv, delta.x.get(), delta.y.get(), delta.z.get(),
                                  false);
    // The half cancels the 2 from differentiating the square, which makes this the function whose
    // gradient ComputeGradientUV gives.
    return ls / 2.0;
  }
  // k numbers a point, not a pinpoint, and us, vs are in solver units. A failed assertion leaves
  // this helper only, and the calling test goes on.
  void MoveTo(int k, double us, double vs) {
    ASSERT_EQ(container.UpdateSlideUV(k, {us, vs}, &initX, &initY, &initZ, &plate.cv), 0);
  }
};

TEST_P(PinpointUV, PointsGatherThePinpointsOfOneParameter) {
  // Two unknowns, u and v, for each of the four sliding points.
  EXPECT_EQ(container.GetNumberOfSlideUnknowns(), 2 * 4);
  std::vector<int> positions;
  ASSERT_EQ(container.GetPointPPCs(0, positions), 0);
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2}));
  // These positions count sliding pinpoints only: the first array takes 0 to 4, the fixed array is
  // skipped, and the third array takes 5 and 6.
  ASSERT_EQ(container.GetPointPPCs(3, positions), 0);
  EXPECT_EQ(positions, (std::vector<int>{5, 6}));
  int array = 0, index = 0;
  // The way back from a position to its array: position 5 is the first pinpoint, index 0, of array
  // 3, where arrays are numbered from 1.
  ASSERT_EQ(container.GetSlidePPC(5, array, index), 0);
  EXPECT_EQ(array, 3);
  EXPECT_EQ(index, 0);
  int offset = 0;
  // Unlike the sliding positions, this offset counts the fixed array too: 5 + 1 = 6.
  container.GetArrayOffset(3, offset);
  EXPECT_EQ(offset, 6);
  qortest::TraceCapture trace;
  auto stranger = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  EXPECT_EQ(container.SetSlideUV(stranger.get(), 1), 1);
  EXPECT_EQ(trace.Text(), " PPC pas trouve !\n");
}

// Moving a point keeps Init + target at each of its pinpoints; moving it to its own place
// changes nothing.
TEST_P(PinpointUV, MovingAPointKeepsInitPlusTarget) {
  // The quantity a move must preserve: the derivative of the initial surface, at the pinpoint's
  // own orders and current parameter, plus its target.
  auto absolute = [&](const QORMathPlatePinpointConstraint& p) {
    double d[3];
    container.DeriveeMultipleSurf(&initX, &initY, &initZ, p.GetOrderU(), p.GetOrderV(),
                                  p.GetUV().GetX(), p.GetUV().GetY(), d);
    return QORMathVector(d[0], d[1], d[2]) + p.GetTarget();
  };
  std::vector<QORMathVector> before;
  for (int j = 0; j < 3; ++j) {
    const QORMathPlatePinpointConstraint* p = nullptr;
    arrays[0]->GetPinpointConstraint(j, p);
    before.push_back(absolute(*p));
  }
  double us = 0.0, vs = 0.0;
  // The last argument picks the units: false gives the solver parameters that UpdateSlideUV takes,
  // true the user parameters that the pinpoints hold.
  ASSERT_EQ(container.GetSlideParameters(0, us, vs, &plate.cv, false), 0);
  const QORMathPlatePinpointConstraint* p = nullptr;
  arrays[0]->GetPinpointConstraint(1, p);
  // A copy, because p points to a pinpoint that the moves below are about to change.
  const QORMathPlatePinpointConstraint same = *p;
  MoveTo(0, us, vs);
  arrays[0]->GetPinpointConstraint(1, p);
  EXPECT_NEAR((p->GetTarget() - same.GetTarget()).Norm(), 0.0, 1e-14);
  MoveTo(0, us + 0.05, vs - 0.03);
  double u = 0.0, v = 0.0;
  ASSERT_EQ(container.GetSlideParameters(0, u, v, &plate.cv, true), 0);
  // Shows that the point really moved, without which the comparisons below would prove nothing.
  EXPECT_NE(u, same.GetUV().GetX());
  for (int j = 0; j < 3; ++j) {
    arrays[0]->GetPinpointConstraint(j, p);
    // All three pinpoints must follow the point together, whatever their orders; one left behind
    // would split the point.
    EXPECT_EQ(p->GetUV(), QORMathPoint2D(u, v));
    EXPECT_NEAR((absolute(*p) - before[j]).Norm(), 0.0, 1e-12) << j;
  }
}

TEST_P(PinpointUV, GradientMatchesDifferencesOfTheCriterion) {
  const int points = container.GetNumberOfSlideUnknowns() / 2;
  Dense gradient(2 * static_cast<size_t>(points), 0.0);
  // Taken before any move, so that it belongs to the same positions as the differences below. The
  // entries are interleaved: u of point k at 2k, v at 2k + 1.
  ASSERT_EQ(container.ComputeGradientUV(gradient.data(), &initX, &initY, &initZ, delta.x.get(),
                                        delta.y.get(), delta.z.get(), &plate.cv),
            0);
  const double h = 1e-6;
  for (int k = 0; k < points; ++k) {
    double us = 0.0, vs = 0.0;
    ASSERT_EQ(container.GetSlideParameters(k, us, vs, &plate.cv, false), 0);
    for (int dir = 0; dir < 2; ++dir) {
      const double du = dir == 0 ? h : 0.0, dv = dir == 1 ? h : 0.0;
      MoveTo(k, us + du, vs + dv);
      const double plus = Criterion();
      MoveTo(k, us - du, vs - dv);
      const double minus = Criterion();
      // Puts the point back, so that the next direction and the other points are differenced from
      // the starting state.
      MoveTo(k, us, vs);
      const double fd = (plus - minus) / (2.0 * h);
      // The added 1 keeps the bound usable near zero: a difference of 0 allows 1e-6, one of 1000
      // allows about 1e-3.
      EXPECT_NEAR(gradient[2 * k + dir], fd, 1e-6 * (std::fabs(fd) + 1.0)) << k << " " << dir;
    }
  }
}

// Adding then removing the sliding terms leaves the system; with every array sliding they
// are the pinpoint terms of the tensor-product assembly (scaled tolerances).
TEST_P(PinpointUV, SlidingTermsAreThePinpointTermsAndRemoveUndoesThem) {
  // Flags the fixed array as well, since FillMatrix assembles all three arrays and the two systems
  // can match only if all of them slide.
  container.SetSlideUV(arrays[1].get(), 1);
  const int n = plate.N(), band = container.GetBandWidth(plate.U.get(), plate.V.get());
  QORFESparsePPMatrix slide(plate.U.get(), plate.V.get(), band, 3),
      fixed(plate.U.get(), plate.V.get(), band, 3);
  Dense rhs(3 * static_cast<size_t>(n), 0.0), expected(rhs);
  ASSERT_EQ(container.FillMatrixSlideUV(&slide, rhs.data(), rhs.data() + n, rhs.data() + 2 * n,
                                        plate.U.get(), plate.V.get(), &plate.cv, false),
            0);
  ASSERT_EQ(
      container.FillMatrix(&fixed, expected.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
  // Both copies are taken before the removal below changes slide.
  const Dense a = qortest::Dense(slide), b = qortest::Dense(fixed);
  double scale = 0.0;
  for (double x : b) scale = std::max(scale, std::fabs(x));
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-10 * scale) << k;
  for (size_t k = 0; k < rhs.size(); ++k) EXPECT_NEAR(rhs[k], expected[k], 1e-10 * scale) << k;
  // The same call with true as its last argument subtracts the terms. Rounding may leave small
  // residues, so the checks below compare with zero within a bound.
  ASSERT_EQ(container.FillMatrixSlideUV(&slide, rhs.data(), rhs.data() + n, rhs.data() + 2 * n,
                                        plate.U.get(), plate.V.get(), &plate.cv, true),
            0);
  for (double x : qortest::Dense(slide)) EXPECT_NEAR(x, 0.0, 1e-10 * scale);
  for (double x : rhs) EXPECT_NEAR(x, 0.0, 1e-10 * scale);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, PinpointUV, testing::ValuesIn(qortest::Exchanges()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PinpointUVIndex, NoFlaggedArrayMeansNoUnknownsAndOrdersAboveThreeAreRefused) {
  QORAllPinpointConstraintsUV container(3);
  std::vector<double> tolerances;
  auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(
      qortest::MakeArray({{0.3, 0.2, 0, 0, 1e-2}}, 1, tolerances));
  ASSERT_EQ(container.AddPPCArray(array.get(), tolerances.data(), 0), 0);
  // Loading an array does not make it slide; without SetSlideUV there is nothing to solve for.
  EXPECT_EQ(container.GetNumberOfSlideUnknowns(), 0);
  const qortest::ConstantFunction f(1.0, 2.0);
  double d[3];
  qortest::TraceCapture trace;
  // Orders 2 and 2 add up to 4, above the limit of 3, so the call returns 1 and writes a trace
  // line. Orders 1 and 1 below add up to 2 and pass.
  EXPECT_EQ(container.DeriveeMultipleSurf(&f, &f, &f, 2, 2, 0.0, 0.0, d), 1);
  EXPECT_NE(trace.Text().find("on se limite a des contraintes au plus G2"), std::string::npos);
  EXPECT_EQ(container.DeriveeMultipleSurf(&f, &f, &f, 1, 1, 0.0, 0.0, d), 0);
  // The second argument of ConstantFunction is what it returns for derivatives, so orders (1, 1)
  // give 2 and not the value 1.
  EXPECT_EQ(d[0], 2.0);
  EXPECT_EQ(container.SetSupportSurface(nullptr), 666);
}

}  // namespace
