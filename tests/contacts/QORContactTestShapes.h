#pragma once
// Curves on surfaces with closed-form (u, v), and a torus with its parameters swapped,
// for the contact tests.
#include <cmath>
#include <functional>

#include "geometry/QORPCurve.h"
#include "support/QORTestShapes.h"

namespace contacttest {

/// (u, v)(t) given with its two derivatives.
struct UVLaw {
  std::function<void(double, double[3], double[3])> eval;  // t -> u, u', u'' and v, v', v''
};

class FormulaPCurve final : public QORPCurve {
 public:
  FormulaPCurve(QORSurface* iSupport, const QORCrvLimits& iLimits, UVLaw iLaw)
      : QORPCurve(iSupport, iLimits), _Law(std::move(iLaw)) {}
  void EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                QORMathVector2D* oSecond) const override {
    double u[3], v[3];
    _Law.eval(iT, u, v);
    oUV = QORMathPoint2D(u[0], v[0]);
    if (iOrder >= 1 && oFirst) *oFirst = QORMathVector2D(u[1], v[1]);
    if (iOrder >= 2 && oSecond) *oSecond = QORMathVector2D(u[2], v[2]);
  }

 private:
  UVLaw _Law;
};

/// The torus of qortest with u and v exchanged: T'(u, v) = T(v, u).
class SwappedTorus final : public qortest::AnalyticSurface {
 public:
  SwappedTorus(double a, double b)
      : AnalyticSurface(QORSurLimits({0.0, 0.0}, {2.0 * M_PI, 2.0 * M_PI})), _T(a, b) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    QORSurfaceFrame g;
    _T.EvalFrame(v, u, order, g);
    f.S = g.S;
    f.Su = g.Sv, f.Sv = g.Su;
    f.Suu = g.Svv, f.Svv = g.Suu, f.Suv = g.Suv;
  }
  QORMathVector ExactNormal(double u, double v) const override { return -_T.ExactNormal(v, u); }
  double MeanCurvature(double u, double v) const override { return -_T.MeanCurvature(v, u); }
  double GaussianCurvature(double u, double v) const override { return _T.GaussianCurvature(v, u); }
  std::optional<double> ExactDistance(const QORMathPoint& p) const override {
    return _T.ExactDistance(p);
  }

 private:
  qortest::Torus _T;
};

}  // namespace contacttest
