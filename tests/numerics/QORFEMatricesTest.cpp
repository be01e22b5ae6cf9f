// The three storages against dense matrices built entry by entry.
#include <gtest/gtest.h>

#include <random>

#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "QORNumericsFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using Dense = std::vector<double>;

// Two bases with NU ≠ NV, uneven knots and a double knot.
struct Bases {
  // Declaration order is initialization order, and the bases need the knot vectors first. The
  // double knot gives u 8 vertices against 5 for v, so swapped directions cannot go unnoticed.
  QORKnotVector ku = qortest::Knots(3, {0.0, 0.4, 1.0, 1.3, 2.0}, {1, 2, 1});
  QORKnotVector kv = qortest::Knots(2, {-1.0, -0.2, 0.5, 1.0});
  QORSingleVarBB u{&ku, 2};
  QORSingleVarBB v{&kv, 2};
  int nu = u.GetNumberOfVertices();
  int nv = v.GetNumberOfVertices();
};

bool Coupled(const QORSingleVarBB& b, int i, int j) {
  int lo = 0, hi = 0;
  // GetIMinMax counts vertices from 1 and the callers here count from 0, hence the shifts by one.
  b.GetIMinMax(i + 1, lo, hi);
  return j + 1 >= lo && j + 1 <= hi;
}

// A random symmetric matrix on the coupling pattern of a basis.
Dense RandomPattern(const QORSingleVarBB& b, unsigned seed) {
  const int n = b.GetNumberOfVertices();
  // A fixed seed makes a failure repeatable, and different seeds keep U and V independent.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Dense m(static_cast<size_t>(n) * n, 0.0);
  // Drawing the lower triangle and writing each value to both places keeps the matrix exactly
  // symmetric.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      if (Coupled(b, i, j)) m[i * n + j] = m[j * n + i] = dist(gen);
  return m;
}

// A tensor-product matrix U ⊗ V in the sparse storage and densely.
struct TensorProduct {
  // A reference, because the sparse matrix is given the addresses of these bases; the Bases object
  // has to outlive this one.
  Bases& b;
  Dense U = RandomPattern(b.u, 1), V = RandomPattern(b.v, 2);
  // The band is (2 + 1) · 8 = 24. The farthest coupling is two rows of v and three vertices of u
  // away, 2 · 8 + 3 = 19, so it fits.
  QORFESparsePPMatrix pp{&b.u, &b.v, (b.v.GetDegree() + 1) * b.nu, 3};
  Dense dense;

  explicit TensorProduct(Bases& iBases) : b(iBases) {
    // Only l ≤ k and j ≤ i are written. Both factors are symmetric, so the entries with i < j or k
    // < l follow from these, and MultiplyVector has to supply them.
    for (int k = 0; k < b.nv; ++k)
      for (int l = pp.GetFirstV(k); l <= k; ++l)
        for (int i = 0; i < b.nu; ++i)
          for (int j = pp.GetFirstU(i); j <= i; ++j)
            pp.At(k, l, i, j) = U[i * b.nu + j] * V[k * b.nv + l];
    const int n = b.nu * b.nv;
    dense.assign(static_cast<size_t>(n) * n, 0.0);
    // The dense version visits all index pairs; those outside the pattern come out as 0 because U
    // or V is 0 there.
    for (int k = 0; k < b.nv; ++k)
      for (int l = 0; l < b.nv; ++l)
        for (int i = 0; i < b.nu; ++i)
          for (int j = 0; j < b.nu; ++j)
            dense[(k * b.nu + i) * n + l * b.nu + j] = U[i * b.nu + j] * V[k * b.nv + l];
  }
};

void ExpectEqual(const Dense& a, const Dense& b, double tol = 1e-13) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tol) << "entry " << k;
}

TEST(SparsePPMatrix, PatternOfAUniformCubic) {
  const QORKnotVector k = qortest::Knots(3, {0, 1, 2, 3, 4});
  QORSingleVarBB u(&k, 0);
  QORFESparsePPMatrix curve(&u, nullptr, 4, 3);
  // Seven vertices, each coupled with up to three on either side. For vertex 4 the first coupled
  // one is 1, and two vertices follow it.
  const int first[] = {0, 0, 0, 0, 1, 2, 3}, below[] = {3, 3, 3, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(curve.GetFirstU(i), first[i]);
    EXPECT_EQ(curve.GetBelowU(i), below[i]);
  }
  // The rows of the lower triangle hold 1 + 2 + 3 + 4 + 4 + 4 + 4 = 22 couplings. A missing second
  // basis counts as a single vertex.
  EXPECT_EQ(curve.GetSizeU(), 22);
  EXPECT_EQ(curve.GetSizeV(), 1);
  EXPECT_EQ(curve.GetLowerTriangleCount(), 22);
  QORFESparseLSCMatrix scalar(&u, nullptr, 4, false, 3), coupled(&u, nullptr, 12, true, 3);
  // D holds a symmetric diagonal block and B a full one: 2 · 22 − 7 = 37. With three components
  // each coupling takes 9 values, but the 7 diagonal ones need 6, so D is 9 · 22 − 7 · 3 = 177 and
  // B is 9 · 37 = 333.
  EXPECT_EQ(scalar.GetSizeD(), 22);
  EXPECT_EQ(scalar.GetSizeB(), 37);
  EXPECT_EQ(coupled.GetSizeD(), 177);
  EXPECT_EQ(coupled.GetSizeB(), 333);
  EXPECT_EQ(scalar.GetCoefficientCount(), 22);  // a curve: one D block
}

