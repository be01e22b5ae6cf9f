// The curve linear-scalar container: the assembled coupled quadratic form against its least
// squares, the sparse storage of constraints on one arc, and the weight-ratio law.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints1D.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "QORContainerFixtures.h"
#include "QORCurveConstraintsFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::CurvePin;
using Dense = std::vector<double>;

// Builds curve arrays of linear scalar constraints, loads them into the 1D container and checks
// what it assembles and measures. The usual path is add an array, initialise the weights, then
// fill a matrix or evaluate errors on given functions; a later addition needs the weights
// initialised again. The three coordinates are coupled, so the system has 3n unknowns for n poles.
// The parameterised tests repeat this under several scales of the change of variables, and the
// plain ones cover the weight update, refusals, empty containers and growing tables.
struct CurveConstraint {
  std::vector<CurvePin> pins;
  std::vector<QORMathPoint> gammas;  // rows × pins
  double tolerance;
};

// Each constraint takes the next seed, so its pinpoints get their own random targets. The gammas
// are stored row after row.
QORHolder<QORIMathPlateCurvLSCArray> MakeCurveLSC(const std::vector<CurveConstraint>& iConstraints,
                                                  unsigned iSeed) {
  auto array = QORHolder<QORIMathPlateCurvLSCArray>::Adopt(CreateCurvLSCArray(3));
  for (const CurveConstraint& c : iConstraints) {
    auto ppcs = qortest::MakeCurveArray(c.pins, iSeed++);
    // The row count is derived: 2 gammas over 2 pins make one row, 2 gammas over 1 pin make two.
    // The pin list must not be empty, and the gamma count must be a multiple of it.
    const int m = static_cast<int>(c.pins.size()), rows = static_cast<int>(c.gammas.size()) / m;
    QORMathGridOfPoints grid(rows, m);
    for (int r = 0; r < rows; ++r)
      for (int a = 0; a < m; ++a) grid.SetPoint(c.gammas[r * m + a], r, a);
    EXPECT_EQ(array->AddConstraint(c.tolerance, ppcs.get(), grid), 0);
  }
  return array;
}

// Constraints inside one arc (for the sparse storage) and across arcs.
std::vector<CurveConstraint> OnOneArc() {
  // With user knots at 0, 0.5, 1.2, 2 and 3, the first constraint lies in [0.5, 1.2] and the
  // second in [1.2, 2]. They may use different arcs, since the limit applies within a constraint.
  return {{{{0.6, 0, 1e-3}, {0.7, 1, 1e-3}}, {{1.0, 0.5, -0.25}, {0.0, 2.0, 1.0}}, 1e-3},
          {{{1.5, 2, 1e-2}}, {{0.3, 1.0, 0.0}, {1.0, 0.0, 1.0}}, 1e-2}};
}
std::vector<CurveConstraint> AcrossArcs() {
  // 0.2, 1.7 and 2.5 fall in three different arcs, so a single row couples poles that are far
  // apart.
  return {{{{0.2, 0, 1e-3}, {1.7, 1, 1e-3}, {2.5, 0, 1e-3}},
           {{1.0, 2.0, -1.0}, {0.5, 0.5, 0.5}, {0.0, 0.0, 3.0}},
           2e-3}};
}

class LinearScalar1D : public testing::TestWithParam<double> {
 protected:
  qortest::Beam beam{GetParam()};
  QORAllLinearScalarConstraints1D container{3};
  std::vector<QORHolder<QORIMathPlateCurvLSCArray>> arrays;

  // May be called repeatedly; arrays accumulate, and the seed grows with their number (3, then
  // 13). A failed ASSERT here leaves Load only, not the calling test.
  void Load(const std::vector<CurveConstraint>& iConstraints) {
    arrays.push_back(MakeCurveLSC(iConstraints, 3 + 10 * static_cast<unsigned>(arrays.size())));
    ASSERT_EQ(container.AddCurvLSCArray(arrays.back().get()), 0);
    ASSERT_EQ(container.InitWeights(1.0, &beam.cv, false), 0);
  }
  // The band width is asked of the container at each call, because a newly loaded constraint can
  // widen it.
  std::pair<Dense, Dense> Band() {
    const int n = beam.n;
    QORFEBandSymMatrix m(3 * n, container.GetBandWidth(beam.basis.get(), &beam.cv));
    Dense rhs(3 * static_cast<size_t>(n), 0.0);
    EXPECT_EQ(container.FillMatrix(&m, rhs.data(), beam.basis.get(), &beam.cv), 0);
    return {qortest::Dense(m), rhs};
  }
};

