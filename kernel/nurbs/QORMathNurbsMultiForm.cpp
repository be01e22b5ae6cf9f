/*
 * Holds a family of curves over one knot vector, with a common dimension and each with its own
 * poles and, when rational, weights. The arrays are stored curve after curve, while the net used
 * for edits has one row per pole index with all curves side by side, so one operation changes the
 * whole family. ToNet and FromNet convert between the two layouts and multiply or divide by the
 * weights. Edits change the form only when FromNet installs the finished net, and evaluation reads
 * the stored arrays directly.
 */
#include "nurbs/QORMathNurbsMultiForm.h"

#include <algorithm>
#include <cmath>

#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORBSplineNet.h"
#include "nurbs/QORDmxNurbsMultiForm.h"
#include "nurbs/QORNurbsCoordinateFunction.h"
#include "nurbs/QORNurbsEval.h"

namespace {

[[noreturn]] void Refuse(const char* iWhy, int iLine) {
  QORMathInputError(0, std::string("QORMathNurbsMultiForm: ") + iWhy)
      .Throw(QORReportPath(__FILE__), iLine);
}

// A null tolerance means the default one. The constructors use this in their initialiser lists,
// before Set checks the rest.
const QORTolerance& ToleranceOr(const QORTolerance* iTolerance) {
  return iTolerance ? *iTolerance : *QORGetDefaultTolerance();
}

}  // namespace

QORMathNurbsMultiForm::QORMathNurbsMultiForm(QORSoftwareConfiguration* /*iConfig*/,
                                             const QORMathSetOfPoints* iPoints, int /*iUnused*/,
                                             const QORKnotVector* iKnots, int iDimension,
                                             int iNbForms, const double* iWeights,
                                             const QORTolerance* iTolerance)
    : _Tolerance(ToleranceOr(iTolerance)) {
  Set(iPoints, iKnots, iDimension, iNbForms, iWeights);
}

QORMathNurbsMultiForm::QORMathNurbsMultiForm(const QORKnotVector& iKnots, int iDimension,
                                             int iNbForms, const double* iPoles,
                                             const double* iWeights, const QORTolerance* iTolerance)
    : _Tolerance(ToleranceOr(iTolerance)) {
  Set(iKnots, iDimension, iNbForms, iPoles, iWeights);
}

void QORMathNurbsMultiForm::SetTolerance(const QORTolerance* iTolerance) {
  _Tolerance = ToleranceOr(iTolerance);
}

QORMathNurbsMultiForm::QORMathNurbsMultiForm(const QORMathNurbsMultiForm& iOther) = default;
QORMathNurbsMultiForm& QORMathNurbsMultiForm::operator=(const QORMathNurbsMultiForm& iOther) =
    default;
QORMathNurbsMultiForm::~QORMathNurbsMultiForm() = default;

void QORMathNurbsMultiForm::Set(const QORMathSetOfPoints* iPoints, const QORKnotVector* iKnots,
                                int iDimension, int iNbForms, const double* iWeights) {
  if (!iPoints || !iKnots) Refuse("missing points or knot vector", __LINE__);
  // Repeated from the other Set because these values already size the array and index the
  // coordinates below.
  if (iDimension < 1 || iDimension > 3 || iNbForms < 1) Refuse("bad dimension or forms", __LINE__);
  // The points are expected curve after curve: 5 vertices and 2 forms need 10 points, and the
  // second curve starts at point 5, counted from 0.
  const int count = iKnots->GetNumberOfVertices() * iNbForms;
  if (iPoints->GetNumberOfPoints() != count) Refuse("wrong number of points", __LINE__);
  std::vector<double> poles(static_cast<size_t>(count) * iDimension);
  // Flattens the points to iDimension coordinates each and drops the others. The other Set then
  // checks the values and the weights.
  for (int k = 0; k < count; ++k)
    for (int c = 0; c < iDimension; ++c) poles[k * iDimension + c] = iPoints->GetPoint(k)[c];
  Set(*iKnots, iDimension, iNbForms, poles.data(), iWeights);
}

