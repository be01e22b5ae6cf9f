/*
 * Evaluates the B-spline basis functions of one knot span and their derivatives. The knot-vector
 * form locates the span, has the span form fill a packed local table, then copies its rows out
 * with the index of the first vertex concerned. Nothing is kept between calls.
 */
#include "nurbs/QORBSplineBasis.h"

#include <algorithm>

namespace {
// Sizes the stack tables, so a degree must not exceed kMaxDegree.
constexpr int kSize = QORKnotVector::kMaxDegree + 1;
}

// The recurrence of Cox and de Boor on one span, with the derivatives of the triangular
// table (the classical algorithm for all derivatives of the basis functions). Outside
// the span the same formulas extend its polynomial piece.
void QOREvalBSplineBasisOnSpan(const double* iFlat, int iDegree, int iSpan, double iT, int iOrder,
                               double* oDers) noexcept {
  const int p = iDegree;
  const int n = std::min(iOrder, p);
  double ndu[kSize][kSize];
  double left[kSize];
  double right[kSize];
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = iT - iFlat[iSpan + 1 - j];
    right[j] = iFlat[iSpan + j] - iT;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      // Below the diagonal ndu keeps knot differences, above it the functions. The span must have
      // non-zero length, or the next line divides by zero. Degree 1, knots 0, 0, 1, 1, span 1 and
      // iT = 0.25 give 0.75 and 0.25.
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = ndu[r][j - 1] / ndu[j][r];
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= p; ++j) oDers[j] = ndu[j][p];
  double a[2][kSize];
  for (int r = 0; r <= p; ++r) {
    int s1 = 0;
    int s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= n; ++k) {
      double d = 0.0;
      const int rk = r - k;
      const int pk = p - k;
      if (r >= k) {
        a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      // These limits keep rk + j within 0 .. pk, where ndu holds functions of degree pk.
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
        d += a[s2][k] * ndu[r][pk];
      }
      oDers[k * (p + 1) + r] = d;
      std::swap(s1, s2);
    }
  }
  // Builds p! / (p − k)!: for p = 3 the factors are 3, 6, 6.
  double factor = p;
  for (int k = 1; k <= n; ++k) {
    for (int j = 0; j <= p; ++j) oDers[k * (p + 1) + j] *= factor;
    factor *= p - k;
  }
  for (int k = n + 1; k <= iOrder; ++k)
    for (int j = 0; j <= p; ++j) oDers[k * (p + 1) + j] = 0.0;
}

void QOREvalBSplineBasis(const QORKnotVector& iKnots, double iT, int iOrder,
                         QORBSplineBasisValues& oBasis) noexcept {
  const int p = iKnots.GetDegree();
  const int order = std::clamp(iOrder, 0, QORBSplineBasisValues::kMaxOrder);
  const int span = iKnots.GetSpanOfArc(iKnots.SearchArcFromParameter(iT));
  double ders[(QORBSplineBasisValues::kMaxOrder + 1) * kSize];
  QOREvalBSplineBasisOnSpan(iKnots.GetFlatKnots().data(), p, span, iT, order, ders);
  for (int k = 0; k <= order; ++k) std::copy_n(ders + k * (p + 1), p + 1, oBasis.values[k]);
  // Column j of values belongs to vertex firstVertex + j: degree 3 on span 5 concerns vertices 2
  // to 5.
  oBasis.firstVertex = span - p;
}
