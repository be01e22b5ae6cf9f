// The linear-scalar container: three unit rows on one pinpoint are that pinpoint, the least
// squares are the assembled coupled quadratic form, compacted pairs agree in the sparse
// storage and over the arcs, accumulation equals a fresh assembly, and the weight laws.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "QORContainerFixtures.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::Pin;
using Dense = std::vector<double>;

// One constraint: its pins and its grid of rows × pins vectors, row-major.
struct Constraint {
  std::vector<Pin> pins;
  // Row-major, so the row count is not stored: it is the number of vectors divided by the number
  // of pins, and the list must be a whole multiple of the pins.
  std::vector<QORMathPoint> gammas;
  // One value for the whole constraint, shared by its rows; the tolerances inside the pins are
  // separate.
  double tolerance;
};

// Builds one array holding the constraints in the given order and fills oTolerances in step with
// it, so entry k belongs to constraint k. Constraint k draws its pinpoints from seed iSeed + k,
// which lets a test rebuild the same targets elsewhere by repeating the seed and the position.
QORHolder<QORIMathPlateLScalarCArray> MakeLSC(const std::vector<Constraint>& iConstraints,
                                              unsigned iSeed, std::vector<double>& oTolerances) {
  auto array = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  oTolerances.clear();
  for (const Constraint& c : iConstraints) {
    // The pins' own tolerances come back here and are dropped, because the container is given the
    // tolerance of the constraint instead.
    std::vector<double> unused;
    auto ppcs =
        QORHolder<QORIMathPlatePPCArray>::Adopt(qortest::MakeArray(c.pins, iSeed++, unused));
    const int m = static_cast<int>(c.pins.size());
    // For the first constraint of Mixed, 4 vectors over 2 pins give 2 rows, and row 1, pin 0 reads
    // gammas[2]. An empty pin list would divide by zero.
    const int rows = static_cast<int>(c.gammas.size()) / m;
    QORMathGridOfPoints grid(rows, m);
    for (int r = 0; r < rows; ++r)
      for (int a = 0; a < m; ++a) grid.SetPoint(c.gammas[r * m + a], r, a);
    EXPECT_EQ(array->AddConstraint(ppcs.get(), grid), 0);
    oTolerances.push_back(c.tolerance);
  }
  return array;
}

// Covers the uncompacted shapes: two rows on a position and a U derivative at one point, one row
// spread over three points, and one row on a single second derivative. That makes 2 + 1 + 1 = 4
// rows.
std::vector<Constraint> Mixed() {
  return {{{{0.3, 0.2, 0, 0, 1e-3}, {0.3, 0.2, 1, 0, 1e-3}},
           {{1.0, 0.5, -0.25}, {0.0, 2.0, 1.0}, {0.3, 0.0, 0.0}, {-1.0, 1.0, 1.0}},
           1e-3},
          {{{1.2, 0.6, 0, 0, 1e-2}, {1.7, -0.9, 0, 1, 1e-2}, {0.5, 0.1, 1, 1, 1e-2}},
           {{1.0, 2.0, -1.0}, {0.5, 0.5, 0.5}, {0.0, 0.0, 3.0}},
           2e-2},
          {{{1.9, 0.8, 2, 0, 1e-2}}, {{3.0, 1.0, 0.0}}, 5e-3}};
}
// Two arrays of compacted pairs: one pinpoint and one vector per constraint.
std::vector<std::vector<Constraint>> Compacted() {
  // Each inner list becomes one array and holds one pair, that is two constraints. The first pair
  // sits at a single point, the second at two different points.
  return {{{{{0.3, 0.2, 1, 0, 1e-3}}, {{1.0, 0.5, -0.25}}, 1e-3},
           {{{0.3, 0.2, 0, 1, 1e-3}}, {{0.0, 2.0, 1.0}}, 2e-3}},
          {{{{1.2, 0.6, 0, 0, 1e-2}}, {{0.2, 0.0, 1.0}}, 1e-2},
           {{{0.9, -0.4, 1, 0, 1e-2}}, {{1.0, 1.0, 1.0}}, 1e-2}}};
}

