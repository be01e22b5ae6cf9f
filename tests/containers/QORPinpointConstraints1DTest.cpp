// The curve pinpoint container: its terms in every storage against a dense Σ c ψψᵀ, the
// assembled quadratic form against the errors per arc, the weight law, the statistics and
// the tables that grow with later arrays.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllPinpointConstraints1D.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "QORContainerFixtures.h"
#include "QORCurveConstraintsFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::CurvePin;
using Dense = std::vector<double>;

// Eight pins written as parameter, order, tolerance. They sit on both ends, 0.0 and 3.0, and
// repeat parameters: 0.3 carries orders 0 and 1, and an order 2 pin lies 1e-14 further on, so the
// container meets coinciding and almost coinciding parameters. The tolerances run from 5e-4 to
// 0.2, which spreads weights of the form 1/t² over more than five decades.
std::vector<CurvePin> FirstCurvePins() {
  return {{0.0, 0, 1e-3}, {0.3, 0, 2e-3}, {0.3, 1, 1e-2}, {0.3 + 1e-14, 2, 1e-2},
          {1.2, 0, 5e-4}, {1.2, 2, 0.1},  {2.6, 1, 0.05}, {3.0, 0, 0.2}};
}

// The test parameter goes to the Beam, whose cv is then handed to the container calls and to
// Oracle alike, so both sides of a comparison work under the same change of variables.
class Pinpoints1D : public testing::TestWithParam<double> {
 protected:
  qortest::Beam beam{GetParam()};
  QORAllPinpointConstraints1D container{3};
  std::vector<QORHolder<QORIMathPlateCurvPPCArray>> arrays;
  // Runs parallel to arrays: levels[a] is the level passed with arrays[a], and Oracle reads it
  // again to tell the taken arrays from the waiting one. A new array needs an entry here too.
  std::vector<int> levels{0, 0, 1};

  void SetUp() override {
    arrays.push_back(qortest::MakeCurveArray(FirstCurvePins(), 5));
    arrays.push_back(qortest::MakeCurveArray({{0.5, 0, 1e-3}, {1.7, 1, 3e-3}}, 6));
    arrays.push_back(qortest::MakeCurveArray({{2.2, 0, 1e-3}}, 7));
    for (size_t a = 0; a < arrays.size(); ++a)
      ASSERT_EQ(container.AddCurvPPCArray(arrays[a].get(), levels[a]), 0);
    // With one level open, the third array, added at level 1, is still waiting. This is set before
    // InitWeights so that the weights are initialised with that state; Oracle counts on it when it
    // gives that array 1e-25.
    container._NbLevels = 1;
    ASSERT_EQ(container.InitWeights(1.0, &beam.cv, false), 0);
  }
  // Σ c ψψᵀ and c f ψ V over the taken arrays, c from the weights (1e-25 when waiting).
  void Oracle(bool iActiveOnly, Dense& oA, Dense& oB) const {
    const int n = beam.n;
    oA.assign(static_cast<size_t>(n) * n, 0.0);
    oB.assign(3 * static_cast<size_t>(n), 0.0);
    for (size_t a = 0; a < arrays.size(); ++a) {
      if (iActiveOnly && levels[a] != 0) continue;
      int count = 0;
      arrays[a]->GetNumberOfPinpointConstraints(count);
      for (int j = 0; j < count; ++j) {
        const QORMathPlateCurvPinpointConstraint* user = nullptr;
        arrays[a]->GetPinpointConstraint(j, user);
        // The stored constraint is in user variables, whereas psi is evaluated in the converted
        // ones. Parameter, order, tolerance and value are therefore read from the converted copy.
        const QORMathPlateCurvPinpointConstraint ppc = beam.cv.ConvertCurvPPC1D(*user);
        const double s = beam.cv.ScaleDerivative1D(ppc.GetOrder(), ppc.GetTolerance());
        // s is the tolerance rescaled for the derivative order, so a pin with s = 1e-3 weighs 1e6.
        const double c = levels[a] != 0 ? 1e-25 : 1.0 / (s * s);
        const double f = beam.cv.DerivativeFactor1D(ppc.GetOrder());
        const Dense psi = beam.Psi(ppc.GetParameter(), ppc.GetOrder());
        double v[3];
        ppc.GetValue(v);
        // The matrix is one n × n block stored by rows and shared by x, y and z. The right-hand
        // side keeps the coordinates in successive blocks of n, so coordinate k of function p is
        // at k * n + p.
        for (int p = 0; p < n; ++p) {
          for (int q = 0; q < n; ++q) oA[static_cast<size_t>(p) * n + q] += c * psi[p] * psi[q];
          for (int k = 0; k < 3; ++k) oB[k * n + p] += c * f * psi[p] * v[k];
        }
      }
    }
  }
  // The margin is relative to the largest entry of b, the reference, so small entries are judged
  // on the scale of the whole matrix. If b were all zero the margin would be zero and a would have
  // to match exactly.
  static void ExpectNear(const Dense& a, const Dense& b) {
    ASSERT_EQ(a.size(), b.size());
    double s = 0.0;
    for (double x : b) s = std::max(s, std::fabs(x));
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-11 * s) << k;
  }
};

