/*
 * Rebuilds a curve on a surface as a new curve on another surface, carrying its (u, v) across with
 * an optional constant shift. The constructor settles the limits and the tolerance; RunOperator
 * calls Copy, which picks one of three constructions by the curve's dynamic type, then trims the
 * copy and hands it to the factory. The shift is read while running, so it has to be set before
 * Run. A null result stands for both "not run yet" and "failed".
 */
#include "operators/QORCloneAndMovePCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "operators/QORHermiteUV.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {
constexpr int kCloneInputError = 0x300a0;
constexpr int kInitialSpans = 16;
constexpr int kMaxSpans = 4096;

// Called from the initializer list, so that a null curve is refused before the reference member is
// bound to it.
const QORPCurve& Required(const QORPCurve* iCurve, const QORSurface* iTarget) {
  if (!iCurve || !iTarget)
    QORMathInputError(kCloneInputError, "clone of or onto nothing").Throw(QOR_HERE);
  return *iCurve;
}
}  // namespace

// The curve and the target are held by reference and by pointer, and read only when the operator
// runs: both must outlive it.
QORCloneAndMovePCurve::QORCloneAndMovePCurve(QORGeoFactory* iFactory,
                                             QORSoftwareConfiguration* iConfiguration,
                                             const QORPCurve* iCurve, const QORCrvLimits& iLimits,
                                             QORSurface* iTarget, double iTolerance)
    : QORHYXOperator(iFactory, iConfiguration),
      _Curve(Required(iCurve, iTarget)),
      _Target(iTarget),
      _Tolerance(iTolerance) {
  _Limits =
      iLimits.IsEmpty() ? _Curve.GetLimits() : QORCrvLimits(iLimits.GetLow(), iLimits.GetHigh());
  QORCheckCurveLimits(_Limits);
  // Written as a negated comparison so that NaN, like zero or a negative value, falls back to the
  // resolution.
  if (!(_Tolerance > 0.0)) _Tolerance = QORResolutionOf(iFactory);
}

QORCloneAndMovePCurve::~QORCloneAndMovePCurve() = default;

void QORCloneAndMovePCurve::Begin() {
  _Result = nullptr;
}

QORPCurve* QORCloneAndMovePCurve::Copy() const {
  if (const auto* line = dynamic_cast<const QORPLine*>(&_Curve)) {
    // The (u, v) of a parameter line follows its limits: its ends are taken at the new ones.
    const double lo = _Limits.GetLow().GetParam(), hi = _Limits.GetHigh().GetParam();
    const QORSurParam a = line->GetSurParam(QORCrvParam(lo)),
                      b = line->GetSurParam(QORCrvParam(hi));
    return new QORPLine(_Target, {a.GetParamU() + _Shift.GetX(), a.GetParamV() + _Shift.GetY()},
                        {b.GetParamU() + _Shift.GetX(), b.GetParamV() + _Shift.GetY()}, _Limits);
  }
  if (const auto* nurbs = dynamic_cast<const QORPNurbs*>(&_Curve)) {
    // The poles are Cartesian in (u, v), the weights apart: the shift moves the poles.
    QORMathNurbsMultiForm form(nurbs->GetForm());
    double* poles = form.GetControlPoints();
    const int dim = form.GetDimension();
    // The index runs over the poles of all the forms laid end to end, so each form gets the same
    // shift; coordinates after the second stay as they are.
    for (int k = 0; k < form.GetNumberOfControlPoints() * form.GetNumberOfForms(); ++k)
      poles[dim * k] += _Shift.GetX(), poles[dim * k + 1] += _Shift.GetY();
    return new QORPNurbs(_Target, form);
  }
  // Hermite cubics in (u, v) on spans halved until the middle of each, mapped on the
  // target, lies within the tolerance.
  const double lo = _Limits.GetLow().GetParam(), hi = _Limits.GetHigh().GetParam();
  // The spans double from 16 up to 4096, and each round samples the curve afresh.
  for (int spans = kInitialSpans; spans <= kMaxSpans; spans *= 2) {
    std::vector<double> params(spans + 1);
    std::vector<QORMathPoint2D> uv(spans + 1);
    std::vector<QORMathVector2D> duv(spans + 1);
    for (int i = 0; i <= spans; ++i) {
      // The last parameter is hi itself, not a rounded product, so the copy ends exactly on the
      // limit.
      params[i] = i == spans ? hi : lo + (hi - lo) * i / spans;
      _Curve.EvalUVAt(params[i], 1, uv[i], &duv[i], nullptr);
      // Only the points move: a constant shift leaves the derivatives unchanged.
      uv[i] = QORMathPoint2D(uv[i].GetX() + _Shift.GetX(), uv[i].GetY() + _Shift.GetY());
    }
    bool close = true;
    for (int i = 0; i < spans && close; ++i) {
      const double h = params[i + 1] - params[i];
      // The cubic Hermite span at its middle. For u = t² on [0, 2], the ends 0 and 4 with slopes 0
      // and 4 give 2 + 2·(0 − 4)/8 = 1, the exact value at t = 1.
      const QORMathPoint2D mid(
          (uv[i].GetX() + uv[i + 1].GetX()) / 2 + h * (duv[i].GetX() - duv[i + 1].GetX()) / 8,
          (uv[i].GetY() + uv[i + 1].GetY()) / 2 + h * (duv[i].GetY() - duv[i + 1].GetY()) / 8);
      QORMathPoint2D truth;
      _Curve.EvalUVAt(0.5 * (params[i] + params[i + 1]), 0, truth, nullptr, nullptr);
      truth = QORMathPoint2D(truth.GetX() + _Shift.GetX(), truth.GetY() + _Shift.GetY());
      // Both points are mapped on the target before they are compared, because the tolerance is a
      // distance in space and the same (u, v) gap can span different lengths on the surface.
      close = _Target->EvalPoint({mid.GetX(), mid.GetY()})
                  .DistanceTo(_Target->EvalPoint({truth.GetX(), truth.GetY()})) <= _Tolerance;
    }
    if (!close && spans < kMaxSpans) continue;
    return new QORPNurbs(_Target, QORHermiteCubicUV(params, uv, duv));
  }
  return nullptr;
}

int QORCloneAndMovePCurve::RunOperator() {
  _Result = nullptr;
  QORPCurve* copy = nullptr;
  try {
    copy = Copy();
    // A parameter line was already built on the new limits; the other copies are trimmed here. The
    // pointer is set before this call, so the handlers below can release a copy whose limits are
    // refused.
    if (copy && !dynamic_cast<QORPLine*>(copy)) copy->SetLimits(_Limits);
  } catch (const QORMathInputError&) {  // the kernel refuses the copy's form or limits
    if (copy) copy->Release();
    return kFailure;
  } catch (...) {  // the curve or the target failed to evaluate: not ours to hide
    if (copy) copy->Release();
    throw;
  }
  if (!copy) return kFailure;
  // Without a factory the bare pointer becomes the result, and nothing here releases it.
  _Result = _Factory ? _Factory->Adopt(copy) : copy;
  return kSuccess;
}

QORCloneAndMovePCurve* QORCreateCloneAndMovePCurve(QORGeoFactory* iFactory,
                                                   QORSoftwareConfiguration* iConfiguration,
                                                   const QORPCurve* iCurve,
                                                   const QORCrvLimits& iLimits, QORSurface* iTarget,
                                                   double iTolerance) {
  return new QORCloneAndMovePCurve(iFactory, iConfiguration, iCurve, iLimits, iTarget, iTolerance);
}
