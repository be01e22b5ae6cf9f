// The plate energy against the closed forms of polynomials and its own elements.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "QORNumericsFixtures.h"
#include "math/QORMathNxNFullSymMatrix.h"

namespace {

// Fills an energy matrix E on spline bases and compares the quadratic form x·E·x with integrals
// known in closed form, x being the poles of a polynomial. The fixture sets the coefficients and
// fills the matrix before each test, so the tests share a ready matrix. That matrix then serves as
// the reference for the sum of the element matrices, the band copy, the energy norm and the second
// members. The remaining tests cover a curve, which has no second basis, the weights of the
// derivative orders and the inputs that throw.
struct EnergyCase {
  const char* name;
  std::vector<double> u, v;
  std::vector<int> innerU;
  int degreeU, degreeV;
  double anisotropy, scale;
};

std::vector<EnergyCase> Cases() {
  return {{"CubicByQuadratic",
           {0.0, 0.4, 1.0, 1.3, 2.0},
           {-1.0, -0.2, 0.5, 1.0},
           {1, 2, 1},
           3,
           2,
           1.0,
           1.0},
          {"Anisotropic", {0.0, 1.0, 2.5}, {0.0, 0.3, 0.6, 0.8, 1.7}, {}, 2, 3, 4.0, 1.0},
          {"Scaled", {1.0, 1.5, 3.0}, {0.0, 2.0}, {2}, 3, 3, 2.0, 0.5}};
}

class PlateEnergy : public testing::TestWithParam<EnergyCase> {
 protected:
  // The order of these members matters, because C++ initializes them as declared: the bases take
  // the addresses of the knot vectors, and the vertex counts are read from the bases.
  QORKnotVector ku = qortest::Knots(GetParam().degreeU, GetParam().u, GetParam().innerU);
  QORKnotVector kv = qortest::Knots(GetParam().degreeV, GetParam().v);
  QORSingleVarBB U{&ku, 3};
  QORSingleVarBB V{&kv, 3};
  int nu = U.GetNumberOfVertices(), nv = V.GetNumberOfVertices();
  double area =
      (GetParam().u.back() - GetParam().u.front()) * (GetParam().v.back() - GetParam().v.front());
  QOREnergy energy{2};