TEST_P(Pinpoints1D, EveryStorageHoldsTheDenseSum) {
  const int n = beam.n, band = container.GetBandWidth(beam.basis.get());
  Dense all, allB, active, activeB;
  Oracle(false, all, allB);
  Oracle(true, active, activeB);
  // Both values of the last FillMatrix argument must give the same sums here, because accumulation
  // is not switched on and the matrices and right-hand side start out new.
  for (const int fromLast : {0, 1}) {
    QORFEBandSymMatrix m(n, band);
    QORFESparsePPMatrix pp(beam.basis.get(), nullptr, band, 3);
    // The element type is spelled out because &m and &pp are pointers to different classes, from
    // which a braced list cannot deduce a common type.
    for (QORFEMatrix* matrix : std::initializer_list<QORFEMatrix*>{&m, &pp}) {
      Dense rhs(3 * static_cast<size_t>(n), 0.0);
      ASSERT_EQ(container.FillMatrix(matrix, rhs.data(), beam.basis.get(), &beam.cv, fromLast), 0);
      // Storage of type 0 is compared with the sum over the open level, and other storage with the
      // sum that also holds the waiting array at 1e-25.
      const bool activeOnly = matrix->GetMatrixType() == 0;
      ExpectNear(qortest::Dense(*matrix), activeOnly ? active : all);
      ExpectNear(rhs, activeOnly ? activeB : allB);
    }
  }
  // One matrix for the three coordinates together. Its unknowns are interleaved, function p and
  // coordinate r at 3 * p + r, which is why the band is three times as wide.
  QORFESparseLSCMatrix coupled(beam.basis.get(), nullptr, 3 * band, true, 3);
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  ASSERT_EQ(container.FillMatrix(&coupled, rhs.data(), beam.basis.get(), &beam.cv, 0), 0);
  const Dense dense = qortest::Dense(coupled);
  double scale = 0.0;
  for (double x : all) scale = std::max(scale, std::fabs(x));
  // Pinpoints do not couple the coordinates, so each 3 × 3 block is the scalar entry times the
  // identity. For p = 1, q = 2, the entry at row 4, column 7 is all[n + 2], while row 4, column 8
  // must vanish.
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(dense[(3 * p + r) * 3 * n + 3 * q + c], r == c ? all[p * n + q] : 0.0,
                      1e-11 * scale);
  // The same right-hand side in two layouts: interleaved in rhs, by coordinate blocks in allB.
  for (int p = 0; p < n; ++p)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rhs[3 * p + k], allB[k * n + p], 1e-11 * scale);
}

