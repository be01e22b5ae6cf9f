#pragma once
#include <span>
#include <vector>

#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

class QORMathTransformation;

/// The displacement of an analytic plate: a vector field D(u, v) of the surface's
/// parameters, smooth of the plate's degree, that the plate surface adds to the surface it
/// deforms. Counted: the creator holds the first reference.
///
/// An empty function (made by CreateQORMathPlateFunction, or loaded from empty arrays) is
/// zero everywhere.
class QOR_KERNEL_API QORMathPlateFunction : public QORBaseUnknown {
 public:
  /// Highest order, in u and in v alike, of the derivatives that EvalDerivative gives.
  static constexpr int kMaxOrder = 3;

  /// D(u, v).
  virtual QORMathVector EvalValue(double iU, double iV) const = 0;
  /// The partial derivative ∂^(iI + iJ) D / ∂u^iI ∂v^iJ at (u, v), with iI and iJ from 0 to
  /// kMaxOrder (fatal outside). At a point where the derivative is not defined (a
  /// derivative of the kernel's order or above, taken on a loaded point) it gives its
  /// finite part.
  virtual QORMathVector EvalDerivative(double iU, double iV, int iI, int iJ) const = 0;

  /// The whole state of the function as integers and doubles, which Load accepts back.
  virtual void Export(std::vector<int>& oIntegers, std::vector<double>& oDoubles) const = 0;
  /// Rebuilds the function from what Export gave. Two empty arrays make the zero function.
  /// @return 0; 1 when the arrays do not describe a function (truncated, inconsistent or
  /// not finite): the function is then left as it was.
  virtual int Load(std::span<const int> iIntegers, std::span<const double> iDoubles) = 0;

  /// The function now gives M·D for the transformation's linear part M: the displacement
  /// of the surface moved by the transformation (displacements do not translate).
  virtual void Transform(const QORMathTransformation& iTransformation) = 0;

  /// A function to evaluate with, within iTolerance of this one: a new object whose one
  /// reference passes to the caller. Here an exact view: it evaluates through this
  /// function, so it follows a later Transform of this one, and keeps it alive.
  virtual QORMathPlateFunction* CreateToleranceForm(double iTolerance) const = 0;

  /// The function to keep: a fresh copy, independent of this one (a later Transform of
  /// either does not reach the other), whose one reference passes to the caller.
  virtual void HandOver(QORMathPlateFunction*& oFunction) const = 0;

  const char* IsA() const override { return "QORMathPlateFunction"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  ~QORMathPlateFunction() override;
};

/// A new empty plate function (zero everywhere), ready to be loaded, with its creator's
/// reference.
QOR_KERNEL_API QORMathPlateFunction* CreateQORMathPlateFunction();
