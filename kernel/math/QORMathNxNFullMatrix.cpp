#include "math/QORMathNxNFullMatrix.h"

#include <algorithm>
#include <cmath>

#include "system/QORError.h"

namespace {
// A pivot at or below this fraction of the largest entry of its column (taken before
// elimination) marks the matrix as singular.
constexpr double kSingularPivot = 1e-14;
}  // namespace

QORMathNxNMatrix::~QORMathNxNMatrix() = default;

// Doolittle LU with partial pivoting, P M = L U, on a dense copy; then forward and
// back substitution.
int QORMathNxNMatrix::Solve(const double* iRhs, double* oSolution) const {
  const int n = _Size;
  std::vector<double> a(static_cast<std::size_t>(n) * n);
  std::vector<double> columnScale(n, 0.0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      a[r * n + c] = GetValue(r, c);
      columnScale[c] = std::max(columnScale[c], std::fabs(a[r * n + c]));
    }
  std::vector<double> x(iRhs, iRhs + n);
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(a[r * n + k]) > std::fabs(a[pivot * n + k])) pivot = r;
    const double p = a[pivot * n + k];
    if (!(std::fabs(p) > kSingularPivot * columnScale[k]) || !std::isfinite(p)) return 1;
    if (pivot != k) {
      std::swap_ranges(a.begin() + k * n, a.begin() + (k + 1) * n, a.begin() + pivot * n);
      std::swap(x[k], x[pivot]);
    }
    for (int r = k + 1; r < n; ++r) {
      const double f = a[r * n + k] / p;
      if (f == 0.0) continue;
      for (int c = k + 1; c < n; ++c) a[r * n + c] -= f * a[k * n + c];
      x[r] -= f * x[k];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    double sum = x[r];
    for (int c = r + 1; c < n; ++c) sum -= a[r * n + c] * x[c];
    x[r] = sum / a[r * n + r];
  }
  std::copy(x.begin(), x.end(), oSolution);
  return 0;
}

QORMathNxNFullMatrix::QORMathNxNFullMatrix(int iSize) : QORMathNxNMatrix(iSize) {
  _Values.assign(static_cast<std::size_t>(GetSize()) * GetSize(), 0.0);
}

double QORMathNxNFullMatrix::GetValue(int iRow, int iColumn) const {
  QOR_REQUIRE(iRow >= 0 && iRow < GetSize() && iColumn >= 0 && iColumn < GetSize());
  return _Values[iRow * GetSize() + iColumn];
}

void QORMathNxNFullMatrix::SetValue(int iRow, int iColumn, double iValue) {
  QOR_REQUIRE(iRow >= 0 && iRow < GetSize() && iColumn >= 0 && iColumn < GetSize());
  _Values[iRow * GetSize() + iColumn] = iValue;
}
