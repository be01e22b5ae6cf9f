/*
 * Builds the layout of a symmetric matrix whose couplings are each kept once in one flat
 * coefficient array, then combines, multiplies and exports it. The constructor turns the index
 * ranges of the bases into offsets, from which Position finds a coefficient. The vector products
 * don't use Position: they walk the array with a running pointer, so their loops must follow the
 * layout exactly, by V row, V column, U row, then U column. Sums with a matrix of the same type
 * and scaled copies work element by element, so both operands need the same pattern.
 */
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"

#include <algorithm>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

QORFESparseLSCMatrix::QORFESparseLSCMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, int iBand,
                                           bool iCoupledXYZ, int iCodeLevel)
    : _UBB(iUBB), _VBB(iVBB), _Band(iBand), _CodeLevel(iCodeLevel), _Coupled(iCoupledXYZ) {
  QOR_REQUIRE_AS(nullptr != iUBB, "NULL!=iUBB");
  _NU = _UBB->GetNumberOfVertices();
  // Without a V basis there is one V vertex, coupled only with itself, so the array comes down to
  // a single D block.
  _NV = _VBB ? _VBB->GetNumberOfVertices() : 1;
  _IndexOfFirstU.resize(_NU);
  _IndexOfLastU.resize(_NU);
  _PosOfFirstDU.resize(_NU);
  _PosOfFirstBU.resize(_NU);
  // GetIMinMax counts vertices from 1, the tables from 0. Each row's offset is recorded before its
  // size is added. With U ranges 0..1, 0..2 and 1..2, the scalar D rows start at 0, 1 and 3 and
  // _SizeD is 5; the B rows start at 0, 2 and 5 and _SizeB is 7.
  for (int i = 0; i < _NU; ++i) {
    int first = 0, last = 0;
    _UBB->GetIMinMax(i + 1, first, last);
    _IndexOfFirstU[i] = first - 1;
    _IndexOfLastU[i] = last - 1;
    _PosOfFirstDU[i] = _SizeD;
    _PosOfFirstBU[i] = _SizeB;
    const int lower = i - _IndexOfFirstU[i] + 1, full = _IndexOfLastU[i] - _IndexOfFirstU[i] + 1;
    // The block of a point with itself is packed in 6 values instead of 9, hence 3 fewer per row;
    // a row with two lower couplings takes 15.
    _SizeD += _Coupled ? 9 * lower - 3 : lower;
    _SizeB += _Coupled ? 9 * full : full;
  }
  _IndexOfFirstV.resize(_NV);
  _FVIndexOnTab.resize(_NV);
  int position = 0;
  for (int k = 0; k < _NV; ++k) {
    int first = 1, last = 1;
    if (_VBB) _VBB->GetIMinMax(k + 1, first, last);
    _IndexOfFirstV[k] = first - 1;
    _FVIndexOnTab[k] = position;
    // The B blocks of a V row come first and its D block last. With _SizeB 7, _SizeD 5 and two
    // coupled V vertices, the rows start at 0 and 5, and the array holds 17 coefficients.
    position += (k - _IndexOfFirstV[k]) * _SizeB + _SizeD;
    _NbVPairs += k - _IndexOfFirstV[k] + 1;
  }
  _TabOfCoeff.assign(position, 0.0);
  _Valid = true;
}

// A copy gets its own coefficients and tables but shares the two basis pointers, which the
// destructor doesn't free.
QORFESparseLSCMatrix::QORFESparseLSCMatrix(const QORFESparseLSCMatrix& iCopy) = default;
QORFESparseLSCMatrix::~QORFESparseLSCMatrix() = default;

QORFEMatrix* QORFESparseLSCMatrix::Clone() {
  return new QORFESparseLSCMatrix(*this);
}

int QORFESparseLSCMatrix::Reset() {
  std::fill(_TabOfCoeff.begin(), _TabOfCoeff.end(), 0.0);
  return kSuccess;
}

// Writes t times this matrix into oM, leaving this one unchanged. Only type and coefficient count
// are checked; the caller must see that the patterns agree.
int QORFESparseLSCMatrix::Multiply(QORFEMatrix* oM, double t) {
  if (!oM || oM->GetMatrixType() != 1) return kFailure;
  auto& out = static_cast<QORFESparseLSCMatrix&>(*oM);
  if (out._TabOfCoeff.size() != _TabOfCoeff.size())
    return SurfGeoErrorMessg("*** BUG QORFESparseLSCMatrix::Multiply different size", kFailure,
                             QOR_HERE);
  if (IsUnitShortcut(t)) {
    out._TabOfCoeff = _TabOfCoeff;
    return kSuccess;
  }
  for (size_t k = 0; k < _TabOfCoeff.size(); ++k) out._TabOfCoeff[k] = t * _TabOfCoeff[k];
  return kSuccess;
}

int QORFESparseLSCMatrix::Scale(double t) {
  if (IsUnitShortcut(t)) return kSuccess;
  for (double& c : _TabOfCoeff) c *= t;
  return kSuccess;
}

