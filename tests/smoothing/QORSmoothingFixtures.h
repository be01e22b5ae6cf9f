#pragma once
// Point sets for the curve smoothing and the oracle that measures a result apart from
// the operator: the distance from a point to the curve by dense sampling polished with
// Newton steps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "QORPowerCurveSmooth.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORKnotVector.h"

namespace qortest {

constexpr double kPi = std::numbers::pi;

// Bounded noise that is the same on every machine.
inline double Noise(int i, int c, double iAmplitude) {
  return iAmplitude * std::sin(1.7 * i + 2.3 * c * c + 0.4 * c * i);
}

/// Radius 20, rise 2 per radian, 1.5 turns, n points, noise per coordinate.
inline QORMathSetOfPointsND NoisyHelix(int n, double iNoise) {
  QORMathSetOfPointsND set(3, n);
  for (int i = 0; i < n; ++i) {
    const double t = 3.0 * kPi * i / (n - 1);
    set.SetPoint(i, {20.0 * std::cos(t) + Noise(i, 0, iNoise),
                     20.0 * std::sin(t) + Noise(i, 1, iNoise), 2.0 * t + Noise(i, 2, iNoise)});
  }
  return set;
}

/// A plane outline of dimension 2: most of a rounded lobe, r = 10 (1 + 0.3 cos 3θ).
inline QORMathSetOfPointsND PlaneOutline(int n, double iNoise) {
  QORMathSetOfPointsND set(2, n);
  for (int i = 0; i < n; ++i) {
    const double a = 1.8 * kPi * i / (n - 1);
    const double r = 10.0 * (1.0 + 0.3 * std::cos(3.0 * a));
    set.SetCoordAtPoint(i, 0, r * std::cos(a) + Noise(i, 0, iNoise));
    set.SetCoordAtPoint(i, 1, r * std::sin(a) + Noise(i, 1, iNoise));
  }
  return set;
}

/// A space wave sampled unevenly: the spacing grows sixteenfold from start to end.
inline QORMathSetOfPointsND UnevenWave(int n, double iNoise) {
  QORMathSetOfPointsND set(3, n);
  for (int i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / (n - 1);
    const double x = 40.0 * (0.2 * s + 0.8 * s * s * s * s);
    set.SetPoint(i, {x + Noise(i, 0, iNoise), 5.0 * std::sin(0.3 * x) + Noise(i, 1, iNoise),
                     2.0 * std::cos(0.2 * x) + Noise(i, 2, iNoise)});
  }
  return set;
}

inline double Low(const QORCurve& iCurve) {
  return iCurve.GetLimits().GetLow().GetParam();
}
inline double High(const QORCurve& iCurve) {
  return iCurve.GetLimits().GetHigh().GetParam();
}

/// The parameter of the curve's point nearest to P from a start near it: Newton steps on
/// |C(t) − P|²/2, kept within the limits.
inline double PolishNearest(const QORCurve& iCurve, const QORMathPoint& p, double t) {
  const double a = Low(iCurve), b = High(iCurve);
  for (int it = 0; it < 20; ++it) {
    QORMathPoint c;
    QORMathVector d1, d2;
    iCurve.EvalAt(t, 2, c, &d1, &d2);
    const QORMathVector r = c - p;
    const double g = r.Dot(d1), h = d1.Dot(d1) + r.Dot(d2);
    if (h <= 0.0) break;
    t = std::clamp(t - g / h, a, b);
  }
  return t;
}

/// Samples of a curve, for global nearest-point searches.
class CurveSampler {
 public:
  explicit CurveSampler(const QORCurve& iCurve, int iSamples = 6000) : _Curve(iCurve) {
    const double a = Low(iCurve), b = High(iCurve);
    for (int k = 0; k <= iSamples; ++k) {
      const double t = a + (b - a) * k / iSamples;
      _T.push_back(t);
      _P.push_back(iCurve.EvalPoint(t));
    }
  }
  /// The parameter of the nearest point of the curve to P.
  double Nearest(const QORMathPoint& p) const {
    std::size_t best = 0;
    for (std::size_t k = 1; k < _P.size(); ++k)
      if (_P[k].SquareDistanceTo(p) < _P[best].SquareDistanceTo(p)) best = k;
    return PolishNearest(_Curve, p, _T[best]);
  }
  double Distance(const QORMathPoint& p) const {
    return _Curve.EvalPoint(Nearest(p)).DistanceTo(p);
  }

 private:
  const QORCurve& _Curve;
  std::vector<double> _T;
  std::vector<QORMathPoint> _P;
};

/// What an independent measure says of a result.
struct Measure {
  double max = -1.0, mean = 0.0, percentOk = 0.0;
  int worst = -1;
};

inline Measure MeasureAgainst(const QORCurve& iCurve, const QORMathSetOfPointsND& iPoints,
                              double iTolerance) {
  const CurveSampler sampler(iCurve);
  Measure m;
  int ok = 0;
  const int n = iPoints.GetNumberOfPoints();
  for (int i = 0; i < n; ++i) {
    const double d = sampler.Distance(iPoints.GetPoint(i));
    m.mean += d / n;
    if (d > m.max) m.max = d, m.worst = i;
    if (d <= iTolerance) ++ok;
  }
  m.percentOk = 100.0 * ok / n;
  return m;
}

inline int NumberOfArcs(const QORCurve& iCurve) {
  return iCurve.GetKnotVector()->GetNumberOfKnots() - 1;
}

/// A smoothing operator and the result it handed over.
struct Smoothed {
  std::unique_ptr<QORPowerCurveSmooth> op;
  int code = -1;
  QORNurbsCurve* curve = nullptr;
};

template <class Setup>
Smoothed Smooth(QORGeoFactory& ioFactory, QORMathSetOfPointsND& iPoints, double iTolerance,
                int iDegree, int iArcs, Setup&& iSetup) {
  Smoothed s;
  s.op.reset(CreatePowerCurveSmoothOp(&ioFactory, &iPoints, iTolerance, iDegree, iArcs, nullptr));
  iSetup(*s.op);
  s.code = s.op->Run();
  s.curve = s.op->GetResult();
  return s;
}

inline Smoothed Smooth(QORGeoFactory& ioFactory, QORMathSetOfPointsND& iPoints, double iTolerance,
                       int iDegree = 5, int iArcs = 100) {
  return Smooth(ioFactory, iPoints, iTolerance, iDegree, iArcs, [](QORPowerCurveSmooth&) {});
}

}  // namespace qortest
