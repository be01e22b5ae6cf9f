// The finite-element direct solver on every storage, against dense solves of the matrix
// that the storage's own product gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORLinalgReference.h"
#include "math/QORRudSkyLine.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestSupport.h"

namespace {

using linalgtest::Dense;
using linalgtest::Uniform;

// Clamped knots: the end values get multiplicity degree + 1 and the inner ones 1. Degree 3 with
// five values gives multiplicities 4, 1, 1, 1, 4.
QORKnotVector Knots(int iDegree, std::vector<double> iValues) {
  std::vector<int> mult(iValues.size(), 1);
  mult.front() = mult.back() = iDegree + 1;
  return QORKnotVector(iDegree, 0, static_cast<int>(iValues.size()), iValues.data(), mult.data());
}

// Bases with NU ≠ NV.
struct Bases {
  // Members are initialised in declaration order: u and v take the addresses of the knot vectors,
  // and nu and nv read u and v, so this order must stay. By the usual B-spline count, nu is 11 − 4
  // = 7 and nv is 8 − 3 = 5.
  QORKnotVector ku = Knots(3, {0.0, 0.4, 1.0, 1.3, 2.0});
  QORKnotVector kv = Knots(2, {-1.0, -0.2, 0.5, 1.0});
  QORSingleVarBB u{&ku, 1};
  QORSingleVarBB v{&kv, 1};
  int nu = u.GetNumberOfVertices();
  int nv = v.GetNumberOfVertices();
  // Unknown (k, i) has index k · nu + i, and k couples with l down to k − degree. The farthest
  // coupled index is degree · nu + nu − 1 away; counting the diagonal gives nu · (degree + 1),
  // here 7 · 3 = 21.
  int Band() const { return nu * (v.GetDegree() + 1); }
};

// The dense matrix, column by column through the storage's own product.
Dense ToDense(QORFEMatrix& iM) {
  const int n = iM.GetSizeOfMatrix();
  Dense d(n);
  std::vector<double> e(n, 0.0), column(n);
  for (int c = 0; c < n; ++c) {
    e[c] = 1.0;
    // The product with a unit vector is one column of the matrix. The result buffer is not cleared
    // between columns, so MultiplyVector has to overwrite it rather than add to it.
    iM.MultiplyVector(e.data(), column.data());
    e[c] = 0.0;
    for (int r = 0; r < n; ++r) d(r, c) = column[r];
  }
  return d;
}

// Random coefficients everywhere the storage keeps one, a dominant diagonal.
void FillPositive(QORFEBandSymMatrix& ioM, std::uint64_t iSeed) {
  // A row has at most 2 · (band − 1) off-diagonal entries, each below 1 in magnitude, while the
  // diagonal exceeds 2 · band − 1. The matrix is therefore strictly dominant and positive
  // definite.
  QORMathNxNBandSymMatrix& m = *ioM.GetBandSymMatrix();
  Uniform u(iSeed);
  for (int i = 0; i < m.GetSize(); ++i) {
    for (int j = std::max(0, i - m.GetBandOfMatrix() + 1); j < i; ++j) m.SetCoef(i, j, u());
    m.SetCoef(i, i, 2.0 * m.GetBandOfMatrix() + u());
  }
}

// The first loop fills every coefficient, diagonal ones included, so the diagonal must be set
// after it. With 7 × 5 unknowns a row has at most 34 other entries below 0.5, a sum under 17
// against a diagonal above 39.
void FillPositive(QORFESparsePPMatrix& ioM, std::uint64_t iSeed) {
  Uniform u(iSeed);
  double* c = ioM.GetCoefficients();
  for (int k = 0; k < ioM.GetCoefficientCount(); ++k) c[k] = 0.5 * u();
  for (int k = 0; k < ioM.GetNV(); ++k)
    for (int i = 0; i < ioM.GetNU(); ++i) ioM.At(k, k, i, i) = 40.0 + u();
}

// Visits only the lower half: for l < k the whole range of j, for l = k only j up to i.
// Coefficients are added, not set, so the matrix must arrive zeroed.
void FillPositive(QORFESparseLSCMatrix& ioM, std::uint64_t iSeed) {
  Uniform u(iSeed);
  const int components = ioM.IsCoupledXYZ() ? 3 : 1;
  for (int k = 0; k < ioM.GetNV(); ++k)
    for (int l = ioM.GetFirstV(k); l <= k; ++l)
      for (int i = 0; i < ioM.GetNU(); ++i)
        for (int j = ioM.GetFirstU(i); j <= (l < k ? ioM.GetLastU(i) : i); ++j)
          for (int r = 0; r < components; ++r)
            for (int c = 0; c < components; ++c) {
              // In the 3 × 3 block of a vertex with itself, (0, 1) is the mirror of (1, 0), which
              // is already visited, so the upper part is skipped.
              if (l == k && j == i && c > r) continue;
              const double v = (l == k && j == i && c == r) ? 80.0 + u() : u();
              if (components == 1)
                ioM.AddAt(k, l, i, j, v);
              else
                ioM.AddAtComponents(k, l, i, j, r, c, v);
            }
}

// A test parameter holds a factory rather than a matrix, so each test builds its own from its own
// Bases. The matrix is given pointers into those Bases, which therefore have to outlive it.
struct Storage {
  std::string name;
  std::function<std::unique_ptr<QORFEMatrix>(const Bases&)> make;
  bool hasLocalSolve;
};

std::vector<Storage> Storages() {
  return {
      {"Band",
       [](const Bases& b) {
         auto m = std::make_unique<QORFEBandSymMatrix>(b.nu * b.nv, b.Band());
         FillPositive(*m, 1);
         return std::unique_ptr<QORFEMatrix>(std::move(m));
       },
       true},
      {"TensorProduct",
       [](const Bases& b) {
         auto m = std::make_unique<QORFESparsePPMatrix>(
             const_cast<QORSingleVarBB*>(&b.u), const_cast<QORSingleVarBB*>(&b.v), b.Band(), 3);
         FillPositive(*m, 2);
         return std::unique_ptr<QORFEMatrix>(std::move(m));
       },
       true},
      {"LinearConstraint",
       [](const Bases& b) {
         auto m = std::make_unique<QORFESparseLSCMatrix>(const_cast<QORSingleVarBB*>(&b.u),
                                                         const_cast<QORSingleVarBB*>(&b.v),
                                                         b.Band(), false, 3);
         FillPositive(*m, 3);
         return std::unique_ptr<QORFEMatrix>(std::move(m));
       },
       true},
      {"ThreeComponents",
       [](const Bases& b) {
         // Each vertex carries three unknowns here, so both the size and the band are three times
         // those of the scalar storage.
         auto m = std::make_unique<QORFESparseLSCMatrix>(const_cast<QORSingleVarBB*>(&b.u),
                                                         const_cast<QORSingleVarBB*>(&b.v),
                                                         3 * b.Band(), true, 3);
         FillPositive(*m, 4);
         return std::unique_ptr<QORFEMatrix>(std::move(m));
       },
       false},
  };
}

class FESolverOnStorage : public ::testing::TestWithParam<Storage> {};

TEST_P(FESolverOnStorage, SolveRecoversXFromAx) {
  const Bases bases;
  const auto m = GetParam().make(bases);
  const Dense d = ToDense(*m);
  const int n = d.n;
  Uniform u(9);
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = u();
    y[i] = u();
  }
  // The right-hand sides come from the dense copy, so x and y are the known answers and no second
  // solver is needed as a reference.
  const std::vector<double> ax = linalgtest::Multiply(d, x), ay = linalgtest::Multiply(d, y);
  QORFESolver solver(m.get());
  std::vector<double> sx(n), sy(n);
  ASSERT_EQ(solver.Solve(ax.data(), sx.data()), 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(sx[i], x[i], 1e-13);
  const double* rhs[] = {ax.data(), ay.data()};
  double* sol[] = {sx.data(), sy.data()};
  ASSERT_EQ(solver.Solve(2, rhs, sol), 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(sx[i], x[i], 1e-13);
    EXPECT_NEAR(sy[i], y[i], 1e-13);
  }
}

// Each io vector carries two kinds of data: a right-hand side at the active unknowns, replaced by
// the solution, and a prescribed value at the inactive ones, which must come back unchanged.
TEST_P(FESolverOnStorage, LocalSolveHoldsTheInactiveUnknowns) {
  const Bases bases;
  const auto m = GetParam().make(bases);
  const Dense d = ToDense(*m);
  const int n = d.n;
  std::vector<int> active(n, 1);
  // With n = 35 this holds 0, 3, …, 33 and the last unknown, 13 in all, and leaves 22 active.
  for (int i = 0; i < n; i += 3) active[i] = 0;
  active[n - 1] = 0;
  Uniform u(10);
  std::vector<double> xyz[3];
  for (auto& v : xyz) {
    v.resize(n);
    for (double& e : v) e = u();
  }
  std::vector<double> out[3] = {xyz[0], xyz[1], xyz[2]};
  double* io[] = {out[0].data(), out[1].data(), out[2].data()};
  QORFESolver solver(m.get());
  const int nActive = static_cast<int>(std::count(active.begin(), active.end(), 1));
  if (!GetParam().hasLocalSolve) {
    // A storage without a local solve must refuse with code 1, trace the failure and leave all
    // three vectors as they were.
    qortest::TraceCapture trace;
    EXPECT_EQ(solver.LocalSolve(io, active.data(), nActive), 1);
    EXPECT_EQ(trace.Text(), "**** QORFESolver::LocalSolve FAILED  :1\n");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[c], xyz[c]);
    return;
  }
  ASSERT_EQ(solver.LocalSolve(io, active.data(), nActive), 0);
  // Dense oracle: A_FF x_F = b_F − A_FX x_X.
  std::vector<int> f;
  for (int i = 0; i < n; ++i)
    if (active[i]) f.push_back(i);
  // f maps a position in the reduced system to its index in the full one, so the reduced matrix
  // takes the rows and columns of the active unknowns only.
  Dense dff(static_cast<int>(f.size()));
  for (size_t p = 0; p < f.size(); ++p)
    for (size_t q = 0; q < f.size(); ++q) dff(p, q) = d(f[p], f[q]);
  for (int c = 0; c < 3; ++c) {
    std::vector<double> rhs(f.size());
    for (size_t p = 0; p < f.size(); ++p) {
      // The held values move to the right-hand side. With the matrix [4 1; 1 4], b = 6 in the
      // first row and the second unknown held at 2, the row becomes 4x = 6 − 2, so x = 1.
      rhs[p] = xyz[c][f[p]];
      for (int j = 0; j < n; ++j)
        if (!active[j]) rhs[p] -= d(f[p], j) * xyz[c][j];
    }
    const std::vector<double> reference = linalgtest::GaussSolve(dff, rhs);
    for (size_t p = 0; p < f.size(); ++p) EXPECT_NEAR(out[c][f[p]], reference[p], 1e-13);
    for (int j = 0; j < n; ++j) {
      if (!active[j]) {
        EXPECT_EQ(out[c][j], xyz[c][j]);
      }
    }
  }
  // With every unknown active it is the plain solve, bit for bit.
  std::vector<int> all(n, 1);
  // The same solver now gets another active set, so a factor left from the reduced system above
  // would give a wrong result here.
  std::vector<double> local[3] = {xyz[0], xyz[1], xyz[2]};
  double* lio[] = {local[0].data(), local[1].data(), local[2].data()};
  ASSERT_EQ(solver.LocalSolve(lio, all.data(), n), 0);
  for (int c = 0; c < 3; ++c) {
    std::vector<double> s(n);
    ASSERT_EQ(solver.Solve(xyz[c].data(), s.data()), 0);
    EXPECT_EQ(local[c], s);
  }
}

