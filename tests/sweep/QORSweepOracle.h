#pragma once
// The sweep's oracle: NURBS surfaces evaluated by a code of their own (the recurrences of
// the B-spline basis and the quotient rule), and the largest gaps of a fill along sides
// that are straight lines in the parameters of the neighbour. Nothing here calls the
// kernel's evaluation.

#include <array>
#include <vector>

namespace qorsweep {

using Vec3 = std::array<double, 3>;

/// A point and its derivatives up to the second order.
struct Frame {
  Vec3 s{}, su{}, sv{}, suu{}, suv{}, svv{};
};

/// A clamped NURBS surface: flat knots (degree + vertices + 1 each), poles (i, j) at
/// i·nV + j from 0, weights in the same order or empty.
struct NurbsData {
  int degreeU = 3, degreeV = 3;
  std::vector<double> knotsU, knotsV;
  std::vector<Vec3> poles;
  std::vector<double> weights;
  double uMin = 0.0, uMax = 1.0, vMin = 0.0, vMax = 1.0;  ///< where it is evaluated

  int CountU() const { return static_cast<int>(knotsU.size()) - degreeU - 1; }
  int CountV() const { return static_cast<int>(knotsV.size()) - degreeV - 1; }
  /// S and its derivatives at (u, v), clamped into the limits.
  Frame Eval(double u, double v) const;
};

/// A side of the hole: the parameter line from a to b on its neighbour: the case's own
/// neighbour, or the patch of that number.
struct Side {
  std::array<double, 2> a{}, b{};
  int patch = -1;
};

/// The largest gaps of a fill along the sides, sampled at interior points.
struct Gaps {
  double distance = 0.0;      ///< G0: distance to the nearest point of the fill
  double angleDegrees = 0.0;  ///< G1: angle of the normals, folded to [0, 90]
  double curvature = 0.0;     ///< G2: gap of the normal curvatures across the side
  /// G2 by the mean and Gaussian curvatures: max(sqrt|Kc − Ks|, ||Hc| − |Hs||).
  double meanGaussian = 0.0;
  bool finite = true;  ///< every figure and every evaluation was finite
};

/// Where the iSamples points of a side stand: at share (k + 0.5) / iSamples of the way from
/// a to b, the ends (shared with the neighbouring sides) left out, or at k / (iSamples − 1),
/// the ends included.
enum class Placement { kMidpoints, kWithEnds };

/// The share of the way from a to b of sample k of iSamples.
double SampleShare(int k, int iSamples, Placement iPlacement);

/// Samples iSamples points per side, each against its nearest point on the fill: from
/// every valley of the distance over a grid, a descent to its minimum (Newton where the
/// Hessian of |S − P|² is definite, Gauss-Newton elsewhere, sliding along the borders),
/// the nearest of them.
Gaps SampleBoundary(const NurbsData& iFill, const NurbsData& iNeighbour,
                    const std::vector<Side>& iSides, int iSamples);

/// The gaps along one side, over its samples whose share of the way from a to b lies in
/// [iFrom, iTo] (all of them by default).
Gaps SampleSide(const NurbsData& iFill, const NurbsData& iNeighbour, const Side& iSide,
                int iSamples, double iFrom = 0.0, double iTo = 1.0,
                Placement iPlacement = Placement::kMidpoints);

/// The gaps at each of the iSamples points of iSide, the one at share
/// SampleShare(k, iSamples, iPlacement) of the way from a to b at k; empty when the fill's
/// grid is not finite. With iSeeds (one per sample), each foot is also sought from
/// iSeeds[k], clamped into the fill's limits: a start changes where a descent begins, never
/// what counts as nearest.
std::vector<Gaps> SampleSideEach(const NurbsData& iFill, const NurbsData& iNeighbour,
                                 const Side& iSide, int iSamples,
                                 Placement iPlacement = Placement::kMidpoints,
                                 const std::vector<std::array<double, 2>>* iSeeds = nullptr);

/// The gaps at the point of iSide at share r of the way from a to b.
Gaps SampleSideAt(const NurbsData& iFill, const NurbsData& iNeighbour, const Side& iSide, double r);

/// Whether the box of the fill's poles is more than a thousand times as wide as the box
/// of the points of iSide: a fill blown up, which passes near its sides only along strips
/// far narrower than a grid's cells. There the nearest point is also sought by subdivision
/// of the fill, within a budget: the distance found may exceed the nearest one.
bool BlownUp(const NurbsData& iFill, const NurbsData& iNeighbour, const Side& iSide);

/// The unit normal Su × Sv; false where it is not defined.
bool UnitNormal(const Frame& iFrame, Vec3& oNormal);

}  // namespace qorsweep
