#include "math/QORMathFunctionX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "math/QORMathGaussRule.h"
#include "math/QORTolerance.h"

QORMathFunctionX::~QORMathFunctionX() = default;

void QORMathFunctionX::EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const {
  oValues[0] = Eval(iX);
  if (iMaxOrder >= 1) oValues[1] = EvalFirstDeriv(iX);
  if (iMaxOrder >= 2) oValues[2] = EvalSecondDeriv(iX);
  if (iMaxOrder >= 3) oValues[3] = EvalThirdDeriv(iX);
}

// ---------------------------------------------------------------------------------------
// Gauss-Legendre rules

double QORMathFunctionX::GaussLegendre(double iLow, double iHigh, int iPoints,
                                       int iSubIntervals) const {
  const int points = std::max(iPoints, 1);
  qormath::GaussRule large;
  if (points > qormath::kCachedGaussRules) large = qormath::ComputeGaussRule(points);
  const qormath::GaussRule& rule =
      points > qormath::kCachedGaussRules ? large : qormath::GetGaussRule(points);
  const int pieces = std::max(iSubIntervals, 1);
  const double width = (iHigh - iLow) / pieces;
  double total = 0.0;
  for (int p = 0; p < pieces; ++p) {
    const double centre = iLow + (p + 0.5) * width, half = 0.5 * width;
    double sum = 0.0;
    for (std::size_t k = 0; k < rule.nodes.size(); ++k)
      sum += rule.weights[k] * Eval(centre + half * rule.nodes[k]);
    total += half * sum;
  }
  return total;
}

// ---------------------------------------------------------------------------------------
// Cubic interpolation

namespace {

/// A C2 cubic spline stored as one Taylor polynomial per interval, about its left end.
class QORMathCubicSplineX final : public QORMathFunctionX {
 public:
  QORMathCubicSplineX(std::vector<double> iX, std::vector<std::array<double, 4>> iCoefs)
      : _X(std::move(iX)), _C(std::move(iCoefs)) {}
  double Eval(const double& iX) const override { return Value(iX, 0); }
  double EvalFirstDeriv(const double& iX) const override { return Value(iX, 1); }
  double EvalSecondDeriv(const double& iX) const override { return Value(iX, 2); }
  double EvalThirdDeriv(const double& iX) const override { return Value(iX, 3); }

 private:
  double Value(double x, int order) const {
    // The interval of x; outside, the end interval extends.
    const auto it = std::upper_bound(_X.begin() + 1, _X.end() - 1, x);
    const std::size_t i = static_cast<std::size_t>(it - _X.begin()) - 1;
    const double t = x - _X[i];
    const auto& c = _C[i];
    switch (order) {
      case 0:
        return c[0] + t * (c[1] + t * (c[2] + t * c[3]));
      case 1:
        return c[1] + t * (2.0 * c[2] + t * 3.0 * c[3]);
      case 2:
        return 2.0 * c[2] + 6.0 * t * c[3];
      default:
        return 6.0 * c[3];
    }
  }

  std::vector<double> _X;                 // increasing
  std::vector<std::array<double, 4>> _C;  // per interval, powers of (x − x_i)
};

// The slopes s_i of the not-a-knot spline (de Boor): interior rows
//   h_i s_{i−1} + 2 (h_{i−1} + h_i) s_i + h_{i−1} s_{i+1} = 3 (h_i δ_{i−1} + h_{i−1} δ_i),
// and at each end the continuity of the third derivative across the first (last) inner
// knot, combined with the next row to stay tridiagonal. Solved by the Thomas algorithm,
// stable here because the matrix is diagonally dominant apart from the end rows.
std::vector<double> NotAKnotSlopes(const std::vector<double>& x, const std::vector<double>& y) {
  const int n = static_cast<int>(x.size());
  std::vector<double> h(n - 1), d(n - 1);
  for (int i = 0; i + 1 < n; ++i) h[i] = x[i + 1] - x[i], d[i] = (y[i + 1] - y[i]) / h[i];
  std::vector<double> s(n);
  if (n == 2) {
    s[0] = s[1] = d[0];
    return s;
  }
  if (n == 3) {  // the parabola through the three points
    const double c2 = (d[1] - d[0]) / (h[0] + h[1]);
    s[0] = d[0] - c2 * h[0];
    s[1] = d[0] + c2 * h[0];
    s[2] = d[1] + c2 * h[1];
    return s;
  }
  std::vector<double> lower(n, 0.0), diag(n), upper(n, 0.0), rhs(n);
  diag[0] = h[1];
  upper[0] = h[0] + h[1];
  rhs[0] = (h[1] * (3.0 * h[0] + 2.0 * h[1]) * d[0] + h[0] * h[0] * d[1]) / (h[0] + h[1]);
  for (int i = 1; i + 1 < n; ++i) {
    lower[i] = h[i];
    diag[i] = 2.0 * (h[i - 1] + h[i]);
    upper[i] = h[i - 1];
    rhs[i] = 3.0 * (h[i] * d[i - 1] + h[i - 1] * d[i]);
  }
  const double a = h[n - 2], b = h[n - 3];
  lower[n - 1] = a + b;
  diag[n - 1] = b;
  rhs[n - 1] = (b * (3.0 * a + 2.0 * b) * d[n - 2] + a * a * d[n - 3]) / (a + b);
  for (int i = 1; i < n; ++i) {
    const double f = lower[i] / diag[i - 1];
    diag[i] -= f * upper[i - 1];
    rhs[i] -= f * rhs[i - 1];
  }
  s[n - 1] = rhs[n - 1] / diag[n - 1];
  for (int i = n - 2; i >= 0; --i) s[i] = (rhs[i] - upper[i] * s[i + 1]) / diag[i];
  return s;
}

}  // namespace

