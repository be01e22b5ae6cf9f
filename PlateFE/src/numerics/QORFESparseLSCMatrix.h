#pragma once
#include <utility>
#include <vector>

#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "system/QORError.h"

class QORSingleVarBB;
class QORFEBandSymMatrix;
class QORFESparsePPMatrix;

/// The sparse storage (type 1) of a general symmetric matrix on the coupling pattern of
/// two bases, such as the least-squares matrix of linear constraints. Scalar (one unknown
/// per control point) or three-component (three, x y z, with a 3×3 block per coupling).
///
/// Unknown (k, i), V vertex k and U vertex i from 0, is k·NU + i; component c of it is
/// 3·(k·NU + i) + c in the three-component form. For each V pair (k, l), l ≤ k, the U
/// couplings form one block: for l < k a B block with rows i and columns firstU(i)..lastU(i),
/// for l = k a D block with columns firstU(i)..i. In the three-component form each coupling
/// is a row-major 3×3 block (entry 3r + c: component r of (k, i) with component c of (l, j)),
/// except a point with itself: the packed lower triangle (0,0) (1,0) (1,1) (2,0) (2,1) (2,2).
class QORFESparseLSCMatrix final : public QORFEMatrix {
 public:
  /// iVBB is null for a curve. iBand is returned by GetBandOfMatrix (in the three-component
  /// form, a band over the 3·NU·NV unknowns).
  QORFESparseLSCMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, int iBand, bool iCoupledXYZ,
                       int iCodeLevel);
  QORFESparseLSCMatrix(const QORFESparseLSCMatrix& iCopy);
  QORFESparseLSCMatrix& operator=(const QORFESparseLSCMatrix&) = delete;
  ~QORFESparseLSCMatrix() override;

  QORFEMatrix* Clone() override;
  int GetMatrixType() override { return 1; }
  int Multiply(QORFEMatrix* oM, double t) override;
  int Scale(double t) override;
  int MultiplyVector(const double* x, double* y) override;
  int Add(QORFEMatrix* iM, double t) override;
  int Add(QORFEMatrix* iM) override;
  double* GetCoefficients() override { return _TabOfCoeff.data(); }
  int Reset() override;
  int GetBandOfMatrix() override { return _Band; }
  int GetSizeOfMatrix() override { return _NU * _NV * (_Coupled ? 3 : 1); }
  bool IsCoupledXYZ() override { return _Coupled; }

  /// Resets ioM's kernel matrix and writes this matrix into it; the bands must agree.
  /// @return 0, or 1 after a report.
  int CopyToBandMatrix(QORFEBandSymMatrix* ioM);

  /// The position of the coupling of point (k, i) with point (l, j), l < k, or l = k and
  /// j ≤ i: the coefficient (scalar) or the first of its block (three-component).
  int Position(int k, int l, int i, int j) const noexcept {
    const int block = _FVIndexOnTab[k] + (l - _IndexOfFirstV[k]) * _SizeB;
    const int stride = _Coupled ? 9 : 1;
    return block + (l < k ? _PosOfFirstBU[i] : _PosOfFirstDU[i]) + stride * (j - _IndexOfFirstU[i]);
  }
  /// Whether the coupling of point (k, i) with point (l, j) is stored: V vertex l from
  /// firstV(k) to k, U vertex j from firstU(i) to lastU(i) (l < k) or to i (l = k).
  bool InPattern(int k, int l, int i, int j) const noexcept {
    if (k < 0 || k >= _NV || i < 0 || i >= _NU) return false;
    if (l < _IndexOfFirstV[k] || l > k || j < _IndexOfFirstU[i]) return false;
    return j <= (l < k ? _IndexOfLastU[i] : i);
  }
  /// Adds v to the entry ((k,i), (l,j)), l < k or l = k and j ≤ i: the coefficient in the
  /// scalar form, the three diagonal entries of the block in the three-component one (a
  /// coupling that acts alike on x, y and z).
  void AddAt(int k, int l, int i, int j, double v) noexcept {
    QOR_ASSERT(InPattern(k, l, i, j));
    double* c = _TabOfCoeff.data() + Position(k, l, i, j);
    if (!_Coupled) {
      *c += v;
    } else if (l == k && j == i) {
      c[0] += v, c[2] += v, c[5] += v;
    } else {
      c[0] += v, c[4] += v, c[8] += v;
    }
  }
  /// Three-component form: adds v to the entry (component r of (k,i), component c of (l,j)).
  void AddAtComponents(int k, int l, int i, int j, int r, int c, double v) noexcept {
    QOR_ASSERT(InPattern(k, l, i, j));
    double* block = _TabOfCoeff.data() + Position(k, l, i, j);
    if (l == k && j == i) {
      if (c > r) std::swap(r, c);
      block[r * (r + 1) / 2 + c] += v;
    } else {
      block[3 * r + c] += v;
    }
  }

  // The pattern, for the assemblies and the solver's row traversal (vertices from 0).
  int GetNU() const noexcept { return _NU; }
  int GetNV() const noexcept { return _NV; }
  int GetFirstU(int i) const noexcept { return _IndexOfFirstU[i]; }
  int GetLastU(int i) const noexcept { return _IndexOfLastU[i]; }
  int GetFirstV(int k) const noexcept { return _IndexOfFirstV[k]; }
  int GetSizeD() const noexcept { return _SizeD; }
  int GetSizeB() const noexcept { return _SizeB; }
  int GetNumberOfVPairs() const noexcept { return _NbVPairs; }
  int GetCoefficientCount() const noexcept { return static_cast<int>(_TabOfCoeff.size()); }
  bool IsValid() const noexcept { return _Valid; }

 private:
  bool IsUnitShortcut(double t) const noexcept { return _CodeLevel > 15 && t == 1.0; }
  int AddTensorProduct(const QORFESparsePPMatrix& iP, double t);
  void MultiplyScalar(const double* x, double* y) const;
  void MultiplyCoupled(const double* x, double* y) const;

  std::vector<double> _TabOfCoeff;
  QORSingleVarBB* _UBB = nullptr;
  QORSingleVarBB* _VBB = nullptr;
  std::vector<int> _IndexOfFirstU, _IndexOfLastU, _PosOfFirstDU, _PosOfFirstBU;
  std::vector<int> _IndexOfFirstV, _FVIndexOnTab;
  int _NU = 0;
  int _NV = 1;
  int _Band = 0;
  int _SizeD = 0;
  int _SizeB = 0;
  int _NbVPairs = 0;
  int _CodeLevel = 0;
  bool _Coupled = false;
  bool _Valid = false;
};