TEST(SparsePPMatrix, ProductEqualsTheDenseTensorProduct) {
  Bases b;
  TensorProduct tp(b);
  ExpectEqual(qortest::Dense(tp.pp), tp.dense);
  // The same matrix in the band storage and in both linear-constraint storages.
  QORFEBandSymMatrix band(b.nu * b.nv, tp.pp.GetBandOfMatrix());
  // Success is 1 here, whereas Add and CopyToBandMatrix below report it as 0.
  EXPECT_EQ(tp.pp.FillMatrix(&band), 1);
  ExpectEqual(qortest::Dense(band), tp.dense);
  QORFESparseLSCMatrix scalar(&b.u, &b.v, tp.pp.GetBandOfMatrix(), false, 3);
  EXPECT_EQ(scalar.Add(&tp.pp), 0);
  ExpectEqual(qortest::Dense(scalar), tp.dense);
  QORFEBandSymMatrix copy(b.nu * b.nv, tp.pp.GetBandOfMatrix());
  EXPECT_EQ(scalar.CopyToBandMatrix(&copy), 0);
  ExpectEqual(qortest::Dense(copy), tp.dense);
}

TEST(SparsePPMatrix, IntoThreeComponentsItActsAloneOnEachCoordinate) {
  Bases b;
  TensorProduct tp(b);
  const int n = b.nu * b.nv;
  // The three coordinates of a point are adjacent unknowns, which multiplies the distance from the
  // diagonal, and so the band, by 3.
  QORFESparseLSCMatrix coupled(&b.u, &b.v, 3 * tp.pp.GetBandOfMatrix(), true, 3);
  EXPECT_EQ(coupled.Add(&tp.pp, 2.0), 0);
  Dense expected(9 * static_cast<size_t>(n) * n, 0.0);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int c = 0; c < 3; ++c)
        expected[(3 * p + c) * 3 * n + 3 * q + c] = 2.0 * tp.dense[p * n + q];
  ExpectEqual(qortest::Dense(coupled), expected);
  QORFEBandSymMatrix band(3 * n, 3 * tp.pp.GetBandOfMatrix());
  EXPECT_EQ(coupled.CopyToBandMatrix(&band), 0);
  ExpectEqual(qortest::Dense(band), expected);
}

// Entries written through "add at" land where the product reads them, in both forms.
TEST(SparseLSCMatrix, EntriesAddedAtTheirPlaceGiveTheDenseMatrix) {
  Bases b;
  const int n = b.nu * b.nv;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (bool coupled : {false, true}) {
    const int m = coupled ? 3 : 1;
    QORFESparseLSCMatrix lsc(&b.u, &b.v, m * b.nu * (b.v.GetDegree() + 1), coupled, 3);
    Dense expected(static_cast<size_t>(m * n) * m * n, 0.0);
    auto add = [&](int P, int r, int Q, int c, double v) {
      expected[(m * P + r) * m * n + m * Q + c] += v;
      // An entry off the diagonal stands for two places in the dense matrix. The test skips the
      // mirror on the diagonal, which would otherwise be counted twice.
      if (m * P + r != m * Q + c) expected[(m * Q + c) * m * n + m * P + r] += v;
    };
    // In a diagonal block (l = k) j stops at i, as the rest is its mirror image. A block with l <
    // k is not symmetric in itself, so j runs on to the last coupled vertex.
    for (int k = 0; k < b.nv; ++k)
      for (int l = lsc.GetFirstV(k); l <= k; ++l)
        for (int i = 0; i < b.nu; ++i)
          for (int j = lsc.GetFirstU(i); j <= (l < k ? lsc.GetLastU(i) : i); ++j)
            for (int r = 0; r < m; ++r)
              for (int c = 0; c < m; ++c) {
                // A point coupled with itself has a symmetric 3 × 3 block, of which the lower half
                // is written.
                if (l == k && j == i && c > r) continue;
                const double v = dist(gen);
                if (coupled)
                  lsc.AddAtComponents(k, l, i, j, r, c, v);
                else
                  lsc.AddAt(k, l, i, j, v);
                add(k * b.nu + i, r, l * b.nu + j, c, v);
              }
    ExpectEqual(qortest::Dense(lsc), expected);
    // t·M through Multiply, M + t·M through Add.
    QORFEMatrix* twice = lsc.Clone();
    // Multiply puts 2 · M into the clone, and adding −1 · M must bring back M. The clone belongs
    // to the caller, who deletes it.
    EXPECT_EQ(lsc.Multiply(twice, 2.0), 0);
    EXPECT_EQ(twice->Add(&lsc, -1.0), 0);
    ExpectEqual(qortest::Dense(*twice), expected);
    delete twice;
  }
}