TEST_P(LinearScalar1D, LeastSquaresIsTheAssembledCoupledQuadraticForm) {
  Load(OnOneArc());
  Load(AcrossArcs());
  const int n = beam.n;
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Dense x(3 * static_cast<size_t>(n)), blocks(x.size());
  // The assembled system interleaves coordinates, pole p having its x, y, z at 3p, 3p + 1, 3p + 2.
  // The spline functions need one block of n per coordinate, so both layouts are filled with the
  // same numbers.
  for (int p = 0; p < n; ++p)
    for (int c = 0; c < 3; ++c) blocks[c * n + p] = x[3 * p + c] = dist(gen);
  const qortest::SplineFunction fx(&beam.solver, Dense(blocks.begin(), blocks.begin() + n)),
      fy(&beam.solver, Dense(blocks.begin() + n, blocks.begin() + 2 * n)),
      fz(&beam.solver, Dense(blocks.begin() + 2 * n, blocks.end()));
  const auto [a, b] = Band();
  double sumSq = 0.0, mean = 0.0, minimum = 0.0, ls = 0.0;
  int terms = 0;
  ASSERT_EQ(container.ComputeToleranceStats(sumSq, mean, minimum, terms, &beam.cv), 0);
  // Terms count constraints, not rows: two from the first array and one from the second, although
  // they hold four rows together.
  EXPECT_EQ(terms, 3);
  // The form is xᵀAx − 2bᵀx plus a constant, and sumSq has to be that constant for it to equal the
  // least squares.
  double form = sumSq;
  const size_t N = x.size();
  for (size_t p = 0; p < N; ++p) {
    double ax = 0.0;
    for (size_t q = 0; q < N; ++q) ax += a[p * N + q] * x[q];
    form += x[p] * ax - 2.0 * b[p] * x[p];
  }
  qortest::TraceCapture quiet;
  ASSERT_EQ(container.ComputeLeastSquares(ls, &beam.cv, &fx, &fy, &fz, false), 0);
  EXPECT_GT(ls, 0.0);
  // The bound includes sumSq because the form is a difference of large terms, whose rounding error
  // follows their size and not that of the result.
  EXPECT_NEAR(form, ls, 1e-9 * (sumSq + ls));
  qortest::RecordingCutting cut;
  const double sum = container.AddErrorsToCutting(&beam.cv, &fx, &fy, &fz, &cut, false);
  EXPECT_NEAR(cut.Total(), sum, 1e-12 * sum);
  // One weight per pinpoint, 2 + 1 + 3 = 6, however many rows a constraint has.
  EXPECT_EQ(cut.weights.size(), 6u);
}

// On one arc the three-component sparse storage holds the band terms; across arcs it
// refuses and the container stays usable.
TEST_P(LinearScalar1D, TheSparseStorageTakesConstraintsOnOneArc) {
  Load(OnOneArc());
  const auto [a, b] = Band();
  const int n = beam.n, band = container.GetBandWidth(beam.basis.get(), &beam.cv);
  QORFESparseLSCMatrix sparse(beam.basis.get(), nullptr, band, true, 3);
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  ASSERT_EQ(container.FillMatrix(&sparse, rhs.data(), beam.basis.get(), &beam.cv), 0);
  const Dense s = qortest::Dense(sparse);
  double scale = 0.0;
  // Entries are compared relative to the largest band entry, since the two storages may sum their
  // terms with different rounding.
  for (double v : a) scale = std::max(scale, std::fabs(v));
  for (size_t k = 0; k < s.size(); ++k) EXPECT_NEAR(s[k], a[k], 1e-11 * scale) << k;
  for (size_t k = 0; k < rhs.size(); ++k) EXPECT_NEAR(rhs[k], b[k], 1e-11 * scale) << k;

  Load(AcrossArcs());
  QORFESparseLSCMatrix other(beam.basis.get(), nullptr, band, true, 3);
  qortest::TraceCapture quiet;
  EXPECT_EQ(container.FillMatrix(&other, rhs.data(), beam.basis.get(), &beam.cv), 1);
  EXPECT_EQ(container.GetUpdateStatus(), 1);
  // Band() has to run before the last status check: its successful fill is what takes the status
  // from 1 back to 0. The size is (3n)², the dense form of the coupled matrix.
  EXPECT_EQ(Band().first.size(), 9 * static_cast<size_t>(n) * n);
  EXPECT_EQ(container.GetUpdateStatus(), 0);
}

