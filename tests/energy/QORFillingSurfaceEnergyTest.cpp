// The surface energy: integrals of the squared third derivatives, against their values in
// closed form on polynomial surfaces and their invariance under a rigid motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "GeoPlate/src/surface/QOREquationSumSqrDerivSur.h"
#include "QORFillingSurfaceEnergy.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORSurface.h"
#include "math/QORMathGaussRule.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"

namespace {

constexpr double kU0 = -0.5, kU1 = 1.5, kV0 = 0.25, kV1 = 2.0;
constexpr double kArea = (kU1 - kU0) * (kV1 - kV0);
constexpr double kRelTol = 1e-8;

// A Bézier patch of degrees (p, q) over [kU0, kU1] × [kV0, kV1] that reproduces the
// polynomial map f exactly: its poles solve the interpolation at (p + 1) × (q + 1)
// points, done here by the blossom of a polynomial through its Bernstein form, obtained
// from the values at the Greville abscissae when the degree is at most 1 in each term's
// direction, and by exact sampling otherwise (a least-squares free direct solve).
using Map = std::function<QORMathPoint(double, double)>;

double Bernstein(int n, int k, double t) {
  double c = 1.0;
  for (int i = 0; i < k; ++i) c = c * (n - i) / (i + 1);
  return c * std::pow(t, k) * std::pow(1.0 - t, n - k);
}

// Solves the (p+1)(q+1) interpolation system at equally spaced parameters by Gaussian
// elimination: the patch then equals f, a polynomial of those degrees.
std::unique_ptr<QORDmxNurbsBipar> Patch(int p, int q, const Map& f) {
  const int n = (p + 1) * (q + 1);
  std::vector<double> A(n * n), B(3 * n);
  for (int a = 0; a <= p; ++a)
    for (int b = 0; b <= q; ++b) {
      const int row = a * (q + 1) + b;
      const double s = static_cast<double>(a) / p, t = static_cast<double>(b) / q;
      for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= q; ++j)
          A[row * n + i * (q + 1) + j] = Bernstein(p, i, s) * Bernstein(q, j, t);
      const QORMathPoint x = f(kU0 + s * (kU1 - kU0), kV0 + t * (kV1 - kV0));
      for (int c = 0; c < 3; ++c) B[c * n + row] = x[c];
    }
  for (int k = 0; k < n; ++k) {
    int best = k;
    for (int r = k + 1; r < n; ++r)
      if (std::abs(A[r * n + k]) > std::abs(A[best * n + k])) best = r;
    for (int c = 0; c < n; ++c) std::swap(A[k * n + c], A[best * n + c]);
    for (int c = 0; c < 3; ++c) std::swap(B[c * n + k], B[c * n + best]);
    for (int r = k + 1; r < n; ++r) {
      const double m = A[r * n + k] / A[k * n + k];
      for (int c = k; c < n; ++c) A[r * n + c] -= m * A[k * n + c];
      for (int c = 0; c < 3; ++c) B[c * n + r] -= m * B[c * n + k];
    }
  }
  for (int k = n - 1; k >= 0; --k)
    for (int c = 0; c < 3; ++c) {
      double v = B[c * n + k];
      for (int j = k + 1; j < n; ++j) v -= A[k * n + j] * B[c * n + j];
      B[c * n + k] = v / A[k * n + k];
    }
  std::vector<QORMathPoint> poles(n);
  for (int k = 0; k < n; ++k) poles[k] = QORMathPoint(B[k], B[n + k], B[2 * n + k]);
  const QORKnotVector ku(p, 0, 1, kU0, kU1 - kU0), kv(q, 0, 1, kV0, kV1 - kV0);
  return std::make_unique<QORDmxNurbsBipar>(ku, kv, poles.data(), nullptr);
}

double EnergyOf(QORGeoFactory& ioFactory, int p, int q, const Map& f, QORSurParam iLow = {kU0, kV0},
                QORSurParam iHigh = {kU1, kV1}) {
  auto form = Patch(p, q, f);
  QORNurbsSurface* surface = form->ConvertToNurbsSurface(&ioFactory);
  EXPECT_TRUE(surface);
  QORFillingSurfaceEnergy energy(surface, iLow, iHigh, kRelTol);
  energy.Run();
  ioFactory.Remove(surface);
  return energy.GetEnergy();
}

