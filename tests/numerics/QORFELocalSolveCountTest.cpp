// The local solve takes its active unknowns from the flags: a count that disagrees with
// them (too large, too small) gives the solution of the flagged system, as the right one.
#include <gtest/gtest.h>

#include <vector>

#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "math/QORMathNxNBandSymMatrix.h"

namespace {

TEST(FESolverLocalSolve, TheFlagsAndNotTheCountChooseTheActiveUnknowns) {
  constexpr int kN = 6;
  QORFEBandSymMatrix band(kN, 2);
  QORMathNxNBandSymMatrix& m = *band.GetBandSymMatrix();
  for (int i = 0; i < kN; ++i) {
    m.SetCoef(i, i, 4.0 + i);
    if (i > 0) m.SetCoef(i, i - 1, -1.0);
  }
  QORFESolver solver(&band);
  const std::vector<int> active = {0, 1, 1, 0, 1, 1};
  auto solve = [&](int iCount) {
    std::vector<double> xyz[3];
    for (int c = 0; c < 3; ++c) {
      xyz[c].resize(kN);
      for (int i = 0; i < kN; ++i) xyz[c][i] = 1.0 + c + 0.5 * i;
    }
    double* io[3] = {xyz[0].data(), xyz[1].data(), xyz[2].data()};
    EXPECT_EQ(solver.LocalSolve(io, active.data(), iCount), 0);
    return std::vector<double>(xyz[0].begin(), xyz[0].end());
  };
  const std::vector<double> right = solve(4);
  // Dense check of the flagged system: rows 1, 2 and 4, 5 with x0 and x3 held.
  const double x0 = 1.0, x3 = 2.5;
  EXPECT_NEAR(5.0 * right[1] - right[2], 1.5 + x0, 1e-14);
  EXPECT_NEAR(-right[1] + 6.0 * right[2], 2.0 + x3, 1e-14);
  EXPECT_NEAR(8.0 * right[4] - right[5], 3.0 + x3, 1e-14);
  EXPECT_NEAR(-right[4] + 9.0 * right[5], 3.5, 1e-14);
  EXPECT_EQ(right[0], x0);
  EXPECT_EQ(right[3], x3);
  for (const int count : {kN, 1, 0}) EXPECT_EQ(solve(count), right) << count;
}

}  // namespace
