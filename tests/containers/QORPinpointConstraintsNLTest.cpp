// The non-linear pinpoint container: its second member is minus the gradient of the J/2 it
// returns and its matrices the Hessian, by central differences over the poles.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllPinpointConstraintsNL.h"
#include "QORContainerFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::Pin;
using Dense = std::vector<double>;

// One run of the suite: the plate is built from the exchange, and power is the exponent p handed
// to FillMatrixNonLinear and AddErrorsToCuttingsNL.
struct NLCase {
  qortest::Exchange exchange;
  int power;
};

class PinpointNL : public testing::TestWithParam<NLCase> {
 protected:
  qortest::Plate plate{GetParam().exchange};
  QORAllPinpointConstraintsNL container{3};
  std::vector<QORHolder<QORIMathPlatePPCArray>> arrays;

  // Tolerances on both sides of 2 (the quadratic share jumps there); an inactive array.
  void SetUp() override {
    // Each pin gives u, v, the two derivative orders and the tolerance, which MakeArray hands back
    // through the list that AddPPCArray then reads.
    const std::vector<std::vector<Pin>> pins = {
        {{0.3, 0.2, 0, 0, 1.0}, {0.3, 0.2, 1, 0, 3.0}, {1.2, 0.6, 0, 0, 0.8}},
        {{1.7, -0.9, 1, 1, 2.5}, {0.5, 0.1, 0, 2, 4.0}, {0.9, -0.4, 0, 0, 1.5}}};
    const int levels[2] = {0, 1};
    for (size_t a = 0; a < pins.size(); ++a) {
      std::vector<double> tolerances;
      arrays.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(
          qortest::MakeArray(pins[a], static_cast<unsigned>(21 + a), tolerances)));
      ASSERT_EQ(container.AddPPCArray(arrays.back().get(), tolerances.data(), levels[a]), 0);
    }
    // No test here opens the next level, so the array loaded at level 1 stays inactive after
    // InitWeights.
    container._NbLevels = 1;
    ASSERT_EQ(container.InitWeights(1.0, &plate.cv, true), 0);
  }

  // J/2 and the three second members at poles x (x, y, z blocks).
  double Half(const Dense& x, Dense& oRhs, QORFEMatrix* iM[3] = nullptr) {
    // Poles and second members share one layout: n values for x, then n for y, then n for z. The
    // assign both sizes and zeroes oRhs, so a call does not start from the values of an earlier
    // one.
    const int n = plate.N();
    oRhs.assign(3 * static_cast<size_t>(n), 0.0);
    // The named local keeps the three functions alive while the call below uses their bare
    // pointers.
    const auto s = plate.SurfaceOf(x);
    return container.FillMatrixNonLinear(
        GetParam().power, oRhs.data(), oRhs.data() + n, oRhs.data() + 2 * n, s.x.get(), s.y.get(),
        s.z.get(), plate.U.get(), plate.V.get(), &plate.cv, iM ? iM[0] : nullptr,
        iM ? iM[1] : nullptr, iM ? iM[2] : nullptr);
  }
};

TEST_P(PinpointNL, SecondMemberIsMinusTheGradientAndMatricesTheHessian) {
  const int n = plate.N();
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  Dense x(3 * static_cast<size_t>(n));
  for (double& c : x) c = dist(gen);
  // The criterion sums powers of each component's own deviation and never mixes components, so the
  // Hessian falls into three n by n blocks and each gets its own matrix.
  const int band = container.GetBandWidth(plate.U.get(), plate.V.get());
  QORFESparsePPMatrix mx(plate.U.get(), plate.V.get(), band, 3),
      my(plate.U.get(), plate.V.get(), band, 3), mz(plate.U.get(), plate.V.get(), band, 3);
  QORFEMatrix* matrices[3] = {&mx, &my, &mz};
  Dense rhs;
  const double half = Half(x, rhs, matrices);
  // Rules out an empty pass, where a zero criterion, zero gradient and zero matrices would agree
  // with each other.
  ASSERT_GT(half, 0.0);
  const double step = 1e-5;
  double gradScale = 0.0;
  // The bounds are relative to the largest entry: a pole whose basis function misses the pinpoints
  // has a gradient near zero, and a bound relative to that entry would leave no room for rounding.
  for (double g : rhs) gradScale = std::max(gradScale, std::fabs(g));
  for (int c = 0; c < 3; ++c) {
    const Dense hessian = qortest::Dense(*matrices[c]);
    double hessScale = 0.0;
    for (double h : hessian) hessScale = std::max(hessScale, std::fabs(h));
    for (int q = 0; q < n; ++q) {
      Dense plus = x, minus = x, rp, rm;
      plus[c * n + q] += step;
      minus[c * n + q] -= step;
      // These two calls also fill rp and rm, which the loop below needs. For power 1 the criterion
      // is quadratic in the poles, so the central difference is exact up to rounding.
      const double gradient = (Half(plus, rp) - Half(minus, rm)) / (2.0 * step);
      EXPECT_NEAR(-gradient, rhs[c * n + q], 1e-6 * gradScale) << c << " " << q;
      for (int p = 0; p < n; ++p) {
        // The second member is minus the gradient, so its difference changes sign to give row p,
        // column q of the Hessian.
        const double second = -(rp[c * n + p] - rm[c * n + p]) / (2.0 * step);
        EXPECT_NEAR(second, hessian[static_cast<size_t>(p) * n + q], 1e-6 * hessScale)
            << c << " " << p << " " << q;
      }
    }
  }
}

