#pragma once
#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathMxNMatrix.h"

/// A counted array of linear-XYZ constraints of a surface, from 0. Constraint k has a
/// pinpoint array of m pinpoints and a coefficient matrix λ of m columns, and asks, as a
/// vector for each row r, Σ_a λ(r, a)·(∂_a D − T_a) = 0. One tolerance per constraint
/// travels beside it.
class QOR_KERNEL_API QORIMathPlateLXYZCArray : public QORBaseUnknown {
 public:
  /// @return 0.
  virtual int GetNumberOfConstraints(int& oCount) const = 0;
  /// The pinpoint array of constraint k, still the array's own (no reference is given).
  /// @return 0, or 1 (null) when k is out of range.
  virtual int GetPPCArray(int k, QORIMathPlatePPCArray*& oArray) const = 0;
  /// The matrix λ of constraint k, λ(r, a) at r·m + a, still the array's own.
  /// @return 0, or 1 (null) when k is out of range.
  virtual int GetCoefficientMatrix(int k, const QORMathMxNMatrix*& oLambda) const = 0;
  /// A counter that moves with every change of the constraints.
  /// @return 0.
  virtual int GetStamp(int& oStamp) const = 0;
  /// Appends a constraint: takes a reference on iArray and copies iLambda.
  /// @return 0; 1 when iArray is null or λ has not one column per pinpoint.
  virtual int AddConstraint(QORIMathPlatePPCArray* iArray, const QORMathMxNMatrix& iLambda) = 0;

  const char* IsA() const override { return "QORIMathPlateLXYZCArray"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  ~QORIMathPlateLXYZCArray() override;
};

/// A new empty array, with its creator's reference.
QOR_KERNEL_API QORIMathPlateLXYZCArray* CreateLXYZCArray();
