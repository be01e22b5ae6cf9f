// The pinpoint container: its terms in every storage against a dense Σ w s φφᵀ, its
// least squares against the assembled quadratic form, its weight law and its refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "QORContainerFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::Pin;
using Dense = std::vector<double>;

// Three arrays of pinpoints on a plate, which is built anew for each exchange. The third array
// repeats the pins of the first at level 2, so that the tests can tell active terms from inactive
// ones. The arrays stay in the fixture because Oracle reads the pinpoints back from them.
class PinpointContainer : public testing::TestWithParam<qortest::Exchange> {
 protected:
  qortest::Plate plate{GetParam()};
  QORAllPinpointConstraints container{3};
  std::vector<std::vector<Pin>> pins{qortest::FirstPins(), qortest::SecondPins(),
                                     qortest::FirstPins()};
  std::vector<int> levels{0, 0, 2};
  std::vector<QORHolder<QORIMathPlatePPCArray>> arrays;

  void SetUp() override {
    for (size_t a = 0; a < pins.size(); ++a) {
      std::vector<double> tolerances;
      arrays.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(
          qortest::MakeArray(pins[a], static_cast<unsigned>(11 + a), tolerances)));
      ASSERT_EQ(container.AddPPCArray(arrays.back().get(), tolerances.data(), levels[a]), 0);
    }
    // Matches the highest level used above, and is set before the weights are made.
    container._NbLevels = 2;
    ASSERT_EQ(container.InitWeights(1.0, &plate.cv, false), 0);
  }

  // Σ over the pinpoints of the taken arrays of ω s φφᵀ and ω s f φ T (x, y, z blocks), with
  // s = 1 for scaled tolerances and 1/f² otherwise.
  void Oracle(bool iActiveOnly, bool iScaled, Dense& oA, Dense& oB) {
    // oA is stored by rows, and oB holds n values for x, then n for y, then n for z.
    const int n = plate.N();
    oA.assign(static_cast<size_t>(n) * n, 0.0);
    oB.assign(3 * static_cast<size_t>(n), 0.0);
    double* w = nullptr;
    // The array received here belongs to this function, which frees it below. Its weights follow
    // the order in which the arrays were added.
    container.GetWeightArray(w, false);
    int offset = 0;
    for (size_t a = 0; a < pins.size(); ++a) {
      for (size_t j = 0; j < pins[a].size(); ++j) {
        // A skipped pinpoint still has its place among the weights: offset moves on by the full
        // size of the array whether or not it was taken.
        if (iActiveOnly && levels[a] != 0) continue;
        const QORMathPlatePinpointConstraint* user = nullptr;
        arrays[a]->GetPinpointConstraint(static_cast<int>(j), user);
        // Copied by value, so that no later conversion can change it while it is in use.
        const QORMathPlatePinpointConstraint ppc = *plate.cv.ConvertPPC(user);
        const auto phi =
            plate.Phi(ppc.GetUV().GetX(), ppc.GetUV().GetY(), ppc.GetOrderU(), ppc.GetOrderV());
        const double f = plate.cv.DerivativeFactor(ppc.GetOrderU(), ppc.GetOrderV());
        // With unscaled tolerances and f = 2 the matrix gets ω/4 and the right side ω/4 · 2 = ω/2
        // times the target.
        const double c = w[offset + j] * (iScaled ? 1.0 : 1.0 / (f * f));
        for (int p = 0; p < n; ++p) {
          for (int q = 0; q < n; ++q) oA[static_cast<size_t>(p) * n + q] += c * phi[p] * phi[q];
          for (int k = 0; k < 3; ++k) oB[k * n + p] += c * f * phi[p] * ppc.GetTarget()[k];
        }
      }
      offset += static_cast<int>(pins[a].size());
    }
    delete[] w;
  }

  static void ExpectNear(const Dense& a, const Dense& b, double scale) {
    ASSERT_EQ(a.size(), b.size());
    // The bound follows the largest entry and not each single one; otherwise entries that cancel
    // to almost zero would fail on rounding alone.
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-10 * scale) << k;
  }
  static double Scale(const Dense& a) {
    double m = 0.0;
    for (double x : a) m = std::max(m, std::fabs(x));
    return m;
  }
};

