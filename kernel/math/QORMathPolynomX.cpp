#include "math/QORMathPolynomX.h"

#include <algorithm>

#include "system/QORError.h"

QORMathPolynomX::QORMathPolynomX(int iDegree, const double* iCoefficients, double iShift)
    : _Coefficients(static_cast<std::size_t>(std::max(iDegree, 0)) + 1, 0.0), _Shift(iShift) {
  if (iCoefficients)
    std::copy(iCoefficients, iCoefficients + _Coefficients.size(), _Coefficients.begin());
}

QORMathPolynomX::~QORMathPolynomX() = default;

// Horner's scheme carried to the derivatives: after the pass over c_k, p[j] holds the
// j-th derivative divided by j!.
void QORMathPolynomX::EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const {
  const int order = std::clamp(iMaxOrder, 0, 3);
  const double t = iX - _Shift;
  double p[4] = {0.0, 0.0, 0.0, 0.0};
  for (int k = GetDegree(); k >= 0; --k) {
    for (int j = order; j >= 1; --j) p[j] = p[j] * t + p[j - 1];
    p[0] = p[0] * t + _Coefficients[k];
  }
  constexpr double kFactorial[4] = {1.0, 1.0, 2.0, 6.0};
  for (int j = 0; j <= order; ++j) oValues[j] = p[j] * kFactorial[j];
}

double QORMathPolynomX::Eval(const double& iX) const {
  const double t = iX - _Shift;
  double p = 0.0;
  for (int k = GetDegree(); k >= 0; --k) p = p * t + _Coefficients[k];
  return p;
}

double QORMathPolynomX::EvalFirstDeriv(const double& iX) const {
  double v[2];
  EvalUpTo(iX, 1, v);
  return v[1];
}

double QORMathPolynomX::EvalSecondDeriv(const double& iX) const {
  double v[3];
  EvalUpTo(iX, 2, v);
  return v[2];
}

double QORMathPolynomX::EvalThirdDeriv(const double& iX) const {
  double v[4];
  EvalUpTo(iX, 3, v);
  return v[3];
}

QORMathPolynomX* QORMathPolynomX::FirstDeriv() const {
  const int degree = GetDegree();
  auto* result = new QORMathPolynomX(std::max(degree - 1, 0), nullptr, _Shift);
  for (int k = 1; k <= degree; ++k) result->_Coefficients[k - 1] = k * _Coefficients[k];
  return result;
}

void QORMathPolynomX::SetToProduct(const QORMathPolynomX& iA, const QORMathPolynomX& iB) {
  QORMathPolynomX b = iB;  // copies first: this may be iA or iB
  b.ChangeShift(iA._Shift);
  std::vector<double> product(iA._Coefficients.size() + b._Coefficients.size() - 1, 0.0);
  for (std::size_t i = 0; i < iA._Coefficients.size(); ++i)
    for (std::size_t j = 0; j < b._Coefficients.size(); ++j)
      product[i + j] += iA._Coefficients[i] * b._Coefficients[j];
  _Shift = iA._Shift;
  _Coefficients = std::move(product);
}

// ∫ Σ c_k (x − a)^k dx = Σ c_k (x − a)^{k+1} / (k + 1), by Horner in each bound.
double QORMathPolynomX::Integrate(double iLow, double iHigh, double) const {
  const auto primitive = [&](double x) {
    const double t = x - _Shift;
    double p = 0.0;
    for (int k = GetDegree(); k >= 0; --k) p = p * t + _Coefficients[k] / (k + 1);
    return p * t;
  };
  return primitive(iHigh) - primitive(iLow);
}

// Σ c_k (x − a)^k = Σ c_k ((x − b) + (b − a))^k: repeated synthetic division by
// (x − b) (the Taylor shift) gives the coefficients in powers of (x − b).
void QORMathPolynomX::ChangeShift(double iNewShift) {
  const double delta = iNewShift - _Shift;
  const int n = GetDegree();
  if (delta != 0.0)
    for (int i = 0; i < n; ++i)
      for (int k = n - 1; k >= i; --k) _Coefficients[k] += delta * _Coefficients[k + 1];
  _Shift = iNewShift;
}