TEST(SurfaceEnergy, MatchesClosedFormsOnPolynomialSurfaces) {
  QORGeoFactory factory;
  struct Case {
    const char* name;
    int p, q;
    Map f;
    double density;  // the constant |Puuu|² + 3|Puuv|² + 3|Puvv|² + |Pvvv|²
  };
  const Case cases[] = {
      {"u2v", 2, 1, [](double u, double v) { return QORMathPoint(u, v, u * u * v); }, 12.0},
      {"u3", 3, 1, [](double u, double v) { return QORMathPoint(u, v, u * u * u); }, 36.0},
      {"uv2 and v3", 1, 3,
       [](double u, double v) { return QORMathPoint(u + v * v * v, v, u * v * v); }, 36.0 + 12.0},
      {"plane", 1, 1, [](double u, double v) { return QORMathPoint(u, 2 * v, u - v); }, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EnergyOf(factory, c.p, c.q, c.f), c.density * kArea, 1e-6 * (1 + c.density * kArea))
        << c.name;
}

// A quadratic of total degree 2 has no third derivative: what is left is the rounding of
// the evaluated derivatives (about 1e-16), squared.
TEST(SurfaceEnergy, IsZeroForAQuadratic) {
  QORGeoFactory factory;
  // (u + v², v - uv, u² + 2uv - v²) in the Bernstein basis of degree 2 in u and in v.
  std::vector<QORMathPoint> poles;
  const double b1[3] = {0.0, 0.5, 1.0}, b2[3] = {0.0, 0.0, 1.0};  // t and t²
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      poles.emplace_back(b1[i] + b2[j], b1[j] - b1[i] * b1[j], b2[i] + 2 * b1[i] * b1[j] - b2[j]);
  const QORKnotVector k(2, 0, 1, 0.0, 1.0);
  QORDmxNurbsBipar form(k, k, poles.data(), nullptr);
  QORNurbsSurface* surface = form.ConvertToNurbsSurface(&factory);
  double at[3];
  form.Eval(0.3, 0.8, 0, at);
  EXPECT_NEAR(at[2], 0.09 + 0.48 - 0.64, 1e-15);  // the poles describe the quadratic
  QORFillingSurfaceEnergy energy(surface, {0.0, 0.0}, {1.0, 1.0}, kRelTol);
  energy.Run();
  EXPECT_NEAR(energy.GetEnergy(), 0.0, 1e-20);
  factory.Remove(surface);
}

// Where the density varies, the integral against a tensor Gauss rule of enough points.
TEST(SurfaceEnergy, MatchesAnIntegralOfTheDensityFormula) {
  QORGeoFactory factory;
  // P = (u, v, u³v² + u v³): Puuu = 6v², Puuv = 12uv, Puvv = 6u²... of the z coordinate.
  const Map f = [](double u, double v) {
    return QORMathPoint(u, v, u * u * u * v * v + u * v * v * v);
  };
  auto density = [](double u, double v) {
    const double uuu = 6 * v * v, uuv = 12 * u * v, uvv = 6 * u * u + 6 * v, vvv = 6 * u;
    return uuu * uuu + 3 * uuv * uuv + 3 * uvv * uvv + vvv * vvv;
  };
  const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                       0.9061798459386640};
  const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                       0.4786286704993665, 0.2369268850561891};
  double exact = 0.0;
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b) {
      const double u = 0.5 * (kU0 + kU1) + 0.5 * (kU1 - kU0) * x[a];
      const double v = 0.5 * (kV0 + kV1) + 0.5 * (kV1 - kV0) * x[b];
      exact += w[a] * w[b] * density(u, v) * 0.25 * kArea;
    }
  EXPECT_NEAR(EnergyOf(factory, 3, 3, f), exact, 1e-6 * exact);
  // The corners in the other order run one interval backwards.
  EXPECT_NEAR(EnergyOf(factory, 3, 3, f, {kU1, kV0}, {kU0, kV1}), -exact, 1e-6 * exact);
}