  void SetUp() override {
    // Both coefficients are set before FillMatrix, since the tests expect their factor in the
    // filled coefficients.
    energy.SetAnisotropyCoefficient(GetParam().anisotropy);
    energy.SetScaleCoefficient(GetParam().scale);
    energy.FillMatrix(&U, &V);
  }
  // The poles of u^a v^b: the tensor product of the blossoms.
  std::vector<double> Poles(int a, int b) const {
    const auto pu = qortest::MonomialPoles(ku, a), pv = qortest::MonomialPoles(kv, b);
    std::vector<double> x(static_cast<size_t>(nu) * nv);
    // Index k * nu + i lets u run fastest. The global indices of the element test follow the same
    // numbering, so the two must change together.
    for (int k = 0; k < nv; ++k)
      for (int i = 0; i < nu; ++i) x[k * nu + i] = pu[i] * pv[k];
    return x;
  }
  // Evaluates x·E·x with one matrix product. For the poles of a polynomial this is its energy
  // integral, since the basis reproduces polynomials up to its degree.
  double Form(const std::vector<double>& x) {
    std::vector<double> ex(x.size());
    energy._EnergySparsePP->MultiplyVector(x.data(), ex.data());
    double s = 0.0;
    for (size_t k = 0; k < x.size(); ++k) s += x[k] * ex[k];
    return s;
  }
};

// ∫∫ f_uu² + 2 f_uv² + f_vv²: 0 for affine functions, 4, 2, 4 times the area for u², uv, v²,
// all times √anisotropy · scale².
TEST_P(PlateEnergy, ThinPlateFormOfPolynomials) {
  // In the Anisotropic case f = √4 · 1² = 2 and the area is 2.5 · 1.7 = 4.25, so u² must give 4 ·
  // 2 · 4.25 = 34.
  const double f = std::sqrt(GetParam().anisotropy) * GetParam().scale * GetParam().scale;
  struct Monomial {
    int a, b;
    double integrand;
  };
  for (const Monomial m : {Monomial{0, 0, 0.0}, Monomial{1, 0, 0.0}, Monomial{0, 1, 0.0},
                           Monomial{2, 0, 4.0}, Monomial{1, 1, 2.0}, Monomial{0, 2, 4.0}}) {
    const double expected = m.integrand * f * area;
    // The 1.0 in the tolerance keeps it above zero for the affine monomials, whose expected energy
    // is 0.
    EXPECT_NEAR(Form(Poles(m.a, m.b)), expected, 1e-10 * (1.0 + expected)) << m.a << " " << m.b;
  }
}

TEST_P(PlateEnergy, ElementMatricesSumToTheGlobalOne) {
  const int n = nu * nv, pu = U.GetDegree() + 1, pv = V.GetDegree() + 1, m = pu * pv;
  std::vector<double> global(static_cast<size_t>(n) * n, 0.0);
  QORMathNxNFullSymMatrix element(m);
  for (int au = 1; au <= U.GetNumberOfArcs(); ++au)
    for (int av = 1; av <= V.GetNumberOfArcs(); ++av) {
      energy.FillLocalMatrix(&U, &V, au, av, &element);
      // Arcs and vertices are counted from 1 in the knot vector, while matrix rows start at 0.
      const int fu = ku.FirstVertexForOneArc(au) - 1, fv = kv.FirstVertexForOneArc(av) - 1;
      for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c) {
          // A local index also runs through u first. With pu = 4, r = 6 is the vertex one step
          // along v and two steps along u from the first vertex of the element.
          const int P = (fv + r / pu) * nu + fu + r % pu, Q = (fv + c / pu) * nu + fu + c % pu;
          // Neighbouring elements share vertices, so their contributions are accumulated, not
          // assigned.
          global[static_cast<size_t>(P) * n + Q] += element.GetValue(r, c);
        }
    }
  const std::vector<double> dense = qortest::Dense(*energy._EnergySparsePP);
  for (size_t k = 0; k < dense.size(); ++k)
    EXPECT_NEAR(global[k], dense[k], 1e-11 * (1.0 + std::fabs(dense[k]))) << k;
  // The band copy is the same matrix.
  QORMathNxNBandSymMatrix* band = energy.GetBandMatrix();
  ASSERT_NE(band, nullptr);
  const auto x = Poles(2, 1);
  std::vector<double> y(x.size()), z(x.size());
  band->Multiply(x.data(), y.data());
  energy._EnergySparsePP->MultiplyVector(x.data(), z.data());
  for (size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], z[k], 1e-11 * (1.0 + std::fabs(z[k])));
}

