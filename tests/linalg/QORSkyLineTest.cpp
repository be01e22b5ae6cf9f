#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "QORLinalgReference.h"
#include "math/QORRudSkyLine.h"

namespace {

using linalgtest::Dense;
using linalgtest::Uniform;

// The lower triangle by rows: row starts from 0, columns from 1.
struct Compressed {
  int n = 0;
  std::vector<int> rowStart{0}, columns;
  std::vector<double> values;

  void Add(int iColumn, double iValue) {  // to the current row, column from 0
    columns.push_back(iColumn + 1);
    values.push_back(iValue);
  }
  void EndRow() {
    rowStart.push_back(static_cast<int>(columns.size()));
    ++n;
  }
  int Factorize(QORRudSkyLine& ioSolver) const {
    return ioSolver.Factorize(n, static_cast<int>(values.size()), rowStart.data(), columns.data(),
                              values.data());
  }
  Dense ToDense() const {
    Dense d(n);
    for (int r = 0; r < n; ++r)
      for (int e = rowStart[r]; e < rowStart[r + 1]; ++e) {
        const int c = columns[e] - 1;
        d(r, c) += values[e];
        if (c != r) d(c, r) += values[e];
      }
    return d;
  }
};

// A positive definite skyline: each row starts at a random column (profiles that rise
// and fall), entries given in reverse order, with one entry split in two.
Compressed RandomSkyline(int n, int iMaxReach, std::uint64_t iSeed) {
  Compressed a;
  Uniform u(iSeed);
  for (int r = 0; r < n; ++r) {
    const int first = std::max(0, r - u.Below(iMaxReach + 1));
    for (int c = r - 1; c >= first; --c) a.Add(c, u());
    a.Add(r, iMaxReach);
    a.Add(r, iMaxReach + 1.0 + u());
    a.EndRow();
  }
  return a;
}

std::vector<double> RandomVector(int n, std::uint64_t iSeed) {
  Uniform u(iSeed);
  std::vector<double> x(n);
  for (double& v : x) v = u();
  return x;
}

struct SizeCase {
  int n, reach;
};

class SkyLineSolve : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SkyLineSolve, ResidualsAreAtRoundingLevel) {
  const auto [n, reach] = GetParam();
  const Compressed a = RandomSkyline(n, reach, 100 + n);
  QORRudSkyLine solver;
  ASSERT_EQ(a.Factorize(solver), 0);
  const Dense d = a.ToDense();
  const std::vector<double> b = RandomVector(n, 7);
  std::vector<double> x = b;
  ASSERT_EQ(solver.Solve(n, x.data()), 0);
  // Rounding errors of sums of w terms grow like √w.
  EXPECT_LT(linalgtest::RelativeResidual(d, x, b), 1e-15 * std::sqrt(reach + 1.0));
  if (n <= 400) {
    const std::vector<double> reference = linalgtest::GaussSolve(d, b);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], reference[i], 1e-12);
  }

  // Three right-hand sides at once give the single solves' bits.
  std::vector<double> x0 = b, x1 = RandomVector(n, 8), x2 = RandomVector(n, 9);
  std::vector<double> y1 = x1, y2 = x2;
  double* vectors[] = {x0.data(), x1.data(), x2.data()};
  ASSERT_EQ(solver.MultiSolve(n, 3, vectors), 0);
  ASSERT_EQ(solver.Solve(n, y1.data()), 0);
  ASSERT_EQ(solver.Solve(n, y2.data()), 0);
  EXPECT_EQ(x0, x);
  EXPECT_EQ(x1, y1);
  EXPECT_EQ(x2, y2);
}

// The same matrix laid out by its profile and filled in place, entries added in the
// given order, factorises to the same bits as from its compressed rows.
TEST_P(SkyLineSolve, InPlaceFillGivesTheBitsOfCompressedRows) {
  const auto [n, reach] = GetParam();
  const Compressed a = RandomSkyline(n, reach, 100 + n);
  std::vector<int> first(n);
  for (int r = 0; r < n; ++r) {
    first[r] = r;
    for (int e = a.rowStart[r]; e < a.rowStart[r + 1]; ++e)
      first[r] = std::min(first[r], a.columns[e] - 1);
  }
  QORRudSkyLine compressed, inPlace;
  ASSERT_EQ(a.Factorize(compressed), 0);
  ASSERT_EQ(inPlace.LayOut(n, first), 0);
  for (int r = 0; r < n; ++r)
    for (int e = a.rowStart[r]; e < a.rowStart[r + 1]; ++e)
      inPlace.Row(r)[a.columns[e] - 1 - first[r]] += a.values[e];
  ASSERT_EQ(inPlace.FactorizeLaidOut(), 0);
  std::vector<double> x = RandomVector(n, 7), y = x;
  ASSERT_EQ(compressed.Solve(n, x.data()), 0);
  ASSERT_EQ(inPlace.Solve(n, y.data()), 0);
  EXPECT_EQ(x, y);
}