// The storage names become suffixes of the test names, so they have to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Storages, FESolverOnStorage, ::testing::ValuesIn(Storages()),
                         [](const auto& info) { return info.param.name; });

// The tensor-product product against the dense matrix that the storage stands for: each
// coefficient at ((k,i),(l,j)), ((k,j),(l,i)) and their mirrors. The three coordinate
// vectors in one pass give the bits of three single products.
TEST(FESparsePPMatrix, ProductsFollowTheCoefficientsDefinition) {
  const Bases b;
  QORFESparsePPMatrix m(const_cast<QORSingleVarBB*>(&b.u), const_cast<QORSingleVarBB*>(&b.v),
                        b.Band(), 3);
  FillPositive(m, 12);
  const int n = m.GetSizeOfMatrix(), nu = b.nu;
  Dense d(n);
  for (int k = 0; k < b.nv; ++k)
    for (int l = m.GetFirstV(k); l <= k; ++l)
      for (int i = 0; i < nu; ++i)
        for (int j = m.GetFirstU(i); j <= i; ++j) {
          // With nu = 7, the coefficient k = 1, l = 0, i = 2, j = 1 goes to (9, 1), (8, 2) and
          // their mirrors. When k = l or i = j some of these positions coincide, so the value is
          // assigned; adding would count it twice.
          const double c = m.At(k, l, i, j);
          const int ki = k * nu + i, lj = l * nu + j, kj = k * nu + j, li = l * nu + i;
          d(ki, lj) = d(lj, ki) = d(kj, li) = d(li, kj) = c;
        }
  Uniform u(13);
  std::vector<double> xyz(3 * static_cast<std::size_t>(n)), together(xyz.size()), alone(n);
  for (double& v : xyz) v = u();
  ASSERT_EQ(m.MultiplyVectorsXYZ(xyz.data(), together.data()), 0);
  for (int c = 0; c < 3; ++c) {
    // The coordinates lie one after the other, n values each, so coordinate c starts at c · n.
    const std::vector<double> x(xyz.begin() + c * n, xyz.begin() + (c + 1) * n);
    const std::vector<double> reference = linalgtest::Multiply(d, x);
    ASSERT_EQ(m.MultiplyVector(x.data(), alone.data()), 0);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(alone[i], reference[i], 1e-13);
      EXPECT_EQ(together[c * n + i], alone[i]);
    }
  }
}

