#include "operators/QORBuildAveragePlane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/QORMath3x3Matrix.h"
#include "math/QORMathConstants.h"
#include "system/QORStatus.h"

namespace {

constexpr int kMaxTangentSteps = 400;
// A mean of unit normals shorter than this: they spread beyond 60 degrees from it.
constexpr double kSpreadNormals = 0.5;

QORMathPoint Centroid(const QORMathSetOfPoints& iPoints, int iCount) {
  QORMathVector sum;
  for (int i = 0; i < iCount; ++i) sum += QORMathVector(iPoints.GetPoint(i));
  return QORMathPoint(sum / static_cast<double>(iCount));
}

// The smallest angle, folded into [0, 90] degrees, between n and the vectors, and the
// vector that makes it.
double SmallestAngle(const QORMathVector& n, const QORMathSetOfVectors& v, int& oWhich) {
  double smallest = 90.0;
  oWhich = -1;
  for (int i = 0; i < v.GetNumberOfVectors(); ++i) {
    if (v.GetVector(i).SquareNorm() == 0.0) continue;
    double a = n.AngleTo(v.GetVector(i));
    a = a > 90.0 ? 180.0 - a : a;
    if (a < smallest) smallest = a, oWhich = i;
  }
  return smallest;
}

}  // namespace

QORBuildAveragePlane::QORBuildAveragePlane(const QORTolerance* iTolerance, int)
    : _Epsilon((iTolerance ? iTolerance : QORGetDefaultTolerance())->GetEpsilon()) {}

QORBuildAveragePlane::~QORBuildAveragePlane() = default;

void QORBuildAveragePlane::Finish(const QORMathSetOfPoints& iPoints, int iCount,
                                  const QORMathVector& iNormal) {
  QORMathVector n = iNormal;
  if (n.Normalize() <= _Epsilon) n = QORMathVector(0, 0, 1);
  _Plane = QORMathPlane(iCount > 0 ? Centroid(iPoints, iCount) : QORMathPoint(), n);
  double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
  for (int i = 0; i < iCount; ++i) {
    double u, v;
    _Plane.Projection(iPoints.GetPoint(i), u, v);
    u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
  }
  if (iCount == 0) u0 = v0 = u1 = v1 = 0.0;
  _Box[0] = u0, _Box[1] = v0, _Box[2] = u1, _Box[3] = v1;
}

int QORBuildAveragePlane::ComputePlaneFromPoints(const QORMathSetOfPoints& iPoints, int iCount,
                                                 short iMethod) {
  const int count = std::min(iCount, iPoints.GetNumberOfPoints());
  if (count <= 0) return kFailure;
  const QORMathPoint c = Centroid(iPoints, count);
  QORMathVector normal(0, 0, 1);
  if (iMethod == 2) {
    // Newell's area normal of the closed contour.
    QORMathVector flux;
    for (int i = 0; i < count; ++i)
      flux += (iPoints.GetPoint(i) - c).Cross(iPoints.GetPoint((i + 1) % count) - c);
    if (flux.Norm() > _Epsilon) normal = flux;
  }
  if (iMethod != 2 || normal == QORMathVector(0, 0, 1)) {
    // The inertia: the eigenvector of the smallest eigenvalue of the scatter matrix.
    double m[9] = {};
    for (int i = 0; i < count; ++i) {
      const QORMathVector d = iPoints.GetPoint(i) - c;
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[3 * r + k] += d[r] * d[k];
    }
    double values[3];
    QORMathVector vectors[3];
    // On a line or a point, the smallest eigenvalue is zero twice: any of its vectors is a
    // normal of a plane through the points.
    if (QORMath3x3Matrix(m).EigenVectors(values, vectors) >= 1) normal = vectors[0];
  }
  Finish(iPoints, count, normal);
  return kSuccess;
}

int QORBuildAveragePlane::ComputePlaneFromNormals(const QORMathSetOfVectors& iNormals,
                                                  const QORMathSetOfPoints& iPoints, double, int) {
  QORMathVector sum;
  double scatter[9] = {};
  int count = 0;
  for (int i = 0; i < iNormals.GetNumberOfVectors(); ++i) {
    QORMathVector n = iNormals.GetVector(i);
    if (n.Normalize() <= _Epsilon) continue;
    sum += n;
    ++count;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) scatter[3 * r + k] += n[r] * n[k];
  }
  if (count == 0) return kFailure;
  // Normals that spread far from their mean (all around an axis, as on the wall of a
  // cylinder, where the mean is no direction at all) give the plane by the direction
  // they spread least along: beyond 60 degrees of spread about an axis it is the axis
  // itself, since cos² θ < sin² θ / 2 there.
  QORMathVector normal = sum;
  if (sum.Norm() < kSpreadNormals * count) {
    double values[3];
    QORMathVector vectors[3];
    if (QORMath3x3Matrix(scatter).EigenVectors(values, vectors) < 1) return kFailure;
    normal = vectors[0].Dot(sum) < 0.0 ? -vectors[0] : vectors[0];
  }
  Finish(iPoints, iPoints.GetNumberOfPoints(), normal);
  _MaxAngle = 0.0;
  for (int i = 0; i < iNormals.GetNumberOfVectors(); ++i)
    if (iNormals.GetVector(i).SquareNorm() > 0.0)
      _MaxAngle = std::max(_MaxAngle, _Plane.GetNormal().AngleTo(iNormals.GetVector(i)));
  return kSuccess;
}

