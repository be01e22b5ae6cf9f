/*
 * Measures and tests surfaces and the curves in their parameter plane: isoparametric lengths,
 * offset bounds, box sides, planarity, cloning onto another surface, and a Hermite polynomial. The
 * functions share no state. Helper lines, trial curves and operators made through the factory are
 * removed from it before a normal return, while a cloned curve or a recognised plane is left for
 * the caller. Several kernel errors are flushed and turned into a return code or null, but
 * ClonePCurve lets an evaluation error through.
 */
#include "QORSurfacicGeoUtilities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORSurfacePeriod.h"
#include "math/QORMathNxNFullMatrix.h"
#include "math/QORMathPolynomX.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORBuildAveragePlane.h"
#include "operators/QORCloneAndMovePCurve.h"
#include "operators/QORCurveAffineSupport.h"
#include "operators/QORMassProperties1D.h"
#include "operators/QORMaxOffset.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
constexpr int kIsoSamples = 10;                  // steps between the 11 isoparametric curves
constexpr double kMaxAnisotropy = 29.0;          // and its inverse: the admissible range
constexpr double kCloneToleranceDivisor = 10.0;  // of the factory's resolution
constexpr double kDefaultOffsetBound = 1000.0;   // model lengths
constexpr int kPointDimension = 0;               // affine support of a curve collapsed to a point

// The lengths of one direction's isoparametric curves: their sum and the extreme
// lengths that are significant (strictly between the length epsilon and the bound).
struct IsoLengths {
  double sum = 0.0;
  double min;
  double max;
  // The extremes start crossed, min at the upper bound and max at the lower, so the first
  // significant length replaces both. If none is significant they stay crossed.
  IsoLengths(double lower, double upper) : min(upper), max(lower) {}
  void Add(double length, double lower, double upper) {
    sum += length;
    if (length > lower && length < upper) {
      min = std::min(min, length);
      max = std::max(max, length);
    }
  }
};

double LengthOf(QORSoftwareConfiguration* iConfig, const QORPLine& iLine,
                unsigned char iLengthMode) {
  QORMassProperties1D mass(iConfig, &iLine);
  if (iLengthMode == 0) return mass.GetLength();
  const QORCrvLimits& limits = iLine.GetLimits();
  return mass.GetLengthFromParams(limits.GetStartParam(), limits.GetEndParam());
}

// The isoparametric lengths of one direction: iDirection 1 moves u and measures along v.
IsoLengths MeasureIsos(QORSoftwareConfiguration* iConfig, QORPLine& ioLine, int iDirection,
                       const QORSurLimits& iLimits, unsigned char iLengthMode, double lower,
                       double upper) {
  double uLo, vLo, uHi, vHi;
  iLimits.GetExtremities(uLo, vLo, uHi, vHi);
  const double from = iDirection == 1 ? uLo : vLo;
  const double to = iDirection == 1 ? uHi : vHi;
  const double step = (to - from) / static_cast<double>(kIsoSamples);
  IsoLengths lengths(lower, upper);
  double x = from;
  for (int k = 0; k <= kIsoSamples; ++k) {
    // Repeated addition can miss the end by rounding (0.1 added ten times gives
    // 0.9999999999999999), so the last curve is put on the limit itself.
    if (k == kIsoSamples) x = to;
    if (iDirection == 1)
      ioLine.SetEnds({x, vLo}, {x, vHi});
    else
      ioLine.SetEnds({uLo, x}, {uHi, x});
    lengths.Add(LengthOf(iConfig, ioLine, iLengthMode), lower, upper);
    x += step;
  }
  return lengths;
}