TEST(FESolver, TheFactorisationIsKeptAcrossSolves) {
  QORFEBandSymMatrix m(12, 3);
  FillPositive(m, 5);
  // The dense copy and b are taken before the scaling, so b stays A · (1, …, 1) for the original
  // matrix throughout.
  const Dense before = ToDense(m);
  std::vector<double> x(12, 1.0);
  const std::vector<double> b = linalgtest::Multiply(before, x);
  QORFESolver solver(&m);
  std::vector<double> s(12);
  ASSERT_EQ(solver.Solve(b.data(), s.data()), 0);
  m.Scale(2.0);  // not seen: the solver keeps the factor of the matrix it first solved
  ASSERT_EQ(solver.Solve(b.data(), s.data()), 0);
  for (double v : s) EXPECT_NEAR(v, 1.0, 1e-14);
  // The matrix is now 2A, and 2A · s = b gives s = 0.5 where the kept factor gave 1.
  ASSERT_EQ(solver.Factorize(), 0);  // a new factorisation reads it again
  ASSERT_EQ(solver.Solve(b.data(), s.data()), 0);
  for (double v : s) EXPECT_NEAR(v, 0.5, 1e-14);
}

TEST(FESolver, ASingularSystemGivesAPositiveCodeEachTime) {
  QORFEBandSymMatrix m(6, 2);
  FillPositive(m, 6);
  // In a band of 2, unknown 4 couples only with 3 and 5. The storage is symmetric, so clearing
  // these three lower entries empties both its row and its column.
  m.GetBandSymMatrix()->SetCoef(4, 4, 0.0);
  m.GetBandSymMatrix()->SetCoef(4, 3, 0.0);
  m.GetBandSymMatrix()->SetCoef(5, 4, 0.0);  // unknown 4 has no entry at all
  QORFESolver solver(&m);
  std::vector<double> b(6, 1.0), s(6);
  qortest::TraceCapture trace;
  EXPECT_GT(solver.Solve(b.data(), s.data()), 0);
  EXPECT_GT(solver.Solve(b.data(), s.data()), 0);  // tried again, refused again
  EXPECT_EQ(trace.Text(), "**** QORFESolver::Solve FAILED\n**** QORFESolver::Solve FAILED\n");
  for (double v : s) EXPECT_FALSE(std::isnan(v));

  std::vector<double> xyz[3] = {b, b, b};
  double* io[] = {xyz[0].data(), xyz[1].data(), xyz[2].data()};
  std::vector<int> active(6, 1);
  // Drops the two Solve messages, so that the comparison below sees only what LocalSolve writes.
  trace.Clear();
  EXPECT_EQ(solver.LocalSolve(io, active.data(), 6), kSkyLineNotPositive);
  EXPECT_EQ(trace.Text(),
            "******* Band:LocalSkyLineSolver.Factorize : FAILED\n"
            "**** QORFESolver::LocalSolve FAILED  :2\n");
  // Holding unknown 4 takes the empty row out. The other five keep diagonals above 3 against at
  // most two neighbours below 1, so their system is positive definite.
  active[4] = 0;  // held, the rest is definite
  EXPECT_EQ(solver.LocalSolve(io, active.data(), 5), 0);
}