int QORBuildAveragePlane::ComputePlaneFromTangents(const QORMathSetOfVectors& iVectors,
                                                   const QORMathSetOfPoints& iPoints,
                                                   const QORMathVector& iStartNormal, double iStep,
                                                   int) {
  QORMathVector n = iStartNormal;
  if (n.Normalize() <= _Epsilon) return kFailure;
  double step = iStep > 0.0 ? iStep : 0.1;
  int which = -1;
  double best = SmallestAngle(n, iVectors, which);
  // Turn n away from the vector that is nearest to it; halve the step when that does not
  // raise the smallest angle.
  for (int k = 0; k < kMaxTangentSteps && which >= 0 && step > 1e-6; ++k) {
    QORMathVector v = iVectors.GetVector(which);
    v.Normalize();
    if (n.Dot(v) < 0.0) v = -v;
    QORMathVector trial = n - step * v;
    trial.Normalize();
    int trialWhich = -1;
    const double angle = SmallestAngle(trial, iVectors, trialWhich);
    if (angle > best) {
      n = trial, best = angle, which = trialWhich;
    } else {
      step *= 0.5;
    }
  }
  Finish(iPoints, iPoints.GetNumberOfPoints(), n);
  return kSuccess;
}

void QORBuildAveragePlane::GetBox(double& oUMin, double& oVMin, double& oUMax,
                                  double& oVMax) const noexcept {
  oUMin = _Box[0], oVMin = _Box[1], oUMax = _Box[2], oVMax = _Box[3];
}

void QORBuildAveragePlane::GetDistances(const QORMathSetOfPoints& iPoints, double& oMax,
                                        double& oMean) const {
  oMax = 0.0;
  double squares = 0.0;
  const int count = iPoints.GetNumberOfPoints();
  for (int i = 0; i < count; ++i) {
    const double d = std::abs(_Plane.SignedDistanceTo(iPoints.GetPoint(i)));
    oMax = std::max(oMax, d), squares += d * d;
  }
  oMean = count > 0 ? std::sqrt(squares / count) : 0.0;
}

QORBuildAveragePlane* CreateBuildAveragePlane(const QORTolerance* iTolerance, int iMode) {
  return new QORBuildAveragePlane(iTolerance, iMode);
}

namespace {

struct Box2 {
  double u0, u1, v0, v1;
  double Area() const { return (u1 - u0) * (v1 - v0); }
};

Box2 BoxInAxes(const std::vector<QORMathPoint2D>& p, double c, double s) {
  Box2 b{1e300, -1e300, 1e300, -1e300};
  for (const QORMathPoint2D& q : p) {
    const double u = c * q.GetX() + s * q.GetY(), v = -s * q.GetX() + c * q.GetY();
    b.u0 = std::min(b.u0, u), b.u1 = std::max(b.u1, u), b.v0 = std::min(b.v0, v),
    b.v1 = std::max(b.v1, v);
  }
  return b;
}

// The convex hull (monotone chain), counter-clockwise.
std::vector<QORMathPoint2D> Hull(std::vector<QORMathPoint2D> p) {
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) {
    return a.GetX() < b.GetX() || (a.GetX() == b.GetX() && a.GetY() < b.GetY());
  });
  if (p.size() < 3) return p;
  std::vector<QORMathPoint2D> h(2 * p.size());
  std::size_t k = 0;
  auto cross = [](const QORMathPoint2D& o, const QORMathPoint2D& a, const QORMathPoint2D& b) {
    return (a - o).Cross(b - o);
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

}  // namespace

int QORMathToolUtilities::MinimizeUVBOX(const QORMathSetOfPoints& iPoints, QORMathPlane& ioPlane,
                                        double oBox[4], unsigned char& oChanged, double iFactor,
                                        double, int, int) {
  oChanged = 0;
  const int count = iPoints.GetNumberOfPoints();
  if (count <= 0) return kFailure;
  // Work in an orthonormal frame of the plane; the plane's own axes are its first
  // direction and the normal × first.
  QORMathVector e1 = ioPlane.GetFirstDirection(), n = ioPlane.GetNormal();
  e1 = e1 - e1.Dot(n) * n;
  e1.Normalize();
  const QORMathVector e2 = n.Cross(e1);
  std::vector<QORMathPoint2D> pts(count);
  for (int i = 0; i < count; ++i) {
    const QORMathVector d = iPoints.GetPoint(i) - ioPlane.GetOrigin();
    pts[i] = QORMathPoint2D(d.Dot(e1), d.Dot(e2));
  }
  const Box2 current = BoxInAxes(pts, 1.0, 0.0);
  // The least box has a side along an edge of the hull.
  const std::vector<QORMathPoint2D> hull = Hull(pts);
  Box2 best = current;
  double bestC = 1.0, bestS = 0.0;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    QORMathVector2D edge = hull[(i + 1) % hull.size()] - hull[i];
    if (edge.Normalize() == 0.0) continue;
    const Box2 b = BoxInAxes(hull, edge.GetX(), edge.GetY());
    if (b.Area() < best.Area()) best = b, bestC = edge.GetX(), bestS = edge.GetY();
  }
  if (best.Area() < iFactor * current.Area()) {
    const QORMathVector f1 = bestC * e1 + bestS * e2, f2 = n.Cross(f1);
    ioPlane.SetDirections(f1, f2);
    oChanged = 1;
  } else {
    // The plane stays as it is; its box in its own (possibly oblique) axes.
    best = {1e300, -1e300, 1e300, -1e300};
    for (int i = 0; i < count; ++i) {
      double u, v;
      ioPlane.Projection(iPoints.GetPoint(i), u, v);
      best.u0 = std::min(best.u0, u), best.u1 = std::max(best.u1, u);
      best.v0 = std::min(best.v0, v), best.v1 = std::max(best.v1, v);
    }
  }
  oBox[0] = best.u0, oBox[1] = best.u1, oBox[2] = best.v0, oBox[3] = best.v1;
  return kSuccess;
}
