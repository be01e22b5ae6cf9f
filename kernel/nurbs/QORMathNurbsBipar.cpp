/*
 * Stores a NURBS surface as two knot vectors with a grid of poles and optional weights, and edits
 * it one direction at a time. Changes of degree and knots share one path: ToNet lays the grid out
 * as rows along the chosen direction, multiplied by the weights when rational, the net works on
 * whole rows, and FromNet divides the weights out and installs the result. Evaluation and the
 * coordinate functions use the same weighted form. Limits are stored apart from the knots, so
 * these edits leave them unchanged.
 */
#include "nurbs/QORMathNurbsBipar.h"

#include <algorithm>
#include <cmath>

#include "nurbs/QORBSplineNet.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "nurbs/QORNurbsCoordinateFunction.h"
#include "nurbs/QORNurbsEval.h"

namespace {

// The caller passes its own __LINE__, so the error reports the failed check and not this helper.
[[noreturn]] void Refuse(const char* iWhy, int iLine) {
  QORMathInputError(0, std::string("QORMathNurbsBipar: ") + iWhy)
      .Throw(QORReportPath(__FILE__), iLine);
}

}  // namespace

QORMathNurbsBipar::~QORMathNurbsBipar() = default;

// Turns direction 1 or 2 into array index 0 or 1 and throws on any other value, so a call also
// serves as the check of the argument.
int QORMathNurbsBipar::Index(int iDirection) {
  if (iDirection != 1 && iDirection != 2) Refuse("direction is neither 1 nor 2", __LINE__);
  return iDirection - 1;
}

void QORMathNurbsBipar::RequireShape() const {
  QOR_REQUIRE(_Poles.size() == static_cast<size_t>(GetNumberOfCPsU()) * GetNumberOfCPsV());
}

void QORMathNurbsBipar::SetTolerance(const QORTolerance* iTolerance) {
  _Tolerance = iTolerance ? *iTolerance : *QORGetDefaultTolerance();
}

void QORMathNurbsBipar::Set(const QORKnotVector& iKnotsU, const QORKnotVector& iKnotsV,
                            const QORMathPoint* iPoles, const double* iWeights) {
  const size_t count =
      static_cast<size_t>(iKnotsU.GetNumberOfVertices()) * iKnotsV.GetNumberOfVertices();
  // All checks come before the first assignment, so refused input leaves the form as it was.
  if (!iPoles) Refuse("missing poles", __LINE__);
  for (size_t k = 0; k < count; ++k)
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(iPoles[k][c])) Refuse("pole not finite", __LINE__);
  // The negated comparison also refuses NaN. Positive weights keep the divisor of the rational
  // form above zero within the knot ranges.
  if (iWeights)
    for (size_t k = 0; k < count; ++k)
      if (!(iWeights[k] > 0.0) || !std::isfinite(iWeights[k]))
        Refuse("weight not positive", __LINE__);
  _Knots[0] = iKnotsU;
  _Knots[1] = iKnotsV;
  _Poles.assign(iPoles, iPoles + count);
  if (iWeights)
    _Weights.assign(iWeights, iWeights + count);
  else
    _Weights.clear();
}

void QORMathNurbsBipar::GetLimits(int iDirection, double& oLow, double& oHigh) const {
  const int d = Index(iDirection);
  if (_Limited[d]) {
    oLow = _Limits[d][0];
    oHigh = _Limits[d][1];
  } else {
    oLow = _Knots[d].GetKnot(1);
    oHigh = _Knots[d].GetKnot(_Knots[d].GetNumberOfKnots());
  }
}

void QORMathNurbsBipar::SetLimits(int iDirection, double iLow, double iHigh) {
  const int d = Index(iDirection);
  // Refuses equal, reversed and NaN bounds. The limits are not compared with the knot range.
  if (!(iHigh > iLow)) Refuse("empty limits", __LINE__);
  _Limited[d] = 1;
  _Limits[d][0] = iLow;
  _Limits[d][1] = iHigh;
}

const QORMathPoint* QORMathNurbsBipar::GetOneControlPoint(int i, int j) const noexcept {
  if (i < 1 || i > GetNumberOfCPsU() || j < 1 || j > GetNumberOfCPsV()) return nullptr;
  // V runs fastest: with 4 poles in V, pole (2, 3) is at 1 * 4 + 2 = 6.
  return &_Poles[static_cast<size_t>(i - 1) * GetNumberOfCPsV() + (j - 1)];
}

int QORMathNurbsBipar::SetOneControlPoint(int i, int j, const QORMathPoint& iPoint) noexcept {
  if (i < 1 || i > GetNumberOfCPsU() || j < 1 || j > GetNumberOfCPsV()) return 1;
  // The weight of the pole stays the same, and since poles are stored as plain points nothing has
  // to be rescaled.
  _Poles[static_cast<size_t>(i - 1) * GetNumberOfCPsV() + (j - 1)] = iPoint;
  return 0;
}

