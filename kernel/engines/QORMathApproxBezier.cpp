/*
 * Builds polynomial arcs in Bernstein form and converts between them and B-spline poles. An arc is
 * made in two steps on one coefficient array: HermiteEnds fixes the outer coefficients, then
 * FitFreeCoefficients reads those and fills the middle ones. PoleFromArc and ArcFromPoles go
 * between arcs and poles by blossoms, on the knots laid out by FlatKnots. The work arrays have
 * fixed sizes, so callers must keep degrees within kMaxArcDegree and dimensions within kMaxDim.
 */
#include "engines/QORMathApproxBezier.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorapprox {

namespace {

constexpr int kMaxCoefs = kMaxArcDegree + 1;
constexpr int kMaxDim = 3;

// Multiplying before dividing keeps each partial result a whole number: C(5, 2) goes 1, then 1 · 4
// / 1 = 4, then 4 · 5 / 2 = 10.
double Binomial(int n, int k) noexcept {
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// n! / (n − k)!
double FallingFactorial(int n, int k) noexcept {
  double r = 1.0;
  for (int i = 0; i < k; ++i) r *= n - i;
  return r;
}

}  // namespace

void Bernstein(int iDegree, double iT, int iOrder, double* oValues) noexcept {
  const int n = iDegree;
  // B(j, m) for every m ≤ n by the triangle, kept per degree for the derivatives.
  std::array<std::array<double, kMaxCoefs + 1>, kMaxCoefs + 1> tri{};
  tri[0][0] = 1.0;
  const double s = 1.0 - iT;
  for (int m = 1; m <= n; ++m) {
    tri[m][0] = s * tri[m - 1][0];
    for (int j = 1; j < m; ++j) tri[m][j] = s * tri[m - 1][j] + iT * tri[m - 1][j - 1];
    tri[m][m] = iT * tri[m - 1][m - 1];
  }
  for (int k = 0; k <= iOrder; ++k) {
    double* row = oValues + k * (n + 1);
    // Orders above the degree must leave here, because tri[n − k] below would get a negative
    // index.
    if (k > n) {
      std::fill(row, row + n + 1, 0.0);
      continue;
    }
    // D^k B(j, n) = n!/(n−k)! Σ_r (−1)^(k−r) C(k, r) B(j − r, n − k).
    const double f = FallingFactorial(n, k);
    for (int j = 0; j <= n; ++j) {
      double sum = 0.0;
      for (int r = 0; r <= k; ++r) {
        const int idx = j - r;
        // Polynomials outside 0 .. n − k are zero, so their terms drop out. For n = 2, k = 1, j =
        // 0 only r = 0 remains, which gives 2 · (−1) · (1 − t).
        if (idx < 0 || idx > n - k) continue;
        const double sign = ((k - r) % 2 == 0) ? 1.0 : -1.0;
        sum += sign * Binomial(k, r) * tri[n - k][idx];
      }
      row[j] = f * sum;
    }
  }
}

// Order k is solved from the coefficients that lower orders have already stored at the same end,
// so k must ascend. The two ends stay apart only when iDegree is at least 2 · iOrder + 1. For a
// cubic of length 2 that starts at value 1 with derivative 3, b_0 = 1 and b_1 = 3 · 2/3 + 1 = 3.
void HermiteEnds(int iDegree, int iOrder, int iDim, double iLength, const double* iStart,
                 const double* iEnd, double* oCoefs) noexcept {
  const int d = iDegree;
  double hk = 1.0;
  for (int k = 0; k <= iOrder; ++k) {
    // The k-th derivative in the local parameter is h^k f^(k); it equals
    // d!/(d−k)! Δ^k b_0 at the start and d!/(d−k)! ∇^k b_d at the end.
    const double scale = hk / FallingFactorial(d, k);
    for (int c = 0; c < iDim; ++c) {
      double startSum = 0.0;
      double endSum = 0.0;
      for (int r = 0; r < k; ++r) {
        startSum += (((k - r) % 2 == 0) ? 1.0 : -1.0) * Binomial(k, r) * oCoefs[r * iDim + c];
        endSum += ((r % 2 == 0) ? 1.0 : -1.0) * Binomial(k, r) * oCoefs[(d - r) * iDim + c];
      }
      oCoefs[k * iDim + c] = iStart[k * iDim + c] * scale - startSum;
      // In the backward difference b_(d−k) carries the sign (−1)^k, so isolating it multiplies by
      // that sign again.
      const double sign = (k % 2 == 0) ? 1.0 : -1.0;
      oCoefs[(d - k) * iDim + c] = sign * (iEnd[k * iDim + c] * scale - endSum);
    }
    hk *= iLength;
  }
}

void FitFreeCoefficients(int iDegree, int iOrder, int iDim, std::span<const double> iT,
                         std::span<const double> iW, const double* iValues, double* ioCoefs) {
  // Degree 5 with iOrder 1 leaves coefficients 2 and 3 free, so nf = 2.
  const int first = iOrder + 1;
  const int last = iDegree - iOrder - 1;
  const int nf = last - first + 1;
  if (nf <= 0) return;
  std::vector<double> normal(static_cast<std::size_t>(nf * nf), 0.0);
  std::vector<double> rhs(static_cast<std::size_t>(nf * iDim), 0.0);
  std::array<double, kMaxCoefs> b{};
  for (std::size_t g = 0; g < iT.size(); ++g) {
    Bernstein(iDegree, iT[g], 0, b.data());
    // What the fixed coefficients already contribute is taken off each value, so the free ones are
    // fitted only to the remainder.
    std::array<double, kMaxDim> residual{};
    for (int c = 0; c < iDim; ++c) residual[c] = iValues[g * iDim + c];
    for (int i = 0; i <= iDegree; ++i) {
      if (i >= first && i <= last) continue;
      for (int c = 0; c < iDim; ++c) residual[c] -= b[i] * ioCoefs[i * iDim + c];
    }
    for (int i = 0; i < nf; ++i) {
      const double wi = iW[g] * b[first + i];
      for (int j = 0; j <= i; ++j) normal[i * nf + j] += wi * b[first + j];
      for (int c = 0; c < iDim; ++c) rhs[i * iDim + c] += wi * residual[c];
    }
  }
  for (int i = 0; i < nf; ++i)
    for (int j = i + 1; j < nf; ++j) normal[i * nf + j] = normal[j * nf + i];
  // When the solve fails, the free coefficients keep the values they had on entry.
  if (!SolveSymmetric(nf, std::move(normal), iDim, rhs.data())) return;
  for (int i = 0; i < nf; ++i)
    for (int c = 0; c < iDim; ++c) ioCoefs[(first + i) * iDim + c] = rhs[i * iDim + c];
}

void EvalArc(int iDegree, int iDim, const double* iCoefs, double iT, double* oValue) noexcept {
  std::array<double, kMaxCoefs * kMaxDim> w{};
  std::copy(iCoefs, iCoefs + (iDegree + 1) * iDim, w.begin());
  const double s = 1.0 - iT;
  // Ascending i allows the work in place: w[i + 1] still holds the previous round when w[i] is
  // written.
  for (int r = 1; r <= iDegree; ++r)
    for (int i = 0; i <= iDegree - r; ++i)
      for (int c = 0; c < iDim; ++c)
        w[i * iDim + c] = s * w[i * iDim + c] + iT * w[(i + 1) * iDim + c];
  std::copy(w.begin(), w.begin() + iDim, oValue);
}

// De Casteljau with its own argument for each round; equal arguments give the same value as
// EvalArc. For degree 2, arguments 0 and 1 give the middle coefficient. Arguments may lie outside
// [0, 1], as those of PoleFromArc can.
void BlossomArc(int iDegree, int iDim, const double* iCoefs, const double* iArgs,
                double* oValue) noexcept {
  std::array<double, kMaxCoefs * kMaxDim> w{};
  std::copy(iCoefs, iCoefs + (iDegree + 1) * iDim, w.begin());
  for (int r = 1; r <= iDegree; ++r) {
    const double t = iArgs[r - 1];
    const double s = 1.0 - t;
    for (int i = 0; i <= iDegree - r; ++i)
      for (int c = 0; c < iDim; ++c)
        w[i * iDim + c] = s * w[i * iDim + c] + t * w[(i + 1) * iDim + c];
  }
  std::copy(w.begin(), w.begin() + iDim, oValue);
}

// Breaks 0, 1, 2 with degree 3 and multiplicity 2 give 0 0 0 0 1 1 2 2 2 2. These 10 knots carry
// 10 − 3 − 1 = 6 poles, which NumberOfPoles finds as 3 + 1 + 1 · 2.
std::vector<double> FlatKnots(std::span<const double> iBreaks, int iDegree, int iMult) {
  std::vector<double> flat;
  flat.insert(flat.end(), static_cast<std::size_t>(iDegree) + 1, iBreaks.front());
  for (std::size_t k = 1; k + 1 < iBreaks.size(); ++k)
    flat.insert(flat.end(), static_cast<std::size_t>(iMult), iBreaks[k]);
  flat.insert(flat.end(), static_cast<std::size_t>(iDegree) + 1, iBreaks.back());
  return flat;
}

int NumberOfPoles(int iNbArcs, int iDegree, int iMult) noexcept {
  return iDegree + 1 + (iNbArcs - 1) * iMult;
}

// Takes the last arc the pole touches. With 2 arcs and multiplicity 2, poles 0 and 1 read arc 0,
// and the cap sends poles 4 and 5 to arc 1 along with 2 and 3.
int ArcOfPole(int iPole, int iNbArcs, int iMult) noexcept {
  // Pole i is non-zero on the arcs k with i − d ≤ k·m ≤ i.
  return std::min(iNbArcs - 1, iPole / iMult);
}

void PoleFromArc(std::span<const double> iBreaks, std::span<const double> iFlat, int iDegree,
                 int iDim, int iPole, int iArc, const double* iCoefs, double* oPole) noexcept {
  const double a = iBreaks[static_cast<std::size_t>(iArc)];
  const double h = iBreaks[static_cast<std::size_t>(iArc) + 1] - a;
  std::array<double, kMaxCoefs> args{};
  // The arguments are the degree knots after the pole's own, in the arc's local parameter. On the
  // knots 0 0 0 0 1 1 2 2 2 2, pole 2 read on arc 1 gets 0, 1, 1, which become −1, 0, 0.
  for (int r = 0; r < iDegree; ++r) args[r] = (iFlat[iPole + 1 + r] - a) / h;
  BlossomArc(iDegree, iDim, iCoefs, args.data(), oPole);
}

void ArcFromPoles(std::span<const double> iBreaks, std::span<const double> iFlat, int iDegree,
                  int iDim, int iMult, int iArc, const double* iPoles, double* oCoefs) noexcept {
  const int d = iDegree;
  // Index of the last flat knot equal to the arc's start; the poles span − d .. span are those
  // that act on the arc.
  const int span = d + iArc * iMult;
  const double a = iBreaks[static_cast<std::size_t>(iArc)];
  const double b = iBreaks[static_cast<std::size_t>(iArc) + 1];
  std::array<double, kMaxCoefs * kMaxDim> w{};
  for (int j = 0; j <= d; ++j) {
    std::copy(iPoles + (span - d) * iDim, iPoles + (span + 1) * iDim, w.begin());
    // The blossom at (a, .., a, b, .., b), j times b, by de Boor with varying arguments.
    for (int r = 1; r <= d; ++r) {
      const double x = (r <= d - j) ? a : b;
      // Descending i keeps w[li − 1] at its previous round's value until it has been read.
      for (int i = span; i >= span - d + r; --i) {
        const double lo = iFlat[static_cast<std::size_t>(i)];
        const double hi = iFlat[static_cast<std::size_t>(i + d + 1 - r)];
        // The divisor cannot vanish on an arc of positive length: lo is at most a, and index i + d
        // + 1 − r is at least span + 1, so hi is at least b.
        const double alpha = (x - lo) / (hi - lo);
        const int li = i - (span - d);
        for (int c = 0; c < iDim; ++c)
          w[li * iDim + c] = (1.0 - alpha) * w[(li - 1) * iDim + c] + alpha * w[li * iDim + c];
      }
    }
    std::copy(w.begin() + d * iDim, w.begin() + (d + 1) * iDim, oCoefs + j * iDim);
  }
}

// iSpan must name a non-empty knot interval, since each divisor below covers at least that
// interval. oValues[r] belongs to pole iSpan − iDegree + r.
void BSplineBasis(std::span<const double> iFlat, int iDegree, int iSpan, double iT,
                  double* oValues) noexcept {
  // Cox–de Boor on the span, without divisions by empty intervals.
  std::array<double, kMaxCoefs> left{};
  std::array<double, kMaxCoefs> right{};
  oValues[0] = 1.0;
  for (int j = 1; j <= iDegree; ++j) {
    left[j] = iT - iFlat[static_cast<std::size_t>(iSpan + 1 - j)];
    right[j] = iFlat[iSpan + j] - iT;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = oValues[r] / (right[r + 1] + left[j - r]);
      oValues[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    oValues[j] = saved;
  }
}

// Cholesky factorisation followed by two triangular solves. The matrix comes by value because the
// factor overwrites its lower triangle; on failure ioRhs is still untouched.
bool SolveSymmetric(int iN, std::vector<double> iMatrix, int iNbRhs, double* ioRhs) {
  const int n = iN;
  double* a = iMatrix.data();
  for (int j = 0; j < n; ++j) {
    double diag = a[j * n + j];
    for (int k = 0; k < j; ++k) diag -= a[j * n + k] * a[j * n + k];
    // Written as a negation so that a NaN pivot is refused too.
    if (!(diag > 0.0)) return false;
    const double l = std::sqrt(diag);
    a[j * n + j] = l;
    for (int i = j + 1; i < n; ++i) {
      double s = a[i * n + j];
      for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = s / l;
    }
  }
  for (int r = 0; r < iNbRhs; ++r) {
    for (int i = 0; i < n; ++i) {
      double s = ioRhs[i * iNbRhs + r];
      for (int k = 0; k < i; ++k) s -= a[i * n + k] * ioRhs[k * iNbRhs + r];
      ioRhs[i * iNbRhs + r] = s / a[i * n + i];
    }
    // The backward pass uses the transposed factor, hence a[k * n + i] with row and column
    // swapped.
    for (int i = n - 1; i >= 0; --i) {
      double s = ioRhs[i * iNbRhs + r];
      for (int k = i + 1; k < n; ++k) s -= a[k * n + i] * ioRhs[k * iNbRhs + r];
      ioRhs[i * iNbRhs + r] = s / a[i * n + i];
    }
  }
  return true;
}

}  // namespace qorapprox