// One isoparametric curve's length check of CheckLgIso. @return 0 long enough, else 1.
int CheckOneIso(QORSurface* iSurface, const QORSurParam& iParam, int iKind, QORGeoFactory* iFactory,
                QORSoftwareConfiguration* iConfig, double iMinLength, double& oLength,
                const QORSurLimits* iLimits) {
  oLength = 0.0;
  QORPCurve* iso = nullptr;
  try {
    // Kind 1 holds u constant, so the curve runs along v; kind 2 is the reverse. A curve that
    // cannot be built counts as a failure with a length of 0.
    iso = iSurface->CreateIsoparametric(iKind, iKind == 1 ? iParam.GetParamU() : iParam.GetParamV(),
                                        iFactory);
  } catch (QORError& error) {
    error.Flush();
    return kFailure;
  }
  int result = kSuccess;
  const QORCrvLimits limits = iso->GetLimits();
  QORCurveAffineSupport* support =
      QORCreateCurveAffineSupport(iFactory, iConfig, iso, limits, QORSkillRunAtCreation);
  // A curve collapsed to a point is refused before it is measured, so oLength stays 0.
  if (support->GetDimension() == kPointDimension) result = kFailure;
  iFactory->Remove(support);
  if (result == kSuccess) {
    double from = limits.GetStartParam().GetParam(), to = limits.GetEndParam().GetParam();
    // With iLimits, the length covers their range in the running direction instead of the curve's
    // own range.
    if (iLimits) {
      double uLo, vLo, uHi, vHi;
      iLimits->GetExtremities(uLo, vLo, uHi, vHi);
      from = iKind == 1 ? vLo : uLo;
      to = iKind == 1 ? vHi : uHi;
    }
    const double length = QORMassProperties1D(iConfig, iso).GetLengthFromParams(from, to);
    if (iMinLength > length) result = kFailure;
    oLength = length;
  }
  iFactory->Remove(iso);
  return result;
}
}  // namespace

int QORSurfacicGeoUtilities::CheckLgIso(QORSurface* iSurface, const QORSurParam& iParam,
                                        QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                        double& ioMinLength, double& oLengthIso1,
                                        double& oLengthIso2, QORSurLimits* iLimits) {
  if (!iSurface || !iFactory) {
    QORHYXOutput::GetOut() << "Ptr Null in CheckLgIso from QORSurfacicTopoUtilities"
                           << "\n";
    return kNotAvailable;
  }
  const double bound = iFactory->GetTolerance().GetUpperLengthBound();
  // Both outputs start at the upper length bound, and the second curve is checked only when the
  // first passes. After a failure on the first, oLengthIso2 is therefore still the bound and not a
  // measurement.
  oLengthIso1 = oLengthIso2 = bound;
  int result =
      CheckOneIso(iSurface, iParam, 1, iFactory, iConfig, ioMinLength, oLengthIso1, iLimits);
  if (result == kSuccess)
    result = CheckOneIso(iSurface, iParam, 2, iFactory, iConfig, ioMinLength, oLengthIso2, iLimits);
  return result;
}

namespace {
// A curve on a periodic support carried onto a surface that is not: whole periods that
// bring the curve's middle nearest the middle of the target's limits in iDirection, so
// that the copy follows the curve through the seam inside the target, not wrapped.
double PeriodShift(const QORPCurve& iCurve, const QORCrvLimits& iLimits, const QORSurface& iTarget,
                   int iDirection) {
  const QORSurface* support = iCurve.GetSupport();
  if (!support || support == &iTarget || QORSurfacePeriod(iTarget, iDirection) > 0.0) return 0.0;
  const double period = QORSurfacePeriod(*support, iDirection);
  if (period <= 0.0) return 0.0;
  const QORCrvLimits& limits = iLimits.IsEmpty() ? iCurve.GetLimits() : iLimits;
  const QORSurParam middle = iCurve.GetSurParam(
      QORCrvParam(0.5 * (limits.GetLow().GetParam() + limits.GetHigh().GetParam())));
  const QORUVBox& box = iTarget.GetLimits().GetBox();
  const double at = iDirection == 1 ? middle.GetParamU() : middle.GetParamV();
  const double centre = iDirection == 1 ? 0.5 * (box.uMin + box.uMax) : 0.5 * (box.vMin + box.vMax);
  // With a period of 10, a middle at 12 and a centre at 3, the nearest equivalent is 2 and the
  // shift is -10.
  return QORNearestPeriodic(at, centre, period) - at;
}
}  // namespace

