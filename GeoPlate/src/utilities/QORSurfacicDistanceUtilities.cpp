#include "QORSurfacicDistanceUtilities.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORCurve.h"
#include "geometry/QORLine.h"
#include "math/QORMathPoint.h"
#include "operators/QORMassProperties1D.h"
#include "system/QORErrorFrame.h"
#include "system/QORStatus.h"

namespace {
constexpr double kNullChord = 1e-24;  // squared chord length below which there is no line
constexpr double kStillSpeed = 1e-6;  // a speed below this gives no curvature
constexpr double kHugeCurvature = 1e9;
constexpr double kFlatCurvature = 1e-9;
constexpr double kSnapToEnd = 0.9;  // a trial this close to the end goes to the end
constexpr double kShortStep = 0.7;  // a step below this share of the rest is not the last
constexpr double kShrink = 0.99;    // of a chord longer than the maximum step
constexpr int kMaxShrinks = 101;
constexpr double kLastChordBalance = 0.5;
constexpr double kSmallChord = 0.0001;
constexpr double kBoxStart = 1e30;
constexpr int kMostPoints = 1 << 30;  // more points than this are never allocated

struct Chords {
  const QORCurve& curve;
  double e;            // chordal error
  double defaultStep;  // parameter step when the curvature gives none
  double delta;        // the whole parameter span
  int k;               // samples per chord
  double maxStep;      // longest chord
  double c;            // minimal length
  double end;          // end parameter
};

QORMathPoint At(const QORCurve& iCurve, double iT) {
  return iCurve.EvalPoint(iT);
}

// The largest squared distance of k samples, uniform in (t0, t1), to the line P0-P1.
// With iStopAbove > 0 it stops at the first sample that is the farthest so far and
// beyond iStopAbove.
double ChordDeviation2(const Chords& iC, const QORMathPoint& iP0, double iT0,
                       const QORMathPoint& iP1, double iT1, double iStopAbove = -1.0) {
  const QORMathVector d = iP1 - iP0;
  const double d2 = d.SquareNorm();
  if (d2 <= kNullChord) return 0.0;
  double largest = 0.0;
  for (int i = 1; i <= iC.k; ++i) {
    const QORMathPoint s = At(iC.curve, iT0 + i * (iT1 - iT0) / (iC.k + 1));
    const double dev2 = (s - iP0).Cross(d).SquareNorm() / d2;
    if (dev2 > largest) {
      largest = dev2;
      if (iStopAbove > 0.0 && largest > iStopAbove) break;
    }
  }
  return largest;
}

/// A parameter step from the local curvature that keeps the sag below e:
/// 0 estimate, 1 straight, 2 no estimate.
int StepFromCurvature(const QORCurve& iCurve, double iT, double iE, double& oStep) {
  oStep = 0.0;
  QORMathPoint p;
  QORMathVector d1, d2;
  iCurve.EvalAt(iT, 2, p, &d1, &d2);
  const double speed = d1.Norm();
  if (speed <= kStillSpeed) return 2;
  const double curvature = d1.Cross(d2).Norm() / (speed * speed * speed);
  if (curvature > kHugeCurvature) return 2;
  if (curvature < kFlatCurvature) return 1;
  const double radius = 1.0 / curvature;
  const double r = std::min(1.0, iE / radius);
  const double x = std::sqrt(std::fabs(2.0 - r) * r);
  const double halfAngle = x + 0.1666666666 * x * x * x;
  oStep = 2.0 * halfAngle * radius / speed;
  return 0;
}

double TrialStep(const Chords& iC, double iT) {
  double s = 0.0;
  const int kind = StepFromCurvature(iC.curve, iT, iC.e, s);
  if (kind == 1) s = iC.delta;
  if (kind == 2) s = iC.defaultStep;
  return std::min(s, iC.delta);
}

// Steps 4 and 5 of one pass: the trial, or the parameter where a shorter chord meets e.
// @return 0 accepted, 5 failed interpolation, -2 no chord held (oT = t1).
int ChordPass(const Chords& iC, double iCur, const QORMathPoint& iP0, double& ioT) {
  const double e2 = iC.e * iC.e;
  const double t0 = iCur, tT = ioT;
  double previous = ChordDeviation2(iC, iP0, t0, At(iC.curve, tT), tT);
  if (previous <= e2) return 0;
  auto sample = [&](int j) { return t0 + j * (tT - t0) / (iC.k + 1); };
  for (int j = iC.k; j >= 1; --j) {
    const double tj = sample(j);
    const double dev2 = ChordDeviation2(iC, iP0, t0, At(iC.curve, tj), tj);
    if (dev2 < e2) {
      const double fa = std::sqrt(dev2) - iC.e, fb = std::sqrt(previous) - iC.e;
      if (fa * fb > 0.0) return SurfGeoErrorMessg("FA * FB > 0.", 5, QOR_HERE);
      const double tNext = j == iC.k ? tT : sample(j + 1);
      ioT = (tj * fb - fa * tNext) / (fb - fa);
      return 0;
    }
    previous = dev2;
  }
  ioT = sample(1);
  return -2;
}

/// The next point after iCur: -1 it ends the curve, 0 a point, 1 to 5 failures.
int NextChordalPoint(const Chords& iC, double iCur, QORMathPoint& oPoint, double& oParam,
                     double& oChord) {
  if (iC.c > iC.maxStep) return SurfGeoErrorMessg("Longueur trop petite", 3, QOR_HERE);
  const QORMathPoint p0 = At(iC.curve, iCur);
  const double rest = iC.end - iCur;
  double t = iCur + TrialStep(iC, iCur);
  // A trial at or beyond the end, or close to it, goes to the end.
  if (t >= iC.end || (rest >= iC.c && (t - iCur) / rest > kSnapToEnd)) t = iC.end;

  for (int pass = 0; pass < 2; ++pass) {
    const int code = ChordPass(iC, iCur, p0, t);
    if (code != -2) {
      if (code > 0) return code;
      break;
    }
  }

  double dist = (At(iC.curve, t) - p0).Norm();
  for (int shrinks = 0; dist > iC.maxStep; ++shrinks) {
    if (shrinks == kMaxShrinks) return SurfGeoErrorMessg("Bouclage", 4, QOR_HERE);
    t = iCur + std::fabs(t - iCur) * kShrink * iC.maxStep / dist;
    dist = (At(iC.curve, t) - p0).Norm();
  }
  oParam = t, oPoint = At(iC.curve, t), oChord = dist;

  if (std::fabs(t - iC.end) < iC.c) return -1;
  if (rest > iC.c && (t - iCur) / rest < kShortStep) return 0;
  if (t + TrialStep(iC, t) < iC.end) return 0;
  const double e2 = iC.e * iC.e;
  const QORMathPoint pEnd = At(iC.curve, iC.end);
  if (ChordDeviation2(iC, oPoint, t, pEnd, iC.end, e2) > e2) return 0;

  // The last two chords: a last one much shorter than its neighbour is balanced by
  // moving the point to the middle when the chord from there to the end holds.
  const double d1 = (oPoint - p0).Norm(), d2 = (pEnd - oPoint).Norm();
  if (d1 >= kSmallChord && d2 / d1 >= kLastChordBalance) return 0;
  const double tm = (iCur + iC.end) * 0.5;
  const QORMathPoint pm = At(iC.curve, tm);
  if (ChordDeviation2(iC, pm, tm, pEnd, iC.end, e2) <= e2) {
    oParam = tm, oPoint = pm;
    oChord = (pm - p0).Norm();  // the chord that this point ends
  }
  return 0;
}

void Box(const QORMathPoint* iPoints, int iCount, double iWiden, double* oLow, double* oHigh) {
  double low[3] = {kBoxStart, kBoxStart, kBoxStart}, high[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
  for (int i = 0; i < iCount; ++i)
    for (int c = 0; c < 3; ++c)
      low[c] = std::min(low[c], iPoints[i][c]), high[c] = std::max(high[c], iPoints[i][c]);
  for (int c = 0; c < 3; ++c) {
    if (oLow) oLow[c] = low[c] - iWiden;
    if (oHigh) oHigh[c] = high[c] + iWiden;
  }
}

struct Output {
  int& count;
  QORMathPoint*& points;
  QORCrvParam*& params;
  bool Allocate(int iCount) {
    points = new (std::nothrow) QORMathPoint[static_cast<std::size_t>(iCount)];
    params = new (std::nothrow) QORCrvParam[static_cast<std::size_t>(iCount)];
    return points && params;
  }
};

int CutCircle(const QORCircle& iCircle, double iStart, double iEnd, double iSag, double iMaxStep,
              double iReference, Output& oOut, double* oLow, double* oHigh, double& oLength) {
  const double rr = std::max(iReference, iCircle.GetRadius());
  const double arcStep = std::min(iMaxStep, 2.0 * std::acos(1.0 - iSag / rr) * rr);
  if (!(arcStep > 0.0)) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double delta = std::fabs(iEnd - iStart);
  int n = static_cast<int>(std::floor(delta / arcStep + 0.75));
  if (delta > 0.0) n = std::max(n, 1);  // a short arc keeps its end
  const double step = n != 0 ? (iEnd - iStart) / n : iEnd - iStart;
  oOut.count = n + 1;
  oLength = delta;
  if (!oOut.Allocate(n + 1)) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double cur = iStart;
  for (int i = 0; i <= n; ++i, cur += step) {
    oOut.params[i].SetParam(cur);
    oOut.points[i] = iCircle.EvalPoint(cur);
  }
  Box(oOut.points, n + 1, iSag, oLow, oHigh);
  return kSuccess;
}
}  // namespace

namespace {
int DiscretiseChordal(QORSoftwareConfiguration* iConfig, QORCurve* iCurve, QORCrvLimits* iLimits,
                      double e, int iSamples, double b, int& oNbPoints, QORMathPoint*& oPoints,
                      QORCrvParam*& oParams, double* oBoxLow, double* oBoxHigh, double& oLength,
                      double c, double a) {
  oLength = 0.0;
  oNbPoints = 0;
  delete[] oPoints;
  delete[] oParams;
  oPoints = nullptr;
  oParams = nullptr;
  if (!iLimits || !iCurve) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double start = iLimits->GetStartParam().GetParam(), end = iLimits->GetEndParam().GetParam();
  const double maxStep = std::max(a, b), sag = std::max(0.1 * a, e);
  Output out{oNbPoints, oPoints, oParams};
  if (iCurve->IsAKindOf("QORCircle"))
    return CutCircle(*static_cast<QORCircle*>(iCurve), start, end, sag, maxStep, a, out, oBoxLow,
                     oBoxHigh, oLength);

  const double n0 = sag > 0.0 ? std::floor(20.0 * a / (0.001 * sag)) : 0.0;
  const double delta = end - start;
  double n = n0;
  if (maxStep > 0.0) {
    const double length = QORMassProperties1D(iConfig, iCurve).GetLengthFromParams(start, end);
    n = std::max(2.0 * std::floor(std::max(delta, length) / maxStep + 1.0), n0);
  }
  // A count beyond int cannot be held anyway: it fails as work arrays that cannot be had.
  if (!(n < static_cast<double>(kMostPoints))) return staticErrorPtrNULL(QOR_HERE, 2);
  const int capacity = static_cast<int>(std::max(n, 5.0));
  const Chords chords{*iCurve,
                      e,
                      2.0 * delta / capacity,
                      delta,
                      iSamples >= 3 && iSamples <= 9 ? iSamples : 5,
                      maxStep,
                      c,
                      end};

  std::vector<QORMathPoint> points;
  std::vector<double> params;
  try {
    points.reserve(static_cast<std::size_t>(capacity));
    params.reserve(static_cast<std::size_t>(capacity));
  } catch (const std::bad_alloc&) {
    return staticErrorPtrNULL(QOR_HERE, 2);
  }
  points.push_back(iCurve->EvalPoint(start));
  params.push_back(start);
  double total = 0.0, cur = start;
  for (;;) {
    QORMathPoint next;
    double t = 0.0, chord = 0.0;
    const int r = NextChordalPoint(chords, cur, next, t, chord);
    if (r > 0) return SurfGeoErrorMessg("Pas de point suivant", kFailure, QOR_HERE);
    total += chord;
    points.push_back(next);
    params.push_back(t);
    cur = t;
    if (static_cast<int>(points.size()) >= capacity)
      return SurfGeoErrorMessg("Trop de points", 3, QOR_HERE);
    if (r < 0) break;
  }
  const int count = static_cast<int>(points.size());
  oNbPoints = count;
  oLength = total;
  if (!out.Allocate(count)) return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (int i = 0; i < count; ++i) {
    oPoints[i] = points[static_cast<std::size_t>(i)];
    oParams[i] = iLimits->GetStartParam();
    oParams[i].SetParam(params[static_cast<std::size_t>(i)]);
  }
  Box(oPoints, count, e, oBoxLow, oBoxHigh);
  return kSuccess;
}
}  // namespace

// A kernel error while the curve is measured or evaluated fails the discretisation, which
// then hands out no points.
int QORSurfacicDistanceUtilities::DiscretiseCurveChordalErrorNew(
    QORSoftwareConfiguration* iConfig, QORCurve* iCurve, QORCrvLimits* iLimits, double e,
    int iSamples, double b, int& oNbPoints, QORMathPoint*& oPoints, QORCrvParam*& oParams,
    double* oBoxLow, double* oBoxHigh, double& oLength, double c, double a) {
  return QORCallInFrame(
      kFailure,
      [&] {
        return DiscretiseChordal(iConfig, iCurve, iLimits, e, iSamples, b, oNbPoints, oPoints,
                                 oParams, oBoxLow, oBoxHigh, oLength, c, a);
      },
      [&] {
        delete[] oPoints;
        delete[] oParams;
        oPoints = nullptr;
        oParams = nullptr;
        oNbPoints = 0;
        oLength = 0.0;
      });
}

double QORSurfacicDistanceUtilities::Dist2_Point_Segment(const double* iP, const double* iA,
                                                         const double* iB) {
  double t = 0.0;
  return Dist2_Point_Segment(iP, iA, iB, t);
}

double QORSurfacicDistanceUtilities::Dist2_Point_Segment(const double* iP, const double* iA,
                                                         const double* iB, double& oT) {
  const QORMathVector ab(iB[0] - iA[0], iB[1] - iA[1], iB[2] - iA[2]);
  const QORMathVector ap(iP[0] - iA[0], iP[1] - iA[1], iP[2] - iA[2]);
  const double ab2 = ab.SquareNorm();
  if (ab2 < kNullChord) {
    oT = 0.0;
    return ap.SquareNorm();
  }
  oT = ap.Dot(ab) / ab2;
  if (oT < 0.0) return ap.SquareNorm();
  if (oT > 1.0) return QORMathVector(iP[0] - iB[0], iP[1] - iB[1], iP[2] - iB[2]).SquareNorm();
  return (oT * ab - ap).SquareNorm();
}