// The same pinpoints in the four storages give the dense sum; the tensor-product storage
// leaves out the array of level 2, the others take it with its tiny weight.
TEST_P(PinpointContainer, EveryStorageHoldsTheDenseSum) {
  for (const unsigned char scaled : {1, 0}) {
    container.SetScaledTolerances(scaled);
    // The weights are made again after the switch and before Oracle reads them, so that the
    // container and the reference work with the same ones.
    ASSERT_EQ(container.InitWeights(1.0, &plate.cv, false), 0);
    const int n = plate.N(), band = container.GetBandWidth(plate.U.get(), plate.V.get());
    Dense all, allB, active, activeB;
    Oracle(false, scaled, all, allB);
    Oracle(true, scaled, active, activeB);
    const double scale = Scale(all), scaleB = Scale(allB);

    QORFEBandSymMatrix bandMatrix(n, band);
    QORFESparseLSCMatrix scalar(plate.U.get(), plate.V.get(), band, false, 3);
    QORFESparsePPMatrix pp(plate.U.get(), plate.V.get(), band, 3);
    for (QORFEMatrix* m : std::initializer_list<QORFEMatrix*>{&bandMatrix, &scalar, &pp}) {
      // Each storage starts from its own zeros, so no terms of the storage before can enter the
      // comparison.
      Dense rhs(3 * static_cast<size_t>(n), 0.0);
      ASSERT_EQ(container.FillMatrix(m, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
      // Type 0 is the storage without the level 2 array, so its matrix and its right side are both
      // held against the active sums.
      const bool activeOnly = m->GetMatrixType() == 0;
      ExpectNear(qortest::Dense(*m), activeOnly ? active : all, scale);
      ExpectNear(rhs, activeOnly ? activeB : allB, scaleB);
    }
    // The coupled form numbers x, y and z of one pole next to each other. It has 3n rows, and its
    // band is three times as wide.
    QORFESparseLSCMatrix coupled(plate.U.get(), plate.V.get(), 3 * band, true, 3);
    Dense rhs(3 * static_cast<size_t>(n), 0.0);
    ASSERT_EQ(
        container.FillMatrix(&coupled, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
    // Every scalar entry becomes a 3 × 3 block with that entry on the diagonal and zeros beside
    // it, since a pinpoint does not mix the coordinates.
    const Dense dense = qortest::Dense(coupled);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q)
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dense[(3 * p + r) * 3 * n + 3 * q + c], r == c ? all[p * n + q] : 0.0,
                        1e-10 * scale);
    // The right side is interleaved here but stored by blocks in allB: with n = 20, the y value of
    // pole 4 is entry 13 here and entry 24 there.
    for (int p = 0; p < n; ++p)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(rhs[3 * p + k], allB[k * n + p], 1e-10 * scaleB);
  }
}

// For any poles x: xᵀAx − 2bᵀx + Σ w f² |T|² is the least-squares value, and the terms put
// on the knot arcs of either direction add up to it.
TEST_P(PinpointContainer, LeastSquaresIsTheAssembledQuadraticForm) {
  const int n = plate.N();
  // A fixed seed gives the same poles on every run.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Dense x(3 * static_cast<size_t>(n));
  for (double& c : x) c = dist(gen);
  const auto surface = plate.SurfaceOf(x);
  QORFESparsePPMatrix pp(plate.U.get(), plate.V.get(), n, 3);
  Dense b(3 * static_cast<size_t>(n), 0.0), ax(n);
  ASSERT_EQ(container.FillMatrix(&pp, b.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
  double sumSq = 0.0, meanTol = 0.0, minTol = 0.0;
  int count = 0, above = 0;
  ASSERT_EQ(container.ComputeToleranceStats(sumSq, meanTol, minTol, count, &plate.cv, above, true),
            0);
  EXPECT_EQ(count, 12);
  // Starts with the constant term. The loop adds the quadratic and linear terms for one coordinate
  // at a time, all three using the same matrix.
  double form = sumSq;
  for (int c = 0; c < 3; ++c) {
    pp.MultiplyVector(x.data() + c * n, ax.data());
    for (int p = 0; p < n; ++p) form += x[c * n + p] * ax[p] - 2.0 * b[c * n + p] * x[c * n + p];
  }
  double leastSquares = 0.0;
  ASSERT_EQ(container.ComputeLeastSquares(leastSquares, &plate.cv, surface.x.get(), surface.y.get(),
                                          surface.z.get(), false),
            0);
  // The terms of the form can be large and cancel each other, so the rounding allowed is measured
  // against sumSq as well as against the result.
  EXPECT_NEAR(form, leastSquares, 1e-9 * (sumSq + leastSquares));

  // One entry per arc, which is one fewer than the knots: five knots bound four arcs.
  std::vector<double> errU(plate.userU.GetNumberOfKnots() - 1, 0.0),
      errV(plate.userV.GetNumberOfKnots() - 1, 0.0), maxU(errU.size(), 0.0), maxV(errV.size(), 0.0);
  double ratio = 0.0;
  const double onV = container.EvalErrorPerArc(
      &plate.cv, surface.x.get(), surface.y.get(), surface.z.get(), &plate.userU, &plate.userV,
      errU.data(), errV.data(), maxU.data(), maxV.data(), nullptr, nullptr, ratio);
  // The return value and the sum over errU must both be the whole value, so a pinpoint has to be
  // counted in exactly one arc of each direction, even if it lies on a knot.
  EXPECT_NEAR(onV, leastSquares, 1e-9 * leastSquares);
  double onU = 0.0;
  for (double e : errU) onU += e;
  EXPECT_NEAR(onU, leastSquares, 1e-9 * leastSquares);
  EXPECT_GT(ratio, 0.0);
  // The ratio handed back is the largest of the maxima kept for the single arcs.
  EXPECT_EQ(*std::max_element(maxU.begin(), maxU.end()), ratio);
}

// Accumulating the weight changes onto the matrix of the step before gives a fresh assembly.
TEST_P(PinpointContainer, AccumulatingAfterUpdateWeightsEqualsAFreshAssembly) {
  const int n = plate.N(), band = container.GetBandWidth(plate.U.get(), plate.V.get());
  QORFEBandSymMatrix kept(n, band), fresh(n, band);
  Dense keptB(3 * static_cast<size_t>(n), 0.0), freshB(keptB);
  container.FillMatrix(&kept, keptB.data(), plate.U.get(), plate.V.get(), &plate.cv, 0);
  // Against a surface that is zero everywhere, the gap at a position pinpoint is its whole target.
  const qortest::ConstantFunction zero(0.0, 0.0);
  int order = 0;
  double ratio = 0.0;
  qortest::TraceCapture quiet;
  // Called twice, as the third array sits at level 2.
  container.ActivateNextLevel();
  container.ActivateNextLevel();
  EXPECT_EQ(container.UpdateWeights(&zero, &zero, &zero, &plate.cv, order, ratio, 3, nullptr), 1);
  // With the flag set, the fill adds only the changes of the weights, so kept and keptB must still
  // hold the first assembly. The flag is cleared before fresh is filled, because that one starts
  // from zeros and needs the full weights.
  container._AccumulateInMatrix = 1;
  container.FillMatrix(&kept, keptB.data(), plate.U.get(), plate.V.get(), &plate.cv, 0);
  container._AccumulateInMatrix = 0;
  container.FillMatrix(&fresh, freshB.data(), plate.U.get(), plate.V.get(), &plate.cv, 0);
  const Dense a = qortest::Dense(kept), b = qortest::Dense(fresh);
  ExpectNear(a, b, Scale(b));
  ExpectNear(keptB, freshB, Scale(freshB));
}

// Runs every test of the fixture once per exchange. The exchange's name ends the test name, and
// GoogleTest wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Exchanges, PinpointContainer, testing::ValuesIn(qortest::Exchanges()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
