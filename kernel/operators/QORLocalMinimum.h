#pragma once
// Local minimisation of a squared distance ½|r|² over an interval or a rectangle: the
// polishing step of the distance operators. Every loop is bounded.

#include <functional>

#include "geometry/QORCurve.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"

/// The residual of a distance at (s, t) and its derivatives: r, ∂r/∂s, ∂r/∂t and the
/// second derivatives (order 2 asked).
struct QORResidual2D {
  QORMathVector r, rs, rt, rss, rst, rtt;
};
using QORResidual2DFunction = std::function<void(double, double, int, QORResidual2D&)>;

/// The residual of a distance at t and its two derivatives.
struct QORResidual1D {
  QORMathVector r, rt, rtt;
};
using QORResidual1DFunction = std::function<void(double, int, QORResidual1D&)>;

/// The minimum of ½|r(t)|² over [iLow, iHigh], which is one arc turning little: the
/// roots of (r·r') are bracketed between iSamples + 1 samples and polished by safeguarded
/// Newton steps. @return the best parameter found (an end, a sample or a polished root).
double QORMinimizeOnInterval(const QORResidual1DFunction& iResidual, double iLow, double iHigh,
                             int iSamples, double& oSquareDistance);

/// The minimum of ½|r(s, t)|² over the rectangle iBox from iStart, by projected Newton
/// steps (Gauss-Newton with damping where the Hessian is not positive) with a backtracking
/// search. @return the square distance at oS, oT.
double QORMinimizeOnBox(const QORResidual2DFunction& iResidual, const QORUVBox& iBox,
                        double iStartS, double iStartT, double& oS, double& oT);

/// QORMinimizeOnBox started from the best of a 3 × 3 grid of samples of iBox (its
/// corners, the middles of its sides and its centre), which keeps the start in the basin
/// of the cell's own minimum. @return the square distance at oS, oT.
double QORMinimizeFromSamples(const QORResidual2DFunction& iResidual, const QORUVBox& iBox,
                              double& oS, double& oT);

/// The residual A(s) − B(t) of the distance between two curves.
QORResidual2DFunction QORCurveCurveResidual(const QORCurve& iA, const QORCurve& iB);
