#pragma once

/// The common interface of the finite-element matrices: every symmetric system of the
/// finite-element code (energy, least-squares terms of the constraint containers, their
/// weighted sum that is solved) is held behind it.
///
/// Unknown numbering, shared by every storage, the solver and the energy: the control
/// point of U vertex i and V vertex k (both from 0) is unknown k·NU + i; a curve has NV = 1.
/// The three-component storage gives each point three unknowns, 3·(k·NU + i) + c.
///
/// Type codes: 0 sparse tensor-product (QORFESparsePPMatrix), 1 sparse linear-constraint
/// (QORFESparseLSCMatrix), 2 band (QORFEBandSymMatrix). Every int result is 0 for success
/// and 1 for a failure unless a storage says otherwise; operations never throw, and a
/// failed check leaves the target unchanged. Sums and products of two matrices work
/// coefficient by coefficient, which is valid for two matrices of one storage built on the
/// same bases.
class QORFEMatrix {
 public:
  /// A new deep copy of the same storage, which the caller owns; null when out of memory.
  virtual QORFEMatrix* Clone() = 0;
  virtual ~QORFEMatrix() = default;
  /// The type code.
  virtual int GetMatrixType() = 0;
  /// oM := t·this; oM must have the same storage and size.
  virtual int Multiply(QORFEMatrix* oM, double t) = 0;
  /// this := t·this.
  virtual int Scale(double t) = 0;
  /// y := this·x, vectors of GetSizeOfMatrix() doubles; y is overwritten.
  virtual int MultiplyVector(const double* x, double* y) = 0;
  /// this := this + t·iM.
  virtual int Add(QORFEMatrix* iM, double t) = 0;
  /// this := this + iM.
  virtual int Add(QORFEMatrix* iM) = 0;
  /// The storage's own coefficient array, for the assemblies to write into.
  virtual double* GetCoefficients() = 0;
  /// Every stored coefficient to 0.
  virtual int Reset() = 0;
  /// The band width B: the number of stored diagonals, the main one included.
  virtual int GetBandOfMatrix() = 0;
  /// The number of unknowns.
  virtual int GetSizeOfMatrix() = 0;
  /// True only for a three-component linear-constraint matrix.
  virtual bool IsCoupledXYZ() = 0;

 protected:
  QORFEMatrix() = default;
  QORFEMatrix(const QORFEMatrix&) = default;
  QORFEMatrix& operator=(const QORFEMatrix&) = default;
};
