/*
 * Checks and keeps a copy of a NURBS form and answers the general surface calls from it. The
 * limits are held twice, by the base class and by the form, and SetLimits writes both so that they
 * agree. Evaluation asks the form for one flat array of numbers and sorts it into the named
 * vectors of a frame. Poles and weights are checked on entry, so later code may count on finite
 * poles and positive weights.
 */
#include "geometry/QORNurbsSurface.h"

#include <cmath>

#include "geometry/QORCurve.h"
#include "system/QORError.h"

namespace {

constexpr int kNurbsSurfaceInputError = 0x30008;

QORSurLimits FormLimits(const QORMathNurbsBipar& iForm) {
  double u0, u1, v0, v1;
  iForm.GetLimitsU(u0, u1);
  iForm.GetLimitsV(v0, v1);
  return QORSurLimits(QORSurParam(u0, v0), QORSurParam(u1, v1));
}

}  // namespace

QORNurbsSurface::QORNurbsSurface(const QORMathNurbsBipar& iForm)
    : QORSurface(FormLimits(iForm)), _Form(iForm) {
  const int count = _Form.GetNumberOfCPsU() * _Form.GetNumberOfCPsV();
  for (int k = 0; k < count; ++k) QORCheckFinite(_Form.GetControlPoints()[k]);
  // Null weights mean a form that is not rational. The negated comparison also refuses NaN;
  // infinity needs the test of its own.
  if (const double* w = _Form.GetWeights())
    for (int k = 0; k < count; ++k)
      if (!(w[k] > 0.0) || !std::isfinite(w[k]))
        QORMathInputError(kNurbsSurfaceInputError, "weight not positive").Throw(QOR_HERE);
}

QORMathPoint QORNurbsSurface::GetControlPoint(int i, int j) const {
  const QORMathPoint* pole = _Form.GetOneControlPoint(i, j);
  if (!pole) QORMathInputError(kNurbsSurfaceInputError, "no such pole").Throw(QOR_HERE);
  return *pole;
}

void QORNurbsSurface::SetControlPoint(int i, int j, const QORMathPoint& iPoint) {
  // Checked before the form is touched, so a refused point leaves the old pole in place.
  QORCheckFinite(iPoint);
  if (_Form.SetOneControlPoint(i, j, iPoint) != 0)
    QORMathInputError(kNurbsSurfaceInputError, "no such pole").Throw(QOR_HERE);
}

QORSurLimits QORNurbsSurface::GetMaxLimits() const {
  const QORKnotVector& u = *_Form.GetKnotVectorU();
  const QORKnotVector& v = *_Form.GetKnotVectorV();
  return QORSurLimits(
      QORSurParam(u.GetKnots()[0], v.GetKnots()[0]),
      QORSurParam(u.GetKnots()[u.GetNumberOfKnots() - 1], v.GetKnots()[v.GetNumberOfKnots() - 1]));
}

void QORNurbsSurface::SetLimits(const QORSurLimits& iLimits) {
  // The base refuses bad limits by throwing, so it must come first: the form then keeps its old
  // limits too.
  QORSurface::SetLimits(iLimits);
  const QORUVBox& box = iLimits.GetBox();
  _Form.SetLimitsU(box.uMin, box.uMax);
  _Form.SetLimitsV(box.vMin, box.vMax);
}

void QORNurbsSurface::EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const {
  // Ten triples: the point, then two, three and four derivatives of orders 1 to 3. Slot k reads
  // from 3(k + 1), so Suv, slot 3, is v[12] to v[14].
  double v[30];
  _Form.Eval(iU, iV, iOrder, v);
  oFrame = QORSurfaceFrame();
  QORMathVector* const slots[9] = {&oFrame.Su,   &oFrame.Sv,   &oFrame.Suu,
                                   &oFrame.Suv,  &oFrame.Svv,  &oFrame.Suuu,
                                   &oFrame.Suuv, &oFrame.Suvv, &oFrame.Svvv};
  oFrame.S = QORMathPoint(v[0], v[1], v[2]);
  const int count = iOrder <= 0 ? 0 : (iOrder == 1 ? 2 : (iOrder == 2 ? 5 : 9));
  for (int k = 0; k < count; ++k)
    *slots[k] = QORMathVector(v[3 * (k + 1)], v[3 * (k + 1) + 1], v[3 * (k + 1) + 2]);
}

unsigned char QORNurbsSurface::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORNurbsSurface", "QORNurbsSurfaceType", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORSurface::IsAKindOf(iClassName);
}
