#include "PlateFE/src/numerics/QORFESolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORRudSkyLine.h"
#include "math/QORTolerance.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

constexpr int kBandType = 2, kLSCType = 1, kPPType = 0;

// The lower triangle by rows, as QORRudSkyLine takes it: row starts from 0, columns from 1.
struct CompressedRows {
  std::vector<int> rowStart{0};
  std::vector<int> columns;
  std::vector<double> values;

  void Reserve(std::size_t iCount, int iN) {
    rowStart.reserve(static_cast<std::size_t>(iN) + 1);
    columns.reserve(iCount);
    values.reserve(iCount);
  }
  // Entries come row after row, columns (from 0) increasing within a row.
  void Add(int iRow, int iColumn, double iValue) {
    while (static_cast<int>(rowStart.size()) <= iRow)
      rowStart.push_back(static_cast<int>(columns.size()));
    columns.push_back(iColumn + 1);
    values.push_back(iValue);
  }
  void Finish(int iN) {
    while (static_cast<int>(rowStart.size()) <= iN)
      rowStart.push_back(static_cast<int>(columns.size()));
  }
  int Factorize(QORRudSkyLine& ioSolver, int iN) const {
    return ioSolver.Factorize(iN, static_cast<int>(values.size()), rowStart.data(), columns.data(),
                              values.data());
  }
};

// Row traversals of the lower triangle, one per storage: visit (row, column, value) for
// every stored entry, row after row, columns increasing.

// Band: row r holds columns max(0, r − B + 1) .. r.
template <class Visit>
void VisitBand(QORMathNxNBandSymMatrix& iM, Visit&& iVisit) {
  const int n = iM.GetSize(), b = iM.GetBandOfMatrix();
  const double* coef = iM.GetBandSymCoef();
  for (int r = 0; r < n; ++r) {
    const int first = r - b + 1 > 0 ? r - b + 1 : 0;
    const double* row = coef + iM.IndexOf(r, first);
    for (int c = first; c <= r; ++c) iVisit(r, c, row[c - first]);
  }
}

// Scalar linear-constraint storage: row k·NU + i takes, for each earlier V vertex l, the
// full U block row (columns firstU(i) .. lastU(i)), then its own diagonal block up to i.
template <class Visit>
void VisitLSCScalar(QORFESparseLSCMatrix& iM, Visit&& iVisit) {
  const int nu = iM.GetNU(), nv = iM.GetNV();
  const double* coef = iM.GetCoefficients();
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < nu; ++i) {
      const int row = k * nu + i;
      for (int l = iM.GetFirstV(k); l < k; ++l)
        for (int j = iM.GetFirstU(i); j <= iM.GetLastU(i); ++j)
          iVisit(row, l * nu + j, coef[iM.Position(k, l, i, j)]);
      for (int j = iM.GetFirstU(i); j <= i; ++j)
        iVisit(row, k * nu + j, coef[iM.Position(k, k, i, j)]);
    }
}

// Three-component storage: row 3(k·NU + i) + r takes row r of each 3 × 3 block, and of the
// point's own packed block the columns c ≤ r.
template <class Visit>
void VisitLSCCoupled(QORFESparseLSCMatrix& iM, Visit&& iVisit) {
  const int nu = iM.GetNU(), nv = iM.GetNV();
  const double* coef = iM.GetCoefficients();
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < nu; ++i)
      for (int r = 0; r < 3; ++r) {
        const int row = 3 * (k * nu + i) + r;
        const auto block = [&](int l, int j) {
          const double* b = coef + iM.Position(k, l, i, j);
          for (int c = 0; c < 3; ++c) iVisit(row, 3 * (l * nu + j) + c, b[3 * r + c]);
        };
        for (int l = iM.GetFirstV(k); l < k; ++l)
          for (int j = iM.GetFirstU(i); j <= iM.GetLastU(i); ++j) block(l, j);
        for (int j = iM.GetFirstU(i); j < i; ++j) block(k, j);
        const double* own = coef + iM.Position(k, k, i, i);
        for (int c = 0; c <= r; ++c) iVisit(row, 3 * (k * nu + i) + c, own[r * (r + 1) / 2 + c]);
      }
}

