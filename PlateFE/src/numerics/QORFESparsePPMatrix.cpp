#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"

#include <algorithm>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

// Loops a degree long: the vectoriser's set-up costs more than it saves (GCC only; other
// compilers keep their default).
#if defined(__GNUC__) && !defined(__clang__)
#define QOR_SCALAR_LOOPS __attribute__((optimize("no-tree-vectorize")))
#else
#define QOR_SCALAR_LOOPS
#endif

namespace {

// first(i) = first coupled vertex − 1, pos(i) = running number of pairs before row i.
int BuildPattern(const QORSingleVarBB* iBasis, std::vector<int>& oFirst, std::vector<int>& oPos) {
  const int n = iBasis ? iBasis->GetNumberOfVertices() : 1;
  oFirst.assign(n, 0);
  oPos.assign(n, 0);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    int first = i + 1, last = i + 1;
    if (iBasis) iBasis->GetIMinMax(i + 1, first, last);
    oFirst[i] = first - 1;
    oPos[i] = count;
    count += i + 1 - first + 1;
  }
  return count;
}

}  // namespace

QORFESparsePPMatrix::QORFESparsePPMatrix(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, int iBand,
                                         int iCodeLevel)
    : _UBB(iUBB), _VBB(iVBB), _Band(iBand), _CodeLevel(iCodeLevel) {
  QOR_REQUIRE_AS(nullptr != _UBB, "NULL != _UBB");
  _NU = _UBB->GetNumberOfVertices();
  _NV = _VBB ? _VBB->GetNumberOfVertices() : 1;
  _SizeU = BuildPattern(_UBB, _FirstU, _PosU);
  _SizeV = BuildPattern(_VBB, _FirstV, _PosV);
  _TabOfCoeff.assign(static_cast<size_t>(_SizeU) * _SizeV, 0.0);
  // below(j): the last row i that covers column j wins, giving lastU(j) − j.
  _NbOfElmUnderJcolU.assign(_NU, 0);
  for (int i = 0; i < _NU; ++i)
    for (int j = _FirstU[i]; j < i; ++j) _NbOfElmUnderJcolU[j] = i - j;
  _SymStart.assign(_NU, 0);
  for (int j = 0; j < _NU; ++j) {
    _SymStart[j] = static_cast<int>(_SymIndexU.size());
    for (int r = 1; r <= _NbOfElmUnderJcolU[j]; ++r)
      _SymIndexU.push_back(_PosU[j + r] + j - _FirstU[j + r]);
  }
  _Valid = true;
  _LowerCount = _SizeU * _SizeV + (_SizeU - _NU) * (_SizeV - _NV);
}

QORFESparsePPMatrix::QORFESparsePPMatrix(const QORFESparsePPMatrix& iCopy) = default;
QORFESparsePPMatrix::~QORFESparsePPMatrix() = default;

QORFEMatrix* QORFESparsePPMatrix::Clone() {
  return new QORFESparsePPMatrix(*this);
}

int QORFESparsePPMatrix::Multiply(QORFEMatrix* oM, double t) {
  if (!oM) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (oM->GetMatrixType() != 0) return kFailure;
  auto& out = static_cast<QORFESparsePPMatrix&>(*oM);
  if (out._TabOfCoeff.size() != _TabOfCoeff.size()) {
    QORHYXOutput::GetOut() << "*** BUG QORFESparsePPMatrix:: iM =  this * t : different size"
                           << QORendl;
    return kFailure;
  }
  if (IsUnitShortcut(t)) {
    out._TabOfCoeff = _TabOfCoeff;
    return kSuccess;
  }
  for (size_t k = 0; k < _TabOfCoeff.size(); ++k) out._TabOfCoeff[k] = t * _TabOfCoeff[k];
  return kSuccess;
}

int QORFESparsePPMatrix::Scale(double t) {
  if (IsUnitShortcut(t)) return kSuccess;
  for (double& c : _TabOfCoeff) c *= t;
  return kSuccess;
}

int QORFESparsePPMatrix::Add(QORFEMatrix* iM, double t) {
  if (!iM || iM->GetMatrixType() != 0) return kFailure;
  if (IsUnitShortcut(t)) return Add(iM);
  const auto& other = static_cast<const QORFESparsePPMatrix&>(*iM);
  if (other._TabOfCoeff.size() != _TabOfCoeff.size()) {
    QORHYXOutput::GetOut() << "*** BUG QORFESparsePPMatrix::Add: different size" << QORendl;
    return kFailure;
  }
  for (size_t k = 0; k < _TabOfCoeff.size(); ++k) _TabOfCoeff[k] += t * other._TabOfCoeff[k];
  return kSuccess;
}

int QORFESparsePPMatrix::Add(QORFEMatrix* iM) {
  if (!iM || iM->GetMatrixType() != 0) return kFailure;
  const auto& other = static_cast<const QORFESparsePPMatrix&>(*iM);
  if (other._TabOfCoeff.size() != _TabOfCoeff.size()) {
    QORHYXOutput::GetOut() << "*** BUG QORFESparsePPMatrix::Add: different size" << QORendl;
    return kFailure;
  }
  for (size_t k = 0; k < _TabOfCoeff.size(); ++k) _TabOfCoeff[k] += other._TabOfCoeff[k];
  return kSuccess;
}

int QORFESparsePPMatrix::Reset() {
  std::fill(_TabOfCoeff.begin(), _TabOfCoeff.end(), 0.0);
  return kSuccess;
}