void QORMathNurbsMultiForm::Set(const QORKnotVector& iKnots, int iDimension, int iNbForms,
                                const double* iPoles, const double* iWeights) {
  if (iDimension < 1 || iDimension > 3 || iNbForms < 1) Refuse("bad dimension or forms", __LINE__);
  if (!iPoles) Refuse("missing poles", __LINE__);
  const size_t poles = static_cast<size_t>(iKnots.GetNumberOfVertices()) * iNbForms;
  // Runs over single coordinates, whereas the weights below are one per pole.
  for (size_t k = 0; k < poles * iDimension; ++k)
    if (!std::isfinite(iPoles[k])) Refuse("pole not finite", __LINE__);
  // The negated comparison refuses NaN along with zero and negative weights, so FromNet and the
  // evaluation can divide by them.
  if (iWeights)
    for (size_t k = 0; k < poles; ++k)
      if (!(iWeights[k] > 0.0) || !std::isfinite(iWeights[k]))
        Refuse("weight not positive", __LINE__);
  // Nothing is assigned before all checks have passed, so refused input keeps the former curves.
  // Limits set earlier stay in force.
  _Knots = iKnots;
  _Dimension = iDimension;
  _NbForms = iNbForms;
  _Poles.assign(iPoles, iPoles + poles * iDimension);
  if (iWeights)
    _Weights.assign(iWeights, iWeights + poles);
  else
    _Weights.clear();
}

void QORMathNurbsMultiForm::GetLimits(double& oLow, double& oHigh) const {
  if (_Limited) {
    oLow = _Limits[0];
    oHigh = _Limits[1];
  } else {
    oLow = _Knots.GetKnot(1);
    oHigh = _Knots.GetKnot(_Knots.GetNumberOfKnots());
  }
}

void QORMathNurbsMultiForm::SetLimits(double iLow, double iHigh) {
  // Written as a negation so that a NaN bound is refused like an empty or reversed range.
  if (!(iHigh > iLow)) Refuse("empty limits", __LINE__);
  _Limited = 1;
  _Limits[0] = iLow;
  _Limits[1] = iHigh;
}

// The two indices count differently: iIndex starts from 1 and iForm from 0.
void QORMathNurbsMultiForm::CheckPole(int iIndex, int iForm) const {
  if (iIndex < 1 || iIndex > GetNumberOfControlPoints() || iForm < 0 || iForm >= _NbForms)
    Refuse("no such pole", __LINE__);
}

QORMathPoint QORMathNurbsMultiForm::GetOneControlPoint(int iIndex, int iForm) const {
  CheckPole(iIndex, iForm);
  // With 5 poles per curve in dimension 3, pole 2 of form 1 starts at (1 * 5 + 2 - 1) * 3 = 18.
  const double* pole =
      _Poles.data() +
      (static_cast<size_t>(iForm) * GetNumberOfControlPoints() + iIndex - 1) * _Dimension;
  QORMathPoint point;
  // Only the first _Dimension coordinates are written; the rest stay as the default point has
  // them.
  for (int c = 0; c < _Dimension; ++c) point[c] = pole[c];
  return point;
}

void QORMathNurbsMultiForm::SetOneControlPoint(int iIndex, const QORMathPoint& iPoint, int iForm) {
  CheckPole(iIndex, iForm);
  double* pole =
      _Poles.data() +
      (static_cast<size_t>(iForm) * GetNumberOfControlPoints() + iIndex - 1) * _Dimension;
  // Coordinates of iPoint beyond the dimension are ignored, and the weight of the pole does not
  // change.
  for (int c = 0; c < _Dimension; ++c) pole[c] = iPoint[c];
}

void QORMathNurbsMultiForm::Eval(double iT, int iOrder, double* oValues, int iForm) const {
  QOR_REQUIRE(iForm >= 0 && iForm < _NbForms && iOrder >= 0 && iOrder <= qornurbs::kMaxOrder);
  const int n = GetNumberOfControlPoints();
  // Moves to the start of the chosen curve, so that the callback below can index its poles and
  // weights from 0.
  const double* poles = _Poles.data() + static_cast<size_t>(iForm) * n * _Dimension;
  const double* weights =
      _Weights.empty() ? nullptr : _Weights.data() + static_cast<size_t>(iForm) * n;
  qornurbs::EvalCurve(
      _Knots, _Dimension, weights != nullptr, iT, iOrder,
      [&](int i, double* h) {
        const double w = weights ? weights[i] : 1.0;
        const double* pole = poles + i * _Dimension;
        if (_Dimension == 3)  // the common case, without a loop of unknown length
          h[0] = w * pole[0], h[1] = w * pole[1], h[2] = w * pole[2];
        else
          for (int c = 0; c < _Dimension; ++c) h[c] = w * pole[c];
        // The weight follows directly after the coordinates, so its slot depends on the dimension:
        // a plane curve gives (wx, wy, w). It is 1 when the form has no weights.
        h[_Dimension] = w;
      },
      oValues);
}