// Gives 0 for an empty or all-zero vector, in which case ExpectNear demands exact equality.
double Scale(const Dense& a) {
  double m = 0.0;
  for (double x : a) m = std::max(m, std::fabs(x));
  return m;
}
// The allowance is relative to the largest entry of either side, so tiny entries are judged
// against the whole matrix and not against themselves. The size assertion leaves only this helper;
// the calling test runs on.
void ExpectNear(const Dense& a, const Dense& b) {
  ASSERT_EQ(a.size(), b.size());
  const double s = std::max(Scale(a), Scale(b));
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-11 * s) << k;
}

class LinearScalar : public testing::TestWithParam<qortest::Exchange> {
 protected:
  qortest::Plate plate{GetParam()};
  // Held by pointer so that a test can swap in a fresh container halfway through.
  std::unique_ptr<QORAllLinearScalarConstraints> container =
      std::make_unique<QORAllLinearScalarConstraints>(5);
  // Load appends here and never clears, so a second Load must use back() to reach the array it has
  // just built.
  std::vector<QORHolder<QORIMathPlateLScalarCArray>> arrays;

  // Adds the arrays first and sets the weights once they are all in. Array i starts at seed 3 +
  // 10i, so seeds stay distinct while an array has at most ten constraints. Each call starts again
  // from 3, so loading a replacement container with matching constraints reproduces the targets.
  void Load(const std::vector<std::vector<Constraint>>& iArrays) {
    unsigned seed = 3;
    for (const auto& constraints : iArrays) {
      std::vector<double> tolerances;
      arrays.push_back(MakeLSC(constraints, seed, tolerances));
      seed += 10;
      ASSERT_EQ(container->AddLSCArray(arrays.back().get(), tolerances.data()), 0);
    }
    ASSERT_EQ(container->InitWeights(1.0, &plate.cv, false), 0);
  }
  int N() const { return plate.N(); }
  // Assembles into a zeroed matrix and right-hand side on each call, so the result is a complete
  // assembly only while _AccumulateInMatrix is 0. The matrix has 3N unknowns, not N, because a row
  // mixes x, y and z. The band width has to be asked for first, since it sizes the storage.
  std::pair<Dense, Dense> Band() {
    const int band = container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
    QORFEBandSymMatrix m(3 * N(), band);
    Dense rhs(3 * static_cast<size_t>(N()), 0.0);
    EXPECT_EQ(container->FillMatrix(&m, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv), 0);
    return {qortest::Dense(m), rhs};
  }
  // Poles x interleaved (3P + c) and the surface they make.
  Dense RandomPoles(Dense& oBlocks) const {
    // The fixed seed gives the same poles on each call for a given plate size.
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    const int n = N();
    Dense x(3 * static_cast<size_t>(n));
    // The same numbers are stored in two orders: x goes pole by pole to match the matrix, oBlocks
    // goes component by component for SurfaceOf. With n = 4, pole 1 and component 2 land in x[5]
    // and oBlocks[9].
    oBlocks.assign(x.size(), 0.0);
    for (int p = 0; p < n; ++p)
      for (int c = 0; c < 3; ++c) oBlocks[c * n + p] = x[3 * p + c] = dist(gen);
    return x;
  }
  // Computes xᵀAx − 2bᵀx, which is the least squares without its constant term; callers add the
  // weighted squares of the targets. For one unknown with weight 2, target 1.5 and x = 1: A = 2
  // and b = 3 give −4, the constant is 4.5, and the sum 0.5 equals 2 · (1 − 1.5)².
  static double Form(const Dense& a, const Dense& b, const Dense& x) {
    const size_t n = x.size();
    double f = 0.0;
    for (size_t p = 0; p < n; ++p) {
      double ax = 0.0;
      // Runs over the full row, so the dense matrix must hold both triangles.
      for (size_t q = 0; q < n; ++q) ax += a[p * n + q] * x[q];
      f += x[p] * ax - 2.0 * b[p] * x[p];
    }
    return f;
  }
};