// Sizes around the groups of four rows, short and wide profiles, and factors of several
// blocks (a block holds 64 k stored doubles).
INSTANTIATE_TEST_SUITE_P(Shapes, SkyLineSolve,
                         ::testing::Values(SizeCase{1, 0}, SizeCase{2, 1}, SizeCase{5, 4},
                                           SizeCase{63, 2}, SizeCase{130, 30}, SizeCase{211, 150},
                                           SizeCase{300, 7}, SizeCase{1200, 120},
                                           SizeCase{700, 600}));

TEST(SkyLine, AbsentDiagonalEntries) {
  // A row that lacks its diagonal entry holds 0 there: with an off-diagonal entry it is
  // indefinite, alone it is singular; both give a code, not a NaN.
  Compressed lacking;
  lacking.Add(0, 4.0);
  lacking.EndRow();
  lacking.Add(0, 1.0);
  lacking.EndRow();
  Compressed empty;
  empty.Add(0, 4.0);
  empty.EndRow();
  empty.EndRow();
  for (const Compressed* a : {&lacking, &empty}) {
    QORRudSkyLine solver;
    EXPECT_EQ(a->Factorize(solver), kSkyLineNotPositive);
    EXPECT_EQ(solver.FailedRow(), 1);
    std::vector<double> x{1.0, 2.0};
    EXPECT_EQ(solver.Solve(2, x.data()), kSkyLineNotFactorized);
    EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
  }
  // Diagonal entries that are absent from rows that need none: a sparse row of an SPD
  // matrix always has its diagonal, but rows given only by their off-diagonal entries
  // and a later duplicate diagonal entry still assemble.
  Compressed late;
  late.Add(0, 2.0);
  late.EndRow();
  late.Add(0, -1.0);
  late.Add(1, 2.0);
  late.EndRow();
  QORRudSkyLine solver;
  ASSERT_EQ(late.Factorize(solver), 0);
  std::vector<double> x{1.0, 1.0};
  ASSERT_EQ(solver.Solve(2, x.data()), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], 1.0, 1e-15);
}

Compressed NeumannLaplacian(int n) {  // singular: the constants are its kernel
  Compressed a;
  for (int r = 0; r < n; ++r) {
    if (r > 0) a.Add(r - 1, -1.0);
    a.Add(r, r == 0 || r == n - 1 ? 1.0 : 2.0);
    a.EndRow();
  }
  return a;
}

TEST(SkyLine, SingularIndefiniteAndNonFiniteSystemsGiveACode) {
  struct Case {
    const char* name;
    Compressed a;
  };
  std::vector<Case> cases;
  cases.push_back({"Neumann Laplacian", NeumannLaplacian(50)});
  Compressed indefinite = RandomSkyline(40, 6, 3);
  indefinite.values[indefinite.rowStart[21] - 1] = -50.0;  // row 20's last diagonal part
  cases.push_back({"indefinite", indefinite});
  Compressed rankOne;  // v vᵀ
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c <= r; ++c) rankOne.Add(c, (r + 1.0) * (c + 1.0));
    rankOne.EndRow();
  }
  cases.push_back({"rank one", rankOne});
  Compressed notANumber = RandomSkyline(20, 3, 4);
  notANumber.values[17] = std::numeric_limits<double>::quiet_NaN();
  cases.push_back({"NaN entry", notANumber});
  Compressed infinite = RandomSkyline(20, 3, 5);
  infinite.values.back() = std::numeric_limits<double>::infinity();
  cases.push_back({"infinite diagonal", infinite});
  for (const Case& c : cases) {
    QORRudSkyLine solver;
    EXPECT_EQ(c.a.Factorize(solver), kSkyLineNotPositive) << c.name;
    EXPECT_FALSE(solver.IsFactorized()) << c.name;
  }
}

