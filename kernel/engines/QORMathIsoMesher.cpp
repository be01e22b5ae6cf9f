#include "engines/QORMathIsoMesher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace {

constexpr int kCoarseStride = 2;          // the first sampling takes every other node
constexpr double kLipschitzSafety = 2.0;  // margin on the slope measured on that sampling
constexpr int kFalsiSteps = 12;           // at most this many refinements of a vertex
constexpr double kFalsiStop = 1e-4;       // |G| below this part of the edge's jump is 0

// The six tetrahedra of a cube around its diagonal 0-7; corner c has x = bit 0,
// y = bit 1, z = bit 2. Neighbouring cubes cut their common faces alike.
constexpr int kTetrahedra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                   {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};

class Marcher {
 public:
  Marcher(const QORMathIsoGrid& grid, int closure,
          const std::function<double(const QORMathPoint&)>& g, QORMathIsoMesh& mesh)
      : _Grid(grid), _Closure(closure), _G(g), _Mesh(mesh) {
    _Outer = closure != 0 ? 1 : 0;
    for (int a = 0; a < 3; ++a) {
      _Step[a] = (grid.high[a] - grid.low[a]) / grid.cells[a];
      _Nodes[a] = grid.cells[a] + 1 + 2 * _Outer;
    }
    _Value.assign(static_cast<std::size_t>(_Nodes[0]) * _Nodes[1] * _Nodes[2],
                  std::numeric_limits<double>::quiet_NaN());
  }

  void Run() {
    _Mesh.vertices.clear();
    _Mesh.triangles.clear();
    SampleNarrowBand();
    ForceOuterLayer();
    for (int k = 0; k + 1 < _Nodes[2]; ++k)
      for (int j = 0; j + 1 < _Nodes[1]; ++j)
        for (int i = 0; i + 1 < _Nodes[0]; ++i) MarchCube(i, j, k);
  }

 private:
  // Grid index (from -outer) of storage index s along axis a.
  int GridIndex(int s) const { return s - _Outer; }
  std::size_t Linear(int i, int j, int k) const {
    return (static_cast<std::size_t>(k) * _Nodes[1] + j) * _Nodes[0] + i;
  }
  QORMathPoint Position(int i, int j, int k) const {
    const int g[3] = {GridIndex(i), GridIndex(j), GridIndex(k)};
    double x[3];
    for (int a = 0; a < 3; ++a)
      x[a] = g[a] == _Grid.cells[a] ? _Grid.high[a] : _Grid.low[a] + g[a] * _Step[a];
    return {x[0], x[1], x[2]};
  }
  bool IsOuter(int i, int j, int k) const {
    const int s[3] = {i, j, k};
    for (int a = 0; a < 3; ++a) {
      const int g = GridIndex(s[a]);
      if (g < 0 || g > _Grid.cells[a]) return true;
    }
    return false;
  }
  double& Sample(int i, int j, int k) {
    double& v = _Value[Linear(i, j, k)];
    if (std::isnan(v)) v = _G(Position(i, j, k));
    return v;
  }

  // The coarse lattice along axis a: every kCoarseStride-th grid node, and the last.
  std::vector<int> CoarseIndices(int a) const {
    std::vector<int> c;
    for (int g = 0; g < _Grid.cells[a]; g += kCoarseStride) c.push_back(g + _Outer);
    c.push_back(_Grid.cells[a] + _Outer);
    return c;
  }

  void SampleNarrowBand() {
    const std::vector<int> cx = CoarseIndices(0), cy = CoarseIndices(1), cz = CoarseIndices(2);
    for (int k : cz)
      for (int j : cy)
        for (int i : cx) Sample(i, j, k);
    for (std::size_t bk = 0; bk + 1 < cz.size(); ++bk)
      for (std::size_t bj = 0; bj + 1 < cy.size(); ++bj)
        for (std::size_t bi = 0; bi + 1 < cx.size(); ++bi)
          SampleBlock({cx[bi], cy[bj], cz[bk]}, {cx[bi + 1], cy[bj + 1], cz[bk + 1]});
    // Nodes of skipped blocks take the sign of their block: no crossing is there.
    for (std::size_t bk = 0; bk + 1 < cz.size(); ++bk)
      for (std::size_t bj = 0; bj + 1 < cy.size(); ++bj)
        for (std::size_t bi = 0; bi + 1 < cx.size(); ++bi) {
          const double sign = _Value[Linear(cx[bi], cy[bj], cz[bk])];
          for (int k = cz[bk]; k <= cz[bk + 1]; ++k)
            for (int j = cy[bj]; j <= cy[bj + 1]; ++j)
              for (int i = cx[bi]; i <= cx[bi + 1]; ++i) {
                double& v = _Value[Linear(i, j, k)];
                if (std::isnan(v)) v = sign;
              }
        }
  }

