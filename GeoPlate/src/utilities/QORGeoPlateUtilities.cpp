/*
 * Finds curve points at a given distance from a centre, and computes parameter steps, normal
 * curvatures, table values and copies of pinpoint targets. A curve is handled as a parameter range
 * plus a point function, which Of builds from a QORCurve for the general forms.
 * FindPointsAtDistance picks starts for SolveDistanceNewton, which gets each slope from
 * EvalFirstDerivByDifference. Nothing is kept between calls, and a null tolerance stands for the
 * default one.
 */
#include "QORGeoPlateUtilities.h"

#include <algorithm>
#include <cmath>

#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlatePPCArray.h"
#include "geometry/QORCurve.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
constexpr double kDifferenceStep = 1e-6;  // of the parameter range, per unit of scale
constexpr double kAtAnEnd = 1e-6;         // a parameter this close to an end is the end
constexpr double kShortRange = 1e-9;
constexpr int kNewtonUpdates = 100;
constexpr double kNewtonStop = 0.001;    // of the resolution
constexpr double kVerification = 0.001;  // of the squared resolution, squared
constexpr double kNotACurve = -1e8;
constexpr double kShortLength = 1000.0;  // length epsilons below which there is no length

const QORTolerance& Tol(const QORTolerance* iTol) {
  return iTol ? *iTol : *QORGetDefaultTolerance();
}

QORCurvePointFunction Of(QORCurve* iCurve) {
  const QORCrvLimits& limits = iCurve->GetLimits();
  return {limits.GetStartParam().GetParam(), limits.GetEndParam().GetParam(),
          [iCurve](double t) { return iCurve->EvalPoint(t); }};
}
}  // namespace

void QORGeoPlateUtilities::EvalFirstDerivByDifference(const QORCurvePointFunction& iCurve,
                                                      double iT, QORMathVector& oDeriv,
                                                      const QORTolerance* iTol) {
  // Central difference: a range of 2 at scale factor 1 gives h = 2e-6. At an end of the range one
  // of the two points falls just outside it, so the point function must accept such parameters.
  const double h =
      std::fabs(iCurve.end - iCurve.start) * kDifferenceStep * Tol(iTol).GetScaleFactor();
  oDeriv = (iCurve.point(iT + h) - iCurve.point(iT - h)) / (2.0 * h);
}

int QORGeoPlateUtilities::EvalFirstDerivByDifference(QORCurve* iCurve, double iT,
                                                     QORMathVector& oDeriv,
                                                     const QORTolerance* iTol) {
  if (!iCurve) return staticErrorPtrNULL(QOR_HERE, kFailure);
  EvalFirstDerivByDifference(Of(iCurve), iT, oDeriv, iTol);
  return kSuccess;
}

// Newton's method on f(t) = |C(t) - centre|² - d². oParam and oPoint are written only when 1 is
// returned, and the solution is not held to the curve's range.
unsigned char QORGeoPlateUtilities::SolveDistanceNewton(
    const QORMathPoint& iCentre, const double& iDistance, const QORCurvePointFunction& iCurve,
    const double& iStart, double& oParam, QORMathPoint& oPoint, const QORTolerance* iTol) {
  const QORTolerance& tol = Tol(iTol);
  const double threshold = kNewtonStop * tol.GetResolution();
  const double flat = tol.GetCoincidenceEpsilon();
  const double d2 = iDistance * iDistance;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  double t = iStart;
  for (int updates = 1;; ++updates) {
    QORMathVector derivative;
    EvalFirstDerivByDifference(iCurve, t, derivative, iTol);
    const QORMathPoint p = iCurve.point(t);
    const double f = (p - iCentre).SquareNorm() - d2;
    // Slope of f. For C(t) = (t, 0, 0), centre at the origin, d = 2 and t = 3: f = 9 - 4 = 5 and g
    // = 6, so the next t is 3 - 5/6, about 2.17, on its way to 2.
    const double g = 2.0 * (p - iCentre).Dot(derivative);
    // Where the curve runs square to the direction from the centre, or passes through the centre,
    // g vanishes and f / g would throw t far away, so the search gives up.
    if (-flat < g && g < flat) {
      out << "\t\t **** Pb dg " << g << "\n";
      return 0;
    }
    const double next = t - f / g;
    if (std::fabs(next - t) < threshold) {
      oParam = next;
      oPoint = iCurve.point(next);
      const double delta = d2 - (oPoint - iCentre).SquareNorm();
      const double bound = tol.GetSquaredResolution();
      // This check only reports: a solution whose squared distance is off still counts as found.
      if (delta * delta > kVerification * bound * bound)
        out << "\t\t ****  verif delta = " << delta << "\n";
      return 1;
    }
    if (updates == kNewtonUpdates) {
      out << "\t\t **** IterMax atteinte "
          << "\n";
      return 0;
    }
    t = next;
  }
}