void QORMathNurbsBipar::Eval(double iU, double iV, int iOrder, double* oValues) const {
  QOR_REQUIRE(iOrder >= 0 && iOrder <= qornurbs::kMaxOrder);
  // The knot vectors can be assigned from outside, so the pole count is compared with them before
  // the poles are indexed.
  RequireShape();
  const int nV = GetNumberOfCPsV();
  const double* weights = GetWeights();
  // The callback supplies pole (i, j), counted from 0, as (wx, wy, wz, w), read straight from the
  // stored arrays. A non-rational form supplies w = 1.
  qornurbs::EvalSurface(
      _Knots[0], _Knots[1], weights != nullptr, iU, iV, iOrder,
      [&](int i, int j, double* h) {
        const size_t k = static_cast<size_t>(i) * nV + j;
        const double w = weights ? weights[k] : 1.0;
        for (int c = 0; c < 3; ++c) h[c] = w * _Poles[k][c];
        h[3] = w;
      },
      oValues);
}

QORBSplineNet QORMathNurbsBipar::ToNet(int iDirection) const {
  const int d = Index(iDirection);
  RequireShape();
  const int nU = GetNumberOfCPsU();
  const int nV = GetNumberOfCPsV();
  const int width = 3 + IsRational();
  // A row holds all poles that share one index along the direction, so one operation on rows
  // treats every line of the grid alike.
  const int rows = d == 0 ? nU : nV;
  const int across = d == 0 ? nV : nU;
  QORBSplineNet net{_Knots[d], across * width,
                    std::vector<double>(static_cast<size_t>(rows) * across * width)};
  for (int r = 0; r < rows; ++r)
    for (int a = 0; a < across; ++a) {
      // For a 2 by 3 grid in direction 2 there are 3 rows of 2 poles; row 1, place 1 reads 1 * 3 +
      // 1 = 4, which is pole (2, 2) counted from 1.
      const size_t k = d == 0 ? static_cast<size_t>(r) * nV + a : static_cast<size_t>(a) * nV + r;
      // Knot and degree changes combine rows linearly. That holds for weighted coordinates and
      // weights, not for the points of a rational form.
      const double w = IsRational() ? _Weights[k] : 1.0;
      double* h = net.Row(r) + a * width;
      for (int c = 0; c < 3; ++c) h[c] = w * _Poles[k][c];
      if (IsRational()) h[3] = w;
    }
  return net;
}

void QORMathNurbsBipar::FromNet(int iDirection, QORBSplineNet&& iNet) {
  const int d = Index(iDirection);
  // The layout of the net is taken from this form's present rationality, so the net must have been
  // made with the same one.
  const int width = 3 + IsRational();
  const int rows = iNet.Rows();
  const int across = iNet.stride / width;
  // Only the count along iDirection may change; the count across must still match the other knot
  // vector.
  QOR_REQUIRE(across == (d == 0 ? GetNumberOfCPsV() : GetNumberOfCPsU()));
  const int nU = d == 0 ? rows : across;
  const int nV = d == 0 ? across : rows;
  std::vector<QORMathPoint> poles(static_cast<size_t>(nU) * nV);
  std::vector<double> weights(IsRational() ? poles.size() : 0);
  for (int r = 0; r < rows; ++r)
    for (int a = 0; a < across; ++a) {
      const size_t k = d == 0 ? static_cast<size_t>(r) * nV + a : static_cast<size_t>(a) * nV + r;
      const double* h = iNet.Row(r) + a * width;
      const double w = IsRational() ? h[3] : 1.0;
      if (IsRational()) weights[k] = w;
      // Undoes the product made in ToNet: the point (2, 0, 0) with weight 0.5 travels as (1, 0, 0,
      // 0.5) and comes back as (2, 0, 0).
      poles[k] = QORMathPoint(h[0] / w, h[1] / w, h[2] / w);
    }
  // The members are replaced after the loop because IsRational() reads _Weights inside it, and the
  // knots and poles must agree in number.
  _Knots[d] = std::move(iNet.knots);
  _Poles = std::move(poles);
  _Weights = std::move(weights);
}

void QORMathNurbsBipar::SetDegree(int iDirection, int iDegree) {
  const int d = Index(iDirection);
  if (iDegree < 1 || iDegree > QORKnotVector::kMaxDegree) Refuse("degree out of range", __LINE__);
  const QORKnotVector& knots = _Knots[d];
  // Leaves at once so that the poles keep their exact bits, without a multiplication and division
  // by the weights.
  if (iDegree == knots.GetDegree()) return;
  QORBSplineNet net = ToNet(iDirection);
  net.SetDegree(iDegree);
  FromNet(iDirection, std::move(net));
}

