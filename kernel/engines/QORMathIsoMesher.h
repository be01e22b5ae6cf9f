#pragma once
#include <array>
#include <functional>
#include <vector>

#include "math/QORMathPoint.h"
#include "system/QORList.h"

/// A triangle mesh: vertices and triangles of 0-based vertex indices.
struct QORMathIsoMesh {
  std::vector<QORMathPoint> vertices;
  std::vector<std::array<int, 3>> triangles;
};

/// The sampling grid: the box and the number of cells along each axis.
struct QORMathIsoGrid {
  std::array<double, 3> low{};
  std::array<double, 3> high{};
  std::array<int, 3> cells{};
};

/// The zero level of G by marching tetrahedra: each cube of the grid is cut into six
/// tetrahedra around its diagonal from the low corner, so that no case is ambiguous. A
/// sample with G >= 0 is above. One vertex per crossed edge, shared through the edge's
/// key and moved onto G = 0 by a few steps of regula falsi; triangles face lower G.
/// iClosure 0 leaves the mesh open at the box; -1 closes the region G >= 0 and 1 the
/// region G < 0 with caps on the box, made from one outer layer of samples forced to the
/// other side and vertices clamped to the box.
///
/// G is sampled at every other node first; a block of cells whose corners cannot reach
/// the level under a Lipschitz bound of G is skipped, the others are sampled at every
/// node.
void QORMathIsoMeshZeroLevel(const QORMathIsoGrid& iGrid, int iClosure,
                             const std::function<double(const QORMathPoint&)>& iG,
                             QORMathIsoMesh& oMesh);

/// The lists of a mesh: its vertices and three 1-based vertex indices per triangle. 0; 1
/// (and empty lists) without a mesh.
int QORMathIsoMeshOutput(const QORMathIsoMesh* iMesh, QORListValQORMathPoint& oVertices,
                         QORRawCollint& oTriangles);
