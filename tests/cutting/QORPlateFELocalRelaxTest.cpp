// The local relaxation of a plate system: the poles marked around violated constraints,
// their components, and the re-solve of each component against a dense solve of its block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "linalg/QORLinalgReference.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestSupport.h"

namespace {

using linalgtest::Dense;
using linalgtest::GaussSolve;
using linalgtest::Uniform;

// The solve engine reaches the marking and the re-solve.
static_assert(requires(QORPlateFELocalRelax * r, QORFESolver* s, const double* b, double* x) {
  { r->MarkPoles(1e-6) } -> std::same_as<int>;
  { r->localRelax(s, b, x, b, x, b, x) } -> std::same_as<int>;
});

QORKnotVector Uniform3(int iArcs, double iStart, double iEnd) {
  std::vector<double> t;
  for (int k = 0; k <= iArcs; ++k) t.push_back(iStart + (iEnd - iStart) * k / iArcs);
  std::vector<int> mult(t.size(), 1);
  mult.front() = mult.back() = 4;
  return QORKnotVector(3, 0, static_cast<int>(t.size()), t.data(), mult.data());
}

// Uniform bicubic bases, 11 × 10 poles, and a symmetric positive system that couples two
// poles exactly when their basis functions overlap in both directions, as a plate's does.
struct Plate {
  QORKnotVector ku = Uniform3(8, 0.0, 1.0);
  QORKnotVector kv = Uniform3(7, 0.0, 2.0);
  QORSingleVarBB u{&ku, 0};
  QORSingleVarBB v{&kv, 0};
  int nu = u.GetNumberOfVertices();
  int nv = v.GetNumberOfVertices();
  int n = nu * nv;
  QORFEBandSymMatrix matrix{n, nu * 4};
  Dense dense{n};
  std::vector<double> rhs = std::vector<double>(3 * static_cast<size_t>(n));
  std::vector<double> sol = std::vector<double>(3 * static_cast<size_t>(n));

  Plate() {
    Uniform r(17);
    QORMathNxNBandSymMatrix& m = *matrix.GetBandSymMatrix();
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) {
        const bool coupled = std::abs(p % nu - q % nu) <= 3 && std::abs(p / nu - q / nu) <= 3;
        if (!coupled) continue;
        const double a = p == q ? 60.0 + r() : r();
        m.SetCoef(p, q, a);
        dense(p, q) = dense(q, p) = a;
      }
    for (double& x : rhs) x = r();
    for (double& x : sol) x = 3.0 * r();
  }
  double* Sol(int c) { return sol.data() + c * n; }
  const double* Rhs(int c) const { return rhs.data() + c * n; }
  int Relax(QORPlateFELocalRelax& ioRelax, QORFESolver& ioSolver) {
    return ioRelax.localRelax(&ioSolver, Rhs(0), Sol(0), Rhs(1), Sol(1), Rhs(2), Sol(2));
  }
};

// The oracle: each block of free poles solved densely, A_FF x_F = b_F − A_FC x_C.
std::vector<double> DenseRelax(const Plate& iPlate, const std::vector<std::vector<int>>& iBlocks) {
  std::vector<double> x = iPlate.sol;
  for (int c = 0; c < 3; ++c) {
    double* xc = x.data() + c * iPlate.n;
    for (const auto& block : iBlocks) {
      const int f = static_cast<int>(block.size());
      const std::set<int> free(block.begin(), block.end());
      Dense a(f);
      std::vector<double> b(f);
      for (int r = 0; r < f; ++r) {
        b[r] = iPlate.Rhs(c)[block[r]];
        for (int q = 0; q < iPlate.n; ++q)
          if (!free.count(q)) b[r] -= iPlate.dense(block[r], q) * xc[q];
        for (int s = 0; s < f; ++s) a(r, s) = iPlate.dense(block[r], block[s]);
      }
      const std::vector<double> y = GaussSolve(a, b);
      for (int r = 0; r < f; ++r) xc[block[r]] = y[r];
    }
  }
  return x;
}

std::vector<int> PolesOfSpan(const Plate& iPlate, int iFirstU, int iFirstV) {
  std::vector<int> poles;
  for (int j = iFirstV; j < iFirstV + 4; ++j)
    for (int i = iFirstU; i < iFirstU + 4; ++i) poles.push_back(j * iPlate.nu + i);
  return poles;
}