// Scales above and below 1 exercise the powers of the scale that derivative constraints bring in;
// 1.0 leaves the parameters unchanged.
INSTANTIATE_TEST_SUITE_P(Scales, LinearScalar1D, testing::Values(1.0, 2.5, 0.4));

TEST(LinearScalar1DWeights, TheWeightRatioLaw) {
  struct Case {
    double ratio, factor;
    int result;
  };
  // The ratio is error over tolerance, the factor the resulting growth of the weight. The cases
  // fit ratio + 0.2 with the ratio capped at 8: 2.0 gives 2.2, 20 gives 8.2. The result is 1 above
  // the tolerance and −1 below it.
  const Case cases[] = {{2.0, 2.2, 1}, {0.8, 1.0, -1}, {0.5, 0.7, -1}, {20.0, 8.2, 1}};
  QORChangementVariables cv(1.0);
  for (const Case& c : cases) {
    QORAllLinearScalarConstraints1D container(3);
    auto array = MakeCurveLSC({{{{0.5, 0, 0.01}}, {{1.0, 0.0, 0.0}}, 0.01}}, 1);
    ASSERT_EQ(container.AddCurvLSCArray(array.get()), 0);
    ASSERT_EQ(container.InitWeights(2.0, &cv, false), 0);
    QORIMathPlateCurvPPCArray* ppcs = nullptr;
    array->GetPPCArray(0, ppcs);
    const QORMathPlateCurvPinpointConstraint* ppc = nullptr;
    ppcs->GetPinpointConstraint(0, ppc);
    double v[3];
    ppc->GetValue(v);
    // The only gamma is (1, 0, 0), so just the x error counts; it is set to ratio times the
    // tolerance 0.01 by offsetting the pinpoint's own random target.
    const qortest::ConstantFunction1D fx(v[0] + c.ratio * 0.01), fy(v[1]), fz(v[2]);
    double before = 0.0, after = 0.0, ratio = 0.0;
    container.ComputeLeastSquares(before, &cv, &fx, &fy, &fz, true);
    // The starting weight is 2 / 0.01² = 20000. For ratio 2 the error is 0.02, and 20000 · 0.0004
    // = 8.
    EXPECT_NEAR(before, 2.0 / 1e-4 * c.ratio * c.ratio * 1e-4, 1e-9 * before);
    int order = 0;
    qortest::TraceCapture trace;
    EXPECT_EQ(container.UpdateWeights(&fx, &fy, &fz, &cv, order, ratio, 100), c.result);
    EXPECT_EQ(order, 100);
    EXPECT_NE(trace.Text().find("LinearScalar : RatioMax = "), std::string::npos);
    container.ComputeLeastSquares(after, &cv, &fx, &fy, &fz, true);
    // The functions are the same in both measures, so the quotient isolates the change of weight.
    EXPECT_NEAR(after / before, c.factor, 1e-9) << c.ratio;
  }
}

TEST(LinearScalar1DRefusals, NullAndZeroToleranceAreRefused) {
  qortest::TraceCapture quiet;
  QORChangementVariables cv(1.0);
  QORAllLinearScalarConstraints1D container(3);
  EXPECT_EQ(container.GetUpdateStatus(), -1);
  EXPECT_EQ(container.AddCurvLSCArray(nullptr), 1);
  auto array = MakeCurveLSC({{{{0.5, 0, 0.0}}, {{1.0, 0.0, 0.0}}, 0.0}}, 1);
  ASSERT_EQ(container.AddCurvLSCArray(array.get()), 0);
  // A zero tolerance passes the loading and is refused only here, where the weight is divided by
  // the squared tolerance. With the flag true the weights are uniform and the same array is
  // accepted.
  EXPECT_EQ(container.InitWeights(1.0, &cv, false), 1);
  EXPECT_EQ(container.InitWeights(1.0, &cv, true), 0);
  const qortest::ConstantFunction1D zero(0.0);
  int order = 0;
  double ratio = 0.0;
  EXPECT_NE(container.UpdateWeights(&zero, &zero, &zero, &cv, order, ratio, 100), 3);
  // Error over tolerance would divide by zero for this array; the reported ratio must still be
  // finite.
  EXPECT_TRUE(std::isfinite(ratio));
}