// Rows (1, 0, 0), (0, 1, 0), (0, 0, 1) on one pinpoint are that pinpoint for x, y and z.
TEST_P(LinearScalar, ThreeUnitRowsOnOnePinpointAreThatPinpoint) {
  const std::vector<Pin> pins = qortest::FirstPins();
  std::vector<std::vector<Constraint>> one;
  std::vector<Constraint> constraints;
  for (const Pin& p : pins)
    constraints.push_back({{p}, {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, 1e-3});
  // Seeds 3, 4, ... per constraint, as the pinpoint arrays below.
  Load({constraints});
  // Replaces the weights set by Load. Both containers must get the same arguments here, or the two
  // assemblies would differ by a factor.
  ASSERT_EQ(container->InitWeights(2.5, &plate.cv, true), 0);
  QORAllPinpointConstraints pinpoints(5);
  std::vector<QORHolder<QORIMathPlatePPCArray>> ppcs;
  for (size_t k = 0; k < pins.size(); ++k) {
    std::vector<double> tolerances;
    ppcs.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(
        qortest::MakeArray({pins[k]}, static_cast<unsigned>(3 + k), tolerances)));
    ASSERT_EQ(pinpoints.AddPPCArray(ppcs.back().get(), tolerances.data(), 0), 0);
  }
  ASSERT_EQ(pinpoints.InitWeights(2.5, &plate.cv, true), 0);
  const int band = container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  // The `true` selects the three-component storage, whose dense form has the same 3N size as the
  // band matrix it is compared with.
  QORFESparseLSCMatrix coupled(plate.U.get(), plate.V.get(), band, true, 5);
  Dense rhs(3 * static_cast<size_t>(N()), 0.0);
  ASSERT_EQ(pinpoints.FillMatrix(&coupled, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0),
            0);
  const auto [a, b] = Band();
  ExpectNear(a, qortest::Dense(coupled));
  ExpectNear(b, rhs);
}

// xᵀAx − 2bᵀx + the weighted square of the targets is the least-squares value.
TEST_P(LinearScalar, LeastSquaresIsTheAssembledCoupledQuadraticForm) {
  Load({Mixed(), Compacted()[0]});
  Dense blocks;
  const Dense x = RandomPoles(blocks);
  const auto surface = plate.SurfaceOf(blocks);
  const auto [a, b] = Band();
  double sumSq = 0.0, mean = 0.0, minimum = 0.0, ls = 0.0;
  int rows = 0, terms = 0;
  ASSERT_EQ(container->ComputeToleranceStats(sumSq, mean, minimum, rows, &plate.cv, terms), 0);
  // Without compacted mode each row counts: 2, 1 and 1 from Mixed, then one for each of the two
  // single-row constraints.
  EXPECT_EQ(rows, 2 + 1 + 1 + 2);
  ASSERT_EQ(container->ComputeLeastSquares(ls, &plate.cv, surface.x.get(), surface.y.get(),
                                           surface.z.get(), false),
            0);
  // Rules out an agreement in which both sides are merely zero.
  EXPECT_GT(ls, 0.0);
  // The form and sumSq can nearly cancel, so the allowance includes sumSq; one relative to ls
  // alone could be below the rounding error.
  EXPECT_NEAR(Form(a, b, x) + sumSq, ls, 1e-9 * (sumSq + ls));
}