QORBSplineNet QORMathNurbsMultiForm::ToNet() const {
  const int n = GetNumberOfControlPoints();
  // A rational curve takes one more column for its weight, and each row holds _NbForms such
  // groups.
  const int width = _Dimension + IsRational();
  QORBSplineNet net{_Knots, width * _NbForms,
                    std::vector<double>(static_cast<size_t>(n) * width * _NbForms)};
  for (int i = 0; i < n; ++i)
    for (int f = 0; f < _NbForms; ++f) {
      // Changes from curve order to pole order. For rational plane curves with 4 poles, form 1
      // starts at column 3 of each row, and its values for row 2 come from (1 * 4 + 2) * 2 = 12 in
      // _Poles.
      double* h = net.Row(i) + f * width;
      const double* pole = _Poles.data() + (static_cast<size_t>(f) * n + i) * _Dimension;
      const double w = IsRational() ? _Weights[static_cast<size_t>(f) * n + i] : 1.0;
      // Coordinates travel multiplied by their weight, because the net combines rows linearly and
      // a rational curve is linear only in that form.
      for (int c = 0; c < _Dimension; ++c) h[c] = w * pole[c];
      if (IsRational()) h[_Dimension] = w;
    }
  return net;
}

void QORMathNurbsMultiForm::FromNet(QORBSplineNet&& iNet) {
  // The pole count comes from the net and may differ from the present one; dimension, number of
  // forms and rationality are taken from this object and must match the net.
  const int n = iNet.Rows();
  const int width = _Dimension + IsRational();
  std::vector<double> poles(static_cast<size_t>(n) * _NbForms * _Dimension);
  std::vector<double> weights(IsRational() ? static_cast<size_t>(n) * _NbForms : 0);
  for (int i = 0; i < n; ++i)
    for (int f = 0; f < _NbForms; ++f) {
      const double* h = iNet.Row(i) + f * width;
      const double w = IsRational() ? h[_Dimension] : 1.0;
      if (IsRational()) weights[static_cast<size_t>(f) * n + i] = w;
      // Divides the weight out again: the plane pole (1, 2) with weight 2 travels as (2, 4, 2) and
      // returns as (1, 2).
      for (int c = 0; c < _Dimension; ++c)
        poles[(static_cast<size_t>(f) * n + i) * _Dimension + c] = h[c] / w;
    }
  // Installed last, since the loop still asks IsRational(), which looks at _Weights.
  _Knots = std::move(iNet.knots);
  _Poles = std::move(poles);
  _Weights = std::move(weights);
}

void QORMathNurbsMultiForm::SetDegree(int iDegree) {
  if (iDegree < 1 || iDegree > QORKnotVector::kMaxDegree) Refuse("degree out of range", __LINE__);
  const int p = GetDegree();
  // An unchanged degree skips the trip through the net, whose multiplication and division could
  // alter the last bits of rational poles.
  if (iDegree == p) return;
  QORBSplineNet net = ToNet();
  net.SetDegree(iDegree);
  FromNet(std::move(net));
}

void QORMathNurbsMultiForm::KnotInsertion(double iValue, int iMult) {
  if (iMult <= 0) return;
  QORBSplineNet net = ToNet();
  net.InsertKnot(iValue, iMult);
  FromNet(std::move(net));
}

void QORMathNurbsMultiForm::MultipleKnotInsertion(const double* iValues, const int* iMults,
                                                  int iCount) {
  // Null arrays are accepted when iCount is zero or negative, because the loop then reads nothing.
  if (iCount > 0 && (!iValues || !iMults)) Refuse("missing values", __LINE__);
  QORBSplineNet net = ToNet();
  // All insertions work on one net, so the weights are multiplied in and divided out once. An
  // exception on the way leaves the form untouched.
  for (int k = 0; k < iCount; ++k) net.InsertKnot(iValues[k], iMults[k]);
  FromNet(std::move(net));
}

