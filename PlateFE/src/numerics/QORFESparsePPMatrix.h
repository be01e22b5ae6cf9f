#pragma once
#include <vector>

#include "PlateFE/src/numerics/QORFEMatrix.h"

class QORSingleVarBB;
class QORMathNxNBandSymMatrix;
class QORFEBandSymMatrix;

/// The sparse storage (type 0) of a symmetric matrix of tensor-product structure,
/// A = Σ U_d ⊗ V_d with symmetric U_d and V_d, such as the plate energy.
///
/// Unknown (k, i), V vertex k and U vertex i from 0, is k·NU + i. U pairs (i, j) have
/// firstU(i) ≤ j ≤ i, V pairs (k, l) firstV(k) ≤ l ≤ k, with first the first coupled vertex
/// of the basis. One coefficient stands for the four entries ((k,i),(l,j)), ((l,j),(k,i)),
/// ((k,j),(l,i)), ((l,i),(k,j)) — two when l = k — which the structure makes equal: it is
/// added once. A curve has no V basis: one V vertex.
class QORFESparsePPMatrix final : public QORFEMatrix {
 public:
  /// iVBB is null for a curve. iBand must cover every coupled pair: (degree V + 1)·NU for
  /// a surface, degree U + 1 for a curve.
  QORFESparsePPMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, int iBand, int iCodeLevel);
  QORFESparsePPMatrix(const QORFESparsePPMatrix& iCopy);
  QORFESparsePPMatrix& operator=(const QORFESparsePPMatrix&) = delete;
  ~QORFESparsePPMatrix() override;

  QORFEMatrix* Clone() override;
  int GetMatrixType() override { return 0; }
  int Multiply(QORFEMatrix* oM, double t) override;
  int Scale(double t) override;
  int MultiplyVector(const double* x, double* y) override;
  /// The product with the x, y and z vectors of N values each, back to back in x, into
  /// the same layout in y: in one pass, with the bits of three MultiplyVector calls.
  int MultiplyVectorsXYZ(const double* x, double* y);
  int Add(QORFEMatrix* iM, double t) override;
  int Add(QORFEMatrix* iM) override;
  double* GetCoefficients() override { return _TabOfCoeff.data(); }
  int Reset() override;
  int GetBandOfMatrix() override { return _Band; }
  int GetSizeOfMatrix() override { return _NU * _NV; }
  bool IsCoupledXYZ() override { return false; }

  /// Writes the whole matrix into ioM, whose band must be this one's.
  /// @return 1 on success, 0 otherwise (ioM unchanged).
  int FillMatrix(QORMathNxNBandSymMatrix* ioM);
  /// The same into the kernel matrix that ioM wraps; 0 when this matrix is not valid.
  int FillMatrix(QORFEBandSymMatrix* ioM);

  /// The coefficient of V pair (k, l), l ≤ k, and U pair (i, j), j ≤ i (all from 0).
  double& At(int k, int l, int i, int j) noexcept { return _TabOfCoeff[Index(k, l, i, j)]; }
  int Index(int k, int l, int i, int j) const noexcept {
    return (_PosV[k] + l - _FirstV[k]) * _SizeU + _PosU[i] + j - _FirstU[i];
  }

  // The pattern, for the assemblies and the solver's row traversal (vertices from 0).
  int GetNU() const noexcept { return _NU; }
  int GetNV() const noexcept { return _NV; }
  int GetFirstU(int i) const noexcept { return _FirstU[i]; }
  int GetFirstV(int k) const noexcept { return _FirstV[k]; }
  int GetPosU(int i) const noexcept { return _PosU[i]; }
  int GetPosV(int k) const noexcept { return _PosV[k]; }
  int GetSizeU() const noexcept { return _SizeU; }
  int GetSizeV() const noexcept { return _SizeV; }
  /// below(j): the number of U vertices after j that share an arc with j.
  int GetBelowU(int j) const noexcept { return _NbOfElmUnderJcolU[j]; }
  /// The packed U position of the pair (j + r, j), r = 1 .. below(j).
  int GetSymIndexU(int j, int r) const noexcept { return _SymIndexU[_SymStart[j] + r - 1]; }
  /// The number of entries of the lower triangle of the whole matrix.
  int GetLowerTriangleCount() const noexcept { return _LowerCount; }
  int GetCoefficientCount() const noexcept { return static_cast<int>(_TabOfCoeff.size()); }
  bool IsValid() const noexcept { return _Valid; }
  QORSingleVarBB* GetUBasis() const noexcept { return _UBB; }
  QORSingleVarBB* GetVBasis() const noexcept { return _VBB; }

 private:
  // At code levels above this one, multiplying or adding with t = 1 is a plain copy or sum.
  bool IsUnitShortcut(double t) const noexcept { return _CodeLevel > 14 && t == 1.0; }
  template <int C>
  void MultiplyBlock(const double* x, double* y) const;

  std::vector<double> _TabOfCoeff;
  QORSingleVarBB* _UBB = nullptr;
  QORSingleVarBB* _VBB = nullptr;
  std::vector<int> _FirstU, _FirstV, _PosU, _PosV;
  std::vector<int> _SymIndexU;  // rows of below(j) entries, row j from _SymStart[j]
  std::vector<int> _SymStart;
  std::vector<int> _NbOfElmUnderJcolU;
  int _NU = 0;
  int _NV = 1;
  int _Band = 0;
  int _SizeU = 0;
  int _SizeV = 0;
  int _LowerCount = 0;
  bool _Valid = false;
  int _CodeLevel = 0;
};
