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

/// Derivatives up to iOrder of a curve of dimension iDim at iT. iPole(i, h) writes the
/// homogeneous pole i (from 0): iDim coordinates, then the weight when iRational.
/// oValues[k·iDim + c] receives derivative k of coordinate c.
template <class PoleFn>
void EvalCurve(const QORKnotVector& iKnots, int iDim, bool iRational, double iT, int iOrder,
               PoleFn&& iPole, double* oValues) {
  QORBSplineBasisValues basis;
  QOREvalBSplineBasis(iKnots, iT, iOrder, basis);
  const int p = iKnots.GetDegree();
  const int width = iDim + 1;
  double h[kMaxOrder + 1][4] = {};
  double pole[4];
  for (int r = 0; r <= p; ++r) {
    pole[iDim] = 1.0;
    iPole(basis.firstVertex + r, pole);
    for (int k = 0; k <= iOrder; ++k)
      for (int c = 0; c < width; ++c) h[k][c] += basis.values[k][r] * pole[c];
  }
  for (int k = 0; k <= iOrder; ++k) {
    for (int c = 0; c < iDim; ++c) {
      double v = h[k][c];
      if (iRational) {
        // Leibniz on A = w·C: C^(k) = (A^(k) − Σ_{i≥1} C(k,i) w^(i) C^(k−i)) / w.
        for (int i = 1; i <= k; ++i)
          v -= kBinomial[k][i] * h[i][iDim] * oValues[(k - i) * iDim + c];
        v /= h[0][iDim];
      }
      oValues[k * iDim + c] = v;
    }
  }
}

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
  double h[kMaxOrder + 1][kMaxOrder + 1][4] = {};
  double pole[4];
  for (int i = 0; i <= pu; ++i) {
    double row[kMaxOrder + 1][4] = {};
    for (int j = 0; j <= pv; ++j) {
      pole[3] = 1.0;
      iPole(bu.firstVertex + i, bv.firstVertex + j, pole);
      for (int b = 0; b <= iOrder; ++b)
        for (int c = 0; c < 4; ++c) row[b][c] += bv.values[b][j] * pole[c];
    }
    for (int a = 0; a <= iOrder; ++a)
      for (int b = 0; a + b <= iOrder; ++b)
        for (int c = 0; c < 4; ++c) h[a][b][c] += bu.values[a][i] * row[b][c];
  }
  for (int n = 0; n <= iOrder; ++n)
    for (int b = 0; b <= n; ++b) {
      const int a = n - b;
      for (int c = 0; c < 3; ++c) {
        double v = h[a][b][c];
        if (iRational) {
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

}  // namespace qornurbs