// Tensor-product storage: for an earlier V vertex l, the U pairs (i, j), j ≤ i, then the
// pairs (j, i) of the U vertices below i, found through the symmetric index table; then
// the diagonal V pair up to i.
template <class Visit>
void VisitPP(QORFESparsePPMatrix& iM, Visit&& iVisit) {
  const int nu = iM.GetNU(), nv = iM.GetNV();
  const double* coef = iM.GetCoefficients();
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < nu; ++i) {
      const int row = k * nu + i;
      for (int l = iM.GetFirstV(k); l < k; ++l) {
        for (int j = iM.GetFirstU(i); j <= i; ++j)
          iVisit(row, l * nu + j, coef[iM.Index(k, l, i, j)]);
        const int vBlock = (iM.GetPosV(k) + l - iM.GetFirstV(k)) * iM.GetSizeU();
        for (int r = 1; r <= iM.GetBelowU(i); ++r)
          iVisit(row, l * nu + i + r, coef[vBlock + iM.GetSymIndexU(i, r)]);
      }
      for (int j = iM.GetFirstU(i); j <= i; ++j)
        iVisit(row, k * nu + j, coef[iM.Index(k, k, i, j)]);
    }
}

// The stored entries of any storage, through the traversal of its type.
template <class Visit>
void VisitLowerTriangle(QORFEMatrix& iM, Visit&& iVisit) {
  switch (iM.GetMatrixType()) {
    case kBandType:
      VisitBand(*static_cast<QORFEBandSymMatrix&>(iM).GetBandSymMatrix(), iVisit);
      break;
    case kLSCType:
      if (iM.IsCoupledXYZ())
        VisitLSCCoupled(static_cast<QORFESparseLSCMatrix&>(iM), iVisit);
      else
        VisitLSCScalar(static_cast<QORFESparseLSCMatrix&>(iM), iVisit);
      break;
    default:
      VisitPP(static_cast<QORFESparsePPMatrix&>(iM), iVisit);
      break;
  }
}

// Which stored entries enter the factorisation: zeros are dropped from the band and the
// three-component storages, near-zeros from the scalar linear-constraint one, and the
// tensor-product storage passes all. Read once per conversion, not per entry.
class KeepRule {
 public:
  explicit KeepRule(QORFEMatrix& iM) {
    const int type = iM.GetMatrixType();
    if (type == kPPType) {
      _Rule = Rule::kAll;
    } else if (type == kLSCType && !iM.IsCoupledXYZ()) {
      _Rule = Rule::kAboveEpsilon;
      _Epsilon = QORGetDefaultTolerance()->GetEpsilon();
    }
  }
  bool operator()(double iValue) const noexcept {
    switch (_Rule) {
      case Rule::kAll:
        return true;
      case Rule::kAboveEpsilon:
        return std::abs(iValue) > _Epsilon;
      default:
        return iValue != 0.0;  // a value that is not a number enters, and fails there
    }
  }

 private:
  enum class Rule { kNonZero, kAboveEpsilon, kAll };
  Rule _Rule = Rule::kNonZero;
  double _Epsilon = 0.0;
};

bool HasStorage(QORFEMatrix& iM) {
  switch (iM.GetMatrixType()) {
    case kBandType:
      return static_cast<QORFEBandSymMatrix&>(iM).GetBandSymMatrix() != nullptr;
    case kLSCType:
      return static_cast<QORFESparseLSCMatrix&>(iM).IsValid();
    default:
      return static_cast<QORFESparsePPMatrix&>(iM).IsValid();
  }
}

void TraceLine(const char* iText) {
  QORHYXOutput::GetOut() << iText << QORendl;
}