// xᵀAx − 2bᵀx + Σ w f² |V|² is Σ w |r|², which the knot arcs share out.
TEST_P(Pinpoints1D, TheAssembledQuadraticFormIsTheSumOverTheArcs) {
  const int n = beam.n;
  // A fixed seed keeps the coefficients the same from run to run.
  std::mt19937 gen(2);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Dense x(3 * static_cast<size_t>(n));
  for (double& c : x) c = dist(gen);
  const qortest::SplineFunction fx(&beam.solver, Dense(x.begin(), x.begin() + n)),
      fy(&beam.solver, Dense(x.begin() + n, x.begin() + 2 * n)),
      fz(&beam.solver, Dense(x.begin() + 2 * n, x.end()));
  QORFESparsePPMatrix pp(beam.basis.get(), nullptr, container.GetBandWidth(beam.basis.get()), 3);
  Dense b(3 * static_cast<size_t>(n), 0.0), ax(n);
  ASSERT_EQ(container.FillMatrix(&pp, b.data(), beam.basis.get(), &beam.cv, 0), 0);
  double sumSq = 0.0, mean = 0.0, minimum = 0.0;
  int count = 0;
  ASSERT_EQ(container.ComputeToleranceStats(sumSq, mean, minimum, count, &beam.cv, true), 0);
  // 8 + 2 pins of the open level; the single pin of the waiting array is not counted. The cutting
  // below receives the same ten.
  EXPECT_EQ(count, 10);
  // The sum of squares is the constant term of the form. The loop adds the quadratic and linear
  // terms one coordinate at a time, since the same matrix serves all three.
  double form = sumSq;
  for (int c = 0; c < 3; ++c) {
    pp.MultiplyVector(x.data() + c * n, ax.data());
    for (int p = 0; p < n; ++p) form += x[c * n + p] * ax[p] - 2.0 * b[c * n + p] * x[c * n + p];
  }
  Dense arcs(beam.user.GetNumberOfArcs(), 0.0);
  double ratio = 0.0;
  qortest::RecordingCutting cut;
  const double onArcs =
      container.EvalErrorPerArc(&beam.cv, &fx, &fy, &fz, &beam.user, arcs.data(), &cut, &ratio);
  // The form is a difference of large terms, so the margin includes sumSq: the rounding error
  // follows the size of what cancels, not just the result.
  EXPECT_NEAR(onArcs, form, 1e-9 * (form + sumSq));
  EXPECT_EQ(cut.weights.size(), 10u);
  EXPECT_GT(ratio, 0.0);
}

// 0.4 is the reciprocal of 2.5, so the scale is tried on both sides of 1 as well as at 1 itself.
INSTANTIATE_TEST_SUITE_P(Scales, Pinpoints1D, testing::Values(1.0, 2.5, 0.4));

// One position pinpoint of tolerance 0.01: the weight factor of one step, by the ratio.
TEST(Pinpoints1DWeights, TheWeightRatioLawBothWays) {
  struct Case {
    double ratio, factor;
    int result;
  };
  // The result is 1 for the violated pin and -1 for those within tolerance. The two raising
  // formulas meet at ratio 1, where 4 − 2.8 = 1 + 0.2, and the second falls to a factor of 1 at
  // 0.95; at 0.8 the weight is kept, and at 0.5 it is lowered.
  const Case cases[] = {{3.0, 3.2, 1}, {0.97, 4 * 0.97 - 2.8, -1}, {0.8, 1.0, -1}, {0.5, 0.7, -1}};
  for (const Case& c : cases) {
    QORChangementVariables cv(1.0);
    QORAllPinpointConstraints1D container(3);
    auto array = qortest::MakeCurveArray({{0.5, 0, 0.01}}, 1);
    ASSERT_EQ(container.AddCurvPPCArray(array.get(), 0), 0);
    ASSERT_EQ(container.InitWeights(2.0, &cv, false), 0);
    const QORMathPlateCurvPinpointConstraint* ppc = nullptr;
    array->GetPinpointConstraint(0, ppc);
    double v[3];
    ppc->GetValue(v);
    // The curve misses the pinned value in x alone, by ratio times the tolerance: 0.03 for ratio
    // 3.
    const qortest::ConstantFunction1D fx(v[0] + c.ratio * 0.01), fy(v[1]), fz(v[2]);
    double before = 0.0, after = 0.0, ratio = 0.0;
    container.ComputeLeastSquares(before, &cv, &fx, &fy, &fz, true);
    int order = 0;
    EXPECT_EQ(container.UpdateWeights(&fx, &fy, &fz, &cv, order, ratio, 100, nullptr), c.result);
    EXPECT_NEAR(ratio, c.ratio, 1e-9);
    container.ComputeLeastSquares(after, &cv, &fx, &fy, &fz, true);
    // The curve is unchanged between the two measures, so the residual cancels in the quotient and
    // the weight factor remains, whatever InitWeights started from.
    EXPECT_NEAR(after / before, c.factor, 1e-9) << c.ratio;
  }
}

