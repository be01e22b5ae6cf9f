#pragma once
#include "engines/QORMathPlateCurvPPCArray.h"
#include "math/QORMathGrid.h"

/// One linear-scalar constraint of a curve: Σ_a Γ(r, a)·(∂_a D − T_a) = 0 for each row r,
/// within the tolerance. The pointers stay the array's own.
struct QORMathPlateCurvLSCRecord {
  double tolerance = 0.0;
  QORIMathPlateCurvPPCArray* pinpoints = nullptr;
  const QORMathGridOfPoints* gammas = nullptr;
};

/// A counted array of linear-scalar constraints of a curve, from 0, all of one dimension.
class QOR_KERNEL_API QORIMathPlateCurvLSCArray : public QORBaseUnknown {
 public:
  /// @return 0.
  virtual int GetNumberOfConstraints(int& oCount) const = 0;
  /// A counter that moves with every change of the constraints.
  /// @return 0.
  virtual int GetStamp(int& oStamp) const = 0;
  /// @return 0; 1 when k is out of range.
  virtual int GetConstraint(int k, QORMathPlateCurvLSCRecord& oRecord) const = 0;
  /// @return 0; 1 (null) when k is out of range.
  virtual int GetPPCArray(int k, QORIMathPlateCurvPPCArray*& oArray) const = 0;
  /// @return 0; 1 (null) when k is out of range.
  virtual int GetGammas(int k, const QORMathGridOfPoints*& oGammas) const = 0;
  virtual int GetDimension() const = 0;
  /// Appends a constraint: takes a reference on iArray and copies iGammas.
  /// @return 0; 1 when iArray is null, of another dimension, or the grid has not one
  /// column per pinpoint.
  virtual int AddConstraint(double iTolerance, QORIMathPlateCurvPPCArray* iArray,
                            const QORMathGridOfPoints& iGammas) = 0;

  const char* IsA() const override { return "QORIMathPlateCurvLSCArray"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  ~QORIMathPlateCurvLSCArray() override;
};

/// A new empty array of dimension iDimension (1 to 3); null otherwise.
QOR_KERNEL_API QORIMathPlateCurvLSCArray* CreateCurvLSCArray(int iDimension);
