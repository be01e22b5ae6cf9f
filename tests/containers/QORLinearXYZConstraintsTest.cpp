// The linear-XYZ container: a one-pinpoint constraint of Λ = (1) is a pinpoint, its least
// squares are the assembled quadratic form and split over the arcs, the storages agree,
// accumulation equals a fresh assembly, and the weight laws and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "QORContainerFixtures.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::Pin;
using Dense = std::vector<double>;

// One constraint: its pins and its rows of λ.
struct Constraint {
  std::vector<Pin> pins;
  std::vector<double> lambda;  // rows × pins, row-major
  double tolerance;
};

QORHolder<QORIMathPlateLXYZCArray> MakeLXYZ(const std::vector<Constraint>& iConstraints,
                                            unsigned iSeed, std::vector<double>& oTolerances) {
  auto array = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  oTolerances.clear();
  for (const Constraint& c : iConstraints) {
    std::vector<double> unused;
    auto ppcs =
        QORHolder<QORIMathPlatePPCArray>::Adopt(qortest::MakeArray(c.pins, iSeed++, unused));
    const int m = static_cast<int>(c.pins.size());
    const int rows = static_cast<int>(c.lambda.size()) / m;
    EXPECT_EQ(array->AddConstraint(ppcs.get(), QORMathMxNMatrix(rows, m, c.lambda.data())), 0);
    oTolerances.push_back(c.tolerance);
  }
  return array;
}

// Constraints across knots and at one point, with derivatives, several rows.
std::vector<Constraint> Mixed() {
  return {{{{0.3, 0.2, 0, 0, 1e-3}, {0.3, 0.2, 1, 0, 1e-3}}, {1.0, -0.5, 0.25, 2.0}, 1e-3},
          {{{1.2, 0.6, 0, 0, 1e-2}, {1.7, -0.9, 0, 1, 1e-2}, {0.5, 0.1, 1, 1, 1e-2}},
           {1.0, 2.0, -1.0},
           2e-2},
          {{{1.9, 0.8, 2, 0, 1e-2}}, {3.0}, 5e-3}};
}
std::vector<Constraint> AtOnePoint() {
  return {{{{0.3, 0.2, 0, 0, 1e-3}, {0.3, 0.2, 1, 0, 1e-3}, {0.3, 0.2, 0, 2, 1e-3}},
           {1.0, -0.5, 0.25, 2.0, 0.0, 1.0},
           1e-3},
          {{{1.2, 0.6, 0, 0, 1e-2}, {1.2, 0.6, 0, 1, 1e-2}}, {1.0, 2.0}, 2e-2}};
}

double Scale(const Dense& a) {
  double m = 0.0;
  for (double x : a) m = std::max(m, std::fabs(x));
  return m;
}
void ExpectNear(const Dense& a, const Dense& b) {
  ASSERT_EQ(a.size(), b.size());
  const double s = std::max(Scale(a), Scale(b));
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-11 * s) << k;
}

class LinearXYZ : public testing::TestWithParam<qortest::Exchange> {
 protected:
  qortest::Plate plate{GetParam()};
  const qortest::ConstantFunction zero{0.0, 0.0};

  struct Loaded {
    std::unique_ptr<QORAllLinearXYZConstraints> container;
    QORHolder<QORIMathPlateLXYZCArray> array;
  };
  Loaded Load(const std::vector<Constraint>& iConstraints, int iLevel, double iW = 1.0) {
    Loaded l{std::make_unique<QORAllLinearXYZConstraints>(iLevel), {}};
    std::vector<double> tolerances;
    l.array = MakeLXYZ(iConstraints, 3, tolerances);
    EXPECT_EQ(l.container->AddLXYZArray(l.array.get(), tolerances.data()), 0);
    EXPECT_EQ(l.container->InitWeights(iW, &plate.cv, false), 0);
    return l;
  }
  int N() const { return plate.N(); }
  // The band matrix and the second member of a fresh band assembly.
  std::pair<Dense, Dense> Band(QORAllLinearXYZConstraints& c) {
    const int band = c.GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
    QORFEBandSymMatrix m(N(), band);
    Dense rhs(3 * static_cast<size_t>(N()), 0.0);
    EXPECT_EQ(c.FillMatrix(&m, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv), 0);
    return {qortest::Dense(m), rhs};
  }
};