// Compacted pairs: the three-component sparse storage holds the band terms, the arcs of
// either direction share out the least squares, and the compacted statistics count pairs.
TEST_P(LinearScalar, CompactedPairsInTheSparseStorageAndOverTheArcs) {
  container->SetCompacted(1);
  Load(Compacted());
  const auto [a, b] = Band();
  const int band = container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  QORFESparseLSCMatrix sparse(plate.U.get(), plate.V.get(), band, true, 5);
  Dense rhs(3 * static_cast<size_t>(N()), 0.0);
  ASSERT_EQ(container->FillMatrix(&sparse, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv), 0);
  ExpectNear(qortest::Dense(sparse), a);
  ExpectNear(rhs, b);

  Dense blocks;
  const Dense x = RandomPoles(blocks);
  const auto surface = plate.SurfaceOf(blocks);
  double sumSq = 0.0, mean = 0.0, minimum = 0.0, ls = 0.0;
  int rows = 0, terms = 0;
  ASSERT_EQ(container->ComputeToleranceStats(sumSq, mean, minimum, rows, &plate.cv, terms), 0);
  // Two arrays of two single-row constraints give 4 here, not 2.
  EXPECT_EQ(rows, 4);
  container->ComputeLeastSquares(ls, &plate.cv, surface.x.get(), surface.y.get(), surface.z.get(),
                                 false);
  EXPECT_NEAR(Form(a, b, x) + sumSq, ls, 1e-9 * (sumSq + ls));
  // Direction 1 goes with the U knots and 2 with the V knots. Each direction shares out the whole
  // least squares by itself, so both sums are compared with the full ls and not with half of it.
  for (const int dir : {1, 2}) {
    const QORKnotVector& knots = dir == 1 ? plate.userU : plate.userV;
    Dense err(knots.GetNumberOfArcs(), 0.0), ratios(err.size(), 0.0);
    double ratio = 0.0;
    // A new recorder for each direction, so the count of 4 below, one entry per constraint,
    // belongs to a single call.
    qortest::RecordingCutting cut;
    const double sum =
        container->EvalErrorPerArc(&plate.cv, surface.x.get(), surface.y.get(), surface.z.get(),
                                   dir, &knots, err.data(), ratios.data(), &cut, ratio);
    EXPECT_NEAR(sum, ls, 1e-9 * ls);
    // Exact equality is intended: the returned ratio has to be the largest per-arc ratio itself,
    // not a recomputed value.
    EXPECT_EQ(*std::max_element(ratios.begin(), ratios.end()), ratio);
    EXPECT_EQ(cut.weights.size(), 4u);
  }
  // A direction outside 1 and 2 is refused with −1.0, which cannot be mistaken for a sum of
  // squares, and with a trace message.
  double ratio = 0.0;
  Dense err(4, 0.0);
  qortest::TraceCapture quiet;
  EXPECT_EQ(container->EvalErrorPerArc(&plate.cv, surface.x.get(), surface.y.get(), surface.z.get(),
                                       3, &plate.userU, err.data(), nullptr, nullptr, ratio),
            -1.0);
  EXPECT_NE(quiet.Text().find("  iDir>2 || iDir<1 "), std::string::npos);
}

// The sparse storage takes a compacted constraint at its first pinpoint and first vector:
// a second pinpoint 8e-13 away across the U knot 1.2 adds nothing, so the storage holds the
// band terms of the constraint without it.
TEST_P(LinearScalar, TheSparseStorageTakesACompactedConstraintAtItsFirstPinpoint) {
  // With h = 4e-13 the two pins lie on opposite sides of the knot, so evaluating the second at its
  // own parameter would fall in another arc.
  const double u = 1.2, v = 0.3, h = 4e-13;
  const Pin first{u - h, v, 1, 0, 1e-3}, second{u + h, v, 0, 0, 1e-3};
  const Constraint other{{{0.9, -0.4, 0, 1, 1e-3}}, {{1.0, 1.0, 1.0}}, 2e-3};
  container->SetCompacted(1);
  // Two vectors over two pins make a single row. This constraint takes seed 3 and `other` takes
  // seed 4.
  Load({{{{first, second}, {{1.0, 0.5, -0.25}, {0.7, 0.0, 1.0}}, 1e-3}, other}});
  const int band = container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  QORFESparseLSCMatrix sparse(plate.U.get(), plate.V.get(), band, true, 5);
  Dense rhs(3 * static_cast<size_t>(N()), 0.0);
  ASSERT_EQ(container->FillMatrix(&sparse, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv), 0);

  // The replacement is left out of compacted mode, so the reference comes from the ordinary band
  // assembly.
  container = std::make_unique<QORAllLinearScalarConstraints>(5);
  Load({{{{first}, {{1.0, 0.5, -0.25}}, 1e-3}, other}});  // the same seeds, the same targets
  const auto [a, b] = Band();
  ExpectNear(qortest::Dense(sparse), a);
  ExpectNear(rhs, b);
}