TEST_P(PlateEnergy, NormAndSecondMembers) {
  const int n = nu * nv;
  // The solution holds the n x values, then the n y values, then the n z values; the coordinates
  // are not interleaved.
  std::vector<double> sol(3 * static_cast<size_t>(n));
  const auto x = Poles(2, 0), y = Poles(1, 1), z = Poles(0, 2);
  std::copy(x.begin(), x.end(), sol.begin());
  std::copy(y.begin(), y.end(), sol.begin() + n);
  std::copy(z.begin(), z.end(), sol.begin() + 2 * n);
  const double sum = Form(x) + Form(y) + Form(z);
  energy.SetCodeLevel(2);
  // In the CubicByQuadratic case f = 1 and the area is 4, so the three forms are 16, 8 and 16.
  // Level 2 then gives √40, about 6.325, and level 3 gives √20, about 4.472.
  EXPECT_NEAR(energy.ComputeEnergyNorm(sol.data()), std::sqrt(sum), 1e-10 * std::sqrt(sum));
  energy.SetCodeLevel(3);
  EXPECT_NEAR(energy.ComputeEnergyNorm(sol.data()), std::sqrt(sum / 2), 1e-10 * std::sqrt(sum));
  // The second members start at 1.0 rather than 0 to show that the product is subtracted from what
  // the arrays already hold. A caller therefore has to initialize them.
  std::vector<double> sec(3 * static_cast<size_t>(n), 1.0), ex(n);
  energy.ComputeSecondMembers(sol.data(), sol.data() + n, sol.data() + 2 * n, sec.data(),
                              sec.data() + n, sec.data() + 2 * n);
  for (int c = 0; c < 3; ++c) {
    energy._EnergySparsePP->MultiplyVector(sol.data() + c * n, ex.data());
    for (int k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(sec[c * n + k], 1.0 - ex[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PlateEnergy, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A curve of order 2: ∫ f''² = 4·length for t², √f in the matrix and f in its elements.
TEST(CurveEnergy, MatrixUsesTheRootOfTheFactorAndElementsTheFactor) {
  const QORKnotVector k = qortest::Knots(3, {0.0, 0.5, 1.5, 2.0});
  QORSingleVarBB U(&k, 2);
  QOREnergy energy(2);
  energy.SetAnisotropyCoefficient(16.0);  // f = √16 = 4 for order 2
  energy.FillMatrix(&U, nullptr);
  const auto x = qortest::MonomialPoles(k, 2);
  std::vector<double> ex(x.size());
  energy._EnergySparsePP->MultiplyVector(x.data(), ex.data());
  double form = 0.0;
  for (size_t i = 0; i < x.size(); ++i) form += x[i] * ex[i];
  EXPECT_NEAR(form, 4.0 * 2.0 * 2.0, 1e-11);  // ∫ f''² = 8, times √f
  double elements = 0.0;
  QORMathNxNFullSymMatrix element(4);
  for (int a = 1; a <= U.GetNumberOfArcs(); ++a) {
    // A curve passes a null V and arc 0 for it, and its element is 4 × 4, degree + 1 on a side.
    // The poles of arc a are x[f] to x[f + 3].
    energy.FillLocalMatrix(&U, nullptr, a, 0, &element);
    const int f = k.FirstVertexForOneArc(a) - 1;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) elements += x[f + r] * element.GetValue(r, c) * x[f + c];
  }
  EXPECT_NEAR(elements, 4.0 * 2.0 * 4.0, 1e-11);  // times f
}

TEST(EnergyWeights, OrdersOutsideTheTableAreIgnored) {
  QOREnergy energy(2);
  energy.SetOrderWeight(3, 0.5);
  EXPECT_EQ(energy.GetMaxOrder(), 3);
  EXPECT_EQ(energy.GetMinOrder(), 2);
  energy.SetOrderWeight(3, 0.0);
  EXPECT_EQ(energy.GetMaxOrder(), 2);
  EXPECT_EQ(energy.GetMinOrder(), 2);
  energy.SetOrderWeight(10, 1.0);
  energy.SetOrderWeight(-1, 1.0);
  EXPECT_EQ(energy.GetMaxOrder(), 2);
  // With no weight left the range is empty: the minimum 9 lies above the maximum 0, so a loop from
  // one to the other does nothing.
  energy.SetOrderWeight(2, 0.0);
  EXPECT_EQ(energy.GetMaxOrder(), 0);
  EXPECT_EQ(energy.GetMinOrder(), 9);
  // An order outside 0 to 9 given to the constructor leaves the same empty range, and filling then
  // yields a matrix of zeros instead of an error.
  for (int order : {-1, 10, 12}) {
    QOREnergy bad(order);
    EXPECT_EQ(bad.GetMaxOrder(), 0);
    EXPECT_EQ(bad.GetMinOrder(), 9);
    const QORKnotVector k = qortest::Knots(2, {0.0, 1.0, 2.0});
    QORSingleVarBB U(&k, 1);
    bad.FillMatrix(&U, &U);
    for (double c : qortest::Dense(*bad._EnergySparsePP)) EXPECT_EQ(c, 0.0);
  }
}

TEST(EnergyWeights, BadInputThrowsTheEnergyError) {
  QOREnergy energy(2);
  try {
    energy.ComputeEnergyNorm(nullptr);
    FAIL();
  } catch (const QORMathInputError& e) {
    EXPECT_EQ(e.GetIdentifier(), 0x20004);
  }
  EXPECT_THROW(energy.FillMatrix(nullptr, nullptr), QORMathInputError);
  double v = 0.0;
  // The pointers are valid here, so what is refused is an energy whose matrix was never filled.
  EXPECT_THROW(energy.ComputeSecondMembers(&v, &v, &v, &v, &v, &v), QORMathInputError);
}

}  // namespace