TEST(SkyLine, BadInputIsRefusedBeforeAnythingIsRead) {
  const Compressed a = RandomSkyline(6, 3, 6);
  const int nnz = static_cast<int>(a.values.size());
  QORRudSkyLine solver;
  std::vector<int> columns = a.columns;
  columns[0] = 0;  // columns count from 1
  EXPECT_EQ(solver.Factorize(6, nnz, a.rowStart.data(), columns.data(), a.values.data()),
            kSkyLineBadInput);
  columns = a.columns;
  columns[a.rowStart[2]] = 4;  // above the diagonal of row 2
  EXPECT_EQ(solver.Factorize(6, nnz, a.rowStart.data(), columns.data(), a.values.data()),
            kSkyLineBadInput);
  std::vector<int> starts = a.rowStart;
  std::swap(starts[2], starts[3]);
  EXPECT_EQ(solver.Factorize(6, nnz, starts.data(), a.columns.data(), a.values.data()),
            kSkyLineBadInput);
  EXPECT_EQ(solver.Factorize(6, nnz + 1, a.rowStart.data(), a.columns.data(), a.values.data()),
            kSkyLineBadInput);
  EXPECT_EQ(solver.Factorize(-1, 0, a.rowStart.data(), nullptr, nullptr), kSkyLineBadInput);
  // A laid-out profile: first columns from 0 to the row, one per row.
  EXPECT_EQ(solver.LayOut(3, std::vector<int>{0, 2, 0}), kSkyLineBadInput);
  EXPECT_EQ(solver.LayOut(3, std::vector<int>{0, -1, 0}), kSkyLineBadInput);
  EXPECT_EQ(solver.LayOut(3, std::vector<int>{0, 0}), kSkyLineBadInput);
  EXPECT_FALSE(solver.IsFactorized());

  ASSERT_EQ(a.Factorize(solver), 0);
  std::vector<double> x(7, 1.0);
  EXPECT_EQ(solver.Solve(7, x.data()), kSkyLineSizeMismatch);
  EXPECT_EQ(solver.Solve(6, nullptr), kSkyLineBadInput);
  x[3] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(solver.Solve(6, x.data()), kSkyLineNonFinite);
}

// Penalty weights of 1e15 next to energies of 1 and weights of 1e-25: the pivots span
// 40 orders of magnitude, and the relative test accepts every one of them.
TEST(SkyLine, WeightsFifteenOrdersApartAreAccepted) {
  // [w w; w w+1]: the second pivot is 1 beside a diagonal entry of 1e15.
  Compressed penalty;
  penalty.Add(0, 1e15);
  penalty.EndRow();
  penalty.Add(0, 1e15);
  penalty.Add(1, 1e15 + 1.0);
  penalty.EndRow();
  QORRudSkyLine solver;
  ASSERT_EQ(penalty.Factorize(solver), 0);
  const std::vector<double> b2{2e15, 2e15 + 1.0};  // A·(1, 1)
  std::vector<double> x = b2;
  ASSERT_EQ(solver.Solve(2, x.data()), 0);
  EXPECT_LT(linalgtest::RelativeResidual(penalty.ToDense(), x, b2), 1e-15);

  // A chain with weights 1e-25 .. 1e15 on its unknowns and a bending energy of 1 between
  // neighbours: solved to the rounding of its own entries.
  const int n = 120;
  Compressed mixed;
  Uniform u(21);
  for (int r = 0; r < n; ++r) {
    const double weight = std::pow(10.0, -25 + 40.0 * ((r * 37) % n) / (n - 1));
    if (r > 0) mixed.Add(r - 1, -1.0 + 0.1 * u());
    mixed.Add(r, weight + 2.5);
    mixed.EndRow();
  }
  ASSERT_EQ(mixed.Factorize(solver), 0);
  const Dense d = mixed.ToDense();
  const std::vector<double> b = RandomVector(n, 22);
  std::vector<double> y = b;
  ASSERT_EQ(solver.Solve(n, y.data()), 0);
  EXPECT_LT(linalgtest::RelativeResidual(d, y, b), 1e-15);

  // The whole system scaled by 1e-25 is as acceptable as itself.
  Compressed tiny = RandomSkyline(50, 9, 23);
  for (double& v : tiny.values) v *= 1e-25;
  ASSERT_EQ(tiny.Factorize(solver), 0);

  // A pivot lost in the rounding of its diagonal entry is refused: 1e17 + 1 rounds to
  // 1e17, so the matrix is singular and its second pivot is rounding noise.
  Compressed lost;
  lost.Add(0, 1e17);
  lost.EndRow();
  lost.Add(0, 1e17);
  lost.Add(1, 1e17 + 1.0);
  lost.EndRow();
  EXPECT_EQ(lost.Factorize(solver), kSkyLineNotPositive);
}

}  // namespace
