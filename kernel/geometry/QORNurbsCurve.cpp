/*
 * Wraps a NURBS form as a space curve, or as a curve in the parameter plane of a support surface.
 * Both classes hold a form of their own, take their first limits from it, refuse bad data through
 * one shared check, and evaluate by unpacking the form's flat array. Limits are kept in the base
 * class and in the form, so SetLimits has to update both.
 */
#include "geometry/QORNurbsCurve.h"

#include <cmath>

#include "system/QORError.h"

namespace {
constexpr int kNurbsInputError = 0x30007;
}

void QORCheckCurveForm(const QORMathNurbsMultiForm& iForm, int iDimension) {
  if (iForm.GetNumberOfForms() != 1 || iForm.GetDimension() != iDimension)
    QORMathInputError(kNurbsInputError, "curve form of another dimension").Throw(QOR_HERE);
  const int poles = iForm.GetNumberOfControlPoints();
  const double* p = iForm.GetControlPoints();
  // With a single form the pole array holds exactly poles * iDimension numbers.
  for (int k = 0; k < poles * iDimension; ++k)
    if (!std::isfinite(p[k]))
      QORMathInputError(kNurbsInputError, "non-finite pole").Throw(QOR_HERE);
  if (iForm.IsRational()) {
    const double* w = const_cast<QORMathNurbsMultiForm&>(iForm).GetWeights();
    // Positive weights keep the denominator of a rational curve from vanishing; the negated
    // comparison also catches NaN.
    for (int k = 0; k < poles; ++k)
      if (!(w[k] > 0.0) || !std::isfinite(w[k]))
        QORMathInputError(kNurbsInputError, "weight not positive").Throw(QOR_HERE);
  }
}

QORCrvLimits QORFormLimits(const QORMathNurbsMultiForm& iForm) {
  double low = 0.0, high = 0.0;
  iForm.GetLimits(low, high);
  return {low, high};
}

QORNurbsCurve::QORNurbsCurve(const QORMathNurbsMultiForm& iForm)
    : QORCurve(QORFormLimits(iForm)), _Form(iForm) {
  QORCheckCurveForm(iForm, 3);
}

void QORNurbsCurve::SetLimits(const QORCrvLimits& iLimits) {
  // The base goes first: if it throws on the limits, the form keeps its old ones.
  QORCurve::SetLimits(iLimits);
  _Form.SetLimits(iLimits.GetLow().GetParam(), iLimits.GetHigh().GetParam());
}

void QORNurbsCurve::EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
                           QORMathVector* oSecond) const {
  // Point, first and second derivative lie one after the other, three numbers each, so there is
  // room up to order 2 only.
  double v[9];
  _Form.Eval(iT, iOrder, v);
  oPoint = QORMathPoint(v[0], v[1], v[2]);
  if (iOrder >= 1 && oFirst) *oFirst = QORMathVector(v[3], v[4], v[5]);
  if (iOrder >= 2 && oSecond) *oSecond = QORMathVector(v[6], v[7], v[8]);
}

unsigned char QORNurbsCurve::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORNurbsCurve", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORCurve::IsAKindOf(iClassName);
}

QORPNurbs::QORPNurbs(QORSurface* iSupport, const QORMathNurbsMultiForm& iForm)
    : QORPCurve(iSupport, QORFormLimits(iForm)), _Form(iForm) {
  // Poles here are (u, v) pairs on the support, hence dimension 2 where the space curve asks for
  // 3.
  QORCheckCurveForm(iForm, 2);
}

void QORPNurbs::SetLimits(const QORCrvLimits& iLimits) {
  QORPCurve::SetLimits(iLimits);
  _Form.SetLimits(iLimits.GetLow().GetParam(), iLimits.GetHigh().GetParam());
}

void QORPNurbs::EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                         QORMathVector2D* oSecond) const {
  // Same layout with two numbers per item: the second derivative starts at v[4].
  double v[6];
  _Form.Eval(iT, iOrder, v);
  oUV = QORMathPoint2D(v[0], v[1]);
  if (iOrder >= 1 && oFirst) *oFirst = QORMathVector2D(v[2], v[3]);
  if (iOrder >= 2 && oSecond) *oSecond = QORMathVector2D(v[4], v[5]);
}

unsigned char QORPNurbs::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORPNurbs", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORPCurve::IsAKindOf(iClassName);
}
