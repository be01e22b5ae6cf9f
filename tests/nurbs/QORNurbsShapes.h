/*
 * Builds curves and surfaces whose poles, weights and knots come from fixed formulas, so a failing
 * test meets the same numbers again. Knots come first: the makers ask the knot vector for its
 * number of vertices and generate that many poles. The gap functions then sample two forms at
 * equal parameters, and the size functions give the length by which the tests scale their
 * tolerances.
 */
#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "math/QORMathPoint.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORDmxNurbsMultiForm.h"
#include "nurbs/QORKnotVector.h"

// Shapes shared by the NURBS tests: uneven knots with multiple inner knots, poles that
// wander in space, and dense comparison of two forms.
namespace nurbstest {

/// Degree p on [0.3, 2.1], inner knots unevenly spaced; every third inner knot has
/// multiplicity min(2, p), the one before the last min(p, 3).
inline QORKnotVector UnevenKnots(int p, int inner = 4) {
  // With inner = 4 the values (k * 7) % 5 are 0, 2, 4, 1, so the steps are 0.1, 0.275, 0.45,
  // 0.1875 and the knots are 0.3, 0.4, 0.675, 1.125, 1.3125, 1.7125.
  std::vector<double> t{0.3};
  std::vector<int> m{p + 1};
  double x = 0.3;
  for (int k = 0; k < inner; ++k) {
    x += 0.1 + 0.35 * ((k * 7) % 5) / 4.0;
    t.push_back(x);
    // The rule for every third knot is asked first and wins where both apply: with inner = 4, k =
    // 2 gets min(2, p). With inner = 3, k = 1 gets min(p, 3). The minima hold the multiplicity at
    // or below the degree, which keeps the form continuous.
    m.push_back(k % 3 == 2 ? std::min(2, p) : (k == inner - 2 ? std::min(p, 3) : 1));
  }
  t.push_back(x + 0.4);
  m.push_back(p + 1);
  return QORKnotVector(p, 0, static_cast<int>(t.size()), t.data(), m.data());
}

inline QORMathPoint Wander(int i, int j, double scale = 10.0) {
  return {scale * std::sin(0.7 * i + 0.3 * j) + i, scale * std::cos(1.3 * i - 0.4 * j),
          scale * std::sin(0.5 * j + 0.9 * i * j / 7.0) + 0.5 * j};
}

inline double Weight(int i, int j) {
  // Lies between 0.6 and 1.1, so the denominator of a rational form stays positive.
  return 0.6 + 0.5 * std::fabs(std::sin(1.7 * i + 2.3 * j));
}

inline QORDmxNurbsMultiForm MakeCurve(const QORKnotVector& knots, bool rational, int forms = 1) {
  const int n = knots.GetNumberOfVertices();
  std::vector<double> poles;
  std::vector<double> weights;
  for (int f = 0; f < forms; ++f)
    for (int i = 0; i < n; ++i) {
      // The form number takes the place of j, which makes the curves of a family differ in poles
      // and weights.
      const QORMathPoint p = Wander(i, f);
      poles.insert(poles.end(), {p.GetX(), p.GetY(), p.GetZ()});
      weights.push_back(Weight(i, f));
    }
  return QORDmxNurbsMultiForm(knots, 3, forms, poles.data(), rational ? weights.data() : nullptr);
}

inline QORDmxNurbsBipar MakeSurface(const QORKnotVector& u, const QORKnotVector& v, bool rational) {
  const int nU = u.GetNumberOfVertices();
  const int nV = v.GetNumberOfVertices();
  std::vector<QORMathPoint> poles;
  std::vector<double> weights;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      // The V index runs fastest: pole (i, j), counted from 0, lands at i * nV + j.
      poles.push_back(Wander(i, j));
      weights.push_back(Weight(i, j));
    }
  return QORDmxNurbsBipar(u, v, poles.data(), rational ? weights.data() : nullptr);
}

/// The diagonal of the box of the poles: the size to which deviations are compared.
inline double SizeOf(const QORMathPoint* poles, int count) {
  // The box starts from the first pole, so count must be at least 1.
  QORMathPoint low = poles[0], high = poles[0];
  for (int k = 1; k < count; ++k)
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], poles[k][c]);
      high[c] = std::max(high[c], poles[k][c]);
    }
  return low.DistanceTo(high);
}

inline double SizeOf(const QORMathNurbsMultiForm& c) {
  std::vector<QORMathPoint> poles;
  for (int f = 0; f < c.GetNumberOfForms(); ++f)
    for (int i = 1; i <= c.GetNumberOfControlPoints(); ++i)
      poles.push_back(c.GetOneControlPoint(i, f));
  return SizeOf(poles.data(), static_cast<int>(poles.size()));
}

inline double SizeOf(const QORMathNurbsBipar& s) {
  return SizeOf(s.GetControlPoints(), s.GetNumberOfCPsU() * s.GetNumberOfCPsV());
}

/// The largest distance between two curve families at dense samples of [low, high].
inline double CurveGap(const QORMathNurbsMultiForm& a, const QORMathNurbsMultiForm& b, double low,
                       double high, int samples = 400) {
  double gap = 0.0;
  for (int f = 0; f < a.GetNumberOfForms(); ++f)
    for (int k = 0; k <= samples; ++k) {
      // Both ends are sampled, at k = 0 and k = samples. The outer loop counts the forms of a, so
      // b needs at least as many.
      const double t = low + (high - low) * k / samples;
      double pa[3], pb[3];
      a.Eval(t, 0, pa, f);
      b.Eval(t, 0, pb, f);
      gap = std::max(gap, std::hypot(pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]));
    }
  return gap;
}

inline double SurfaceGap(const QORMathNurbsBipar& a, const QORMathNurbsBipar& b, double u0,
                         double u1, double v0, double v1, int samples = 60) {
  double gap = 0.0;
  for (int k = 0; k <= samples; ++k)
    for (int l = 0; l <= samples; ++l) {
      // With the default of 60 steps this visits 61 × 61 = 3721 parameter pairs, the four corners
      // included.
      const double u = u0 + (u1 - u0) * k / samples;
      const double v = v0 + (v1 - v0) * l / samples;
      double pa[3], pb[3];
      a.Eval(u, v, 0, pa);
      b.Eval(u, v, 0, pb);
      gap = std::max(gap, std::hypot(pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]));
    }
  return gap;
}

inline double First(const QORKnotVector& k) {
  // Knots are numbered from 1, so the last one has the number of knots as its index.
  return k.GetKnot(1);
}
inline double Last(const QORKnotVector& k) {
  return k.GetKnot(k.GetNumberOfKnots());
}

}  // namespace nurbstest