// The first fill leaves the status at 0 and the weight change moves it to 1. The second fill then
// adds only the effect of the changed weights, so it needs the same matrix and right-hand side,
// untouched since the first.
TEST_P(LinearScalar, AccumulatingAfterUpdateWeightsEqualsAFreshAssembly) {
  Load({Mixed()});
  const int band = container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  QORFEBandSymMatrix kept(3 * N(), band);
  Dense keptB(3 * static_cast<size_t>(N()), 0.0);
  container->FillMatrix(&kept, keptB.data(), plate.U.get(), plate.V.get(), &plate.cv);
  EXPECT_EQ(container->GetUpdateStatus(), 0);
  const qortest::ConstantFunction far(3.0, 2.0);
  int order = 0;
  double ratio = 0.0;
  EXPECT_EQ(container->UpdateWeights(&far, &far, &far, &plate.cv, order, ratio, 3), 1);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(container->GetUpdateStatus(), 1);
  container->_AccumulateInMatrix = 1;
  container->FillMatrix(&kept, keptB.data(), plate.U.get(), plate.V.get(), &plate.cv);
  // Must be reset before Band(), whose matrix starts at zero and would otherwise receive the
  // changes alone.
  container->_AccumulateInMatrix = 0;
  const auto [a, b] = Band();
  ExpectNear(qortest::Dense(kept), a);
  ExpectNear(keptB, b);
}

// The suite runs once per exchange. The exchange's name becomes part of the test name, so names
// must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Exchanges, LinearScalar, testing::ValuesIn(qortest::Exchanges()),
                         [](const auto& info) { return std::string(info.param.name); });

// One position pinpoint of tolerance 0.01, row (1, 0, 0), residual a multiple of it.
struct OnePin {
  QORChangementVariables cv{1.0, 1.0, 0};
  QORAllLinearScalarConstraints container{5};
  QORHolder<QORIMathPlatePPCArray> ppcs =
      QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  QORHolder<QORIMathPlateLScalarCArray> array =
      QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  double tolerance = 0.01;
  // The target is the origin, so the residual equals the x value of the function passed in. The
  // weights are not set here: InitWeights has to be called before Weight or UpdateWeights.
  OnePin() {
    ppcs->SetPinpointConstraint(0, {{0.5, 0.5}, {0.0, 0.0, 0.0}, 0, 0});
    QORMathGridOfPoints grid(1, 1);
    grid.SetPoint({1.0, 0.0, 0.0}, 0, 0);
    array->AddConstraint(ppcs.get(), grid);
    container.AddLSCArray(array.get(), &tolerance);
  }
  // Recovers the weight by dividing the least squares by the squared residual. At ratio 3 the
  // residual is 0.03; a weight of 20000 gives 18, and 18 / 0.0009 is 20000 again. A ratio of 0
  // would divide zero by zero.
  double Weight(double iRatio) {
    const qortest::ConstantFunction value(iRatio * tolerance, 0.0);
    double ls = 0.0;
    container.ComputeLeastSquares(ls, &cv, &value, &value, &value, true);
    return ls / (iRatio * tolerance * iRatio * tolerance);
  }
};

