#pragma once
#include <algorithm>

#include "nurbs/QORBSplineBasis.h"

// Evaluation of curves and surfaces from their homogeneous poles, shared by the forms
// and by their coordinate functions. Everything lives on the stack: evaluating
// allocates nothing.

namespace qornurbs {

inline constexpr int kMaxOrder = QORBSplineBasisValues::kMaxOrder;
inline constexpr double kBinomial[kMaxOrder + 1][kMaxOrder + 1] = {
    {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

/// Position of the derivative (a in u, b in v) in the order of the surface frame.
constexpr int FrameIndex(int a, int b) {
  return (a + b) * (a + b + 1) / 2 + b;
}

namespace detail {

// The sums and the rational quotient of EvalCurve with the order fixed and, for kDim > 0,
// the dimension, so that the inner loops unroll; a polynomial curve carries no weight
// column. The sums run in the same order at every width.
template <int Order, int kDim, class PoleFn>
void EvalCurveFixed(const QORBSplineBasisValues& iBasis, int iDegree, int iDim, bool iRational,
                    PoleFn& iPole, double* oValues) {
  const int dim = kDim > 0 ? kDim : iDim;
  const int width = iRational ? dim + 1 : dim;
  double h[Order + 1][4] = {};
  double pole[4];
  for (int r = 0; r <= iDegree; ++r) {
    pole[dim] = 1.0;
    iPole(iBasis.firstVertex + r, pole);
    for (int k = 0; k <= Order; ++k)
      for (int c = 0; c < width; ++c) h[k][c] += iBasis.values[k][r] * pole[c];
  }
  for (int k = 0; k <= Order; ++k) {
    for (int c = 0; c < dim; ++c) {
      double v = h[k][c];
      if (iRational) {
        // Leibniz on A = w·C: C^(k) = (A^(k) − Σ_{i≥1} C(k,i) w^(i) C^(k−i)) / w.
        for (int i = 1; i <= k; ++i) v -= kBinomial[k][i] * h[i][dim] * oValues[(k - i) * dim + c];
        v /= h[0][dim];
      }
      oValues[k * dim + c] = v;
    }
  }
}

template <int Order, class PoleFn>
void EvalCurveOfOrder(const QORBSplineBasisValues& iBasis, int iDegree, int iDim, bool iRational,
                      PoleFn& iPole, double* oValues) {
  if (iDim == 3)
    EvalCurveFixed<Order, 3>(iBasis, iDegree, iDim, iRational, iPole, oValues);
  else
    EvalCurveFixed<Order, 0>(iBasis, iDegree, iDim, iRational, iPole, oValues);
}

}  // namespace detail

/// Derivatives up to iOrder of a curve of dimension iDim (1 to 3) at iT. iPole(i, h)
/// writes the homogeneous pole i (from 0): iDim coordinates, then the weight when
/// iRational. oValues[k·iDim + c] receives derivative k of coordinate c.
template <class PoleFn>
void EvalCurve(const QORKnotVector& iKnots, int iDim, bool iRational, double iT, int iOrder,
               PoleFn&& iPole, double* oValues) {
  QORBSplineBasisValues basis;
  QOREvalBSplineBasis(iKnots, iT, iOrder, basis);
  const int p = iKnots.GetDegree();
  switch (iOrder) {
    case 0:
      detail::EvalCurveOfOrder<0>(basis, p, iDim, iRational, iPole, oValues);
      break;
    case 1:
      detail::EvalCurveOfOrder<1>(basis, p, iDim, iRational, iPole, oValues);
      break;
    case 2:
      detail::EvalCurveOfOrder<2>(basis, p, iDim, iRational, iPole, oValues);
      break;
    case 3:
      detail::EvalCurveOfOrder<3>(basis, p, iDim, iRational, iPole, oValues);
      break;
    default:  // No derivative is asked: nothing is written.
      break;
  }
}

namespace detail {

// The tensor contraction and the rational quotient of EvalSurface, with the order and
// the width of a homogeneous pole fixed so that every inner loop unrolls. A polynomial
// surface carries no weight column. The sums run in the same order at every width.
template <int Order, bool Rational, class PoleFn>
void EvalSurfaceFixed(const QORBSplineBasisValues& iBu, const QORBSplineBasisValues& iBv,
                      int iDegreeU, int iDegreeV, PoleFn& iPole, double* oValues) {
  constexpr int kWidth = Rational ? 4 : 3;
  double h[Order + 1][Order + 1][kWidth] = {};
  double pole[4];
  for (int i = 0; i <= iDegreeU; ++i) {
    double row[Order + 1][kWidth] = {};
    for (int j = 0; j <= iDegreeV; ++j) {
      pole[3] = 1.0;
      iPole(iBu.firstVertex + i, iBv.firstVertex + j, pole);
      for (int b = 0; b <= Order; ++b)
        for (int c = 0; c < kWidth; ++c) row[b][c] += iBv.values[b][j] * pole[c];
    }
    for (int a = 0; a <= Order; ++a)
      for (int b = 0; a + b <= Order; ++b)
        for (int c = 0; c < kWidth; ++c) h[a][b][c] += iBu.values[a][i] * row[b][c];
  }
  for (int n = 0; n <= Order; ++n)
    for (int b = 0; b <= n; ++b) {
      const int a = n - b;
      for (int c = 0; c < 3; ++c) {
        double v = h[a][b][c];
        if constexpr (Rational) {
          for (int i = 0; i <= a; ++i)
            for (int j = 0; j <= b; ++j)
              if (i + j > 0)
                v -= kBinomial[a][i] * kBinomial[b][j] * h[i][j][3] *
                     oValues[3 * FrameIndex(a - i, b - j) + c];
          v /= h[0][0][3];
        }
        oValues[3 * FrameIndex(a, b) + c] = v;
      }
    }
}

template <int Order, class PoleFn>
void EvalSurfaceOfOrder(const QORBSplineBasisValues& iBu, const QORBSplineBasisValues& iBv,
                        int iDegreeU, int iDegreeV, bool iRational, PoleFn& iPole,
                        double* oValues) {
  if (iRational)
    EvalSurfaceFixed<Order, true>(iBu, iBv, iDegreeU, iDegreeV, iPole, oValues);
  else
    EvalSurfaceFixed<Order, false>(iBu, iBv, iDegreeU, iDegreeV, iPole, oValues);
}

}  // namespace detail

/// The surface frame up to total order iOrder at (u, v), three coordinates per entry,
/// in FrameIndex order. iPole(i, j, h) writes the homogeneous pole (i, j) from 0.
template <class PoleFn>
void EvalSurface(const QORKnotVector& iKnotsU, const QORKnotVector& iKnotsV, bool iRational,
                 double iU, double iV, int iOrder, PoleFn&& iPole, double* oValues) {
  QORBSplineBasisValues bu;
  QORBSplineBasisValues bv;
  QOREvalBSplineBasis(iKnotsU, iU, iOrder, bu);
  QOREvalBSplineBasis(iKnotsV, iV, iOrder, bv);
  const int pu = iKnotsU.GetDegree();
  const int pv = iKnotsV.GetDegree();
  switch (iOrder) {
    case 0:
      detail::EvalSurfaceOfOrder<0>(bu, bv, pu, pv, iRational, iPole, oValues);
      break;
    case 1:
      detail::EvalSurfaceOfOrder<1>(bu, bv, pu, pv, iRational, iPole, oValues);
      break;
    case 2:
      detail::EvalSurfaceOfOrder<2>(bu, bv, pu, pv, iRational, iPole, oValues);
      break;
    case 3:
      detail::EvalSurfaceOfOrder<3>(bu, bv, pu, pv, iRational, iPole, oValues);
      break;
    default:  // No derivative is asked: nothing is written.
      break;
  }
}

}  // namespace qornurbs
