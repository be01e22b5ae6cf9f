#pragma once
#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathGrid.h"

/// A counted array of linear-scalar constraints of a surface, from 0. Constraint k has a
/// pinpoint array and a grid Γ of vectors with one column per pinpoint, and asks, for each
/// row r, Σ_a Γ(r, a)·(∂_a D − T_a) = 0, where D is the deformation and ∂_a and T_a are the
/// derivative and the target of pinpoint a. One tolerance per constraint travels beside it.
class QOR_KERNEL_API QORIMathPlateLScalarCArray : public QORBaseUnknown {
 public:
  /// @return 0.
  virtual int GetNumberOfConstraints(int& oCount) const = 0;
  /// The pinpoint array of constraint k, still the array's own (no reference is given).
  /// @return 0, or 1 (null) when k is out of range.
  virtual int GetPPCArray(int k, QORIMathPlatePPCArray*& oArray) const = 0;
  /// The grid Γ of constraint k, still the array's own.
  /// @return 0, or 1 (null) when k is out of range.
  virtual int GetGammas(int k, const QORMathGridOfPoints*& oGammas) const = 0;
  /// A counter that moves with every change of the constraints.
  /// @return 0.
  virtual int GetStamp(int& oStamp) const = 0;
  /// Appends a constraint: takes a reference on iArray and copies iGammas.
  /// @return 0; 1 when iArray is null or the grid has not one column per pinpoint.
  virtual int AddConstraint(QORIMathPlatePPCArray* iArray, const QORMathGridOfPoints& iGammas) = 0;

  const char* IsA() const override { return "QORIMathPlateLScalarCArray"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  ~QORIMathPlateLScalarCArray() override;
};

/// A new empty array, with its creator's reference.
QOR_KERNEL_API QORIMathPlateLScalarCArray* CreateLScalarCArray();
