// The one-variable basis against the kernel's Cox-de Boor evaluation and quadrature.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORNumericsFixtures.h"
#include "math/QORMathFunctionX.h"
#include "nurbs/QORBSplineBasis.h"

namespace {

using qortest::KnotCase;

// Builds one basis for each knot case and offers an independent value for its Gram entries, so
// that the closed-form products are checked against numerical integration.
class BasisOnKnots : public testing::TestWithParam<KnotCase> {
 protected:
  QORKnotVector knots = qortest::Knots(GetParam().degree, GetParam().values, GetParam().inner);
  // Orders above the degree would give only zeros, so the linear case stops at 1 and the quadratic
  // one at 2. This member must stay ahead of the basis, which is built from it.
  int maxOrder = std::min(GetParam().degree, 3);
  QORSingleVarBB basis{&knots, maxOrder};
  double start = GetParam().values.front(), end = GetParam().values.back();

  // ∫ B_i^(d) B_j^(d) over the range by 8-point Gauss-Legendre on each arc (exact for the
  // degrees here), from Cox-de Boor values.
  double GramByQuadrature(int i, int j, int d) const {
    // Wraps the product of two derivatives as a function object for the quadrature, which needs
    // values only; the derivative overrides carry no information.
    struct Product final : QORMathFunctionX {
      const QORKnotVector& knots;
      int i, j, d, p;
      Product(const QORKnotVector& k, int ii, int jj, int dd, int pp)
          : knots(k), i(ii), j(jj), d(dd), p(pp) {}
      double Eval(const double& t) const override {
        QORBSplineBasisValues b;
        QOREvalBSplineBasis(knots, t, d, b);
        auto value = [&](int v) {
          // Only p + 1 functions are non-zero on an arc, stored from firstVertex on. With p = 3
          // and firstVertex = 2, vertex 4 is at r = 2, while vertex 1 gives r = −1 and counts as
          // 0.
          const int r = v - b.firstVertex;
          return r >= 0 && r <= p ? b.values[d][r] : 0.0;
        };
        return value(i) * value(j);
      }
      double EvalFirstDeriv(const double&) const override { return 0.0; }
      double EvalSecondDeriv(const double&) const override { return 0.0; }
      double EvalThirdDeriv(const double&) const override { return 0.0; }
    };
    const Product product(knots, i, j, d, GetParam().degree);
    const double* k = knots.GetKnots();
    double sum = 0.0;
    // The integration goes arc by arc because the integrand is a single polynomial only between
    // two knots. Eight points are exact up to degree 15, and the product for degree 5 reaches 10.
    for (int a = 1; a < knots.GetNumberOfKnots(); ++a)
      sum += product.GaussLegendre(k[a - 1], k[a], 8, 1);
    return sum;
  }
};

TEST_P(BasisOnKnots, ValuesMatchCoxDeBoorAndFormAPartitionOfUnity) {
  const int p = GetParam().degree;
  std::vector<std::vector<double>> rows(maxOrder + 1, std::vector<double>(p + 1));
  std::vector<double*> tab;
  for (auto& r : rows) tab.push_back(r.data());
  // The 41 parameters include both ends. For the uniform cubic on [0, 5] the step is 0.125, so s =
  // 8 falls exactly on the knot 1 and tests which arc is chosen there.
  for (int s = 0; s <= 40; ++s) {
    const double t = start + (end - start) * s / 40.0;
    int first = 0;
    ASSERT_EQ(basis.EvalBasis(maxOrder, t, first, tab.data()), 1);
    QORBSplineBasisValues oracle;
    QOREvalBSplineBasis(knots, t, maxOrder, oracle);
    // The basis numbers its vertices from 1, the oracle from 0.
    EXPECT_EQ(first, oracle.firstVertex + 1);
    for (int d = 0; d <= maxOrder; ++d) {
      double sum = 0.0;
      for (int r = 0; r <= p; ++r) {
        EXPECT_NEAR(rows[d][r], oracle.values[d][r], 1e-9 * (1 + std::fabs(oracle.values[d][r])))
            << "t " << t << " order " << d << " r " << r;
        sum += rows[d][r];
      }
      // The functions add up to the constant 1, so the derivatives of any order above 0 add up to
      // 0.
      EXPECT_NEAR(sum, d == 0 ? 1.0 : 0.0, 1e-9) << "t " << t << " order " << d;
    }
    std::vector<double> single(p + 1);
    int firstSingle = 0;
    basis.EvalBasisDeriv(maxOrder, t, firstSingle, single.data());
    EXPECT_EQ(firstSingle, first);
    // Exact equality: asking for one order must give the same doubles as asking for all orders up
    // to it.
    for (int r = 0; r <= p; ++r) EXPECT_EQ(single[r], rows[maxOrder][r]);
  }
}

TEST_P(BasisOnKnots, GramMatricesMatchQuadratureAndSumToTheLength) {
  const int n = basis.GetNumberOfVertices();
  for (int d = 0; d <= maxOrder; ++d) {
    double total = 0.0;
    for (int i = 1; i <= n; ++i) {
      int lo = 0, hi = 0;
      basis.GetIMinMax(i, lo, hi);
      double row = 0.0;
      for (int j = lo; j <= hi; ++j) {
        // GramEntry takes indices from 0, whereas GetIMinMax and ProductIntegrated count from 1,
        // hence the shifts.
        const double g = basis.GramEntry(d, i - 1, j - 1);
        EXPECT_NEAR(g, GramByQuadrature(i - 1, j - 1, d), 1e-9 * (1 + std::fabs(g)));
        EXPECT_EQ(g, basis.GramEntry(d, j - 1, i - 1));
        EXPECT_NEAR(basis.ProductIntegrated(j, i, d), g, 1e-12 * (1 + std::fabs(g)));
        // The per-arc products of the pair add up to the entry.
        double arcs = 0.0;
        for (int a = 1; a <= basis.GetNumberOfArcs(); ++a) {
          // LocalGramEntry wants positions 0 to p within the arc, so an arc where either vertex
          // has no position is skipped; its contribution is 0.
          const int f = knots.FirstVertexForOneArc(a);
          if (i - f >= 0 && i - f <= GetParam().degree && j - f >= 0 && j - f <= GetParam().degree)
            arcs += basis.LocalGramEntry(d, a, i - f, j - f);
        }
        EXPECT_NEAR(arcs, g, 1e-12 * (1 + std::fabs(g)));
        row += g;
      }
      if (d > 0) {
        // Summing a row over j integrates a derivative of the constant 1, which is 0. The
        // tolerance follows the diagonal entry because large terms cancel here.
        EXPECT_NEAR(row, 0.0, 1e-8 * (1 + std::fabs(basis.GramEntry(d, i - 1, i - 1))));
      }
      total += row;
    }
    if (d == 0) {
      // At order 0 the double sum is the integral of 1 · 1, the length of the range.
      EXPECT_NEAR(total, end - start, 1e-12 * (end - start));
    }
  }
}

TEST_P(BasisOnKnots, CoupledRangesAreTheVerticesSharingAnArc) {
  const int n = basis.GetNumberOfVertices(), p = GetParam().degree;
  for (int v = 1; v <= n; ++v) {
    int lo = 0, hi = 0;
    basis.GetIMinMax(v, lo, hi);
    for (int w = 1; w <= n; ++w) {
      int fv = 0, lv = 0, fw = 0, lw = 0;
      knots.ArcsDependingOnOneVertex(v, fv, lv);
      knots.ArcsDependingOnOneVertex(w, fw, lw);
      // Two intervals of arcs overlap exactly when the later start is not after the earlier end.
      const bool share = std::max(fv, fw) <= std::min(lv, lw);
      EXPECT_EQ(share, w >= lo && w <= hi) << v << " " << w;
      if (!share) {
        EXPECT_EQ(basis.ProductIntegrated(v, w, 0), 0.0);
        EXPECT_EQ(basis.LocalProductIntegrated(v, w, 0, 0, 1), 0.0);
      }
    }
    EXPECT_LE(hi - lo, 2 * p);
  }
}

INSTANTIATE_TEST_SUITE_P(Knots, BasisOnKnots, testing::ValuesIn(qortest::KnotCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SingleVarBB, UniformCubicRanges) {
  const QORKnotVector knots = qortest::Knots(3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  QORSingleVarBB basis(&knots, 2);
  int lo = 0, hi = 0;
  basis.GetIMinMax(1, lo, hi);
  EXPECT_EQ(lo, 1);
  basis.GetIMinMax(basis.GetNumberOfVertices(), lo, hi);
  EXPECT_EQ(hi, basis.GetNumberOfVertices());
  // An interior vertex of a cubic is coupled with three on each side, 6 − 3 to 6 + 3. Near the
  // ends the range is cut at the first and last vertex.
  basis.GetIMinMax(6, lo, hi);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 9);
  EXPECT_EQ(basis.GetKnotVector()->GetNumberOfKnots(), 9);
}

// ∫ x^q B_i^(k1) B_j^(k2) on the shared arcs, by dense midpoint sums of Cox-de Boor values.
double WeightedProduct(const QORKnotVector& knots, int i, int j, int k1, int k2, int q) {
  const double* k = knots.GetKnots();
  double sum = 0.0;
  const int steps = 4000;
  for (int a = 1; a < knots.GetNumberOfKnots(); ++a) {
    const double h = (k[a] - k[a - 1]) / steps;
    for (int s = 0; s < steps; ++s) {
      // Midpoints never fall on a knot, where a derivative may jump. The error shrinks with the
      // square of the step, which the 1e-6 tolerance of the caller allows for.
      const double t = k[a - 1] + (s + 0.5) * h;
      QORBSplineBasisValues b;
      QOREvalBSplineBasis(knots, t, std::max(k1, k2), b);
      auto value = [&](int v, int d) {
        const int r = v - 1 - b.firstVertex;
        return r >= 0 && r <= knots.GetDegree() ? b.values[d][r] : 0.0;
      };
      sum += h * std::pow(t, q) * value(i, k1) * value(j, k2);
    }
  }
  return sum;
}

TEST(SingleVarBB, LocalProductsWithPowersOfTheParameter) {
  // The first knot is 0.5, so negative powers of the parameter stay finite on the whole range.
  const QORKnotVector knots = qortest::Knots(3, {0.5, 1.0, 1.6, 2.5, 3.0});
  QORSingleVarBB basis(&knots, 2);
  struct Case {
    int i, j, k1, k2, q;
  };
  for (const Case c : {Case{2, 4, 0, 0, 0}, Case{3, 3, 1, 1, 2}, Case{4, 2, 2, 0, 3},
                       Case{1, 4, 0, 1, -1}, Case{5, 6, 1, 2, -2}, Case{6, 6, 0, 0, 10}}) {
    const double expected = WeightedProduct(knots, c.i, c.j, c.k1, c.k2, c.q);
    EXPECT_NEAR(basis.LocalProductIntegrated(c.i, c.j, c.k1, c.k2, c.q), expected,
                1e-6 * (1 + std::fabs(expected)))
        << c.i << " " << c.j << " " << c.k1 << " " << c.k2 << " " << c.q;
    // Swapping the vertices together with their orders must not change a single bit.
    EXPECT_EQ(basis.LocalProductIntegrated(c.j, c.i, c.k2, c.k1, c.q),
              basis.LocalProductIntegrated(c.i, c.j, c.k1, c.k2, c.q));
  }
  // A power of 10 is still computed above, but 11 yields 0.0, as does a derivative order above the
  // 2 the basis was built for. Neither case is reported, so a 0 can also mean an unsupported
  // request.
  EXPECT_EQ(basis.LocalProductIntegrated(3, 3, 0, 0, 11), 0.0);
  EXPECT_EQ(basis.LocalProductIntegrated(3, 3, 3, 0, 0), 0.0);
}

// On the arc at 0 the |q| lowest powers of the product are dropped: with q = −1 the result is
// ∫ (P(x) − P(0)) / x, P the product of the pieces in the global parameter.
TEST(SingleVarBB, TheArcAtZeroKeepsTheRegularPart) {
  const QORKnotVector knots = qortest::Knots(2, {0.0, 1.0});
  QORSingleVarBB basis(&knots, 0);
  // Bernstein of degree 2: B0 B1 = 2x(1−x)^3 ... take B1·B1 = 4x²(1−x)² = 4x² − 8x³ + 4x⁴;
  // dropping one power leaves 4x − 8x² + 4x³, whose integral on [0, 1] is 2 − 8/3 + 1.
  EXPECT_NEAR(basis.LocalProductIntegrated(2, 2, 0, 0, -1), 2.0 - 8.0 / 3.0 + 1.0, 1e-12);
  // B0·B0 = (1−x)^4 = 1 − 4x + ...: dropping two powers leaves 6 − 4x + x², of integral 6 − 2 +
  // 1/3.
  EXPECT_NEAR(basis.LocalProductIntegrated(1, 1, 0, 0, -2), 6.0 - 2.0 + 1.0 / 3.0, 1e-12);
}

using SingleVarBBDeathTest = testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(SingleVarBBDeathTest, OrdersAboveTheTablesAreBrokenPreconditions) {
  const QORKnotVector knots = qortest::Knots(3, {0, 1, 2});
  QORSingleVarBB basis(&knots, 1);
  std::vector<double> a(4), b(4), c(4);
  // Three rows of four values are enough for order 2 on a cubic, so the order, above the 1 given
  // to the constructor, is the one condition broken.
  double* rows[3] = {a.data(), b.data(), c.data()};
  int first = 0;
  EXPECT_DEATH(basis.EvalBasis(2, 0.5, first, rows),
               "AssertionFailed:derivativeOrder<=_DerivativeOrder");
  EXPECT_DEATH(basis.EvalBasisDeriv(2, 0.5, first, a.data()),
               "AssertionFailed:derivativeOrder<=_DerivativeOrder");
  EXPECT_DEATH(QORSingleVarBB(nullptr, 1), "AssertionFailed:NULL!=ikv");
}

}  // namespace
