#pragma once
#include <array>
#include <memory>
#include <vector>

#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "math/QORMathNxNBandSymMatrix.h"

/// The band storage (type 2) over the kernel's band symmetric matrix.
///
/// Coefficient layout (GetCoefficients, the kernel matrix's GetBandSymCoef): the lower band
/// row by row; row r (from 0) holds columns max(0, r − B + 1) .. r in increasing order and
/// starts at r(r+1)/2 when r < B, at B(B−1)/2 + (r − B + 1)·B otherwise.
///
/// An empty matrix (size or band below 1 at construction) answers −1 to its size and band,
/// null to GetCoefficients and 1 to every other operation.
class QORFEBandSymMatrix final : public QORFEMatrix {
 public:
  /// A zero matrix of size N and band B; below 1, a null report and an empty matrix.
  QORFEBandSymMatrix(int N, int B);
  /// A deep copy; the copy of an empty matrix is empty.
  QORFEBandSymMatrix(const QORFEBandSymMatrix& iCopy);
  QORFEBandSymMatrix& operator=(const QORFEBandSymMatrix&) = delete;
  ~QORFEBandSymMatrix() override;

  QORFEMatrix* Clone() override;
  int GetMatrixType() override { return 2; }
  /// oM must be a band matrix with a wrapped matrix: it becomes t times this one.
  int Multiply(QORFEMatrix* oM, double t) override;
  int Scale(double t) override;
  int MultiplyVector(const double* x, double* y) override;
  /// iM must be a band matrix with a wrapped matrix and as many coefficients.
  int Add(QORFEMatrix* iM, double t) override;
  int Add(QORFEMatrix* iM) override;
  double* GetCoefficients() override;
  int Reset() override;
  int GetBandOfMatrix() override;
  int GetSizeOfMatrix() override;
  bool IsCoupledXYZ() override { return false; }

  /// The wrapped kernel matrix, null when empty; the assemblies write through it.
  QORMathNxNBandSymMatrix* GetBandSymMatrix() noexcept { return _Matrix.get(); }
  /// The number of packed coefficients, 0 when empty.
  int GetCoefficientCount() const noexcept { return _CoefCount; }

 private:
  // The band matrix of another storage, or null.
  static QORFEBandSymMatrix* AsFilledBand(QORFEMatrix* iM);

  std::unique_ptr<QORMathNxNBandSymMatrix> _Matrix;
  int _CoefCount = 0;
};

/// The five work arrays that a solve engine keeps beside its work record.
struct QORFEWorkArrays {
  std::array<std::vector<double>, 5> arrays;
};

/// A work record of the solve engine: an owned array, two views into storage that others
/// own, and the auxiliary arrays. Empty until a step fills it.
struct QORFEWorkData {
  std::vector<double> values;
  const double* first = nullptr;
  const double* second = nullptr;
  std::unique_ptr<QORFEWorkArrays> auxiliary;

  bool IsEmpty() const noexcept {
    return values.empty() && first == nullptr && second == nullptr && !auxiliary;
  }
};

/// Frees the record's array and its auxiliary arrays and forgets its views; the record is
/// left empty and reusable.
void ReleaseFEWorkData(QORFEWorkData& ioData) noexcept;
