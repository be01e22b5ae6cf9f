#pragma once
#include <vector>

#include "math/QORMathFunctionX.h"

/// The polynomial Σ c_k (x − shift)^k, k = 0..degree.
class QOR_KERNEL_API QORMathPolynomX final : public QORMathFunctionX {
 public:
  /// iCoefficients holds degree + 1 values in increasing powers, or is null (all zero).
  QORMathPolynomX(int iDegree, const double* iCoefficients, double iShift = 0.0);
  QORMathPolynomX(const QORMathPolynomX&) = default;
  QORMathPolynomX& operator=(const QORMathPolynomX&) = default;
  ~QORMathPolynomX() override;

  int GetDegree() const noexcept { return static_cast<int>(_Coefficients.size()) - 1; }
  /// The degree + 1 coefficients, in increasing powers of (x − shift).
  const double* GetCoefficients() const noexcept { return _Coefficients.data(); }
  double GetShift() const noexcept { return _Shift; }

  double Eval(const double& iX) const override;
  double EvalFirstDeriv(const double& iX) const override;
  double EvalSecondDeriv(const double& iX) const override;
  double EvalThirdDeriv(const double& iX) const override;
  void EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const override;

  /// A new polynomial, the derivative, with the same shift; the caller owns it.
  QORMathPolynomX* FirstDeriv() const;
  /// Sets this polynomial to iA·iB. iB is first re-expressed about iA's shift.
  void SetToProduct(const QORMathPolynomX& iA, const QORMathPolynomX& iB);
  /// The exact integral over [iLow, iHigh]; the precision is unused.
  double Integrate(double iLow, double iHigh, double iPrecision = 0.0) const;
  /// Sets the shift and keeps the coefficients: the function changes. With the shift −t,
  /// x^q becomes (s + t)^q, the same power read in a parameter s = x − t.
  void SetShift(double iShift) noexcept { _Shift = iShift; }
  /// Keeps the function and re-expands the coefficients about iNewShift.
  void ChangeShift(double iNewShift);
  /// Keeps the function and brings its shift to 0: the coefficients become those of x^k.
  void CancelShift() { ChangeShift(0.0); }

 private:
  std::vector<double> _Coefficients;
  double _Shift = 0.0;
};
