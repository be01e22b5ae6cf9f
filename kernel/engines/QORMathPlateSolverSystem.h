#pragma once
// The conditions of the analytic plate and the dense system that meets them. Internal to
// the kernel's engines.
#include <vector>

#include "engines/QORMathPlateFunctionSpline.h"
#include "math/QORMathDenseLU.h"
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"

class QORIMathPlatePPCArray;

/// Where a target is read: pinpoint iIndex of an array the solver holds.
struct QORMathPlateSource {
  const QORIMathPlatePPCArray* array = nullptr;
  int index = 0;
};

/// One term of a condition: weight · ∂u^a ∂v^b of coordinate `channel` at uv (all three
/// coordinates alike when the system is not coupled), whose target is the source's.
struct QORMathPlateTerm {
  QORMathPoint2D uv;
  int a = 0, b = 0;
  int channel = 0;
  double weight = 1.0;
  QORMathPlateSource source;
};

/// One scalar condition (a vector one when the system is not coupled):
///   Σ_t weight_t ∂^t D(uv_t) = Σ_t weight_t T(source_t).
/// A repeated pinpoint is one condition whose target is the mean over its copies.
struct QORMathPlateCondition {
  std::vector<QORMathPlateTerm> terms;
  std::vector<QORMathPlateSource> copies;  // further sources of a single-term condition
  int order = 0;                           // the highest total order of its terms
};

/// Conditions on the three coordinates: coupled when one condition mixes them (a linear-
/// scalar row), then each condition is scalar; otherwise each holds for x, y and z alike.
struct QORMathPlateConditions {
  bool coupled = false;
  std::vector<QORMathPlateCondition> list;
};

/// The target of condition iCondition: a vector, or its first component when coupled.
QORMathVector QORMathPlateTarget(const QORMathPlateCondition& iCondition, bool iCoupled);

/// The interpolation system of a set of conditions, factorised once:
///   [A  P̃] [c]   [t]
///   [P̃ᵀ 0] [γ] = [0],
/// A the kernel applied to every pair of conditions, P̃ an orthonormal basis of the
/// polynomials of degree below m as the conditions see them (the polynomials that the
/// conditions cannot tell from zero are left out).
class QORMathPlateSystem {
 public:
  /// Assembles and factorises. @return 0; 2 when the system is singular.
  int Build(QORMathPlateConditions iConditions, int iDegree, const QORMathPlateScaling& iScaling);
  /// Solves for the current targets and makes the function.
  /// @return 0 with oFunction set; 2 when a residual is not small.
  int Solve(QORHolder<QORMathPlateFunction>& oFunction);

 private:
  /// A term in scaled coordinates, its weight carrying the scaling of its derivative.
  struct ScaledTerm {
    double x = 0.0, y = 0.0, w = 0.0;
    int a = 0, b = 0, channel = 0;
  };
  using Columns = std::vector<std::vector<double>>;

  void ScaleConditions();
  void AssembleKernel();
  void ReducePolynomials();
  int Factorise(bool iRegularised);
  Columns Targets() const;
  bool LUSolve(Columns& ioColumns) const;
  Columns Residuals(const Columns& iX, const Columns& iB) const;
  bool ResidualsAreSmall(const Columns& iX, const Columns& iB) const;
  QORHolder<QORMathPlateFunction> MakeFunction(const Columns& iX) const;

  QORMathPlateConditions _Conditions;
  int _Degree = 0;
  QORMathPlateScaling _Scaling;
  std::vector<ScaledTerm> _Terms;
  std::vector<int> _First;     // the terms of condition f: _First[f] to _First[f + 1]
  std::vector<double> _Norms;  // W_f, by which condition f is divided
  int _Count = 0;
  int _Size = 0;                // conditions, then polynomials
  int _Polynomials = 0;         // kept polynomial directions
  std::vector<double> _Matrix;  // the system, row-major, without the regularisation
  std::vector<double> _Basis;   // monomial coefficients of each kept polynomial (column)
  int _Monomials = 0;           // monomials times coordinates when coupled
  QORMathDenseLU _LU;
  bool _Regularised = false;  // the factorisation is that of the regularised system
};
