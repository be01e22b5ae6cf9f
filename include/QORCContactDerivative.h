#pragma once
#include "QORICContact.h"
#include "QORMorvaneExport.h"

/// The base implementation of a curve contact: derivatives of the contact curve by
/// differences of D0, and its length by quadrature of |D0'|. Concrete contacts give the
/// geometry; most override D0Derivative with exact derivatives.
class QOR_MORVANE_API QORCContactDerivative : public QORICContact {
 public:
  QORCContactDerivative() = default;
  /// A copy starts with a count of its own (the counted base is not copied).
  QORCContactDerivative(const QORCContactDerivative& iOther);

  /// Orders 0 to 2 by differences of D0 within the range: central inside, one-sided of
  /// second order at the ends, so that no evaluation leaves [start, end]. The first
  /// derivative is good to about 1e-8 of the curve's size per unit of parameter.
  /// @return 0; 1 for a null output or a failed D0; other orders leave oVector unchanged.
  int D0Derivative(int iOrder, double iParam, QORMathVector* oVector) override;
  /// No knots: 0 and null.
  int GetNbKnots() const override { return 0; }
  const double* GetKnots() const override { return nullptr; }
  /// The base keeps no tolerance: both setters do nothing.
  void SetToleranceG2(const double&) override {}
  void SetToleranceG0(const double&) override {}
  /// Arc length of D0 over GetParamLimits (Gauss-Legendre on |D0'|); 0 without a range.
  double GetLength() override;
  /// True for "QORCContactDerivative" and "QORICContact".
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  ~QORCContactDerivative() override = default;
};