void QORMathNurbsMultiForm::KnotRemoval(double iValue, int iMult) {
  const int knot = _Knots.LocateKnot(iValue, QORKnotMergeTolerance(_Knots));
  // Covers a value that matches no knot, where LocateKnot gives 0, and both end knots. A wrong
  // value throws even when iMult asks for no removal.
  if (knot <= 1 || knot >= _Knots.GetNumberOfKnots()) Refuse("not an inner knot", __LINE__);
  if (iMult <= 0) return;
  QORBSplineNet net = ToNet();
  net.RemoveKnot(knot, iMult);
  FromNet(std::move(net));
}

// Re-expresses all curves on iKnots. The two unnamed arguments have no effect.
void QORMathNurbsMultiForm::ChangeKnotVector(const QORKnotVector* iKnots, int, int) {
  if (!iKnots) Refuse("missing knot vector", __LINE__);
  QORBSplineNet net = ToNet();
  // The merge tolerance is derived from the target vector, not from the present one.
  net.ChangeKnotVector(*iKnots, QORKnotMergeTolerance(*iKnots));
  FromNet(std::move(net));
}

std::vector<std::unique_ptr<QORMathNurbsMultiForm>> QORMathNurbsMultiForm::Explode(
    const double* iValues, int iCount) const {
  std::vector<std::unique_ptr<QORMathNurbsMultiForm>> pieces;
  for (QORBSplineNet& net : ToNet().Explode(iValues, iCount)) {
    // Starts from this form because FromNet needs its dimension, number of forms and rationality
    // to read the net.
    auto form = std::make_unique<QORDmxNurbsMultiForm>(*this);
    // Clears the limits of the whole curve, so that the piece reports the range of its own knots.
    form->_Limited = 0;
    form->FromNet(std::move(net));
    pieces.push_back(std::move(form));
  }
  return pieces;
}

void QORMathNurbsMultiForm::Invert() {
  QORBSplineNet net = ToNet();
  net.Reverse();
  FromNet(std::move(net));
  if (_Limited) {
    const double a = _Knots.GetKnot(1);
    const double b = _Knots.GetKnot(_Knots.GetNumberOfKnots());
    // Reverses the limits within the knot range by t to a + b - t, which also exchanges their
    // roles: on [0, 10], limits 2 and 5 become 5 and 8. The new low value waits in a local because
    // the old upper limit is overwritten first.
    const double low = a + b - _Limits[1];
    _Limits[1] = a + b - _Limits[0];
    _Limits[0] = low;
  }
}

void QORMathNurbsMultiForm::GetGlobalEquation(int iForm, QORMathFunctionX*& oX,
                                              QORMathFunctionX*& oY, QORMathFunctionX*& oZ) const {
  if (iForm < 0 || iForm >= _NbForms) Refuse("no such form", __LINE__);
  auto data = std::make_shared<QORNurbsCurveData>();
  data->knots = _Knots;
  data->rational = IsRational() != 0;
  const int n = GetNumberOfControlPoints();
  // Four values per pole whatever the dimension. Slots above the dimension keep this 0, so a plane
  // curve has z = 0.
  data->poles.assign(static_cast<size_t>(n) * 4, 0.0);
  for (int i = 0; i < n; ++i) {
    const double* pole = _Poles.data() + (static_cast<size_t>(iForm) * n + i) * _Dimension;
    const double w = IsRational() ? _Weights[static_cast<size_t>(iForm) * n + i] : 1.0;
    for (int c = 0; c < _Dimension; ++c) data->poles[4 * i + c] = w * pole[c];
    // The weight is always in slot 3 here, unlike in Eval, where it follows the last coordinate.
    data->poles[4 * i + 3] = w;
  }
  // The three functions share one copy of the curve data, so they remain usable after this form is
  // changed or destroyed.
  oX = new QORNurbsCurveFunction(data, 0);
  oY = new QORNurbsCurveFunction(data, 1);
  oZ = new QORNurbsCurveFunction(data, 2);
}