// The system of the active unknowns, fixed values moved to the right-hand side. Works on
// band or tensor-product storages through their traversal (every stored entry when
// iKeepZeros, else the non-zero ones).
int SolveActive(QORFEMatrix& iM, int iN, double** ioXYZ, const int* iActive, bool iKeepZeros,
                const char* iFailure) {
  std::vector<int> local(iN, -1), global;
  for (int u = 0; u < iN; ++u)
    if (iActive[u]) {
      local[u] = static_cast<int>(global.size());
      global.push_back(u);
    }
  const int nActive = static_cast<int>(global.size());
  CompressedRows rows;
  VisitLowerTriangle(iM, [&](int r, int c, double v) {
    if (local[r] >= 0 && local[c] >= 0 && (iKeepZeros || v != 0.0)) rows.Add(local[r], local[c], v);
  });
  rows.Finish(nActive);
  QORRudSkyLine skyLine;
  if (const int code = rows.Factorize(skyLine, nActive); code != 0) {
    TraceLine(iFailure);
    return code;
  }
  std::vector<double> x[3];
  for (int d = 0; d < 3; ++d) {
    x[d].resize(nActive);
    for (int u = 0; u < nActive; ++u) x[d][u] = ioXYZ[d][global[u]];
  }
  // Rows in order: an active unknown meets its couplings below it (its own row) before
  // those above it (later rows).
  VisitLowerTriangle(iM, [&](int r, int c, double v) {
    if (local[r] >= 0 && local[c] < 0)
      for (int d = 0; d < 3; ++d) x[d][local[r]] -= v * ioXYZ[d][c];
    else if (local[c] >= 0 && local[r] < 0)
      for (int d = 0; d < 3; ++d) x[d][local[c]] -= v * ioXYZ[d][r];
  });
  double* vectors[3] = {x[0].data(), x[1].data(), x[2].data()};
  if (const int code = skyLine.MultiSolve(nActive, 3, vectors); code != 0) return code;
  for (int d = 0; d < 3; ++d)
    for (int u = 0; u < nActive; ++u) ioXYZ[d][global[u]] = x[d][u];
  return kSuccess;
}

// Two passes over one traversal: the count, then the entries, handed over as compressed
// rows.
int FactorizeCompressed(QORFEMatrix& iM, int iN, QORRudSkyLine& ioSkyLine) {
  const KeepRule kept(iM);
  std::size_t count = 0;
  VisitLowerTriangle(iM, [&](int, int, double v) { count += kept(v) ? 1 : 0; });
  CompressedRows rows;
  rows.Reserve(count, iN);
  VisitLowerTriangle(iM, [&](int r, int c, double v) {
    if (kept(v)) rows.Add(r, c, v);
  });
  rows.Finish(iN);
  return rows.Factorize(ioSkyLine, iN);
}

// The tensor-product storage keeps every stored entry, so its profile is its pattern: row
// k·NU + i starts at column firstV(k)·NU + firstU(i). The entries go straight into the
// factor's rows, in the order and at the places of the row traversal, which gives the
// runs of that traversal whole: the U pairs (i, j) of a V pair lie side by side in the
// storage and in the row, and so do the columns of the mirrored pairs (j, i).
int FactorizeInPlace(QORFESparsePPMatrix& iM, QORRudSkyLine& ioSkyLine) {
  const int nu = iM.GetNU(), nv = iM.GetNV(), sizeU = iM.GetSizeU();
  std::vector<int> first(static_cast<std::size_t>(nu) * nv);
  for (int k = 0; k < nv; ++k)
    for (int i = 0; i < nu; ++i) first[k * nu + i] = iM.GetFirstV(k) * nu + iM.GetFirstU(i);
  if (const int code = ioSkyLine.LayOut(nu * nv, first); code != 0) return code;
  const double* coef = iM.GetCoefficients();
  for (int k = 0; k < nv; ++k) {
    const int firstV = iM.GetFirstV(k);
    for (int i = 0; i < nu; ++i) {
      const int row = k * nu + i, firstU = iM.GetFirstU(i), below = iM.GetBelowU(i);
      const int pairs = i - firstU + 1;
      double* out = ioSkyLine.Row(row);  // column first[row] + t at out[t]
      for (int l = firstV; l <= k; ++l) {
        const double* vBlock = coef + static_cast<std::size_t>(iM.GetPosV(k) + l - firstV) * sizeU;
        const double* own = vBlock + iM.GetPosU(i);
        for (int t = 0; t < pairs; ++t) out[t] += own[t];
        out += pairs;
        if (l == k) break;
        for (int r = 1; r <= below; ++r) out[r - 1] += vBlock[iM.GetSymIndexU(i, r)];
        out += nu - pairs;  // to column (l + 1)·NU + firstU(i)
      }
    }
  }
  return ioSkyLine.FactorizeLaidOut();
}

}  // namespace