TEST(LinearScalarWeights, RaiseAndLowerLaws) {
  // `ratio` is the residual over the tolerance and `factor` the expected new weight over the old
  // one. `result` is 1 for a raise, −1 for a lowering and 0 for no change. The last case repeats
  // the ratio of the first, but a maxOrder of −1 keeps the weight as it was.
  struct Case {
    double ratio, factor;
    int maxOrder, result;
  };
  const Case cases[] = {{3.0, 5.2, 3, 1},
                        {20.0, 10.2, 3, 1},
                        {0.05, 0.25, 3, -1},
                        {0.5, 1.0, 3, 0},
                        {3.0, 1.0, -1, 0}};
  for (const Case& c : cases) {
    // UpdateWeights changes the weights in place, so each case needs its own container.
    OnePin one;
    ASSERT_EQ(one.container.InitWeights(2.0, &one.cv, false), 0);
    const double w = one.Weight(c.ratio);
    // The initial weight is the requested 2.0 over the squared tolerance, 0.01² = 1e-4, which is
    // 20000.
    EXPECT_NEAR(w, 2.0 / 1e-4, 1e-9 * w);
    const qortest::ConstantFunction value(c.ratio * one.tolerance, 0.0), nothing(0.0, 0.0);
    int order = 0;
    double maxRatio = 0.0;
    EXPECT_EQ(one.container.UpdateWeights(&value, &nothing, &nothing, &one.cv, order, maxRatio,
                                          c.maxOrder),
              c.result)
        << c.ratio;
    EXPECT_NEAR(one.Weight(c.ratio), c.factor * w, 1e-9 * w) << c.ratio;
  }
  // A negative request gives a weight of exactly 1, with no division by the squared tolerance.
  OnePin negative;
  ASSERT_EQ(negative.container.InitWeights(-3.0, &negative.cv, false), 0);
  EXPECT_NEAR(negative.Weight(1.0), 1.0, 1e-12);
}

TEST(LinearScalarRefusals, EmptyArraysToleranceZeroAndEvenConstraints) {
  qortest::TraceCapture quiet;
  QORChangementVariables cv(1.0, 1.0, 0);
  QORAllLinearScalarConstraints container(4);
  EXPECT_EQ(container.GetUpdateStatus(), -1);
  // Starting values that differ from the expected zeros show that the call overwrites both, even
  // with no constraint to measure. The null functions are accepted for the same empty container.
  int order = 7;
  double ratio = 1.0;
  EXPECT_EQ(container.UpdateWeights(nullptr, nullptr, nullptr, &cv, order, ratio, 3), 0);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(ratio, 0.0);
  auto empty = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  const double tolerances[3] = {0.0, 0.0, 0.0};
  // An empty array and a null one are refused with different codes, and neither is counted. The
  // status has nevertheless gone from −1 to 1 by the end of these calls.
  EXPECT_EQ(container.AddLSCArray(empty.get(), tolerances), 1);
  EXPECT_EQ(container.AddLSCArray(nullptr, tolerances), 666);
  EXPECT_EQ(container._NbLSC, 0);
  EXPECT_EQ(container.GetUpdateStatus(), 1);

  // Three one-pinpoint constraints of tolerance 0: finite weights, and at code level 4
  // only constraints 0 and 2 feed the cuttings.
  auto array = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  std::vector<QORHolder<QORIMathPlatePPCArray>> ppcs;
  for (int k = 0; k < 3; ++k) {
    ppcs.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1)));
    ppcs.back()->SetPinpointConstraint(0, {{0.25 * (k + 1), 0.5}, {0.0, 0.0, 0.0}, 0, 0});
    QORMathGridOfPoints grid(1, 1);
    grid.SetPoint({1.0, 0.0, 0.0}, 0, 0);
    ASSERT_EQ(array->AddConstraint(ppcs.back().get(), grid), 0);
  }
  ASSERT_EQ(container.AddLSCArray(array.get(), tolerances), 0);
  ASSERT_EQ(container.InitWeights(1.0, &cv, false), 0);
  const qortest::ConstantFunction value(1.0, 0.0);
  double ls = 0.0;
  EXPECT_EQ(container.ComputeLeastSquares(ls, &cv, &value, &value, &value, false), 0);
  // An initial weight is divided by the squared tolerance, so a tolerance of 0 taken literally
  // would not give a finite value.
  EXPECT_TRUE(std::isfinite(ls));
  double sumSq = 0.0, mean = 0.0, minimum = 0.0;
  int rows = 0, terms = 0;
  EXPECT_EQ(container.ComputeToleranceStats(sumSq, mean, minimum, rows, &cv, terms), 0);
  EXPECT_TRUE(std::isfinite(mean));
  qortest::RecordingCutting cutU;
  // The value 1.0 against a target of 0 leaves a residual of 1 per constraint, and two constraints
  // are fed, hence 2.0. The second entry lies at 0.25 · 3 = 0.75, the place of constraint 2, which
  // shows that constraint 1 at 0.5 was passed over.
  EXPECT_EQ(container.AddErrorsToCuttings(&cv, &value, &value, &value, &cutU, nullptr, false), 2.0);
  ASSERT_EQ(cutU.weights.size(), 2u);
  EXPECT_EQ(cutU.weights[1].first, 0.75);
}

