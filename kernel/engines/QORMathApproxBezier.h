#pragma once
// Internal to the approximation engines: polynomial arcs in Bernstein form, their
// Hermite-constrained least-squares fit, and their conversion to B-spline poles.
#include <span>
#include <vector>

namespace qorapprox {

/// The highest degree of an arc.
inline constexpr int kMaxArcDegree = 14;
/// The highest derivative order at the ends of an arc.
inline constexpr int kMaxEndOrder = 2;

/// oValues[k (n + 1) + j] = the k-th derivative in t of the Bernstein polynomial B(j, n) at
/// t in [0, 1], for k = 0 .. iOrder (derivatives above n are 0).
void Bernstein(int iDegree, double iT, int iOrder, double* oValues) noexcept;

/// The arc of degree iDegree on [a, a + iLength] whose derivatives of orders 0 .. iOrder at
/// its two ends are iStart[k·dim ..] and iEnd[k·dim ..] (in the global parameter) fixes the
/// Bézier coefficients 0 .. iOrder and degree − iOrder .. degree of oCoefs (dim doubles each).
void HermiteEnds(int iDegree, int iOrder, int iDim, double iLength, const double* iStart,
                 const double* iEnd, double* oCoefs) noexcept;

/// The free Bézier coefficients iOrder + 1 .. degree − iOrder − 1 of ioCoefs (the others
/// set by HermiteEnds), fitted by weighted least squares to the iNb values iValues at the
/// local parameters iT with weights iW. A degree of exactly 2·iOrder + 1 has none.
void FitFreeCoefficients(int iDegree, int iOrder, int iDim, std::span<const double> iT,
                         std::span<const double> iW, const double* iValues, double* ioCoefs);

/// The arc's value at the local parameter t in [0, 1] (de Casteljau), dim doubles.
void EvalArc(int iDegree, int iDim, const double* iCoefs, double iT, double* oValue) noexcept;

/// The blossom of the arc at the iDegree local arguments iArgs.
void BlossomArc(int iDegree, int iDim, const double* iCoefs, const double* iArgs,
                double* oValue) noexcept;

/// The flat knots of degree d on the breakpoints with inner multiplicity iMult.
std::vector<double> FlatKnots(std::span<const double> iBreaks, int iDegree, int iMult);

/// The number of B-spline poles of that knot vector.
int NumberOfPoles(int iNbArcs, int iDegree, int iMult) noexcept;

/// For pole iPole (from 0), the arc (from 0) on which its blossom is read.
int ArcOfPole(int iPole, int iNbArcs, int iMult) noexcept;

/// The B-spline pole iPole of the piecewise polynomial whose arc iArc has Bézier
/// coefficients iCoefs, as the blossom of that arc at the pole's knots. Exact when the
/// arcs join with the continuity of the multiplicity.
void PoleFromArc(std::span<const double> iBreaks, std::span<const double> iFlat, int iDegree,
                 int iDim, int iPole, int iArc, const double* iCoefs, double* oPole) noexcept;

/// The Bézier coefficients of arc iArc of a B-spline (flat knots, poles of dim doubles).
void ArcFromPoles(std::span<const double> iBreaks, std::span<const double> iFlat, int iDegree,
                  int iDim, int iMult, int iArc, const double* iPoles, double* oCoefs) noexcept;

/// The values of the B-spline basis functions of the flat knots at t, the first one's
/// index in oFirst: oValues[0 .. degree].
void BSplineBasis(std::span<const double> iFlat, int iDegree, int iSpan, double iT,
                  double* oValues) noexcept;

/// Solves the symmetric positive system iMatrix (n × n, row-major) in place for iNbRhs
/// right-hand sides stored as columns of ioRhs (n × iNbRhs, row-major).
/// @return false when the matrix is not positive definite.
bool SolveSymmetric(int iN, std::vector<double> iMatrix, int iNbRhs, double* ioRhs);

}  // namespace qorapprox