// The pattern test counts the stored couplings of every point against a box of candidates
// one vertex wider on each side, and a write outside the pattern is fatal where the
// library checks its invariants.
TEST(SparseLSCMatrix, ThePatternHoldsExactlyTheStoredCouplings) {
  Bases b;
  QORFESparseLSCMatrix lsc(&b.u, &b.v, b.nu * (b.v.GetDegree() + 1), false, 3);
  // The indices start at −1 and end one past the last vertex, so InPattern has to reject
  // out-of-range values itself. Equality with the coefficient count also rules out a mirrored
  // coupling being accepted in addition to its stored one.
  int inside = 0;
  for (int k = -1; k <= b.nv; ++k)
    for (int l = -1; l <= b.nv; ++l)
      for (int i = -1; i <= b.nu; ++i)
        for (int j = -1; j <= b.nu; ++j) inside += lsc.InPattern(k, l, i, j) ? 1 : 0;
  EXPECT_EQ(inside, lsc.GetCoefficientCount());
  const int i = b.nu - 1, k = b.nv - 1;
  EXPECT_FALSE(lsc.InPattern(k, k, i, i + 1));
  EXPECT_FALSE(lsc.InPattern(k, lsc.GetFirstV(k) - 1, i, i));
  EXPECT_FALSE(lsc.InPattern(k, k - 1, 0, lsc.GetLastU(0) + 1));
#if defined(QOR_ASSERTIONS)
  EXPECT_DEATH(lsc.AddAt(k, k - 1, 0, lsc.GetLastU(0) + 1, 1.0), "AssertionFailed:InPattern");
#endif
}

TEST(FEMatrices, MismatchedOperandsAreRefusedAndChangeNothing) {
  Bases b;
  TensorProduct tp(b);
  qortest::TraceCapture trace;
  // One more than the required band is enough for a refusal: the bands must be equal, not merely
  // sufficient.
  QORFEBandSymMatrix wrong(b.nu * b.nv, tp.pp.GetBandOfMatrix() + 1);
  EXPECT_EQ(tp.pp.FillMatrix(&wrong), 0);
  EXPECT_NE(trace.Text().find(
                "******BUG : QORFESparsePPMatrix::FillMatrix : _B != iM->GetBandOfMatrix()"),
            std::string::npos);
  for (double c : qortest::Dense(wrong)) EXPECT_EQ(c, 0.0);
  QORFESparseLSCMatrix scalar(&b.u, &b.v, tp.pp.GetBandOfMatrix(), false, 3);
  // Refusal is 1 here but 0 for FillMatrix above, so the two results cannot be tested the same
  // way.
  EXPECT_EQ(scalar.CopyToBandMatrix(&wrong), 1);
  EXPECT_NE(trace.Text().find(" bands des matrices differentes "), std::string::npos);
  QORFESparseLSCMatrix coupled(&b.u, &b.v, tp.pp.GetBandOfMatrix(), true, 3);
  // The vertex counts agree; what differs is that one matrix holds scalars and the other 3 × 3
  // blocks.
  EXPECT_EQ(scalar.Add(&coupled), 1);
  EXPECT_EQ(tp.pp.Multiply(&scalar, 2.0), 1);
  EXPECT_EQ(tp.pp.Add(&scalar), 1);
  EXPECT_EQ(scalar.Multiply(&tp.pp, 2.0), 1);
  QORFESparsePPMatrix curve(&b.u, nullptr, b.u.GetDegree() + 1, 3);
  EXPECT_EQ(tp.pp.Add(&curve), 1);
  EXPECT_NE(trace.Text().find("*** BUG QORFESparsePPMatrix::Add: different size"),
            std::string::npos);
  ExpectEqual(qortest::Dense(tp.pp), tp.dense);
  for (double c : qortest::Dense(scalar)) EXPECT_EQ(c, 0.0);
}

}  // namespace

TEST(FEWorkData, ReleaseFreesEverythingAndLeavesTheRecordReusable) {
  const std::vector<double> borrowed(4, 2.0);
  QORFEWorkData data;
  EXPECT_TRUE(data.IsEmpty());
  // The second round fills the same record again after its release.
  for (int round = 0; round < 2; ++round) {
    data.values.assign(100, 1.0);
    // These two point into a vector owned by the test, unlike the values and the auxiliary arrays,
    // which the record owns.
    data.first = borrowed.data();
    data.second = borrowed.data() + 1;
    data.auxiliary = std::make_unique<QORFEWorkArrays>();
    for (auto& array : data.auxiliary->arrays) array.assign(50, 3.0);
    ReleaseFEWorkData(data);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(data.values.capacity(), 0U);  // freed, not only cleared
  }
  EXPECT_EQ(borrowed[0], 2.0);  // the views are forgotten, never freed
  ReleaseFEWorkData(data);      // releasing an empty record is harmless
  EXPECT_TRUE(data.IsEmpty());
}