void QORSurfacicGeoUtilities::ClonePCurve(QORGeoFactory* iFactory,
                                          QORSoftwareConfiguration* iConfig, QORPCurve* iCurve,
                                          const QORCrvLimits& iLimits, QORSurface* iTarget,
                                          QORPCurve*& oCurve, QORCrvLimits& oLimits) {
  // Without a factory, or when the operator cannot be created, oCurve and oLimits keep what the
  // caller put in them.
  if (!iFactory) return;
  const double tolerance = iFactory->GetResolution(0) / kCloneToleranceDivisor;
  QORCloneAndMovePCurve* clone = nullptr;
  try {
    clone = QORCreateCloneAndMovePCurve(iFactory->GetFactory(), iConfig, iCurve, iLimits, iTarget,
                                        tolerance);
  } catch (QORError& error) {
    error.Flush();
    return;
  }
  try {
    clone->Begin();
    if (iCurve && iTarget)
      clone->SetParamShift(PeriodShift(*iCurve, iLimits, *iTarget, 1),
                           PeriodShift(*iCurve, iLimits, *iTarget, 2));
    clone->Run();
    clone->End();
  } catch (...) {  // the geometry failed to evaluate: the error goes on to the caller
    iFactory->Remove(clone);
    throw;
  }
  oCurve = clone->GetResult();
  iFactory->Remove(clone);
  // The copy may have another parametrisation than the source, so the limits are converted through
  // the copy. Without a result oLimits is left alone.
  if (oCurve)
    oLimits = QORCrvLimits(oCurve->GetParam(iLimits.GetLow().GetParam()),
                           oCurve->GetParam(iLimits.GetHigh().GetParam()));
}

// Divides lengths along v by lengths along u, so a value above 1 means a surface longer along v.
// The result is kept between 1/29 and 29; a missing argument or a line that cannot be built gives
// 1.
double QORSurfacicGeoUtilities::ComputeAnisotropie(QORGeoFactory* iFactory,
                                                   QORSoftwareConfiguration* iConfig,
                                                   const QORSurface* iSurface,
                                                   const QORSurLimits* iLimits,
                                                   unsigned char iLengthMode, short iSumMode) {
  constexpr double kNone = 1.0;
  if (!iSurface || !iLimits || !iFactory || !iConfig || !iSurface->GetParamReference())
    return staticErrorPtrNULL(QOR_HERE, kFailure), kNone;
  const QORTolerance& tol = iFactory->GetTolerance();
  const double lower = tol.GetLengthEpsilon(), upper = tol.GetUpperLengthBound();
  double uLo, vLo, uHi, vHi;
  iLimits->GetExtremities(uLo, vLo, uHi, vHi);
  QORPLine* line = nullptr;
  try {
    line = iFactory->CreatePLine(const_cast<QORSurface*>(iSurface), {uLo, vLo}, {uLo, vHi});
  } catch (QORError& error) {
    error.Flush();
  }
  if (!line) return staticErrorPtrNULL(QOR_HERE, kFailure), kNone;
  const IsoLengths alongV = MeasureIsos(iConfig, *line, 1, *iLimits, iLengthMode, lower, upper);
  const IsoLengths alongU = MeasureIsos(iConfig, *line, 2, *iLimits, iLengthMode, lower, upper);
  double anisotropy;
  if (iSumMode == 0) {
    // For ranges that do not overlap this is the quotient closest to 1: lengths of 4 to 6 along v
    // against 1 to 2 along u give 4 / 2 = 2, not 6 / 1.
    anisotropy = alongV.sum > alongU.sum ? alongV.min / alongU.max : alongV.max / alongU.min;
  } else {
    // The sums include the lengths that the extremes leave out, and are clamped first so that a
    // collapsed direction enters as the length epsilon and not as 0.
    anisotropy = std::clamp(alongV.sum, lower, upper) / std::clamp(alongU.sum, lower, upper);
  }
  anisotropy = std::clamp(anisotropy, 1.0 / kMaxAnisotropy, kMaxAnisotropy);
  iFactory->Remove(line);
  return anisotropy;
}