TEST(LocalRelax, MarksNothingWithoutARegisteredParameter) {
  Plate plate;
  QORPlateFELocalRelax relax(&plate.u, &plate.v, 200);
  EXPECT_EQ(relax.MarkPoles(1e-6), 1);
  EXPECT_TRUE(relax.GetPoleFlags().empty());
  QORPlateFELocalRelax noBasis(nullptr, &plate.v, 200);
  const double uv[2] = {0.5, 1.0};
  noBasis.AddUV(uv);
  EXPECT_EQ(noBasis.MarkPoles(1e-6), 1);
}

// A parameter in the middle of a span of uniform bicubic bases: its 4 × 4 poles, whose
// products are at least (1/48)², form one component.
TEST(LocalRelax, MarksTheSixteenPolesOfTheSpanAroundAParameter) {
  Plate plate;
  QORPlateFELocalRelax relax(&plate.u, &plate.v, 200);
  const double uv[2] = {3.5 / 8.0, 3.5 * 2.0 / 7.0};  // arc 4 of both, away from the ends
  relax.AddUV(uv);
  ASSERT_EQ(relax.MarkPoles(1e-6), 0);
  ASSERT_EQ(relax.LabelComponents(), 0);
  ASSERT_EQ(relax.GetNumberOfComponents(), 1);
  EXPECT_EQ(relax.GetComponentPoles()[0], PolesOfSpan(plate, 3, 3));
  EXPECT_DOUBLE_EQ(relax.GetFreeRatio(), 16.0 / plate.n);
  // Above the smallest product, the corners drop.
  ASSERT_EQ(relax.MarkPoles(1.0 / (48.0 * 48.0) * 1.0001), 0);
  int marked = 0;
  for (const int f : relax.GetPoleFlags()) marked += f == 1;
  EXPECT_EQ(marked, 12);
}

// Two far parameters: two components in scan order, each solved alone. The free poles then
// satisfy their equations, as a dense solve of their block does; the others do not move.
TEST(LocalRelax, FreedPolesSatisfyTheirEquationsAndTheOthersStay) {
  Plate plate;
  QORPlateFELocalRelax relax(&plate.u, &plate.v, 200);
  const double far[2] = {7.5 / 8.0, 6.5 * 2.0 / 7.0};
  const double near[2] = {0.5 / 8.0, 0.5 * 2.0 / 7.0};
  relax.AddUV(far);
  relax.AddUV(near);
  ASSERT_EQ(relax.MarkPoles(1e-6), 0);
  const std::vector<int> markedFirst = [&] {
    std::vector<int> m;
    for (int k = 0; k < plate.n; ++k)
      if (relax.GetPoleFlags()[k] == 1) m.push_back(k);
    return m;
  }();
  const std::vector<double> before = plate.sol;
  QORFESolver solver(&plate.matrix);
  qortest::TraceCapture trace;
  ASSERT_EQ(plate.Relax(relax, solver), 0);

  // Every pole marked around the parameters is free.
  for (const int k : markedFirst) EXPECT_GE(relax.GetPoleFlags()[k], 11) << k;
  const auto& blocks = relax.GetComponentPoles();
  if (relax.GetFreeRatio() <= 0.9) {
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].front(), 0);  // the component at the start of the scan comes first
  }
  const std::vector<std::vector<int>> oracleBlocks = relax.GetFreeRatio() > 0.9
                                                         ? std::vector<std::vector<int>>{[&] {
                                                             std::vector<int> all(plate.n);
                                                             for (int k = 0; k < plate.n; ++k)
                                                               all[k] = k;
                                                             return all;
                                                           }()}
                                                         : blocks;
  const std::vector<double> expected = DenseRelax(plate, oracleBlocks);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> x(plate.Sol(c), plate.Sol(c) + plate.n);
    const std::vector<double> ax = linalgtest::Multiply(plate.dense, x);
    for (int k = 0; k < plate.n; ++k) {
      const size_t at = static_cast<size_t>(c) * plate.n + k;
      if (relax.GetPoleFlags()[k] >= 11) {
        EXPECT_NEAR(ax[k], plate.Rhs(c)[k], 1e-12) << "free pole " << k;
        EXPECT_NEAR(plate.sol[at], expected[at], 1e-13);
      } else {
        EXPECT_EQ(plate.sol[at], before[at]) << "fixed pole " << k;
      }
    }
  }
}