QORFESolver::QORFESolver(QORFEMatrix* iMatrix) : _FeMatrix(iMatrix) {
  QOR_REQUIRE_AS(_FeMatrix != nullptr, "NULL != _FeMatrix");
  const int type = _FeMatrix->GetMatrixType();
  QOR_REQUIRE_AS(type == kPPType || type == kLSCType || type == kBandType, "1 == 0");
  _N = _FeMatrix->GetSizeOfMatrix();
}

QORFESolver::~QORFESolver() = default;

int QORFESolver::Factorize() {
  _SkyLine.reset();
  _Factorized = 0;
  if (!_FeMatrix || !HasStorage(*_FeMatrix)) return staticErrorPtrNULL(QOR_HERE, kFailure);
  int code = kFailure;
  try {
    _SkyLine = std::make_unique<QORRudSkyLine>();
    code = _FeMatrix->GetMatrixType() == kPPType
               ? FactorizeInPlace(static_cast<QORFESparsePPMatrix&>(*_FeMatrix), *_SkyLine)
               : FactorizeCompressed(*_FeMatrix, _N, *_SkyLine);
  } catch (const std::bad_alloc&) {
    _SkyLine.reset();
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  if (code == 0) _Factorized = 1;
  return code;
}

int QORFESolver::Solve(const double* iRhs, double* oSol) {
  if (!iRhs || !oSol) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double* rhs[] = {iRhs};
  double* sol[] = {oSol};
  return Solve(1, rhs, sol);
}

int QORFESolver::Solve(int nRhs, const double** iRhs, double** oSol) {
  if (!iRhs || !oSol || nRhs < 0) return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (int v = 0; v < nRhs; ++v)
    if (!iRhs[v] || !oSol[v]) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_N > 0)  // an empty matrix has the size −1
    for (int v = 0; v < nRhs; ++v)
      if (oSol[v] != iRhs[v]) std::copy(iRhs[v], iRhs[v] + _N, oSol[v]);
  if (!_Factorized)
    if (const int code = Factorize(); code != 0) {
      TraceLine("**** QORFESolver::Solve FAILED");
      return code;
    }
  if (const int code = _SkyLine->MultiSolve(_N, nRhs, oSol); code != 0) {
    TraceLine("**** QORFESolver::Solve FAILED");
    return code;
  }
  return kSuccess;
}

int QORFESolver::LocalSolve(double** ioXYZ, const int* iActive, int nActive) {
  if (!ioXYZ || !ioXYZ[0] || !ioXYZ[1] || !ioXYZ[2] || !iActive || nActive < 0)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  int result = kFailure;
  try {
    switch (_FeMatrix->GetMatrixType()) {
      case kBandType:
        result = HasStorage(*_FeMatrix)
                     ? SolveActive(*_FeMatrix, _N, ioXYZ, iActive, false,
                                   "******* Band:LocalSkyLineSolver.Factorize : FAILED")
                     : kFailure;
        break;
      case kPPType:
        result = SolveActive(*_FeMatrix, _N, ioXYZ, iActive, true,
                             "*********LocalSkyLineSolver.Factorize : FAILED");
        break;
      default: {
        if (_FeMatrix->IsCoupledXYZ()) break;  // no local solve on three components
        QORFEBandSymMatrix band(_N, _FeMatrix->GetBandOfMatrix());
        band.Reset();
        auto& lsc = static_cast<QORFESparseLSCMatrix&>(*_FeMatrix);
        if (const int code = lsc.CopyToBandMatrix(&band); code != 0) {
          result = SurfGeoErrorMessg("**** QORFESolver::LocalSolve FAILED  :", code, QOR_HERE);
          break;
        }
        result = SolveActive(band, _N, ioXYZ, iActive, false,
                             "******* Band:LocalSkyLineSolver.Factorize : FAILED");
        break;
      }
    }
  } catch (QORError& error) {
    TraceLine("********** QORFESolver::LocalSolve Exception !");
    error.Flush();
    result = kNotAvailable;
  }
  if (result != 0)
    QORHYXOutput::GetOut() << "**** QORFESolver::LocalSolve FAILED  :" << result << QORendl;
  return result;
}