QORMathFunctionX* QORMathFunctionX::CreateCubicInterpolation(int iCount, const double* iAbscissae,
                                                             const double* iValues,
                                                             double iTolerance) {
  if (iCount < 2 || !iAbscissae || !iValues) return nullptr;
  std::vector<double> x(iAbscissae, iAbscissae + iCount), y(iValues, iValues + iCount);
  if (x[1] < x[0]) {  // decreasing abscissae: the same spline read the other way
    std::reverse(x.begin(), x.end());
    std::reverse(y.begin(), y.end());
  }
  const double gap = std::max(iTolerance, 0.0);
  for (int i = 0; i < iCount; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return nullptr;
    if (i > 0 && !(x[i] - x[i - 1] > gap)) return nullptr;
  }
  const std::vector<double> s = NotAKnotSlopes(x, y);
  std::vector<std::array<double, 4>> coefs(iCount - 1);
  for (int i = 0; i + 1 < iCount; ++i) {
    const double h = x[i + 1] - x[i], d = (y[i + 1] - y[i]) / h;
    coefs[i] = {y[i], s[i], (3.0 * d - 2.0 * s[i] - s[i + 1]) / h,
                (s[i] + s[i + 1] - 2.0 * d) / (h * h)};
  }
  return new QORMathCubicSplineX(std::move(x), std::move(coefs));
}

QORMathFunctionX* QORMathFunctionX::CreateCubicInterpolation(int iCount, const double* iAbscissae,
                                                             const double* iValues,
                                                             const QORTolerance& iTolerance) {
  return CreateCubicInterpolation(iCount, iAbscissae, iValues, iTolerance.GetParametricEpsilon());
}

// ---------------------------------------------------------------------------------------
// Product and quotient: Leibniz's rule, (fg)^(n) = Σ C(n, k) f^(k) g^(n−k).

double QORMathProdX::Eval(const double& iX) const {
  return _F.Eval(iX) * _G.Eval(iX);
}

double QORMathProdX::EvalFirstDeriv(const double& iX) const {
  double f[2], g[2];
  _F.EvalUpTo(iX, 1, f);
  _G.EvalUpTo(iX, 1, g);
  return f[1] * g[0] + f[0] * g[1];
}

double QORMathProdX::EvalSecondDeriv(const double& iX) const {
  double f[3], g[3];
  _F.EvalUpTo(iX, 2, f);
  _G.EvalUpTo(iX, 2, g);
  return f[2] * g[0] + 2.0 * f[1] * g[1] + f[0] * g[2];
}

double QORMathProdX::EvalThirdDeriv(const double& iX) const {
  double f[4], g[4];
  _F.EvalUpTo(iX, 3, f);
  _G.EvalUpTo(iX, 3, g);
  return f[3] * g[0] + 3.0 * f[2] * g[1] + 3.0 * f[1] * g[2] + f[0] * g[3];
}

// h = f / g is found from h g = f order by order:
//   h' = (f' − h g') / g, h'' = (f'' − 2 h' g' − h g'') / g,
//   h''' = (f''' − 3 h'' g' − 3 h' g'' − h g''') / g.
namespace {
void Quotient(const double* f, const double* g, int order, double tolerance, double* h) {
  if (!(std::fabs(g[0]) > tolerance)) {
    for (int k = 0; k <= order; ++k) h[k] = 0.0;
    return;
  }
  h[0] = f[0] / g[0];
  if (order >= 1) h[1] = (f[1] - h[0] * g[1]) / g[0];
  if (order >= 2) h[2] = (f[2] - 2.0 * h[1] * g[1] - h[0] * g[2]) / g[0];
  if (order >= 3) h[3] = (f[3] - 3.0 * h[2] * g[1] - 3.0 * h[1] * g[2] - h[0] * g[3]) / g[0];
}
}  // namespace

double QORMathFractionX::Eval(const double& iX) const {
  double f[1] = {_F.Eval(iX)}, g[1] = {_G.Eval(iX)}, h[1];
  Quotient(f, g, 0, _Tolerance, h);
  return h[0];
}

double QORMathFractionX::Derivative(double iX, int iOrder) const {
  double f[4], g[4], h[4];
  _F.EvalUpTo(iX, iOrder, f);
  _G.EvalUpTo(iX, iOrder, g);
  Quotient(f, g, iOrder, _Tolerance, h);
  return h[iOrder];
}

double QORMathFractionX::EvalFirstDeriv(const double& iX) const {
  return Derivative(iX, 1);
}

double QORMathFractionX::EvalSecondDeriv(const double& iX) const {
  return Derivative(iX, 2);
}

double QORMathFractionX::EvalThirdDeriv(const double& iX) const {
  return Derivative(iX, 3);
}