unsigned char QORGeoPlateUtilities::SolveDistanceNewton(const QORMathPoint& iCentre,
                                                        const double& iDistance, QORCurve* iCurve,
                                                        const double& iStart, double& oParam,
                                                        QORMathPoint& oPoint,
                                                        const QORTolerance* iTol) {
  if (!iCurve) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  return SolveDistanceNewton(iCentre, iDistance, Of(iCurve), iStart, oParam, oPoint, iTol);
}

int QORGeoPlateUtilities::FindPointsAtDistance(const QORCurvePointFunction& iCurve,
                                               const double& iT, const QORMathPoint& iCentre,
                                               const double& iDistance, double* oParams,
                                               QORMathPoint* oPoints, const QORTolerance* iTol) {
  if (!oParams || !oPoints) return 0;
  const double s = Tol(iTol).GetScaleFactor();
  const double a = iCurve.start, b = iCurve.end, range = std::fabs(b - a);
  if (range < kShortRange * s) return 0;
  // Equals min(range, 2d), the distance being taken as a parameter length: range 10 and d = 2 give
  // 4, d = 8 gives 10. Starting off the end matters when the centre is the curve point there,
  // since g is zero at the centre.
  const double offset = std::min(1.0, 2.0 * iDistance / range) * range;
  // Away from both ends, one search starts at each end. The two may reach the same solution, which
  // is then returned twice; both output arrays need room for two.
  double starts[2] = {a, b};
  int searches = 2;
  if (std::fabs(iT - a) < kAtAnEnd * s)
    starts[0] = a + offset, searches = 1;
  else if (std::fabs(iT - b) < kAtAnEnd * s)
    starts[0] = b - offset, searches = 1;
  int found = 0;
  for (int k = 0; k < searches; ++k) {
    double t = 0.0;
    QORMathPoint p;
    if (SolveDistanceNewton(iCentre, iDistance, iCurve, starts[k], t, p, iTol)) {
      oParams[found] = t;
      oPoints[found] = p;
      ++found;
    }
  }
  return found;
}

int QORGeoPlateUtilities::FindPointsAtDistance(QORCurve* iCurve, const double& iT,
                                               const QORMathPoint& iCentre, const double& iDistance,
                                               double* oParams, QORMathPoint* oPoints,
                                               const QORTolerance* iTol) {
  if (!iCurve) return 0;
  return FindPointsAtDistance(Of(iCurve), iT, iCentre, iDistance, oParams, oPoints, iTol);
}

double QORGeoPlateUtilities::ComputeParameterStep(QORCurve* iCurve, double iLength,
                                                  const QORTolerance* iTol, unsigned char iNoCap) {
  if (!iCurve) return kNotACurve;
  const QORTolerance& tol = Tol(iTol);
  const double shortest = kShortLength * tol.GetLengthEpsilon();
  const QORCrvLimits& limits = iCurve->GetLimits();
  const double range = limits.GetHigh().GetParam() - limits.GetLow().GetParam();
  QORMathPoint p[3];
  double largest = 0.0;
  for (int k = 0; k < 3; ++k) {
    QORCrvParam t;
    t.SetParam(k / 3.0, limits);
    QORCrvEvalLocal local;
    iCurve->Eval(t, QORCrvEvalCommand::EvalUpToFirstDerivative, local);
    p[k] = local.GetPoint();
    largest = std::max(largest, local.GetFirstDeriv().Norm());
  }
  // Two chords: the last third of the curve is not measured.
  const double chords = (p[1] - p[0]).Norm() + (p[2] - p[1]).Norm();
  // Parameter length per unit of length, or 1 when the chords are too short to divide by. With
  // range 1, chords 2, largest derivative 3 and scale factor 1, ratio is 0.5 and bound 3; a length
  // of 0.1 then gives 0.3, cut to 0.25 unless iNoCap is set.
  const double ratio = chords > shortest ? range / chords : 1.0;
  const double bound = range > shortest ? largest / range * tol.GetScaleFactor() : largest;
  double span = std::max(bound, ratio) * iLength;
  if (!iNoCap && span > range / 4.0) span = range / 4.0;
  return std::min(range, span);
}