namespace {

// One block (k, l) of the product, l <= k, its coefficients read in storage order from
// ioA: each off-diagonal coefficient of an off-diagonal block updates the four entries it
// stands for, (k i, l j), (l j, k i), (l i, k j), (k j, l i); in a diagonal block (l = k,
// iXl = iXk, ioYl = ioYk) those are two, each once. The sums of row i's own entries are
// carried in registers: every entry of every vector receives its terms in storage order,
// as it would alone. @return the coefficient after the block.
template <int C, bool kDiagonal>
QOR_SCALAR_LOOPS const double* MultiplyBlockPair(const double* ioA, const int* iFirstU, int iNU,
                                                 std::size_t iN, const double* iXk,
                                                 const double* iXl, double* ioYk, double* ioYl) {
  for (int i = 0; i < iNU; ++i) {
    double xki[C], xli[C], yki[C], yli[C];
    for (int c = 0; c < C; ++c) {
      xki[c] = iXk[c * iN + i];
      yki[c] = ioYk[c * iN + i];
      if constexpr (!kDiagonal) {
        xli[c] = iXl[c * iN + i];
        yli[c] = ioYl[c * iN + i];
      }
    }
    for (int j = iFirstU[i]; j < i; ++j, ++ioA)
      for (int c = 0; c < C; ++c) {
        yki[c] += *ioA * iXl[c * iN + j];
        ioYl[c * iN + j] += *ioA * xki[c];
        if constexpr (!kDiagonal) {
          yli[c] += *ioA * iXk[c * iN + j];
          ioYk[c * iN + j] += *ioA * xli[c];
        }
      }
    for (int c = 0; c < C; ++c) {
      if constexpr (kDiagonal) {
        ioYk[c * iN + i] = yki[c] + *ioA * xki[c];
      } else {
        ioYk[c * iN + i] = yki[c] + *ioA * xli[c];
        ioYl[c * iN + i] = yli[c] + *ioA * xki[c];
      }
    }
    ++ioA;
  }
  return ioA;
}

}  // namespace

// y_c = A·x_c for C vectors of N values side by side (x_c at x + c·N), in one pass over
// the coefficients, block pair by block pair. The inner runs are a degree long, too short
// for vector code to pay its set-up.
template <int C>
QOR_SCALAR_LOOPS void QORFESparsePPMatrix::MultiplyBlock(const double* x, double* y) const {
  const int nu = _NU;
  const size_t n = static_cast<size_t>(nu) * _NV;
  std::fill(y, y + C * n, 0.0);
  const double* a = _TabOfCoeff.data();
  for (int k = 0; k < _NV; ++k) {
    const double* xk = x + static_cast<size_t>(k) * nu;
    double* yk = y + static_cast<size_t>(k) * nu;
    for (int l = _FirstV[k]; l < k; ++l)
      a = MultiplyBlockPair<C, false>(a, _FirstU.data(), nu, n, xk, x + static_cast<size_t>(l) * nu,
                                      yk, y + static_cast<size_t>(l) * nu);
    a = MultiplyBlockPair<C, true>(a, _FirstU.data(), nu, n, xk, xk, yk, yk);
  }
}

int QORFESparsePPMatrix::MultiplyVector(const double* x, double* y) {
  if (!x || !y) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  MultiplyBlock<1>(x, y);
  return kSuccess;
}

int QORFESparsePPMatrix::MultiplyVectorsXYZ(const double* x, double* y) {
  if (!x || !y) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  MultiplyBlock<3>(x, y);
  return kSuccess;
}

// Band row r = k·NU + i receives, for each V column l ≤ k, the U columns j ≤ i of its own
// coefficients and, when l < k, the columns i + r' stored under the mirrored U pair.
int QORFESparsePPMatrix::FillMatrix(QORMathNxNBandSymMatrix* ioM) {
  if (!_Valid) return 0;
  if (!ioM) return staticErrorPtrNULL(QOR_HERE, 0);
  if (ioM->GetBandOfMatrix() != _Band) {
    QORHYXOutput::GetOut()
        << " ******BUG : QORFESparsePPMatrix::FillMatrix : _B != iM->GetBandOfMatrix() " << QORendl;
    return 0;
  }
  ioM->Reset();
  double* band = ioM->GetBandSymCoef();
  if (!band) return staticErrorPtrNULL(QOR_HERE, 0);
  for (int k = 0; k < _NV; ++k)
    for (int i = 0; i < _NU; ++i) {
      const int row = k * _NU + i;
      for (int l = _FirstV[k]; l <= k; ++l) {
        const double* block =
            _TabOfCoeff.data() + static_cast<size_t>(_PosV[k] + l - _FirstV[k]) * _SizeU;
        for (int j = _FirstU[i]; j <= i; ++j)
          band[ioM->IndexOf(row, l * _NU + j)] = block[_PosU[i] + j - _FirstU[i]];
        if (l == k) continue;
        for (int r = 1; r <= _NbOfElmUnderJcolU[i]; ++r)
          band[ioM->IndexOf(row, l * _NU + i + r)] = block[GetSymIndexU(i, r)];
      }
    }
  return 1;
}

int QORFESparsePPMatrix::FillMatrix(QORFEBandSymMatrix* ioM) {
  if (!_Valid) return 0;
  if (!ioM) return staticErrorPtrNULL(QOR_HERE, 0);
  return FillMatrix(ioM->GetBandSymMatrix());
}
