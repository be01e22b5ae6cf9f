/*
 * Lays the curve out as Bézier segments end to end, writing the pole shared by two spans once, and
 * hands knots and poles to a non-rational multi-form.
 */
#include "operators/QORHermiteUV.h"

#include <vector>

#include "nurbs/QORKnotVector.h"

QORMathNurbsMultiForm QORHermiteCubicUV(std::span<const double> iParams,
                                        std::span<const QORMathPoint2D> iUV,
                                        std::span<const QORMathVector2D> iDuv) {
  const int spans = static_cast<int>(iParams.size()) - 1;
  std::vector<int> mults(iParams.size(), 3);
  // The multiplicities must agree with the pole count: three parameters give 4 + 3 + 4 = 11 knots,
  // less degree + 1 = 4, hence the 7 poles of two spans.
  mults.front() = mults.back() = 4;
  const QORKnotVector knots(3, 0, static_cast<int>(iParams.size()), iParams.data(), mults.data(),
                            0);
  std::vector<double> poles;
  poles.reserve(2 * (3 * spans + 1));
  for (int i = 0; i < spans; ++i) {
    const double h = iParams[i + 1] - iParams[i];
    const QORMathPoint2D& p = iUV[i];
    const QORMathPoint2D& q = iUV[i + 1];
    const double cps[3][2] = {
        {p.GetX(), p.GetY()},
        {p.GetX() + h * iDuv[i].GetX() / 3.0, p.GetY() + h * iDuv[i].GetY() / 3.0},
        {q.GetX() - h * iDuv[i + 1].GetX() / 3.0, q.GetY() - h * iDuv[i + 1].GetY() / 3.0}};
    for (const auto& cp : cps) poles.push_back(cp[0]), poles.push_back(cp[1]);
  }
  // The loop leaves out each span's last pole, so the final end point is still to add.
  poles.push_back(iUV.back().GetX()), poles.push_back(iUV.back().GetY());
  return QORMathNurbsMultiForm(knots, 2, 1, poles.data(), nullptr);
}