int QORSurfacicGeoUtilities::ComputeOffsetMax(QORGeoFactory* iFactory,
                                              QORSoftwareConfiguration* iConfig,
                                              QORSurface* iSurface, double& oPositive,
                                              double& oNegative) {
  if (!iFactory) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  oPositive = oNegative = 0.0;
  const double bound = kDefaultOffsetBound * iFactory->GetModelLength();
  // Without a surface both offsets stay 0 and the call succeeds, so 0 alone does not mean failure.
  if (!iSurface) return kSuccess;
  try {
    QORMaxOffset offset(iFactory, iConfig, iSurface, iSurface->GetLimits());
    offset.Run();
    constexpr int kThreshold = 2;
    // Flag value 2 brings a measured threshold. Otherwise the default bound stands in, negated on
    // the negative side: a model length of 5 gives 5000 and -5000.
    oPositive = offset.GetPositiveFlag() == kThreshold ? offset.GetPositiveThreshold() : bound;
    oNegative = offset.GetNegativeFlag() == kThreshold ? offset.GetNegativeThreshold() : -bound;
  } catch (QORError& error) {
    error.Flush();
    QORHYXOutput::GetOut() << "Erreur dans le calcul de rho ! "
                           << "\n";
    // The error may come after oPositive was written, so both are cleared.
    oPositive = oNegative = 0.0;
    return kFailure;
  }
  return kSuccess;
}

// Tells on which side of the box from iLow to iHigh the curve lies: 1 for low u, 2 for low v, 3
// for high u, 4 for high v, 0 for none. Only the two ends are compared; the curve is taken to
// follow the parameter line between them.
int QORSurfacicGeoUtilities::GetIsoId(QORPCurve* iCurve, QORSurParam& iLow, QORSurParam& iHigh) {
  if (!iCurve) return 0;
  const QORCrvLimits& limits = iCurve->GetLimits();
  const QORSurParam a = iCurve->GetSurParam(limits.GetLow());
  const QORSurParam b = iCurve->GetSurParam(limits.GetHigh());
  // Exact comparisons: a side is a parameter line of the box itself.
  if (a.GetParamU() == b.GetParamU()) {
    if (a.GetParamU() == iLow.GetParamU()) return 1;
    if (a.GetParamU() == iHigh.GetParamU()) return 3;
  } else if (a.GetParamV() == b.GetParamV()) {
    if (a.GetParamV() == iLow.GetParamV()) return 2;
    if (a.GetParamV() == iHigh.GetParamV()) return 4;
  }
  QORHYXOutput::GetOut() << " Non reconnaissance d'iso bord !!"
                         << "\n";
  return 0;
}

// Finds the polynomial with a given value and derivatives, up to order na at a and nb at b. These
// are na + nb + 2 conditions, hence as many coefficients: na = nb = 1 gives a cubic. iAtA holds na
// + 1 numbers and iAtB nb + 1, the value first, then the derivatives in rising order.
std::unique_ptr<QORMathPolynomX> QORSurfacicGeoUtilities::HermiteInterpolate(double a, double b,
                                                                             int na, int nb,
                                                                             const double* iAtA,
                                                                             const double* iAtB) {
  const int n = na + nb + 2;
  // Row k at x: the k-th derivative of each power x^j, j!/(j − k)! x^(j−k).
  QORMathNxNFullMatrix matrix(n);
  auto fillRows = [&](int firstRow, int orders, double x) {
    for (int k = 0; k <= orders; ++k)
      for (int j = k; j < n; ++j) {
        double factor = 1.0;
        // For j = 3 and k = 2 the product runs over 2 and 3, giving the entry 6x. Columns below k
        // are not written, so the matrix has to start with zeros.
        for (int f = j - k + 1; f <= j; ++f) factor *= f;
        matrix.SetValue(firstRow + k, j, factor * std::pow(x, j - k));
      }
  };
  fillRows(0, na, a);
  fillRows(na + 1, nb, b);
  std::vector<double> rhs(static_cast<std::size_t>(n)), coefficients(rhs.size());
  std::copy(iAtA, iAtA + na + 1, rhs.begin());
  std::copy(iAtB, iAtB + nb + 1, rhs.begin() + na + 1);
  // With a equal to b two rows coincide and the system has no unique solution; a failed solve
  // gives null.
  if (matrix.Solve(rhs.data(), coefficients.data()) != 0) return nullptr;
  return std::make_unique<QORMathPolynomX>(n - 1, coefficients.data(), 0.0);
}