void QORMathNurbsBipar::KnotInsertion(int iDirection, double iValue, int iMult) {
  // Called for its check alone: a bad direction throws even when there is nothing to insert.
  Index(iDirection);
  if (iMult <= 0) return;
  QORBSplineNet net = ToNet(iDirection);
  net.InsertKnot(iValue, iMult);
  FromNet(iDirection, std::move(net));
}

void QORMathNurbsBipar::KnotRemoval(int iDirection, double iValue, int iMult) {
  const QORKnotVector& knots = _Knots[Index(iDirection)];
  const int knot = knots.LocateKnot(iValue, QORKnotMergeTolerance(knots));
  // LocateKnot gives 0 when no knot matches, so this refuses that case as well as the two end
  // knots. It precedes the test of iMult, so a wrong value throws even with a count of 0.
  if (knot <= 1 || knot >= knots.GetNumberOfKnots()) Refuse("not an inner knot", __LINE__);
  if (iMult <= 0) return;
  QORBSplineNet net = ToNet(iDirection);
  net.RemoveKnot(knot, iMult);
  FromNet(iDirection, std::move(net));
}

int QORMathNurbsBipar::SetGlobal(const QORMathNurbsMultiForm& iForm, int iDirection) {
  // Each curve of the family runs along iDirection, so there must be one for every pole across: in
  // direction 1 as many forms as V poles.
  const int across = Index(iDirection) == 0 ? GetNumberOfCPsV() : GetNumberOfCPsU();
  if (iForm.GetNumberOfForms() != across || iForm.GetDimension() != 3 ||
      iForm.IsRational() != IsRational())
    return 1;
  // With equal dimension and rationality the family's net has the row layout that FromNet expects.
  // The number of poles along iDirection may differ from the present one.
  FromNet(iDirection, iForm.ToNet());
  return 0;
}

void QORMathNurbsBipar::ExchangeUV() {
  RequireShape();
  const int nU = GetNumberOfCPsU();
  const int nV = GetNumberOfCPsV();
  std::vector<QORMathPoint> poles(_Poles.size());
  std::vector<double> weights(_Weights.size());
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      // Rows of the new grid are nU long: in a 2 by 3 grid, the pole at i = 0, j = 2 moves from 2
      // to 2 * 2 + 0 = 4.
      poles[static_cast<size_t>(j) * nU + i] = _Poles[static_cast<size_t>(i) * nV + j];
      if (IsRational())
        weights[static_cast<size_t>(j) * nU + i] = _Weights[static_cast<size_t>(i) * nV + j];
    }
  _Poles = std::move(poles);
  _Weights = std::move(weights);
  // Swapped after the loop, together with the limits, so that each range stays with its own
  // parameter.
  std::swap(_Knots[0], _Knots[1]);
  std::swap(_Limited[0], _Limited[1]);
  std::swap(_Limits[0][0], _Limits[1][0]);
  std::swap(_Limits[0][1], _Limits[1][1]);
}

std::vector<std::unique_ptr<QORMathNurbsBipar>> QORMathNurbsBipar::Explode(const double* iValues,
                                                                           int iCount,
                                                                           int iDirection) const {
  const int d = Index(iDirection);
  std::vector<std::unique_ptr<QORMathNurbsBipar>> pieces;
  for (QORBSplineNet& net : ToNet(iDirection).Explode(iValues, iCount)) {
    // FromNet reads the rationality and the pole count across from the form it fills, so each
    // piece starts from this surface.
    auto form = std::make_unique<QORDmxNurbsBipar>(*this);
    // Without this the piece would report the limits of the whole surface; now it reports its own
    // knot range. Limits in the other direction are not cleared.
    form->_Limited[d] = 0;
    form->FromNet(iDirection, std::move(net));
    pieces.push_back(std::move(form));
  }
  return pieces;
}

void QORMathNurbsBipar::GetGlobalEquation(QORMathFunctionXY*& oX, QORMathFunctionXY*& oY,
                                          QORMathFunctionXY*& oZ) const {
  RequireShape();
  auto data = std::make_shared<QORNurbsSurfaceData>();
  data->knotsU = _Knots[0];
  data->knotsV = _Knots[1];
  data->rational = IsRational() != 0;
  // Four values per pole in both cases, with weight 1 for a non-rational form, so the functions
  // read one layout: pole k starts at 4k.
  data->poles.assign(_Poles.size() * 4, 0.0);
  for (size_t k = 0; k < _Poles.size(); ++k) {
    const double w = IsRational() ? _Weights[k] : 1.0;
    for (int c = 0; c < 3; ++c) data->poles[4 * k + c] = w * _Poles[k][c];
    data->poles[4 * k + 3] = w;
  }
  // The three functions hold the same shared data, which is freed with the last of them and does
  // not refer to this form.
  oX = new QORNurbsSurfaceFunction(data, 0);
  oY = new QORNurbsSurfaceFunction(data, 1);
  oZ = new QORNurbsSurfaceFunction(data, 2);
}