// At the normalising level, λ = (1) on one pinpoint is that pinpoint with scaled tolerances.
TEST_P(LinearXYZ, OnePinpointOfUnitCoefficientIsAPinpoint) {
  const std::vector<Pin> pins = qortest::FirstPins();
  std::vector<Constraint> constraints;
  for (const Pin& p : pins) constraints.push_back({{p}, {1.0}, p.tolerance});
  qortest::TraceCapture quiet;
  Loaded lxyz = Load(constraints, 7);
  ASSERT_EQ(lxyz.container->InitWeights(3.5, &plate.cv, true), 0);
  QORAllPinpointConstraints pinpoints(7);
  std::vector<double> tolerances;
  // The same seed per pinpoint gives the same targets: one array per pinpoint.
  std::vector<QORHolder<QORIMathPlatePPCArray>> arrays;
  for (size_t k = 0; k < pins.size(); ++k) {
    arrays.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(
        qortest::MakeArray({pins[k]}, static_cast<unsigned>(3 + k), tolerances)));
    ASSERT_EQ(pinpoints.AddPPCArray(arrays.back().get(), tolerances.data(), 0), 0);
  }
  ASSERT_EQ(pinpoints.InitWeights(3.5, &plate.cv, true), 0);
  QORFEBandSymMatrix m(N(), pinpoints.GetBandWidth(plate.U.get(), plate.V.get()));
  Dense rhs(3 * static_cast<size_t>(N()), 0.0);
  ASSERT_EQ(pinpoints.FillMatrix(&m, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
  const auto [a, b] = Band(*lxyz.container);
  ExpectNear(a, qortest::Dense(m));
  ExpectNear(b, rhs);
}

// For any poles x, xᵀAx − 2bᵀx + the weighted square of the targets is the least-squares
// value, which the arcs of either direction share out. Below the normalising level the
// identity needs unit derivative factors: positions only.
TEST_P(LinearXYZ, LeastSquaresIsTheAssembledQuadraticFormAndSplitsOverTheArcs) {
  struct Case {
    int level;
    std::vector<Constraint> constraints;
  };
  std::vector<Constraint> positions = Mixed();
  for (Constraint& c : positions)
    for (Pin& p : c.pins) p.ou = p.ov = 0;
  for (const Case& k : {Case{7, Mixed()}, Case{7, AtOnePoint()}, Case{3, positions}}) {
    qortest::TraceCapture quiet;
    Loaded l = Load(k.constraints, k.level);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    Dense x(3 * static_cast<size_t>(N()));
    for (double& c : x) c = dist(gen);
    const auto surface = plate.SurfaceOf(x);
    const auto [a, b] = Band(*l.container);
    double sumSq = 0.0, mean = 0.0, minimum = 0.0;
    int rows = 0, violated = 0;
    ASSERT_EQ(l.container->ComputeToleranceStats(sumSq, mean, minimum, rows, &plate.cv, violated),
              0);
    double form = sumSq;
    const int n = N();
    for (int c = 0; c < 3; ++c)
      for (int p = 0; p < n; ++p) {
        double ax = 0.0;
        for (int q = 0; q < n; ++q) ax += a[static_cast<size_t>(p) * n + q] * x[c * n + q];
        form += x[c * n + p] * ax - 2.0 * b[c * n + p] * x[c * n + p];
      }
    double ls = 0.0;
    ASSERT_EQ(l.container->ComputeLeastSquares(ls, &plate.cv, surface.x.get(), surface.y.get(),
                                               surface.z.get(), false),
              0);
    EXPECT_GT(ls, 0.0);
    EXPECT_NEAR(form, ls, 1e-9 * (sumSq + ls)) << k.level;

    Dense errU(plate.userU.GetNumberOfArcs(), 0.0), errV(plate.userV.GetNumberOfArcs(), 0.0);
    double ratio = 0.0;
    const double both = l.container->EvalErrorPerArc(
        &plate.cv, surface.x.get(), surface.y.get(), surface.z.get(), &plate.userU, &plate.userV,
        errU.data(), errV.data(), nullptr, nullptr, nullptr, nullptr, ratio);
    double onU = 0.0, onV = 0.0;
    for (double e : errU) onU += e;
    for (double e : errV) onV += e;
    EXPECT_NEAR(onU, ls, 1e-9 * ls);
    EXPECT_NEAR(onV, ls, 1e-9 * ls);
    EXPECT_NEAR(both, 2.0 * ls, 2e-9 * ls);  // the two directions added together
    EXPECT_GT(ratio, 0.0);
  }
}

// Two pinpoints 8e-13 apart on either side of a U knot count as one point: the scalar
// sparse storage takes their terms at the first one's parameter, which the band gives for
// the same constraint with both pinpoints exactly there.
TEST_P(LinearXYZ, TheSparseStorageEvaluatesAConstraintAtItsFirstPinpoint) {
  qortest::TraceCapture quiet;
  const double u = 1.2, v = 0.3, h = 4e-13;
  const auto across = [&](double iSecond) {
    return std::vector<Constraint>{
        {{{u - h, v, 0, 0, 1e-3}, {iSecond, v, 1, 0, 1e-3}}, {1.0, 2.0, -0.5, 1.0}, 1e-3}};
  };
  Loaded l = Load(across(u + h), 7);
  ASSERT_TRUE(l.container->_SamePoint);
  const int band = l.container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  QORFESparseLSCMatrix sparse(plate.U.get(), plate.V.get(), band, false, 7);
  Dense rhs(3 * static_cast<size_t>(N()), 0.0);
  ASSERT_EQ(l.container->FillMatrix(&sparse, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv),
            0);
  Loaded atFirst = Load(across(u - h), 7);
  const auto [a, b] = Band(*atFirst.container);
  ExpectNear(qortest::Dense(sparse), a);
  ExpectNear(rhs, b);
}

// Constraints at one parameter point give the same terms in the scalar linear-constraint
// storage as in the band; spread constraints are refused there, and the band takes them.
TEST_P(LinearXYZ, TheScalarSparseStorageHoldsTheBandTermsOfConstraintsAtOnePoint) {
  qortest::TraceCapture quiet;
  Loaded l = Load(AtOnePoint(), 7);
  EXPECT_TRUE(l.container->_SamePoint);
  const auto [a, b] = Band(*l.container);
  const int band = l.container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  QORFESparseLSCMatrix sparse(plate.U.get(), plate.V.get(), band, false, 7);
  Dense rhs(3 * static_cast<size_t>(N()), 0.0);
  ASSERT_EQ(l.container->FillMatrix(&sparse, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv),
            0);
  ExpectNear(qortest::Dense(sparse), a);
  ExpectNear(rhs, b);

  Loaded spread = Load(Mixed(), 7);
  EXPECT_FALSE(spread.container->_SamePoint);
  QORFESparseLSCMatrix other(plate.U.get(), plate.V.get(), band, false, 7);
  quiet.Clear();
  EXPECT_EQ(
      spread.container->FillMatrix(&other, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv), 1);
  EXPECT_NE(quiet.Text().find(" les lxyz ne sont pas formes d'un meme point 2D"),
            std::string::npos);
  EXPECT_EQ(spread.container->GetUpdateStatus(), 1);
  EXPECT_EQ(Band(*spread.container).first.size(), a.size());
  EXPECT_EQ(spread.container->GetUpdateStatus(), 0);
}

// Accumulating the weight changes onto the previous step's matrix gives a fresh assembly.
TEST_P(LinearXYZ, AccumulatingAfterUpdateWeightsEqualsAFreshAssembly) {
  qortest::TraceCapture quiet;
  Loaded l = Load(Mixed(), 7);
  const int band = l.container->GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  QORFEBandSymMatrix kept(N(), band);
  Dense keptB(3 * static_cast<size_t>(N()), 0.0);
  l.container->FillMatrix(&kept, keptB.data(), plate.U.get(), plate.V.get(), &plate.cv);
  int order = 0;
  double ratio = 0.0;
  const qortest::ConstantFunction far(3.0, 2.0);
  EXPECT_EQ(l.container->UpdateWeights(&far, &far, &far, &plate.cv, order, ratio, 3, nullptr), 1);
  EXPECT_EQ(l.container->GetUpdateStatus(), 1);
  l.container->_AccumulateInMatrix = 1;
  l.container->FillMatrix(&kept, keptB.data(), plate.U.get(), plate.V.get(), &plate.cv);
  l.container->_AccumulateInMatrix = 0;
  const auto [a, b] = Band(*l.container);
  ExpectNear(qortest::Dense(kept), a);
  ExpectNear(keptB, b);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, LinearXYZ, testing::ValuesIn(qortest::Exchanges()),
                         [](const auto& info) { return std::string(info.param.name); });

// One position pinpoint of tolerance 0.01 whose residual is a chosen multiple of it: the
// weight factor of one re-weighting step, by the ratio of the container.
TEST(LinearXYZWeights, RaiseAndDecreaseLaws) {
  struct Case {
    double ratio, errorOverTolerance, factor;
    int result;
  };
  const Case cases[] = {{0.1, 3.0, 3.2, 1},
                        {0.1, 20.0, 8.2, 1},
                        {0.1, 0.05, 0.35, -1},
                        {0.3, 0.2, 0.7, -1},
                        {0.1, 0.5, 1.0, 0}};
  QORChangementVariables cv(1.0, 1.0, 0);
  for (const Case& c : cases) {
    QORAllLinearXYZConstraints container(3);
    auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
    ppcs->SetPinpointConstraint(0, {{0.5, 0.5}, {0.0, 0.0, 0.0}, 0, 0});
    auto array = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
    const double one = 1.0, tolerance = 0.01;
    ASSERT_EQ(array->AddConstraint(ppcs.get(), QORMathMxNMatrix(1, 1, &one)), 0);
    ASSERT_EQ(container.AddLXYZArray(array.get(), &tolerance), 0);
    ASSERT_EQ(container.SetRatio(c.ratio), 0);
    ASSERT_EQ(container.InitWeights(2.0, &cv, false), 0);
    const qortest::ConstantFunction value(c.errorOverTolerance * tolerance, 0.0), nothing(0.0, 0.0);
    int order = 0;
    double maxRatio = 0.0;
    EXPECT_EQ(container.UpdateWeights(&value, &nothing, &nothing, &cv, order, maxRatio, 3, nullptr),
              c.result);
    EXPECT_NEAR(maxRatio, c.errorOverTolerance, 1e-12);
    // The weight enters the least squares linearly.
    double ls = 0.0;
    container.ComputeLeastSquares(ls, &cv, &value, &nothing, &nothing, true);
    const double e = c.errorOverTolerance * tolerance;
    EXPECT_NEAR(ls, c.factor * 2.0 / (tolerance * tolerance) * e * e, 1e-9 * ls) << c.ratio;
  }
}

TEST(LinearXYZWeights, InitialWeightsAndBoundsByCodeLevel) {
  QORChangementVariables cv(1.0, 1.0, 0);
  auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(2));
  ppcs->SetPinpointConstraint(0, {{0.5, 0.5}, {1.0, 0.0, 0.0}, 0, 0});
  ppcs->SetPinpointConstraint(1, {{0.5, 0.5}, {0.0, 0.0, 0.0}, 0, 0});
  auto array = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  const double lambda[2] = {1.0, -1.0}, tolerance = 0.01;
  ASSERT_EQ(array->AddConstraint(ppcs.get(), QORMathMxNMatrix(1, 2, lambda)), 0);
  struct Case {
    int level;
    double tolerance;
  };
  // From the normalising level on, t' = t / Σ 1/D = 0.005.
  for (const Case c : {Case{3, 0.01}, Case{7, 0.005}}) {
    QORAllLinearXYZConstraints container(c.level);
    ASSERT_EQ(container.AddLXYZArray(array.get(), &tolerance), 0);
    ASSERT_EQ(container.InitWeights(2.0, &cv, false), 0);
    double ls = 0.0, mean = 0.0, minimum = 0.0;
    int rows = 0, violated = 0;
    ASSERT_EQ(container.ComputeToleranceStats(ls, mean, minimum, rows, &cv, violated), 0);
    EXPECT_DOUBLE_EQ(minimum, c.tolerance);
    EXPECT_DOUBLE_EQ(mean, c.tolerance);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(violated, 1);
    const double w = 2.0 / (c.tolerance * c.tolerance);
    // λ' = (1, −1)/2 from the normalising level on: the target row is half.
    const double row = c.level >= 7 ? 0.5 : 1.0;
    EXPECT_NEAR(ls, w * row * row, 1e-9 * w);
  }
}

