#pragma once
// A plate problem in user and solver parameters: bases, a change of variables, pinpoint
// arrays, and the dense oracle of their least-squares terms.
#include <memory>
#include <random>
#include <vector>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORTolerance.h"
#include "numerics/QORNumericsFixtures.h"
#include "nurbs/QORBSplineBasis.h"
#include "nurbs/QORDmxNurbsBipar.h"

namespace qortest {

struct Exchange {
  const char* name;
  double lu, lv;
  int exchange;
};

inline std::vector<Exchange> Exchanges() {
  return {{"Plain", 2.0, 0.5, 0}, {"Exchanged", 2.0, 0.5, 1}, {"ExchangedUnit", 1.0, 3.0, 1}};
}

/// User knots u in [0, 2] (cubic, a double knot) and v in [−1, 1] (quadratic); the solver
/// bases carry them scaled and, under exchange, swapped.
struct Plate {
  QORChangementVariables cv;
  QORKnotVector userU = Knots(3, {0.0, 0.5, 1.2, 2.0}, {2, 1});
  QORKnotVector userV = Knots(2, {-1.0, -0.4, 0.1, 0.6, 1.0});
  QORKnotVector solverU, solverV;
  std::unique_ptr<QORSingleVarBB> U, V;
  int nu = 0, nv = 0;

  explicit Plate(const Exchange& iCase) : cv(iCase.lu, iCase.lv, iCase.exchange) {
    const double eps = QORGetDefaultTolerance()->GetParametricEpsilon();
    const QORKnotVector su(userU, iCase.lu, 0.0, eps), sv(userV, iCase.lv, 0.0, eps);
    solverU = iCase.exchange ? sv : su;
    solverV = iCase.exchange ? su : sv;
    U = std::make_unique<QORSingleVarBB>(&solverU, 3);
    V = std::make_unique<QORSingleVarBB>(&solverV, 3);
    nu = U->GetNumberOfVertices();
    nv = V->GetNumberOfVertices();
  }
  int N() const { return nu * nv; }

  /// φ_P: the derivative of orders (ou, ov) (solver) of the basis function of P at the
  /// solver parameter (s, t), densely, from Cox-de Boor.
  std::vector<double> Phi(double s, double t, int ou, int ov) const {
    QORBSplineBasisValues bu, bv;
    QOREvalBSplineBasis(solverU, s, ou, bu);
    QOREvalBSplineBasis(solverV, t, ov, bv);
    std::vector<double> phi(N(), 0.0);
    for (int b = 0; b <= solverV.GetDegree(); ++b)
      for (int a = 0; a <= solverU.GetDegree(); ++a)
        phi[(bv.firstVertex + b) * nu + bu.firstVertex + a] = bu.values[ou][a] * bv.values[ov][b];
    return phi;
  }

  /// The surface of poles x (x, y, z blocks of N) in solver parameters, as three functions.
  struct Surface {
    std::unique_ptr<QORDmxNurbsBipar> form;
    std::unique_ptr<QORMathFunctionXY> x, y, z;
  };
  Surface SurfaceOf(const std::vector<double>& iPoles) const {
    std::vector<QORMathPoint> poles(N());
    for (int k = 0; k < nv; ++k)
      for (int i = 0; i < nu; ++i)
        poles[i * nv + k] = QORMathPoint(iPoles[k * nu + i], iPoles[N() + k * nu + i],
                                         iPoles[2 * N() + k * nu + i]);
    Surface s;
    s.form = std::make_unique<QORDmxNurbsBipar>(solverU, solverV, poles.data(), nullptr);
    QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
    s.form->GetGlobalEquation(x, y, z);
    s.x.reset(x), s.y.reset(y), s.z.reset(z);
    return s;
  }
};

/// One pinpoint with its tolerance.
struct Pin {
  double u, v;
  int ou, ov;
  double tolerance;
};

/// A new array of the pins (user parameters) with random targets; the creator's reference.
inline QORIMathPlatePPCArray* MakeArray(const std::vector<Pin>& iPins, unsigned iSeed,
                                        std::vector<double>& oTolerances) {
  std::mt19937 gen(iSeed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  QORIMathPlatePPCArray* array = CreatePPCArray(static_cast<int>(iPins.size()));
  oTolerances.clear();
  for (size_t k = 0; k < iPins.size(); ++k) {
    const Pin& p = iPins[k];
    array->SetPinpointConstraint(static_cast<int>(k),
                                 {{p.u, p.v}, {dist(gen), dist(gen), dist(gen)}, p.ou, p.ov});
    oTolerances.push_back(p.tolerance);
  }
  return array;
}

/// The same pins as the arrays below: positions, derivatives, runs at one parameter,
/// parameters on knots and at the corners.
inline std::vector<Pin> FirstPins() {
  return {{0.0, -1.0, 0, 0, 1e-3}, {0.3, 0.2, 0, 0, 2e-3}, {0.3, 0.2, 1, 0, 1e-2},
          {0.3, 0.2, 0, 1, 1e-2},  {1.2, 0.6, 0, 0, 5e-4}, {1.2, 0.6, 2, 0, 0.1},
          {1.7, -0.9, 1, 1, 0.05}, {2.0, 1.0, 0, 2, 0.2}};
}
inline std::vector<Pin> SecondPins() {
  return {{0.5, 0.1, 0, 0, 1e-3},
          {0.9, -0.4, 0, 0, 3e-3},
          {0.9, -0.4, 0, 0, 3e-3},
          {1.9, 0.8, 1, 0, 0.02}};
}

/// A cutting that records its weights.
struct RecordingCutting final : QORPlateFECutting {
  std::vector<std::pair<double, double>> weights;
  void AddWeight(double iParam, double iWeight) override { weights.emplace_back(iParam, iWeight); }
  double Total() const {
    double s = 0.0;
    for (const auto& w : weights) s += w.second;
    return s;
  }
};

/// A function of constant derivatives: value c, every derivative d.
struct ConstantFunction final : QORMathFunctionXY {
  double c = 0.0, d = 0.0;
  ConstantFunction(double iC, double iD) : c(iC), d(iD) {}
  double Eval(const double&, const double&) const override { return c; }
  double EvalFirstDerivX(const double&, const double&) const override { return d; }
  double EvalFirstDerivY(const double&, const double&) const override { return d; }
  double EvalSecondDerivX2(const double&, const double&) const override { return d; }
  double EvalSecondDerivXY(const double&, const double&) const override { return d; }
  double EvalSecondDerivY2(const double&, const double&) const override { return d; }
  double EvalThirdDerivX3(const double&, const double&) const override { return d; }
  double EvalThirdDerivX2Y(const double&, const double&) const override { return d; }
  double EvalThirdDerivXY2(const double&, const double&) const override { return d; }
  double EvalThirdDerivY3(const double&, const double&) const override { return d; }
  QORMathFunctionXY* Duplicate() const override { return new ConstantFunction(c, d); }
};

}  // namespace qortest
