#include "math/QORMathLine.h"

#include <cmath>

// The closest points A + s d and A' + t d' of two lines solve
//   [d·d  −d·d'] [s]   [d·w ]
//   [d·d' −d'·d'] [t] = [d'·w],  w = A' − A.
bool QORMathLine::Intersect(const QORMathLine& iOther, double iOtherLow, double iOtherHigh,
                            double iLow, double iHigh, double iTolerance, double& oOtherParam,
                            double& oParam) const noexcept {
  const QORMathVector d = GetDirection(), e = iOther.GetDirection();
  const QORMathVector w = iOther._A - _A;
  const double dd = d.SquareNorm(), ee = e.SquareNorm(), de = d.Dot(e);
  const double det = dd * ee - de * de;
  constexpr double kParallel = 1e-24;  // sin² of the angle between the lines
  if (dd == 0.0 || ee == 0.0 || det <= kParallel * dd * ee) return false;
  const double dw = d.Dot(w), ew = e.Dot(w);
  const double s = (ee * dw - de * ew) / det;
  const double t = (de * dw - dd * ew) / det;
  const double gap = (EvalPoint(s)).DistanceTo(iOther.EvalPoint(t));
  if (!(gap <= iTolerance)) return false;
  const double slackThis = iTolerance / std::sqrt(dd), slackOther = iTolerance / std::sqrt(ee);
  const auto within = [](double x, double a, double b, double slack) {
    return x >= std::fmin(a, b) - slack && x <= std::fmax(a, b) + slack;
  };
  if (!within(s, iLow, iHigh, slackThis) || !within(t, iOtherLow, iOtherHigh, slackOther))
    return false;
  oParam = s;
  oOtherParam = t;
  return true;
}