TEST(SurfaceEnergy, IsUnchangedByARigidMotion) {
  QORGeoFactory factory;
  const Map f = [](double u, double v) {
    return QORMathPoint(u, v, u * u * v + 0.3 * u * v * v * v);
  };
  const double a = 0.7, b = -1.1;  // rotations about z then x, and a translation
  const Map moved = [&](double u, double v) {
    const QORMathPoint p = f(u, v);
    const double x = std::cos(a) * p[0] - std::sin(a) * p[1],
                 y = std::sin(a) * p[0] + std::cos(a) * p[1];
    const double y2 = std::cos(b) * y - std::sin(b) * p[2],
                 z2 = std::sin(b) * y + std::cos(b) * p[2];
    return QORMathPoint(x + 10.0, y2 - 4.0, z2 + 2.5);
  };
  const double e = EnergyOf(factory, 2, 3, f);
  EXPECT_GT(e, 1.0);
  EXPECT_NEAR(EnergyOf(factory, 2, 3, moved), e, 1e-7 * e);
}

TEST(SurfaceEnergy, EqualCornersAndMissingInputs) {
  QORGeoFactory factory;
  auto form = Patch(3, 1, [](double u, double v) { return QORMathPoint(u, v, u * u * u); });
  QORNurbsSurface* surface = form->ConvertToNurbsSurface(&factory);
  QORFillingSurfaceEnergy energy(surface, {kU0, kV0}, {kU1, kV1}, kRelTol);
  EXPECT_EQ(energy.GetEnergy(), 0.0);
  energy.Run();
  const double e = energy.GetEnergy();
  EXPECT_NEAR(e, 36.0 * kArea, 1e-5);
  QORFillingSurfaceEnergy copy(energy);
  EXPECT_EQ(copy.GetEnergy(), e);
  QORFillingSurfaceEnergy same(surface, {0.5, 0.5}, {0.5, 0.5}, kRelTol);
  same.Run();
  EXPECT_EQ(same.GetEnergy(), 0.0);
  QORFillingSurfaceEnergy none(nullptr, {kU0, kV0}, {kU1, kV1}, kRelTol);
  none.Run();
  EXPECT_EQ(none.GetEnergy(), 0.0);
  EXPECT_EQ(surface->GetCoordinateFunctionsTaken(), 0);  // the density gave them back
  factory.Remove(surface);
}

TEST(SurfaceEnergy, DensityOrdersKindsAndDuplicates) {
  QORGeoFactory factory;
  auto form = Patch(3, 1, [](double u, double v) { return QORMathPoint(u, v, u * u * u); });
  QORNurbsSurface* surface = form->ConvertToNurbsSurface(&factory);
  const QORTolerance& tol = factory.GetTolerance();
  for (int order : {0, 1, 2, -2}) {
    QOREquationSumSqrDerivSur density(tol, surface, order);
    EXPECT_EQ(density.Eval(0.2, 0.7), 0.0) << order;
  }
  EXPECT_EQ(QOREquationSumSqrDerivSur(tol, surface, -2).GetOrder(), 0);
  auto* density = new QOREquationSumSqrDerivSur(tol, surface, 7);
  EXPECT_EQ(density->GetOrder(), 3);
  EXPECT_NEAR(density->Eval(0.2, 0.7), 36.0, 1e-9);
  EXPECT_TRUE(density->IsAKindOf("QORMathFunctionXY"));
  EXPECT_TRUE(density->IsAKindOf("QOREquationSumSqrDerivSur"));
  EXPECT_FALSE(density->IsAKindOf("QORMathBasisFunctionXYType"));
  EXPECT_STREQ(density->IsA(), "QORMathBasisFunctionXYType");
  EXPECT_FALSE(density->IsOption(1));
  QORMathFunctionXY* copy = density->Duplicate();
  EXPECT_EQ(surface->GetCoordinateFunctionsTaken(), 2);
  delete copy;  // the copy first: the original still evaluates
  EXPECT_NEAR(density->Eval(-0.3, 1.1), 36.0, 1e-9);
  delete density;
  EXPECT_EQ(surface->GetCoordinateFunctionsTaken(), 0);
  factory.Remove(surface);
}

}  // namespace