// Gives the plane of a flat NURBS surface, or null. Testing the control points is enough: a
// surface point is a weighted mean of them, so it lies in a plane that holds them all.
QORPlane* QORSurfacicGeoUtilities::IsPlaneSurf(QORGeoFactory* iFactory,
                                               QORSoftwareConfiguration* iConfig,
                                               QORSurface* iSurface) {
  if (!iFactory || !iConfig || !iSurface) return nullptr;
  if (!iSurface->IsAKindOf("QORNurbsSurface")) return nullptr;
  const auto* nurbs = static_cast<const QORNurbsSurface*>(iSurface);
  const QORKnotVector* knotsU = nurbs->GetKnotVectorU();
  const QORKnotVector* knotsV = nurbs->GetKnotVectorV();
  const int nu = knotsU ? knotsU->GetNumberOfVertices() : 0;
  const int nv = knotsV ? knotsV->GetNumberOfVertices() : 0;
  if (nu * nv < 1) return nullptr;
  QORMathSetOfPoints poles(nu * nv);
  // Control points count from 1 and the point set from 0, with v running fastest: for nv = 4,
  // point (2, 3) goes to index 6.
  for (int i = 1; i <= nu; ++i)
    for (int j = 1; j <= nv; ++j)
      poles.SetPoint(nurbs->GetControlPoint(i, j), (i - 1) * nv + j - 1);
  const QORTolerance& tol = iFactory->GetTolerance();
  std::unique_ptr<QORBuildAveragePlane> builder(CreateBuildAveragePlane(&tol, 2));
  QORPlane* plane = nullptr;
  if (builder->ComputePlaneFromPoints(poles, nu * nv, 1) == 0) {
    double d1 = 0.0, d2 = 0.0;
    builder->GetDistances(poles, d1, d2);
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << " Distance au plan :" << d1 << " , " << d2 << "\n";
    // A plane can be fitted to the points of a curved surface too, so the distances decide, and
    // both must be within the resolution.
    if (tol.GetResolution() >= d1 && tol.GetResolution() >= d2) {
      out << " Le plan est reconnu!! "
          << "\n";
      double uMin, vMin, uMax, vMax;
      builder->GetBox(uMin, vMin, uMax, vMax);
      try {
        // The new plane is bounded by the builder's box and not by the limits of iSurface, so the
        // two parametrisations need not agree.
        plane = iFactory->CreatePlane(QORMathPlane(builder->GetPlane()),
                                      QORSurLimits({uMin, vMin}, {uMax, vMax}));
      } catch (QORError& error) {
        error.Flush();  // control points on one line: no plane to give
      }
    }
  }
  return plane;
}

// Gives 1 when the unlock went through and 0 when it raised a kernel error, which is flushed here
// and does not reach the caller.
unsigned char QORSurfacicGeoUtilities::SafeUnlock(QORSurface* iSurface) {
  if (!iSurface) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  try {
    iSurface->Unlock();
  } catch (QORError& error) {
    error.Flush();
    QORHYXOutput::GetOut() << "QORSurfacicGeoUtilities::SafeUnlock : @@@@ Et un Unlock de Trop !!"
                           << "\n";
    return 0;
  }
  return 1;
}