TEST(Pinpoints1DStatistics, HarmonicMeanOfTheTolerancesAndTheCacheAfterReweighting) {
  QORChangementVariables cv(1.0);
  QORAllPinpointConstraints1D container(3);
  auto array = qortest::MakeCurveArray({{0.5, 0, 0.1}, {1.5, 0, 0.3}}, 1);
  ASSERT_EQ(container.AddCurvPPCArray(array.get(), 0), 0);
  ASSERT_EQ(container.InitWeights(1.0, &cv, false), 0);
  double sumSq = 0.0, mean = 0.0, minimum = 0.0;
  int count = 0;
  ASSERT_EQ(container.ComputeToleranceStats(sumSq, mean, minimum, count, &cv, false), 0);
  // 2 / (1/0.1 + 1/0.3) = 0.15, where the arithmetic mean would be 0.2.
  EXPECT_NEAR(mean, 0.15, 1e-15);
  EXPECT_EQ(minimum, 0.1);
  const qortest::ConstantFunction1D far(10.0);
  int order = 0;
  double ratio = 0.0;
  container.UpdateWeights(&far, &far, &far, &cv, order, ratio, 100, nullptr);
  double again = 0.0;
  ASSERT_EQ(container.ComputeToleranceStats(again, mean, minimum, count, &cv, false), 0);
  EXPECT_GT(again, sumSq);  // recomputed with the raised weights, not the stale cache
}

// Pinpoints of one order only, 1 or 2: the orders without a pinpoint have no mean, the
// statistics stay finite and the ratios they give leave the next weights as the tolerances
// alone give them, w = 1/t², read back through the least squares of the zero curve.
TEST(Pinpoints1DStatistics, OrdersWithoutPinpointsLeaveTheWeightsFinite) {
  for (const int order : {1, 2}) {
    QORChangementVariables cv(1.0);
    QORAllPinpointConstraints1D container(3);
    auto array = qortest::MakeCurveArray({{0.5, order, 0.1}, {1.5, order, 0.3}}, 1);
    ASSERT_EQ(container.AddCurvPPCArray(array.get(), 0), 0);
    ASSERT_EQ(container.InitWeights(1.0, &cv, false), 0);
    double sumSq = 0.0, mean = 0.0, minimum = 0.0;
    int count = 0;
    ASSERT_EQ(container.ComputeToleranceStats(sumSq, mean, minimum, count, &cv, true), 0);
    EXPECT_TRUE(std::isfinite(mean)) << order;
    if (order == 1) {
      EXPECT_NEAR(mean, 2.0 / (1.0 / 0.1 + 1.0 / 0.3), 1e-15);
    }
    // The second initialisation has to come after the statistics, because it is the one that could
    // pick up a ratio from an order that has no pinpoint.
    ASSERT_EQ(container.InitWeights(1.0, &cv, false), 0);
    double expected = 0.0;
    for (int j = 0; j < 2; ++j) {
      const QORMathPlateCurvPinpointConstraint* ppc = nullptr;
      array->GetPinpointConstraint(j, ppc);
      double v[3];
      ppc->GetValue(v);
      const double t = ppc->GetTolerance();
      // One 1/t² is the weight and the other turns the squared residual into a squared ratio.
      // Against the zero curve the residual is the pinned value itself, so t = 0.1 multiplies |V|²
      // by 1e4.
      expected += (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / (t * t * t * t);
    }
    const qortest::ConstantFunction1D zero(0.0);
    double value = 0.0;
    ASSERT_EQ(container.ComputeLeastSquares(value, &cv, &zero, &zero, &zero, true), 0);
    EXPECT_NEAR(value, expected, 1e-12 * expected) << order;
  }
}

// A later array of higher order and more pinpoints grows the basis tables; a tolerance of
// 0 is floored in the measures.
TEST(Pinpoints1DTables, LaterArraysGrowTheTablesAndZeroTolerancesStayFinite) {
  qortest::Beam beam(1.0);
  QORAllPinpointConstraints1D container(3);
  auto first = qortest::MakeCurveArray({{0.5, 0, 1e-3}}, 1);
  ASSERT_EQ(container.AddCurvPPCArray(first.get(), 0), 0);
  ASSERT_EQ(container.InitWeights(1.0, &beam.cv, true), 0);
  const int n = beam.n;
  QORFEBandSymMatrix m(n, container.GetBandWidth(beam.basis.get()));
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  // This first fill makes the tables exist for one pin of order 0, so the later array of three
  // pins up to order 3 has something to outgrow.
  ASSERT_EQ(container.FillMatrix(&m, rhs.data(), beam.basis.get(), &beam.cv, 0), 0);
  auto second = qortest::MakeCurveArray({{0.7, 3, 0.0}, {0.9, 2, 0.0}, {1.1, 1, 0.0}}, 2);
  ASSERT_EQ(container.AddCurvPPCArray(second.get(), 0), 0);
  EXPECT_EQ(container.GetMaxOrder(), 3);
  // Adding an array does not count as a modification; editing a pin of an array already held does,
  // as the end of the test shows. The container thus follows the caller's array rather than a
  // snapshot.
  EXPECT_EQ(container.GetUpdateStatus(), 0);
  ASSERT_EQ(container.InitWeights(1.0, &beam.cv, true), 0);
  ASSERT_EQ(container.FillMatrix(&m, rhs.data(), beam.basis.get(), &beam.cv, 0), 0);
  const qortest::ConstantFunction1D zero(0.0);
  double ls = 0.0, ratio = 0.0;
  EXPECT_EQ(container.ComputeLeastSquares(ls, &beam.cv, &zero, &zero, &zero, true), 0);
  EXPECT_TRUE(std::isfinite(ls));
  EXPECT_TRUE(std::isfinite(
      container.AddErrorsToCutting(&beam.cv, &zero, &zero, &zero, nullptr, &ratio, true, false)));
  auto replacement = qortest::MakeCurveArray({{0.2, 0, 1e-3}}, 3);
  const QORMathPlateCurvPinpointConstraint* p = nullptr;
  replacement->GetPinpointConstraint(0, p);
  first->SetPinpointConstraint(0, *p);
  EXPECT_GE(container.GetUpdateStatus(), 1);
}

}  // namespace

