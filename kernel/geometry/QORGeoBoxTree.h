#pragma once
#include <vector>

#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"
#include "system/QORExport.h"

class QORCurve;
class QORSurface;

/// An axis-aligned box of space; a default box is empty.
struct QOR_KERNEL_API QORGeoBox {
  double low[3] = {1e300, 1e300, 1e300};
  double high[3] = {-1e300, -1e300, -1e300};

  bool IsEmpty() const noexcept { return low[0] > high[0]; }
  void Add(const QORMathPoint& iPoint) noexcept;
  void Add(const QORGeoBox& iBox) noexcept;
  void Inflate(double iMargin) noexcept;
  /// The squared distance from iPoint to the box (0 inside).
  double SquareDistanceTo(const QORMathPoint& iPoint) const noexcept;
  /// The squared distance between two boxes (0 when they meet).
  double SquareDistanceTo(const QORGeoBox& iOther) const noexcept;
};

/// The extent in space below which the searches over a box tree take an arc for one point:
/// a thousandth of the resolution iResolution.
inline double QORNegligibleExtent(double iResolution) noexcept {
  return 1e-3 * iResolution;
}

/// A hierarchy of boxes over the arcs of a curve, each arc turning little, so that the
/// distance from a point has at most one inner minimum per arc. Built once, it answers
/// each nearest-point query in about log(arcs) box tests.
///
/// An arc shorter in space than a negligible extent is not split whatever its tangent
/// does: where a curve stands still (a side collapsed onto a pole, a cusp) the direction
/// of its derivative is rounding noise, and every foot on such an arc is as good.
class QOR_KERNEL_API QORCurveBoxTree {
 public:
  struct Arc {
    double t0 = 0.0, t1 = 0.0;
    QORGeoBox box;
  };
  struct Node {
    QORGeoBox box;
    int first = 0, last = 0;  ///< arcs [first, last)
    int left = -1, right = -1;
  };

  /// Over [iLow, iHigh] of iCurve. iRefine > 0 splits every arc iRefine more times.
  /// iNegligible: the extent in space (model units) of an arc that is never split for
  /// its turning; 0 splits down to the parameter floor.
  QORCurveBoxTree(const QORCurve& iCurve, double iLow, double iHigh, int iRefine = 0,
                  double iNegligible = 0.0);

  double GetLow() const noexcept { return _Low; }
  double GetHigh() const noexcept { return _High; }
  const std::vector<Arc>& GetArcs() const noexcept { return _Arcs; }
  const std::vector<Node>& GetNodes() const noexcept { return _Nodes; }

 private:
  int BuildNode(int iFirst, int iLast);
  double _Low, _High;
  std::vector<Arc> _Arcs;
  std::vector<Node> _Nodes;
};

/// A quadtree of boxes over the cells of a surface, each cell turning little.
class QOR_KERNEL_API QORSurfaceBoxTree {
 public:
  struct Node {
    QORUVBox uv;
    QORGeoBox box;
    int child[4] = {-1, -1, -1, -1};
    bool IsLeaf() const noexcept { return child[0] < 0; }
  };

  /// Over iLimits of iSurface; iRefine > 0 allows iRefine more levels.
  QORSurfaceBoxTree(const QORSurface& iSurface, const QORSurLimits& iLimits, int iRefine = 0);

  const QORSurLimits& GetLimits() const noexcept { return _Limits; }
  const std::vector<Node>& GetNodes() const noexcept { return _Nodes; }
  int GetNumberOfCells() const noexcept { return _Cells; }

 private:
  int BuildNode(const QORUVBox& iUV, int iDepth);
  const QORSurface& _Surface;
  QORSurLimits _Limits;
  std::vector<Node> _Nodes;
  int _MaxDepth;
  int _Cells = 0;
};