// A bicubic spline with inner knots: its density is a polynomial on each panel between
// knots and jumps across them. The oracle integrates it panel by panel with Gauss rules of
// 4 and 8 points, exact there; the energy must reach the tolerance over rectangles whose
// edges fall between knots as well as on them, and report that it did.
TEST(SurfaceEnergy, ReachesItsToleranceAcrossInnerKnots) {
  QORGeoFactory factory;
  const QORKnotVector k(3, 0, 3, 0.0, 1.0);  // inner knots 1/3 and 2/3, 6 poles
  std::vector<QORMathPoint> poles;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const double x = 0.8 * i, y = 0.6 * j;
      poles.emplace_back(x, y, 0.4 * std::sin(2 * x) * std::cos(1.5 * y) + 0.1 * x * y);
    }
  QORDmxNurbsBipar form(k, k, poles.data(), nullptr);
  QORNurbsSurface* surface = form.ConvertToNurbsSurface(&factory);
  ASSERT_TRUE(surface);
  const auto density = [&](double u, double v) {
    QORSurfaceFrame f;
    surface->EvalFrame(u, v, 3, f);
    const QORMathVector* d[4] = {&f.Suuu, &f.Suuv, &f.Suvv, &f.Svvv};
    const double w[4] = {1, 3, 3, 1};
    double s = 0;
    for (int a = 0; a < 4; ++a) s += w[a] * d[a]->SquareNorm();
    return s;
  };
  const auto exact = [&](double u0, double v0, double u1, double v1, int points) {
    const auto cuts = [](double lo, double hi) {
      std::vector<double> c{lo};
      for (double t : {1.0 / 3.0, 2.0 / 3.0})
        if (t > lo && t < hi) c.push_back(t);
      c.push_back(hi);
      return c;
    };
    const qormath::GaussRule& g = qormath::GetGaussRule(points);
    const std::vector<double> cu = cuts(u0, u1), cv = cuts(v0, v1);
    double sum = 0;
    for (std::size_t a = 0; a + 1 < cu.size(); ++a)
      for (std::size_t b = 0; b + 1 < cv.size(); ++b) {
        const double hu = 0.5 * (cu[a + 1] - cu[a]), hv = 0.5 * (cv[b + 1] - cv[b]);
        for (std::size_t i = 0; i < g.nodes.size(); ++i)
          for (std::size_t j = 0; j < g.nodes.size(); ++j)
            sum += g.weights[i] * g.weights[j] * hu * hv *
                   density(cu[a] + hu * (1 + g.nodes[i]), cv[b] + hv * (1 + g.nodes[j]));
      }
    return sum;
  };
  struct Case {
    double u0, v0, u1, v1;
  };
  const Case rectangles[] = {{0.1, 0.2, 0.8, 0.9}, {0.0, 0.0, 1.0, 1.0}, {0.3, 0.05, 0.35, 0.7}};
  for (const Case& r : rectangles) {
    const double e4 = exact(r.u0, r.v0, r.u1, r.v1, 4), e8 = exact(r.u0, r.v0, r.u1, r.v1, 8);
    ASSERT_NEAR(e4, e8, 1e-12 * e8);  // the oracle is exact on each panel
    for (double tol : {1e-6, 1e-9, 1e-12}) {
      QORFillingSurfaceEnergy energy(surface, {r.u0, r.v0}, {r.u1, r.v1}, tol);
      energy.Run();
      EXPECT_NEAR(energy.GetEnergy(), e8, std::max(tol, 1e-13) * e8)
          << r.u0 << " " << r.v0 << " " << r.u1 << " " << r.v1 << " tol " << tol;
      EXPECT_TRUE(energy.ReachedTolerance());
    }
  }
  factory.Remove(surface);
}