int QORFESparseLSCMatrix::Add(QORFEMatrix* iM, double t) {
  if (!iM) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The type is tested before each cast, since the cast itself checks nothing. A tensor product
  // has a different layout and can't be added element by element.
  if (iM->GetMatrixType() == 0) return AddTensorProduct(static_cast<QORFESparsePPMatrix&>(*iM), t);
  if (iM->GetMatrixType() != 1) return SurfGeoErrorMessg(" wrong Multiply  ", kFailure, QOR_HERE);
  if (IsUnitShortcut(t)) return Add(iM);
  const auto& other = static_cast<const QORFESparseLSCMatrix&>(*iM);
  if (other._TabOfCoeff.size() != _TabOfCoeff.size())
    return SurfGeoErrorMessg(" Multiply different size ", kFailure, QOR_HERE);
  // Equal counts don't prove equal forms: one three-component point takes 6 coefficients, as does
  // a scalar curve matrix with three fully coupled vertices.
  if (other._Coupled != _Coupled)
    return SurfGeoErrorMessg(" InCoherence de structure des 2 matrix ", kFailure, QOR_HERE);
  for (size_t k = 0; k < _TabOfCoeff.size(); ++k) _TabOfCoeff[k] += t * other._TabOfCoeff[k];
  return kSuccess;
}

int QORFESparseLSCMatrix::Add(QORFEMatrix* iM) {
  if (!iM) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (iM->GetMatrixType() == 0)
    return AddTensorProduct(static_cast<QORFESparsePPMatrix&>(*iM), 1.0);
  if (iM->GetMatrixType() != 1) return kFailure;
  const auto& other = static_cast<const QORFESparseLSCMatrix&>(*iM);
  if (other._TabOfCoeff.size() != _TabOfCoeff.size())
    return SurfGeoErrorMessg(" Multiply different size ", kFailure, QOR_HERE);
  if (other._Coupled != _Coupled)
    return SurfGeoErrorMessg(" InCoherence de structure des 2 matrix ", kFailure, QOR_HERE);
  for (size_t k = 0; k < _TabOfCoeff.size(); ++k) _TabOfCoeff[k] += other._TabOfCoeff[k];
  return kSuccess;
}

// A tensor-product coefficient of U pair (i, j), j < i, and V pair (k, l), l < k, stands for
// the entries ((k,i),(l,j)) and ((k,j),(l,i)): two places of the B block. In the
// three-component form the energy acts alike on x, y and z: the block diagonals.
int QORFESparseLSCMatrix::AddTensorProduct(const QORFESparsePPMatrix& iP, double t) {
  // The source is read in its own storage order, one step of v per coefficient, while the loops
  // run over this matrix's pattern. Both must therefore come from the same U and V couplings, or
  // values would land on the wrong entries.
  QOR_REQUIRE_AS(iP.GetCoefficientCount() > 0, "NULL!=fmM");
  const double* v = const_cast<QORFESparsePPMatrix&>(iP).GetCoefficients();
  for (int k = 0; k < _NV; ++k)
    for (int l = _IndexOfFirstV[k]; l <= k; ++l)
      for (int i = 0; i < _NU; ++i)
        for (int j = _IndexOfFirstU[i]; j <= i; ++j, ++v) {
          const double value = t * *v;
          AddAt(k, l, i, j, value);
          // For l = k the mirrored entry lies in the upper triangle, which isn't stored; for j = i
          // it is the same entry and would be counted twice. With (k, l) = (1, 0) and (i, j) = (2,
          // 1), the value goes to ((1,2),(0,1)) and ((1,1),(0,2)).
          if (l < k && j < i) AddAt(k, l, j, i, value);
        }
  return kSuccess;
}

int QORFESparseLSCMatrix::MultiplyVector(const double* x, double* y) {
  if (!x || !y) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The two products only accumulate into y, so it must start at zero. As x is read afterwards,
  // the two arrays must not overlap.
  std::fill(y, y + GetSizeOfMatrix(), 0.0);
  if (_Coupled)
    MultiplyCoupled(x, y);
  else
    MultiplyScalar(x, y);
  return kSuccess;
}

void QORFESparseLSCMatrix::MultiplyScalar(const double* x, double* y) const {
  const double* a = _TabOfCoeff.data();
  for (int k = 0; k < _NV; ++k) {
    const double* xk = x + static_cast<size_t>(k) * _NU;
    double* yk = y + static_cast<size_t>(k) * _NU;
    for (int l = _IndexOfFirstV[k]; l < k; ++l) {
      const double* xl = x + static_cast<size_t>(l) * _NU;
      double* yl = y + static_cast<size_t>(l) * _NU;
      for (int i = 0; i < _NU; ++i)
        for (int j = _IndexOfFirstU[i]; j <= _IndexOfLastU[i]; ++j, ++a) {
          // The transposed entry ((l,j),(k,i)) isn't stored, so the same coefficient also feeds
          // row (l, j).
          yk[i] += *a * xl[j];
          yl[j] += *a * xk[i];
        }
    }
    for (int i = 0; i < _NU; ++i) {
      for (int j = _IndexOfFirstU[i]; j < i; ++j, ++a) {
        yk[i] += *a * xk[j];
        yk[j] += *a * xk[i];
      }
      // The diagonal coefficient closes each D row and is applied once, outside the loop that
      // mirrors the others.
      yk[i] += *a * xk[i];
      ++a;
    }
  }
}

