#pragma once
// A beam problem in user and solver parameters: a cubic basis with a double knot, the
// change of variables, curve pinpoint arrays and the curve of given poles.
#include <memory>
#include <random>
#include <vector>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "engines/QORMathPlateCurvPPCArray.h"
#include "math/QORMathFunctionX.h"
#include "math/QORTolerance.h"
#include "numerics/QORNumericsFixtures.h"
#include "nurbs/QORBSplineBasis.h"

namespace qortest {

/// Σ x_i N_i(t) on a knot vector (solver parameters).
struct SplineFunction final : QORMathFunctionX {
  const QORKnotVector* knots;
  std::vector<double> poles;
  SplineFunction(const QORKnotVector* iKnots, std::vector<double> iPoles)
      : knots(iKnots), poles(std::move(iPoles)) {}
  double D(int d, double t) const {
    QORBSplineBasisValues b;
    QOREvalBSplineBasis(*knots, t, d, b);
    double s = 0.0;
    for (int r = 0; r <= knots->GetDegree(); ++r) s += poles[b.firstVertex + r] * b.values[d][r];
    return s;
  }
  double Eval(const double& t) const override { return D(0, t); }
  double EvalFirstDeriv(const double& t) const override { return D(1, t); }
  double EvalSecondDeriv(const double& t) const override { return D(2, t); }
  double EvalThirdDeriv(const double& t) const override { return D(3, t); }
};

/// A constant function: value c, every derivative 0.
struct ConstantFunction1D final : QORMathFunctionX {
  double c;
  explicit ConstantFunction1D(double iC) : c(iC) {}
  double Eval(const double&) const override { return c; }
  double EvalFirstDeriv(const double&) const override { return 0.0; }
  double EvalSecondDeriv(const double&) const override { return 0.0; }
  double EvalThirdDeriv(const double&) const override { return 0.0; }
};

struct Beam {
  QORChangementVariables cv;
  QORKnotVector user = Knots(3, {0.0, 0.5, 1.2, 2.0, 3.0}, {1, 2, 1});
  QORKnotVector solver;
  std::unique_ptr<QORSingleVarBB> basis;
  int n = 0;
  explicit Beam(double iLu) : cv(iLu) {
    solver = QORKnotVector(user, iLu, 0.0, QORGetDefaultTolerance()->GetParametricEpsilon());
    basis = std::make_unique<QORSingleVarBB>(&solver, 3);
    n = basis->GetNumberOfVertices();
  }
  /// ψ of the derivative of order k at solver parameter s, densely.
  std::vector<double> Psi(double s, int k) const {
    QORBSplineBasisValues b;
    QOREvalBSplineBasis(solver, s, k, b);
    std::vector<double> psi(n, 0.0);
    for (int r = 0; r <= solver.GetDegree(); ++r) psi[b.firstVertex + r] = b.values[k][r];
    return psi;
  }
};

struct CurvePin {
  double t;
  int order;
  double tolerance;
};

/// A three-dimensional array of the pins (user parameters) with random values.
inline QORHolder<QORIMathPlateCurvPPCArray> MakeCurveArray(const std::vector<CurvePin>& iPins,
                                                           unsigned iSeed) {
  std::mt19937 gen(iSeed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  auto array = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(
      CreateCurvePPCArray(static_cast<int>(iPins.size()), 3));
  for (size_t k = 0; k < iPins.size(); ++k) {
    const double v[3] = {dist(gen), dist(gen), dist(gen)};
    array->SetPinpointConstraint(
        static_cast<int>(k),
        QORMathPlateCurvPinpointConstraint(3, iPins[k].t, iPins[k].order, iPins[k].tolerance, v));
  }
  return array;
}

}  // namespace qortest