// Nothing loaded: either storage's fill adds nothing and the container stays unloaded.
TEST(LinearScalar1DRefusals, FillsOfAnEmptyContainerLeaveItUnloaded) {
  qortest::Beam beam(1.0);
  QORAllLinearScalarConstraints1D container(3);
  const int n = beam.n;
  QORFEBandSymMatrix band(3 * n, 6);
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  // Both storage-specific fills are called directly and share one right-hand side, so the final
  // loop covers the two together.
  EXPECT_EQ(
      container.FillBandMatrix(band.GetBandSymMatrix(), rhs.data(), beam.basis.get(), &beam.cv), 0);
  EXPECT_EQ(container.GetUpdateStatus(), -1);
  QORFESparseLSCMatrix sparse(beam.basis.get(), nullptr, 3, true, 1);
  EXPECT_EQ(container.FillSparseLSCMatrix(&sparse, rhs.data(), beam.basis.get(), &beam.cv), 0);
  EXPECT_EQ(container.GetUpdateStatus(), -1);
  for (const double v : rhs) EXPECT_EQ(v, 0.0);
}

// A constraint added after a run, with more pinpoints and a higher order, grows the kept
// tables: add, run, add, run assembles what one run over both arrays does.
TEST(LinearScalar1DTables, ConstraintsAddedAfterARunGrowTheTables) {
  qortest::Beam beam(2.5);
  auto small = MakeCurveLSC({{{{0.6, 0, 1e-3}}, {{1.0, 0.5, -0.25}}, 1e-3}}, 3);
  auto large = MakeCurveLSC({{{{0.2, 0, 1e-3}, {1.7, 3, 1e-3}, {2.5, 2, 1e-3}},
                              {{1.0, 2.0, -1.0}, {0.5, 0.5, 0.5}, {0.0, 0.0, 3.0}},
                              2e-3}},
                            7);
  const int n = 3 * beam.n;
  // Weights are initialised at every fill because an array may have been added since the last one.
  // The full band width n leaves room for coupling between distant arcs.
  auto fill = [&](QORAllLinearScalarConstraints1D& ioContainer) {
    EXPECT_EQ(ioContainer.InitWeights(1.0, &beam.cv, true), 0);
    QORFEBandSymMatrix m(n, n);
    Dense rhs(static_cast<size_t>(n), 0.0);
    EXPECT_EQ(ioContainer.FillMatrix(&m, rhs.data(), beam.basis.get(), &beam.cv), 0);
    Dense all = qortest::Dense(m);
    all.insert(all.end(), rhs.begin(), rhs.end());
    return all;
  };
  QORAllLinearScalarConstraints1D grown(3), fresh(3);
  ASSERT_EQ(grown.AddCurvLSCArray(small.get()), 0);
  // The result is dropped; this run is there to size the tables for one pinpoint of order 0 before
  // three pinpoints with orders up to 3 arrive.
  fill(grown);
  ASSERT_EQ(grown.AddCurvLSCArray(large.get()), 0);
  ASSERT_EQ(fresh.AddCurvLSCArray(small.get()), 0);
  ASSERT_EQ(fresh.AddCurvLSCArray(large.get()), 0);
  // The comparison is exact, without a tolerance, so both containers must receive the arrays in
  // the same order.
  EXPECT_EQ(fill(grown), fill(fresh));
}

// A residual that cannot be evaluated (an order above 3) is a failure of the measures,
// never an error sum: −1.0 from the cutting, 1 from the least squares.
TEST(LinearScalar1DRefusals, AFailedResidualIsAFailureOfTheMeasures) {
  qortest::TraceCapture quiet;
  qortest::Beam beam(1.0);
  auto array = MakeCurveLSC({{{{0.5, 4, 1e-3}}, {{1.0, 0.0, 0.0}}, 1e-3}}, 1);
  QORAllLinearScalarConstraints1D container(3);
  // Loading and weighting accept order 4; the failure appears only once a residual is evaluated.
  ASSERT_EQ(container.AddCurvLSCArray(array.get()), 0);
  ASSERT_EQ(container.InitWeights(1.0, &beam.cv, true), 0);
  const qortest::ConstantFunction1D zero(0.0);
  qortest::RecordingCutting cut;
  EXPECT_EQ(container.AddErrorsToCutting(&beam.cv, &zero, &zero, &zero, &cut, true), -1.0);
  // A failed measure must not leave a weight behind in the cutting.
  EXPECT_TRUE(cut.weights.empty());
  double ls = 0.0;
  EXPECT_EQ(container.ComputeLeastSquares(ls, &beam.cv, &zero, &zero, &zero, true), 1);
}

}  // namespace