TEST(FESolver, NearZeroScalarLinearConstraintEntriesAreLeftOut) {
  // Off-diagonal entries of 1e-13 change the solution by about that much; the scalar
  // linear-constraint storage drops them (below the epsilon 1e-12), the three-component
  // storage keeps them.
  const Bases b;
  for (bool coupled : {false, true}) {
    QORFESparseLSCMatrix m(const_cast<QORSingleVarBB*>(&b.u), const_cast<QORSingleVarBB*>(&b.v),
                           (coupled ? 3 : 1) * b.Band(), coupled, 3);
    for (int k = 0; k < b.nv; ++k)
      for (int i = 0; i < b.nu; ++i) {
        if (coupled)
          for (int r = 0; r < 3; ++r) m.AddAtComponents(k, k, i, i, r, r, 1.0);
        else
          m.AddAt(k, k, i, i, 1.0);
        // With a solution near 1, each neighbour shifts an unknown by about 4e-13: once at the
        // ends of a run of nu, twice inside it. Kept entries thus move the result past 1e-13,
        // while dropped ones leave the identity and exactly 1.
        if (i > 0) m.AddAt(k, k, i, i - 1, 4e-13);
      }
    const int n = m.GetSizeOfMatrix();
    std::vector<double> rhs(n, 1.0), s(n);
    QORFESolver solver(&m);
    ASSERT_EQ(solver.Solve(rhs.data(), s.data()), 0);
    double moved = 0.0;
    for (double v : s) moved = std::max(moved, std::abs(v - 1.0));
    if (coupled)
      EXPECT_GT(moved, 1e-13);
    else
      EXPECT_EQ(moved, 0.0);
  }
}

