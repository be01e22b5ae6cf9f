// The NURBS forms' conversions to geometry of a factory, and back.
#include <algorithm>
#include <map>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "math/QORMathGrid.h"
#include "math/QORMathSetOfPoints.h"
#include "system/QORError.h"

namespace {

constexpr int kConversionInputError = 0x30009;

template <class T, class... Args>
T* MakeIn(QORGeoFactory* iFactory, Args&&... iArgs) {
  return iFactory ? iFactory->Create<T>(std::forward<Args>(iArgs)...)
                  : new T(std::forward<Args>(iArgs)...);
}

}  // namespace

// The pointer leads into the factory itself, so it is valid only while the factory lives and must
// not be deleted.
QORGeoFactoryProtected* QORGeoFactoryProtected::GetFactoryProtectedInterface(
    QORGeoFactory* iFactory) {
  return iFactory ? &iFactory->_Protected : nullptr;
}

QORNurbsCurve* QORGeoFactoryProtected::CreateNurbsCurve(const QORKnotVector& iKnots, int iRational,
                                                        const QORMathSetOfPoints& iPoints,
                                                        const double* iWeights, int) {
  const int count = iKnots.GetNumberOfVertices();
  // The form takes a bare pointer and reads as many poles as the knots call for, so the count has
  // to match before it is built.
  if (iPoints.GetNumberOfPoints() != count || (iRational && !iWeights))
    QORMathInputError(kConversionInputError, "poles do not fit the knot vector").Throw(QOR_HERE);
  std::vector<double> poles(3 * static_cast<std::size_t>(count));
  // The form wants flat coordinates: pole k fills entries 3k to 3k + 2.
  for (int k = 0; k < count; ++k) iPoints.GetPoint(k).GetCoord(&poles[3 * k]);
  const QORMathNurbsMultiForm form(iKnots, 3, 1, poles.data(), iRational ? iWeights : nullptr,
                                   &_Factory.GetTolerance());
  return _Factory.Create<QORNurbsCurve>(form);
}

QORNurbsSurface* QORGeoFactoryProtected::CreateNurbsSurface(const QORKnotVector& iKnotsU,
                                                            const QORKnotVector& iKnotsV,
                                                            int iRational,
                                                            const QORMathGridOfPoints& iPoles,
                                                            const double* iWeights, int) {
  // Rows of the grid follow U and columns follow V. Weights are ignored when iRational is 0, and
  // required otherwise.
  if (iPoles.GetNumberOfRow() != iKnotsU.GetNumberOfVertices() ||
      iPoles.GetNumberOfColumn() != iKnotsV.GetNumberOfVertices() || !iPoles.GetPoints() ||
      (iRational && !iWeights))
    QORMathInputError(kConversionInputError, "poles do not fit the knot vectors").Throw(QOR_HERE);
  const QORDmxNurbsBipar form(iKnotsU, iKnotsV, iPoles.GetPoints(), iRational ? iWeights : nullptr,
                              &_Factory.GetTolerance());
  return _Factory.Create<QORNurbsSurface>(form);
}

// Turns a QORError from the constructor into null; other exceptions, such as std::bad_alloc, still
// reach the caller.
QORNurbsSurface* QORMathNurbsBipar::ConvertToNurbsSurface(QORGeoFactory* iFactory, int) const {
  try {
    return MakeIn<QORNurbsSurface>(iFactory, *this);
  } catch (const QORError&) {
    return nullptr;
  }
}

// iSurface must not be null, as its form is read before the body runs. A null iLimits means the
// surface's own limits.
QORDmxNurbsBipar::QORDmxNurbsBipar(QORSoftwareConfiguration*, QORNurbsSurface* iSurface,
                                   const QORSurLimits* iLimits, const QORTolerance* iTolerance)
    : QORMathNurbsBipar(iSurface->GetForm()) {
  SetTolerance(iTolerance);
  const QORUVBox& box = (iLimits ? *iLimits : iSurface->GetLimits()).GetBox();
  SetLimitsU(box.uMin, box.uMax);
  SetLimitsV(box.vMin, box.vMax);
}

QORPCurve* QORMathNurbsMultiForm::ConvertToPNurbs(QORGeoFactory* iFactory,
                                                  QORSurface* iSurface) const {
  try {
    // Only a single two-dimensional form passes the check in the QORPNurbs constructor; others end
    // as null.
    return MakeIn<QORPNurbs>(iFactory, iSurface, *this);
  } catch (const QORError&) {
    return nullptr;
  }
}

