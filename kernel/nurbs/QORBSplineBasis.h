#pragma once
#include "nurbs/QORKnotVector.h"

/// The derivatives of the B-spline basis at one parameter, in fixed-size storage so
/// that evaluating a form allocates nothing.
struct QORBSplineBasisValues {
  static constexpr int kMaxOrder = 3;
  /// values[d][r]: derivative d of the basis function firstVertex + r (from 0) at t.
  double values[kMaxOrder + 1][QORKnotVector::kMaxDegree + 1];
  /// The first non-zero vertex, from 0.
  int firstVertex = 0;
};

/// Evaluates the degree + 1 basis functions non-zero on the arc of iT, and their
/// derivatives up to iOrder (0 to 3; above the degree they are 0). The arc is the knot
/// vector's SearchArcFromParameter, so a parameter on a knot takes the arc that starts
/// there and a parameter outside the range takes the end arc, extended.
void QOREvalBSplineBasis(const QORKnotVector& iKnots, double iT, int iOrder,
                         QORBSplineBasisValues& oBasis) noexcept;

/// The same on the span iSpan of the flat knots (from 0), for any order up to the
/// degree; oDers holds (iOrder + 1) rows of degree + 1 values. Used by the polynomial
/// bases, which need every derivative.
void QOREvalBSplineBasisOnSpan(const double* iFlat, int iDegree, int iSpan, double iT, int iOrder,
                               double* oDers) noexcept;