int QORGeoPlateUtilities::ComputeNormalCurvature(
    const QORTolerance* iTol, const QORMathVector& iSu, const QORMathVector& iSv,
    const QORMathVector& iSuu, const QORMathVector& iSuv, const QORMathVector& iSvv,
    const QORMathVector& iDirection, double& oCurvature) {
  oCurvature = 0.0;
  const double epsilon = Tol(iTol).GetEpsilon();
  QORMathVector n = iSu.Cross(iSv);
  if (n.Norm() < epsilon) return kFailure;
  n /= n.Norm();
  const double E = iSu.Dot(iSu), F = iSu.Dot(iSv), G = iSv.Dot(iSv);
  // The tests are relative, as the curvature is: EG − F² = |Su × Sv|² against EG, and the
  // tangent part of the unit direction against 1, whatever the units of the model and of
  // its parameters.
  const double det = E * G - F * F, length = iDirection.Norm();
  if (!(det > epsilon * E * G) || !(length > 0.0)) return kFailure;
  // The components of T / |T| in the basis (Su, Sv).
  const double a = iDirection.Dot(iSu) / length, b = iDirection.Dot(iSv) / length;
  // Solves the 2 × 2 system in E, F, G for the tangent part of the direction. With Su = (2, 0, 0),
  // Sv = (0, 1, 0) and T along x: det = 4, a = 2, so du = 0.5 and dv = 0; Suu = (0, 0, 4) then
  // gives curvature 4 · 0.25 = 1.
  const double du = (a * G - b * F) / det, dv = (b * E - a * F) / det;
  const double first = E * du * du + 2.0 * F * du * dv + G * dv * dv;
  // first is the squared length of that tangent part, near zero when the direction runs along the
  // normal.
  if (std::fabs(first) < epsilon) return kFailure;
  oCurvature =
      (n.Dot(iSuu) * du * du + 2.0 * n.Dot(iSuv) * du * dv + n.Dot(iSvv) * dv * dv) / first;
  return kSuccess;
}

double QORGeoPlateUtilities::InterpolateInTable(double iX, int iCount, const double* iAbscissas,
                                                const double* iValues) {
  if (!iAbscissas || !iValues || iCount < 1) return iX;  // an empty table has no last value
  // Intervals are open on the right, so equal neighbouring abscissas are never chosen and the
  // divisor is not zero. Abscissas 0, 10 with values 1, 3 give 2 at iX = 5. An iX in no interval
  // takes the last value.
  for (int i = 0; i + 1 < iCount; ++i)
    if (iAbscissas[i] <= iX && iX < iAbscissas[i + 1])
      return iValues[i] + (iValues[i + 1] - iValues[i]) * (iX - iAbscissas[i]) /
                              (iAbscissas[i + 1] - iAbscissas[i]);
  return iValues[iCount - 1];
}

int QORGeoPlateUtilities::CopyValues(QORIMathPlatePPCArray* iSource,
                                     QORIMathPlatePPCArray* ioDestination) {
  if (!iSource || !ioDestination) return kFailure;
  int destination = 0, source = 0;
  ioDestination->GetNumberOfPinpointConstraints(destination);
  iSource->GetNumberOfPinpointConstraints(source);
  if (destination != source) {
    QORHYXOutput::GetOut() << "****   Erreur dans CopyValues !!"
                           << "\n";
    return kFailure;
  }
  // Targets are paired by index alone; points and derivative orders are not compared. A missing
  // constraint stops the copy with the earlier targets already written.
  for (int i = 0; i < source; ++i) {
    const QORMathPlatePinpointConstraint* ppc = nullptr;
    iSource->GetPinpointConstraint(i, ppc);
    if (!ppc) return kFailure;
    ioDestination->SetTarget(i, ppc->GetTarget());
  }
  return kSuccess;
}
