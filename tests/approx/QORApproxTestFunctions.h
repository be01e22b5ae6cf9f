/*
 * Supplies the test geometry for the approximation engines: closed formulas that give a point or
 * an exact derivative by order, and adapters that pose them as the engine's function interfaces. A
 * formula such as Circle is wrapped in CurveFunction or SurfaceFunction, the engine calls Eval
 * with parameters and a derivative order, and the adapter packs one xyz triple per parameter into
 * the output. The tests then call the same formula directly and compare it with the result through
 * Distance.
 */
#pragma once
// Functions to approximate, with their exact derivatives, and the dense checks of a
// result made through the kernel's own NURBS forms.
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engines/QORMathApproxFunction.h"

namespace approxtest {

using Point = std::array<double, 3>;
/// f^(k)(t) for k = 0, 1, 2.
using CurveFormula = std::function<Point(double t, int k)>;
/// ∂^(i+j) f / ∂u^i ∂v^j at (u, v), i and j from 0 to 2.
using SurfaceFormula = std::function<Point(double u, double v, int i, int j)>;

/// A curve handed to the engine, refusing what the library's curve functions refuse.
class CurveFunction final : public QORMathApproxFunctionX {
 public:
  explicit CurveFunction(CurveFormula f) : _F(std::move(f)) {}
  // Writes the derivative of order iOrder alone, not the lower orders with it: the triple of
  // parameter i starts at oValues[3 * i]. All parameters are checked against the closed interval
  // before the first write, so a refused call leaves the output untouched.
  int Eval(const double* iInterval, int iNb, const double* iParams, int iOrder,
           double* oValues) override {
    ++calls;
    if (iParams == nullptr || iOrder < 0 || iOrder > 2) return 1;
    for (int i = 0; i < iNb; ++i)
      if (iParams[i] < iInterval[0] || iParams[i] > iInterval[1]) return 1;
    for (int i = 0; i < iNb; ++i) {
      const Point p = _F(iParams[i], iOrder);
      for (int c = 0; c < 3; ++c) oValues[3 * i + c] = p[c];
    }
    return 0;
  }
  int GetDimension() override { return 3; }
  bool IsDimensionValid(int iDimension) override { return iDimension == 3; }
  long calls = 0;

 private:
  CurveFormula _F;
};

/// A surface handed to the engine along iso-parameter lines.
class SurfaceFunction final : public QORMathApproxFunctionXY {
 public:
  explicit SurfaceFunction(SurfaceFormula f) : _F(std::move(f)) {}
  int GetEvaluationKind() override { return 1; }
  int Eval(const double* iU, const double* iV, int iDirection, double iIso, int iNb,
           const double* iParams, int iOrderU, int iOrderV, double* oValues) override {
    return EvalWithCopy(0, iU, iV, iDirection, iIso, iNb, iParams, iOrderU, iOrderV, oValues);
  }
  // The copy number is ignored because evaluation writes no member, so one object answers for each
  // copy and Eval can forward as copy 0.
  int EvalWithCopy(int, const double* iU, const double* iV, int iDirection, double iIso, int iNb,
                   const double* iParams, int iOrderU, int iOrderV, double* oValues) override {
    if (iOrderU < 0 || iOrderV < 0 || iOrderU > 2 || iOrderV > 2) return 1;
    // Direction 1 holds u at iIso and lets v run through iParams; any other value holds v and lets
    // u run. The two ranges are swapped to match, so each coordinate is checked against its own
    // bounds.
    const double* isoRange = iDirection == 1 ? iU : iV;
    const double* range = iDirection == 1 ? iV : iU;
    if (iIso < isoRange[0] || iIso > isoRange[1]) return 1;
    for (int i = 0; i < iNb; ++i)
      if (iParams[i] < range[0] || iParams[i] > range[1]) return 1;
    for (int i = 0; i < iNb; ++i) {
      const double u = iDirection == 1 ? iIso : iParams[i];
      const double v = iDirection == 1 ? iParams[i] : iIso;
      const Point p = _F(u, v, iOrderU, iOrderV);
      for (int c = 0; c < 3; ++c) oValues[3 * i + c] = p[c];
    }
    return 0;
  }
  int GetDimension() override { return 3; }
  bool IsDimensionValid(int iDimension) override { return iDimension == 3; }
  bool HasEvaluationCopies() override { return true; }
  int SetNumberOfEvaluationCopies(int iNb) { return iNb < 0 ? 1 : 0; }

 private:
  SurfaceFormula _F;
};

// b must point to at least three doubles. Larger evaluation buffers may be passed too, since the
// position comes first in them.
inline double Distance(const Point& a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Derivative k of cos(ωt) and sin(ωt).
inline double CosDer(double w, double t, int k) {
  const double p = std::pow(w, k);
  switch (k % 4) {
    case 0:
      return p * std::cos(w * t);
    case 1:
      return -p * std::sin(w * t);
    case 2:
      return -p * std::cos(w * t);
    default:
      return p * std::sin(w * t);
  }
}
// The same cycle one step behind the cosine: with ω = 1.3 and k = 2 it gives -1.69 sin(1.3t).
inline double SinDer(double w, double t, int k) {
  const double p = std::pow(w, k);
  switch (k % 4) {
    case 0:
      return p * std::sin(w * t);
    case 1:
      return p * std::cos(w * t);
    case 2:
      return -p * std::sin(w * t);
    default:
      return -p * std::cos(w * t);
  }
}

inline CurveFormula Circle(double r) {
  return [r](double t, int k) { return Point{r * CosDer(1, t, k), r * SinDer(1, t, k), 0.0}; };
}
// pitch is the rise per radian, not per turn: Helix(20, 5) climbs 10π, about 31.4, in one turn.
// The height is linear in t, so its second derivative is zero.
inline CurveFormula Helix(double r, double pitch) {
  return [r, pitch](double t, int k) {
    return Point{r * CosDer(1, t, k), r * SinDer(1, t, k),
                 k == 0 ? pitch * t : (k == 1 ? pitch : 0.0)};
  };
}
// x and y are products of a function of u and one of v, so a mixed derivative is the product of
// the two single ones. The height does not depend on u and vanishes as soon as i is above 0.
inline SurfaceFormula SphereFormula(double r) {
  // (u, v) = (longitude, latitude).
  return [r](double u, double v, int i, int j) {
    return Point{r * CosDer(1, u, i) * CosDer(1, v, j), r * SinDer(1, u, i) * CosDer(1, v, j),
                 i == 0 ? r * SinDer(1, v, j) : 0.0};
  };
}
inline SurfaceFormula TorusFormula(double major, double minor) {
  return [major, minor](double u, double v, int i, int j) {
    // The major radius is constant in v and survives only when j is 0. For radii 100 and 30 at v =
    // 0, ring is 130 for j = 0, 0 for j = 1 and -30 for j = 2.
    const double ring = (j == 0 ? major : 0.0) + minor * CosDer(1, v, j);
    return Point{CosDer(1, u, i) * ring, SinDer(1, u, i) * ring,
                 i == 0 ? minor * SinDer(1, v, j) : 0.0};
  };
}

}  // namespace approxtest