TEST(FEBandSymMatrix, CountsEmptinessAndRefusedOperations) {
  QORFEBandSymMatrix m(10, 3);
  // The first two rows are cut short by the matrix edge: 1 + 2 + 8 · 3 = 27.
  EXPECT_EQ(m.GetCoefficientCount(), 27);
  // The capture has to exist before the empty matrix, because the constructor itself writes the
  // message.
  qortest::TraceCapture trace;
  QORFEBandSymMatrix empty(0, 3);
  EXPECT_NE(trace.Text().find("Ptr null found in PlateFE/src/QORFEBandSymMatrix"),
            std::string::npos);
  EXPECT_EQ(empty.GetSizeOfMatrix(), -1);
  EXPECT_EQ(empty.GetBandOfMatrix(), -1);
  EXPECT_EQ(empty.Reset(), 1);
  EXPECT_EQ(empty.GetCoefficients(), nullptr);
  std::unique_ptr<QORFEMatrix> emptyCopy(empty.Clone());
  EXPECT_EQ(emptyCopy->GetSizeOfMatrix(), -1);
  // The solver must return an error for a matrix without coefficients and leave the solution at
  // its initial 2.0.
  QORFESolver emptySolver(&empty);
  double value = 1.0, solution = 2.0;
  EXPECT_EQ(emptySolver.Solve(&value, &solution), 1);
  EXPECT_EQ(solution, 2.0);

  FillPositive(m, 7);
  const std::vector<double> before(m.GetCoefficients(), m.GetCoefficients() + 27);
  // A band of 4 stores 1 + 2 + 3 + 7 · 4 = 34 coefficients against 27, so the sum is refused and m
  // stays unchanged.
  QORFEBandSymMatrix other(10, 4);
  EXPECT_EQ(m.Add(&other, 2.0), 1);  // another coefficient count
  EXPECT_EQ(std::vector<double>(m.GetCoefficients(), m.GetCoefficients() + 27), before);
  const Bases b;
  QORFESparsePPMatrix pp(const_cast<QORSingleVarBB*>(&b.u), nullptr, b.u.GetDegree() + 1, 3);
  EXPECT_EQ(m.Multiply(&pp, 2.0), 1);  // another storage
  for (int k = 0; k < pp.GetCoefficientCount(); ++k) EXPECT_EQ(pp.GetCoefficients()[k], 0.0);

  std::unique_ptr<QORFEMatrix> twice(m.Clone());
  ASSERT_EQ(twice->Add(&m), 0);
  QORFEBandSymMatrix scaled(10, 3);
  // Multiply writes the scaled coefficients into its argument and Add changes the object itself.
  // Doubling is exact in binary floating point, so both can be compared for equality.
  ASSERT_EQ(m.Multiply(&scaled, 2.0), 0);
  for (int k = 0; k < 27; ++k) {
    EXPECT_EQ(twice->GetCoefficients()[k], 2.0 * before[k]);
    EXPECT_EQ(scaled.GetCoefficients()[k], 2.0 * before[k]);
  }

  // A band wider than the size: every row is whole, and copies keep it all.
  QORFEBandSymMatrix wide(2, 5);
  // Row 0 has one entry and row 1 has two. The count for a narrow band, size · band − band · (band
  // − 1) / 2, would give 10 − 10 = 0 here, so the band has to be limited to the size.
  EXPECT_EQ(wide.GetCoefficientCount(), 3);
  wide.GetCoefficients()[2] = 7.0;
  std::unique_ptr<QORFEMatrix> wideCopy(wide.Clone());
  EXPECT_EQ(wideCopy->GetCoefficients()[2], 7.0);
}

}  // namespace