namespace {

// y_p += M x_q and y_q += Mᵀ x_p for a row-major 3×3 block M.
inline void AddBlock(const double* m, const double* xp, const double* xq, double* yp, double* yq) {
  for (int r = 0; r < 3; ++r) {
    yp[r] += m[3 * r] * xq[0] + m[3 * r + 1] * xq[1] + m[3 * r + 2] * xq[2];
    // The transpose reads column r of the block: for r = 1, entries 1, 4 and 7.
    yq[r] += m[r] * xp[0] + m[3 + r] * xp[1] + m[6 + r] * xp[2];
  }
}

// y_p += M x_p for the packed lower triangle of a symmetric 3×3 block.
inline void AddPackedBlock(const double* m, const double* xp, double* yp) {
  // Entries 1, 3 and 4 are off the diagonal and each serve two rows; 0, 2 and 5 are the diagonal.
  yp[0] += m[0] * xp[0] + m[1] * xp[1] + m[3] * xp[2];
  yp[1] += m[1] * xp[0] + m[2] * xp[1] + m[4] * xp[2];
  yp[2] += m[3] * xp[0] + m[4] * xp[1] + m[5] * xp[2];
}

}  // namespace

void QORFESparseLSCMatrix::MultiplyCoupled(const double* x, double* y) const {
  const double* a = _TabOfCoeff.data();
  for (int k = 0; k < _NV; ++k) {
    for (int l = _IndexOfFirstV[k]; l < k; ++l)
      for (int i = 0; i < _NU; ++i) {
        const size_t p = 3 * (static_cast<size_t>(k) * _NU + i);
        for (int j = _IndexOfFirstU[i]; j <= _IndexOfLastU[i]; ++j, a += 9) {
          const size_t q = 3 * (static_cast<size_t>(l) * _NU + j);
          AddBlock(a, x + p, x + q, y + p, y + q);
        }
      }
    for (int i = 0; i < _NU; ++i) {
      const size_t p = 3 * (static_cast<size_t>(k) * _NU + i);
      for (int j = _IndexOfFirstU[i]; j < i; ++j, a += 9) {
        const size_t q = 3 * (static_cast<size_t>(k) * _NU + j);
        AddBlock(a, x + p, x + q, y + p, y + q);
      }
      AddPackedBlock(a, x + p, y + p);
      // The packed diagonal block advances the pointer by 6, not 9; any other step would shift
      // every later block.
      a += 6;
    }
  }
}

// Row P of the band receives its B-block rows (columns of the earlier V rows) and its
// D-block row; in the three-component form each block row r of point p is row 3p + r.
int QORFESparseLSCMatrix::CopyToBandMatrix(QORFEBandSymMatrix* ioM) {
  if (!ioM) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORMathNxNBandSymMatrix* band = ioM->GetBandSymMatrix();
  if (!band) return staticErrorPtrNULL(QOR_HERE, kFailure);
  band->Reset();
  double* coefficients = band->GetBandSymCoef();
  if (!coefficients) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The reset has already been done here, so a band mismatch doesn't leave the target's former
  // values in place.
  if (band->GetBandOfMatrix() != _Band)
    return SurfGeoErrorMessg(" bands des matrices differentes ", kFailure, QOR_HERE);
  const int stride = _Coupled ? 3 : 1;
  auto put = [&](int iRow, int iColumn, double iValue) {
    coefficients[band->IndexOf(iRow, iColumn)] = iValue;
  };
  for (int k = 0; k < _NV; ++k)
    for (int l = _IndexOfFirstV[k]; l <= k; ++l)
      for (int i = 0; i < _NU; ++i) {
        const int p = k * _NU + i;
        // Either bound keeps q ≤ p, so only the lower triangle is written: an earlier V row puts q
        // below k·NU whatever j is. With NU = 4, point (2, 1) and point (1, 3) give p = 9 and q =
        // 7.
        const int last = l < k ? _IndexOfLastU[i] : i;
        for (int j = _IndexOfFirstU[i]; j <= last; ++j) {
          const int q = l * _NU + j;
          const double* m = _TabOfCoeff.data() + Position(k, l, i, j);
          if (!_Coupled) {
            put(p, q, *m);
          } else if (p == q) {
            for (int r = 0; r < 3; ++r)
              for (int c = 0; c <= r; ++c) put(3 * p + r, 3 * p + c, m[r * (r + 1) / 2 + c]);
          } else {
            for (int r = 0; r < 3; ++r)
              for (int c = 0; c < 3; ++c) put(stride * p + r, stride * q + c, m[3 * r + c]);
          }
        }
      }
  return kSuccess;
}