TEST(LinearXYZRefusals, EmptyArraysAndRatiosAreRefusedAndTheContainerStaysUsable) {
  qortest::TraceCapture quiet;
  QORChangementVariables cv(1.0, 1.0, 0);
  QORAllLinearXYZConstraints container(7);
  EXPECT_EQ(container.GetUpdateStatus(), -1);
  EXPECT_EQ(container.InitWeights(1.0, &cv, false), 0);
  int order = 0;
  double ratio = 1.0;
  EXPECT_EQ(container.UpdateWeights(nullptr, nullptr, nullptr, &cv, order, ratio, 3, nullptr), 0);
  EXPECT_EQ(order, 100);
  double ls = 0.0, mean = 0.0, minimum = 0.0;
  int rows = 0, violated = 0;
  EXPECT_EQ(container.ComputeToleranceStats(ls, mean, minimum, rows, &cv, violated), 0);
  EXPECT_EQ(minimum, 1.234e11);
  EXPECT_EQ(container.SetRatio(0.95), 1);
  EXPECT_EQ(container.SetRatio(0.05), 0);

  auto empty = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  const double tolerance = 0.0;
  EXPECT_EQ(container.AddLXYZArray(empty.get(), &tolerance), 1);
  EXPECT_EQ(container.AddLXYZArray(nullptr, &tolerance), 1);
  EXPECT_EQ(container._NbLXYZ, 0);
  // A tolerance of 0 is floored: finite weights.
  auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  auto array = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  const double one = 1.0;
  ASSERT_EQ(array->AddConstraint(ppcs.get(), QORMathMxNMatrix(1, 1, &one)), 0);
  EXPECT_EQ(container.AddLXYZArray(array.get(), &tolerance), 0);
  EXPECT_EQ(container.InitWeights(1.0, &cv, false), 0);
  const qortest::ConstantFunction value(1.0, 0.0);
  EXPECT_EQ(container.ComputeLeastSquares(ls, &cv, &value, &value, &value, false), 0);
  EXPECT_TRUE(std::isfinite(ls));
  EXPECT_GT(ls, 0.0);
}

// A matrix of no rows leaves a constraint without coefficients to read: the cutting
// measure fails with −999.0, never an error sum, and adds nothing.
TEST(LinearXYZRefusals, ConstraintsWithoutCoefficientsFailTheCuttings) {
  qortest::TraceCapture quiet;
  QORChangementVariables cv(1.0, 1.0, 0);
  auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  auto array = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  ASSERT_EQ(array->AddConstraint(ppcs.get(), QORMathMxNMatrix(0, 1)), 0);
  QORAllLinearXYZConstraints container(7);
  const double tolerance = 1e-2;
  ASSERT_EQ(container.AddLXYZArray(array.get(), &tolerance), 0);
  ASSERT_EQ(container.InitWeights(1.0, &cv, true), 0);
  const qortest::ConstantFunction value(1.0, 0.0);
  qortest::RecordingCutting cut;
  double maxError = 0.0;
  EXPECT_EQ(
      container.AddErrorsToCuttings(&cv, &value, &value, &value, &cut, nullptr, false, maxError),
      -999.0);
  EXPECT_TRUE(cut.weights.empty());
}

}  // namespace