namespace {

// Accumulating the weight changes onto the previous step's band gives a fresh assembly.
TEST(Pinpoints1DAccumulate, AccumulatingAfterUpdateWeightsEqualsAFreshAssembly) {
  qortest::Beam beam(2.5);
  QORAllPinpointConstraints1D container(3);
  auto array = qortest::MakeCurveArray(
      {{0.3, 0, 1e-2}, {0.3, 1, 1e-2}, {1.2, 0, 5e-2}, {2.6, 2, 0.05}, {2.9, 0, 1.0}}, 8);
  ASSERT_EQ(container.AddCurvPPCArray(array.get(), 0), 0);
  ASSERT_EQ(container.InitWeights(1.0, &beam.cv, false), 0);
  const int n = beam.n, band = container.GetBandWidth(beam.basis.get());
  QORFEBandSymMatrix kept(n, band), fresh(n, band);
  // freshB is copied while keptB is still all zeros, so both right-hand sides start empty.
  std::vector<double> keptB(3 * static_cast<size_t>(n), 0.0), freshB(keptB);
  ASSERT_EQ(container.FillMatrix(&kept, keptB.data(), beam.basis.get(), &beam.cv, 0), 0);
  const qortest::ConstantFunction1D far(0.02);
  int order = 0;
  double ratio = 0.0;
  EXPECT_EQ(container.UpdateWeights(&far, &far, &far, &beam.cv, order, ratio, 100, nullptr), 1);
  // kept and keptB still hold the assembly made with the old weights, and this fill adds the
  // changes to them. Clearing them first would lose the base those changes refer to.
  container._AccumulateInMatrix = 1;
  ASSERT_EQ(container.FillMatrix(&kept, keptB.data(), beam.basis.get(), &beam.cv, 1), 0);
  // The flag must be off again before fresh is filled: that matrix is empty and needs the full
  // weights, not the changes.
  container._AccumulateInMatrix = 0;
  ASSERT_EQ(container.FillMatrix(&fresh, freshB.data(), beam.basis.get(), &beam.cv, 0), 0);
  const std::vector<double> a = qortest::Dense(kept), b = qortest::Dense(fresh);
  double scale = 0.0;
  for (double x : b) scale = std::max(scale, std::fabs(x));
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-10 * scale) << k;
  for (size_t k = 0; k < keptB.size(); ++k) EXPECT_NEAR(keptB[k], freshB[k], 1e-10 * scale) << k;
}

}  // namespace