  // Samples every node of the block unless its corners keep one side with a margin that
  // G cannot cross within half the block's diagonal, at the slope its edges show (with a
  // safety factor): every point of the block lies that close to a corner.
  void SampleBlock(std::array<int, 3> lo, std::array<int, 3> hi) {
    bool above = false, below = false;
    double nearest = HUGE_VAL, value[8];
    for (int c = 0; c < 8; ++c) {
      value[c] =
          _Value[Linear(c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2])];
      (value[c] >= 0.0 ? above : below) = true;
      nearest = std::min(nearest, std::abs(value[c]));
    }
    const QORMathPoint low = Position(lo[0], lo[1], lo[2]), high = Position(hi[0], hi[1], hi[2]);
    double slope = 0.0;
    for (int c = 0; c < 8; ++c)
      for (int axis = 0; axis < 3; ++axis) {
        const int bit = 1 << axis;
        if (!(c & bit))
          slope = std::max(slope, std::abs(value[c | bit] - value[c]) / (high[axis] - low[axis]));
      }
    const double halfDiagonal = 0.5 * low.DistanceTo(high);
    if (above != below && std::isfinite(slope) && nearest > kLipschitzSafety * slope * halfDiagonal)
      return;
    for (int k = lo[2]; k <= hi[2]; ++k)
      for (int j = lo[1]; j <= hi[1]; ++j)
        for (int i = lo[0]; i <= hi[0]; ++i) Sample(i, j, k);
  }

  void ForceOuterLayer() {
    if (!_Outer) return;
    // -1 closes the region above: the outer layer is below; 1 the converse.
    const double forced = _Closure < 0 ? -1.0 : 1.0;
    for (int k = 0; k < _Nodes[2]; ++k)
      for (int j = 0; j < _Nodes[1]; ++j)
        for (int i = 0; i < _Nodes[0]; ++i)
          if (IsOuter(i, j, k)) _Value[Linear(i, j, k)] = forced;
  }

  void MarchCube(int i, int j, int k) {
    std::size_t node[8];
    double value[8];
    bool anyAbove = false, anyBelow = false;
    for (int c = 0; c < 8; ++c) {
      node[c] = Linear(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
      value[c] = _Value[node[c]];
      (value[c] >= 0.0 ? anyAbove : anyBelow) = true;
    }
    if (!anyAbove || !anyBelow) return;
    for (const auto& tet : kTetrahedra) {
      int up[4], down[4], nu = 0, nd = 0;
      for (int c : tet) (value[c] >= 0.0 ? up[nu++] : down[nd++]) = c;
      if (nu == 0 || nd == 0) continue;
      const auto vertex = [&](int a, int b) { return EdgeVertex(i, j, k, a, b, node, value); };
      if (nu == 1 || nd == 1) {
        const bool lone = nu == 1;
        const int v = lone ? up[0] : down[0];
        const int* others = lone ? down : up;
        Emit({vertex(v, others[0]), vertex(v, others[1]), vertex(v, others[2])},
             {{EdgePair{v, others[0]}, EdgePair{v, others[1]}, EdgePair{v, others[2]}}}, i, j, k,
             up, nu, down, nd);
      } else {
        const int a = up[0], b = up[1], c = down[0], d = down[1];
        const int ac = vertex(a, c), ad = vertex(a, d), bd = vertex(b, d), bc = vertex(b, c);
        Emit({ac, ad, bd}, {{EdgePair{a, c}, EdgePair{a, d}, EdgePair{b, d}}}, i, j, k, up, nu,
             down, nd);
        Emit({ac, bd, bc}, {{EdgePair{a, c}, EdgePair{b, d}, EdgePair{b, c}}}, i, j, k, up, nu,
             down, nd);
      }
    }
  }

  using EdgePair = std::array<int, 2>;
  using Edges = std::array<EdgePair, 3>;  // the grid edge of each vertex of a triangle

  // Orients the triangle from the grid alone: the midpoints of its edges never
  // degenerate, and its normal must go from the corners above to those below.
  void Emit(std::array<int, 3> tri, const Edges& edges, int i, int j, int k, const int* up, int nu,
            const int* down, int nd) {
    const auto corner = [&](int c) {
      return Position(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
    };
    const auto mid = [&](const EdgePair& e) {
      const QORMathPoint a = corner(e[0]), b = corner(e[1]);
      return QORMathPoint(0.5 * (a.GetX() + b.GetX()), 0.5 * (a.GetY() + b.GetY()),
                          0.5 * (a.GetZ() + b.GetZ()));
    };
    const QORMathPoint m0 = mid(edges[0]), m1 = mid(edges[1]), m2 = mid(edges[2]);
    QORMathVector toBelow;
    for (int n = 0; n < nd; ++n) toBelow += QORMathVector(corner(down[n])) / nd;
    for (int n = 0; n < nu; ++n) toBelow -= QORMathVector(corner(up[n])) / nu;
    if ((m1 - m0).Cross(m2 - m0).Dot(toBelow) < 0.0) std::swap(tri[1], tri[2]);
    _Mesh.triangles.push_back(tri);
  }

  int EdgeVertex(int i, int j, int k, int a, int b, const std::size_t* node, const double* value) {
    const std::size_t lo = std::min(node[a], node[b]), hi = std::max(node[a], node[b]);
    const std::uint64_t key = static_cast<std::uint64_t>(lo) * _Value.size() + hi;
    const auto [at, inserted] = _Vertex.try_emplace(key, static_cast<int>(_Mesh.vertices.size()));
    if (!inserted) return at->second;
    const auto corner = [&](int c) {
      return std::array<int, 3>{i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1)};
    };
    const auto ca = corner(a), cb = corner(b);
    const QORMathPoint pa = Position(ca[0], ca[1], ca[2]), pb = Position(cb[0], cb[1], cb[2]);
    if (IsOuter(ca[0], ca[1], ca[2]) || IsOuter(cb[0], cb[1], cb[2]))
      _Mesh.vertices.push_back(ClampToBox(pa, pb));
    else
      _Mesh.vertices.push_back(value[a] >= 0.0 ? Crossing(pa, value[a], pb, value[b])
                                               : Crossing(pb, value[b], pa, value[a]));
    return at->second;
  }

  // The midpoint of an edge that leaves the box, brought back onto the box.
  QORMathPoint ClampToBox(const QORMathPoint& pa, const QORMathPoint& pb) const {
    double x[3];
    for (int a = 0; a < 3; ++a)
      x[a] = std::clamp(0.5 * (pa[a] + pb[a]), _Grid.low[a], _Grid.high[a]);
    return {x[0], x[1], x[2]};
  }

  // The zero of G on [pa, pb] by regula falsi, Illinois variant: ga >= 0 > gb.
  QORMathPoint Crossing(const QORMathPoint& pa, double ga, const QORMathPoint& pb,
                        double gb) const {
    double ta = 0.0, tb = 1.0;
    const double stop = kFalsiStop * (ga - gb);
    int side = 0;
    double t = ga / (ga - gb);
    for (int step = 0; step < kFalsiSteps; ++step) {
      const double g = _G(pa + t * (pb - pa));
      if (!std::isfinite(g) || std::abs(g) <= stop) break;
      if (g >= 0.0) {
        ta = t, ga = g;
        if (side == 1) gb *= 0.5;
        side = 1;
      } else {
        tb = t, gb = g;
        if (side == -1) ga *= 0.5;
        side = -1;
      }
      t = ta + (tb - ta) * ga / (ga - gb);
    }
    return pa + t * (pb - pa);
  }

  const QORMathIsoGrid& _Grid;
  int _Closure;
  const std::function<double(const QORMathPoint&)>& _G;
  QORMathIsoMesh& _Mesh;
  int _Outer = 0;
  std::array<double, 3> _Step{};
  std::array<int, 3> _Nodes{};
  std::vector<double> _Value;
  std::unordered_map<std::uint64_t, int> _Vertex;
};

}  // namespace

void QORMathIsoMeshZeroLevel(const QORMathIsoGrid& iGrid, int iClosure,
                             const std::function<double(const QORMathPoint&)>& iG,
                             QORMathIsoMesh& oMesh) {
  Marcher(iGrid, iClosure, iG, oMesh).Run();
}

int QORMathIsoMeshOutput(const QORMathIsoMesh* iMesh, QORListValQORMathPoint& oVertices,
                         QORRawCollint& oTriangles) {
  oVertices.RemoveAll();
  oTriangles.RemoveAll();
  if (!iMesh) return 1;
  for (const QORMathPoint& p : iMesh->vertices) oVertices.Append(p);
  for (const auto& t : iMesh->triangles)
    for (int v : t) oTriangles.Append(v + 1);
  return 0;
}