// The error measures against a direct reading of the deviations: J/2, the largest
// component ratio over every array, and the active pinpoints' e^p in the cuttings.
TEST_P(PinpointNL, ErrorMeasuresFollowTheDeviations) {
  const int p = GetParam().power;
  const qortest::ConstantFunction value(0.25, 0.25), zero(0.0, 0.0);
  Dense rhs;
  const int n = plate.N();
  rhs.assign(3 * static_cast<size_t>(n), 0.0);
  double expectedHalf = 0.0, largest = 0.0, cut = 0.0;
  double* w = nullptr;
  // The caller owns the array returned through w and frees it below. It is one flat list over both
  // arrays: pinpoint 1 of the second array sits at 3 + 1 = 4.
  container.GetWeightArray(w, false);
  int offset = 0;
  for (size_t a = 0; a < arrays.size(); ++a) {
    for (int j = 0; j < 3; ++j) {
      const QORMathPlatePinpointConstraint* user = nullptr;
      arrays[a]->GetPinpointConstraint(j, user);
      const QORMathPlatePinpointConstraint ppc = *plate.cv.ConvertPPC(user);
      const double f = plate.cv.DerivativeFactor(ppc.GetOrderU(), ppc.GetOrderV());
      // GetTolerances numbers the arrays from 1, hence a + 1. h is the square of the half
      // tolerance: 3 gives 2.25.
      const double t = container.GetTolerances(static_cast<int>(a) + 1)[j], h = t * t / 4.0;
      // The quadratic share is 0.01 below a half tolerance of 1 and drops to 0.001 at 1. A
      // tolerance of 3 gives 0.001 / 2.25, about 0.00044.
      const double s = t / 2.0 >= 1.0 ? 0.001 / h : 0.01;
      double d2 = 0.0, powers = 0.0;
      for (int c = 0; c < 3; ++c) {
        // Dividing by f brings the function's 0.25 to the units of the converted target; the y and
        // z functions are zero.
        const double d = ppc.GetTarget()[c] - (c == 0 ? 0.25 : 0.0) / f;
        d2 += d * d;
        powers += std::pow(d * d / h, p);
        largest = std::max(largest, std::fabs(d) / (t / 2.0));
      }
      expectedHalf += w[offset + j] * (s * d2 / h + powers) / 2.0;
      // The cuttings take the power of the whole distance, without weight or quadratic share. With
      // d * d / h of 1, 1 and 0 at p = 2, powers gains 2 but cut gains 4; at p = 1 both gain 2.
      if (a == 0) cut += std::pow(d2 / h, p);
    }
    offset += 3;
  }
  delete[] w;
  EXPECT_NEAR(container.FillMatrixNonLinear(p, rhs.data(), rhs.data() + n, rhs.data() + 2 * n,
                                            &value, &zero, &zero, plate.U.get(), plate.V.get(),
                                            &plate.cv, nullptr, nullptr, nullptr),
              expectedHalf, 1e-10 * expectedHalf);
  EXPECT_NEAR(container.EvalErrorNL(plate.U.get(), plate.V.get(), &plate.cv, &value, &zero, &zero),
              largest, 1e-12 * largest);
  qortest::RecordingCutting cutU, cutV;
  EXPECT_NEAR(container.AddErrorsToCuttingsNL(&plate.cv, &value, &zero, &zero, &cutU, &cutV, p),
              cut, 1e-10 * cut);
  // One weight for each pinpoint of the active array; the waiting array adds none.
  EXPECT_EQ(cutU.weights.size(), 3u);
  EXPECT_NEAR(cutV.Total(), cut, 1e-10 * cut);
  qortest::TraceCapture quiet;
  // A missing basis or converter is answered by -100, which cannot be mistaken for a measure since
  // those are not negative.
  EXPECT_EQ(container.EvalErrorNL(plate.U.get(), nullptr, &plate.cv, &value, &zero, &zero), -100.0);
  EXPECT_EQ(container.AddErrorsToCuttingsNL(nullptr, &value, &zero, &zero, nullptr, nullptr, p),
            -100.0);
}

std::vector<NLCase> Cases() {
  std::vector<NLCase> cases;
  for (const auto& e : qortest::Exchanges())
    for (const int p : {1, 2, 4}) cases.push_back({e, p});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(PowersAndExchanges, PinpointNL, testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           return std::string(info.param.exchange.name) + "P" +
                                  std::to_string(info.param.power);
                         });

// A tolerance of 0 is floored: the measures stay finite.
TEST(PinpointNLTolerance, ZeroToleranceGivesFiniteMeasures) {
  qortest::Plate plate(qortest::Exchanges()[0]);
  QORAllPinpointConstraintsNL container(3);
  std::vector<double> tolerances;
  auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(
      qortest::MakeArray({{0.3, 0.2, 0, 0, 0.0}}, 4, tolerances));
  ASSERT_EQ(container.AddPPCArray(array.get(), tolerances.data(), 0), 0);
  ASSERT_EQ(container.InitWeights(1.0, &plate.cv, true), 0);
  const qortest::ConstantFunction zero(0.0, 0.0);
  const int n = plate.N();
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  // With a half tolerance left at 0, the division by its square would give an infinity or a NaN.
  EXPECT_TRUE(std::isfinite(container.FillMatrixNonLinear(
      1, rhs.data(), rhs.data() + n, rhs.data() + 2 * n, &zero, &zero, &zero, plate.U.get(),
      plate.V.get(), &plate.cv, nullptr, nullptr, nullptr)));
  for (double r : rhs) EXPECT_TRUE(std::isfinite(r));
  EXPECT_TRUE(std::isfinite(
      container.EvalErrorNL(plate.U.get(), plate.V.get(), &plate.cv, &zero, &zero, &zero)));
}

}  // namespace