QORNurbsCurve* QORMathNurbsMultiForm::ConvertToNurbsCurve(QORGeoFactory* iFactory) const {
  try {
    // Here the form must be a single one in three dimensions, with finite poles and positive
    // weights if rational.
    return MakeIn<QORNurbsCurve>(iFactory, *this);
  } catch (const QORError&) {
    return nullptr;
  }
}

namespace {

// The curves' forms brought to the highest degree (exact elevation) and to the union of
// their knots (exact insertion), then laid side by side as one family.
QORMathNurbsMultiForm CommonForm(QORNurbsCurve* const* iCurves, int iCount,
                                 const QORTolerance* iTolerance) {
  if (iCount < 1 || !iCurves)
    QORMathInputError(kConversionInputError, "no curve for a family").Throw(QOR_HERE);
  std::vector<QORDmxNurbsMultiForm> forms;
  int degree = 1;
  bool rational = false;
  for (int k = 0; k < iCount; ++k) {
    if (!iCurves[k])
      QORMathInputError(kConversionInputError, "null curve in a family").Throw(QOR_HERE);
    forms.emplace_back(iCurves[k]->GetForm());
    degree = std::max(degree, forms.back().GetDegree());
    rational = rational || forms.back().IsRational();
  }
  const QORKnotVector& first = *forms.front().GetKnotVector();
  // The two ends are copied out before the loop below changes the degree of the first form; the
  // reference is not used after that.
  const double low = first.GetKnots()[0], high = first.GetKnots()[first.GetNumberOfKnots() - 1];
  std::map<double, int> multiplicities;
  for (QORDmxNurbsMultiForm& f : forms) {
    // Elevation has to precede the collection of multiplicities, because it raises those of the
    // interior knots: a simple knot of degree 2 becomes double at degree 3.
    f.SetDegree(degree);
    const QORKnotVector& kv = *f.GetKnotVector();
    // The ends are compared exactly and nothing is rescaled, so curves on 0..1 and 0..2 are
    // refused.
    if (kv.GetKnots()[0] != low || kv.GetKnots()[kv.GetNumberOfKnots() - 1] != high)
      QORMathInputError(kConversionInputError, "curves of a family on other ranges")
          .Throw(QOR_HERE);
    // Visits interior knots only. i counts from 1 for the multiplicities, hence i − 1 in the knot
    // array.
    for (int i = 2; i < kv.GetNumberOfKnots(); ++i) {
      int& m = multiplicities[kv.GetKnots()[i - 1]];
      // The union keeps the highest multiplicity: if 0.5 is simple in one curve and double in
      // another, the target is 2 and only the first curve receives an insertion.
      m = std::max(m, kv.GetKnotMultiplicity(i));
    }
  }
  for (QORDmxNurbsMultiForm& f : forms) {
    for (const auto& [value, target] : multiplicities) {
      // Fetched again for each value, since an insertion changes the knots of the form.
      const QORKnotVector& kv = *f.GetKnotVector();
      // Stays 0 when the curve lacks this knot, which is then inserted target times. Values match
      // exactly, so knots that differ by rounding count as distinct.
      int have = 0;
      for (int i = 2; i < kv.GetNumberOfKnots(); ++i)
        if (kv.GetKnots()[i - 1] == value) have = kv.GetKnotMultiplicity(i);
      if (target > have) f.KnotInsertion(value, target - have);
    }
  }
  // The count of the first form serves for all of them, which relies on the degree and knots
  // having been made common above.
  const int poles = forms.front().GetNumberOfControlPoints();
  std::vector<double> raw, weights;
  for (const QORDmxNurbsMultiForm& f : forms) {
    // Curves follow one another whole: with 4 poles each, the second curve starts at index 12.
    raw.insert(raw.end(), f.GetControlPoints(), f.GetControlPoints() + 3 * poles);
    const double* w = const_cast<QORDmxNurbsMultiForm&>(f).GetWeights();
    // A curve without weights gets 1.0 throughout, which leaves its shape unchanged beside
    // rational ones. The list is dropped at the end if no curve is rational.
    for (int i = 0; i < poles; ++i) weights.push_back(w ? w[i] : 1.0);
  }
  return QORMathNurbsMultiForm(*forms.front().GetKnotVector(), 3, iCount, raw.data(),
                               rational ? weights.data() : nullptr, iTolerance);
}

}  // namespace

// The family is finished before the base is built from it, and a refused set of curves throws out
// of this constructor.
QORDmxNurbsMultiForm::QORDmxNurbsMultiForm(QORNurbsCurve* const* iCurves, int iCount,
                                           const QORTolerance* iTolerance)
    : QORMathNurbsMultiForm(CommonForm(iCurves, iCount, iTolerance)) {}
