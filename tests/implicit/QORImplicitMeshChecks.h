#pragma once
// Oracles on triangle meshes, computed from the triangles alone, and the point sets the
// implicit tests fit.
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "math/QORMathPoint.h"
#include "system/QORList.h"

namespace qortest {

struct MeshTopology {
  bool closed = true;    // every edge has exactly two triangles
  bool oriented = true;  // ... which run it in opposite directions
  int euler = 0;         // V - E + F over the vertices used
  int shells = 0;        // connected components
  double volume = 0.0;   // divergence theorem: positive when the triangles face outwards
  int triangles = 0;
};

inline MeshTopology Analyse(const QORListValQORMathPoint& vertices, const QORRawCollint& indices) {
  MeshTopology t;
  t.triangles = indices.Size() / 3;
  std::map<std::pair<int, int>, int> directed;
  std::vector<int> parent(vertices.Size() + 1);
  std::iota(parent.begin(), parent.end(), 0);
  const auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  std::vector<bool> used(vertices.Size() + 1, false);
  for (int f = 0; f < t.triangles; ++f) {
    const int v[3] = {indices[3 * f + 1], indices[3 * f + 2], indices[3 * f + 3]};
    for (int e = 0; e < 3; ++e) {
      ++directed[{v[e], v[(e + 1) % 3]}];
      parent[find(v[e])] = find(v[(e + 1) % 3]);
      used[v[e]] = true;
    }
    const QORMathVector a(vertices[v[0]]), b(vertices[v[1]]), c(vertices[v[2]]);
    t.volume += a.Dot(b.Cross(c)) / 6.0;
  }
  int edges = 0;
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    const int reverse = back == directed.end() ? 0 : back->second;
    if (count != 1 || reverse != 1) t.oriented = false;
    if (count + reverse != 2) t.closed = false;
    if (edge.first < edge.second || reverse == 0) ++edges;
  }
  int usedCount = 0;
  for (int v = 1; v <= vertices.Size(); ++v)
    if (used[v]) {
      ++usedCount;
      if (find(v) == v) ++t.shells;
    }
  t.euler = usedCount - edges + t.triangles;
  return t;
}

/// n points spread evenly on the unit sphere (a Fibonacci lattice).
inline std::vector<QORMathVector> SphereDirections(int n) {
  std::vector<QORMathVector> d;
  const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / n, ring = std::sqrt(1.0 - z * z);
    d.emplace_back(ring * std::cos(golden * i), ring * std::sin(golden * i), z);
  }
  return d;
}

/// Scattered data of a body: points on its surface with value 0, and points at
/// iOffset inside (+1) and outside (-1) along the normal.
struct Samples {
  std::vector<QORMathPoint> points;
  std::vector<double> values;
  void Add(const QORMathPoint& p, double v) { points.push_back(p), values.push_back(v); }
  int Count() const { return static_cast<int>(points.size()); }
};

inline Samples SphereSamples(const QORMathPoint& centre, double radius, int n,
                             double offset = 1.0) {
  Samples s;
  const auto d = SphereDirections(n);
  for (int i = 0; i < n; ++i) {
    s.Add(centre + radius * d[i], 0.0);
    if (i % 2 == 0)
      s.Add(centre + (radius - offset) * d[i], 1.0);
    else
      s.Add(centre + (radius + offset) * d[i], -1.0);
  }
  return s;
}

}  // namespace qortest