// Compacted mode: an array not made of pairs gives −1.0 and " wrong call " from both
// measures; pairs of tolerance 0 give finite measures.
TEST(LinearScalarCompacted, ArraysNotInPairsAndZeroTolerances) {
  QORChangementVariables cv(1.0, 1.0, 0);
  qortest::Plate plate({"Plain", 1.0, 1.0, 0});
  const qortest::ConstantFunction value(1.0, 0.0);
  // Three constraints cannot be split into pairs and two can; the rest of the set-up is identical.
  for (const int count : {3, 2}) {
    qortest::TraceCapture trace;
    auto array = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
    std::vector<QORHolder<QORIMathPlatePPCArray>> ppcs;
    for (int k = 0; k < count; ++k) {
      ppcs.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1)));
      ppcs.back()->SetPinpointConstraint(0, {{0.3 + 0.5 * k, 0.2}, {0.0, 0.0, 0.0}, 0, 0});
      QORMathGridOfPoints grid(1, 1);
      grid.SetPoint({1.0, 0.0, 0.0}, 0, 0);
      ASSERT_EQ(array->AddConstraint(ppcs.back().get(), grid), 0);
    }
    const Dense tolerances(count, 0.0);
    QORAllLinearScalarConstraints container(5);
    ASSERT_EQ(container.AddLSCArray(array.get(), tolerances.data()), 0);
    ASSERT_EQ(container.InitWeights(1.0, &cv, false), 0);
    // Set only after the array was added and weighted: an odd count is accepted up to this point,
    // and it is the two measures that refuse it.
    container.SetCompacted(1);
    Dense err(plate.userU.GetNumberOfArcs(), 0.0), ratios(err.size(), 0.0);
    double ratio = 0.0;
    qortest::RecordingCutting cut;
    const double perArc = container.EvalErrorPerArc(&cv, &value, &value, &value, 1, &plate.userU,
                                                    err.data(), ratios.data(), &cut, ratio);
    const double cuttings =
        container.AddErrorsToCuttings(&cv, &value, &value, &value, &cut, nullptr, false);
    if (count == 3) {
      EXPECT_EQ(perArc, -1.0);
      EXPECT_EQ(cuttings, -1.0);
      EXPECT_NE(trace.Text().find(" wrong call "), std::string::npos);
    } else {
      EXPECT_TRUE(std::isfinite(perArc) && perArc > 0.0);
      EXPECT_TRUE(std::isfinite(ratio));
      EXPECT_TRUE(std::isfinite(cuttings) && cuttings > 0.0);
      EXPECT_TRUE(std::isfinite(cut.Total()));
    }
  }
}

}  // namespace