// Parameters everywhere: every pole is free and one global solve replaces the local ones.
TEST(LocalRelax, SolvesGloballyWhenNearlyEveryPoleIsFree) {
  Plate plate;
  QORPlateFELocalRelax relax(&plate.u, &plate.v, 200);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 7; ++b) {
      const double uv[2] = {(a + 0.5) / 8.0, (b + 0.5) * 2.0 / 7.0};
      relax.AddUV(uv);
    }
  ASSERT_EQ(relax.MarkPoles(1e-6), 0);
  QORFESolver solver(&plate.matrix);
  ASSERT_EQ(plate.Relax(relax, solver), 0);
  EXPECT_DOUBLE_EQ(relax.GetFreeRatio(), 1.0);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> rhs(plate.Rhs(c), plate.Rhs(c) + plate.n);
    const std::vector<double> x = GaussSolve(plate.dense, rhs);
    for (int k = 0; k < plate.n; ++k) EXPECT_NEAR(plate.Sol(c)[k], x[k], 1e-13);
  }
}

// The poles whose equations the solution misses by more than a share of the whole are
// freed, beside those marked around the parameters; the two sums are those of a dense
// product.
TEST(LocalRelax, FreesThePolesWhoseEquationsTheSolutionMisses) {
  Plate plate;
  // The exact solution everywhere but at two poles, so that only rows coupled with them
  // miss their equations.
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> rhs(plate.Rhs(c), plate.Rhs(c) + plate.n);
    const std::vector<double> x = GaussSolve(plate.dense, rhs);
    std::copy(x.begin(), x.end(), plate.Sol(c));
  }
  plate.Sol(1)[5] += 1.0;
  plate.Sol(2)[plate.n - 1] -= 2.0;
  QORPlateFELocalRelax relax(&plate.u, &plate.v, 200);
  const double uv[2] = {3.5 / 8.0, 1.0};
  relax.AddUV(uv);
  ASSERT_EQ(relax.MarkPoles(1e-6), 0);
  const std::vector<int> aroundUV = relax.GetPoleFlags();
  QORFESolver solver(&plate.matrix);
  double unmarked = 0.0, marked = 0.0;
  ASSERT_EQ(
      relax.MarkPolesByResidual(&solver, plate.Rhs(0), plate.Sol(0), plate.Rhs(1), plate.Sol(1),
                                plate.Rhs(2), plate.Sol(2), unmarked, marked, 1e-8),
      0);
  std::vector<double> d(plate.n, 0.0);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> x(plate.Sol(c), plate.Sol(c) + plate.n);
    const std::vector<double> ax = linalgtest::Multiply(plate.dense, x);
    for (int k = 0; k < plate.n; ++k) d[k] += (ax[k] - plate.Rhs(c)[k]) * (ax[k] - plate.Rhs(c)[k]);
  }
  double sumMarked = 0.0, sumUnmarked = 0.0;
  for (int k = 0; k < plate.n; ++k) (aroundUV[k] ? sumMarked : sumUnmarked) += d[k];
  EXPECT_NEAR(marked, std::sqrt(sumMarked), 1e-9);
  EXPECT_NEAR(unmarked, std::sqrt(sumUnmarked), 1e-9);
  const double t = (sumMarked + sumUnmarked) * 1e-8;
  for (int k = 0; k < plate.n; ++k)
    EXPECT_EQ(relax.GetPoleFlags()[k], aroundUV[k] || d[k] > t ? 1 : 0) << k;
}

TEST(LocalRelax, RefusesMissingArguments) {
  Plate plate;
  QORPlateFELocalRelax relax(&plate.u, &plate.v, 200);
  QORFESolver solver(&plate.matrix);
  double* x = plate.Sol(0);
  const double* b = plate.Rhs(0);
  qortest::TraceCapture trace;
  double un = 0.0, mk = 0.0;
  EXPECT_EQ(relax.MarkPolesByResidual(&solver, b, x, b, x, b, x, un, mk, 1e-8), 4);
  EXPECT_EQ(relax.LabelComponents(), 666);
  EXPECT_EQ(relax.localRelax(nullptr, b, x, b, x, b, x), 3);
  EXPECT_EQ(relax.localRelax(&solver, b, x, nullptr, x, b, x), 2);
  EXPECT_EQ(relax.localRelax(&solver, b, x, b, x, b, nullptr), 1);
  EXPECT_EQ(relax.GlobalSolve(&solver, nullptr, x, b, x, b, x), 2);
}

}  // namespace
