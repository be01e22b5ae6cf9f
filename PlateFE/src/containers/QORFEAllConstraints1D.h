#pragma once
#include "PlateFE/src/containers/QORFEOuterProduct.h"
#include "engines/QORMathPlateCurvPPCArray.h"

class QORChangementVariables;
class QORMathFunctionX;

/// The base part shared by the containers of curve constraints, and the weight-ratio law
/// of every container.
class QORFEAllConstraints1D : public QORFEBandLayout {
 public:
  QORFEAllConstraints1D() = default;

  /// The residual value − target of iPPC (converted) against the three coordinate
  /// functions; iDivideValues as for surfaces.
  /// @return 0; 1 after a report (null argument, dimension above 3, bad order, factor not
  /// positive).
  int EvalResidual1D(const QORChangementVariables* iCV, const QORMathFunctionX* iFx,
                     const QORMathFunctionX* iFy, const QORMathFunctionX* iFz,
                     const QORMathPlateCurvPinpointConstraint* iPPC, double oResidual[3],
                     bool iDivideValues) const;
  /// Pinpoint i (from 0) of iArray with its parameter times Lu; a default pinpoint after a
  /// warning when an argument or the pinpoint is missing.
  QORMathPlateCurvPinpointConstraint ConvertCurvPPC(QORIMathPlateCurvPPCArray* iArray,
                                                    const QORChangementVariables* iCV, int i) const;

  /// The factor applied to a weight whose residual-to-tolerance ratio is q: 8.2 above 8,
  /// q + 0.2 above 1, 4q − 2.8 above 0.95, 1 above 0.7, 1.5q − 0.05 above 0.1, else 0.1
  /// (also for NaN). Continuous.
  static double UpdateWeightRatio(const double& q);
};

/// The decrease law of a well satisfied weight, from the container's ratio R: w := (a q + b) w
/// with (a, b) = (5, 0.1) for R ≤ 0.1, (5 − 10 (R − 0.1), 0.1) below 0.5, else (1, 1 − R).
struct QORFEDecreaseLaw {
  double a = 5.0;
  double b = 0.1;
  explicit QORFEDecreaseLaw(double R) noexcept
      : a(R <= 0.1 ? 5.0 : (R < 0.5 ? 5.0 - 10.0 * (R - 0.1) : 1.0)), b(R < 0.5 ? 0.1 : 1.0 - R) {}
  double Factor(double q) const noexcept { return a * q + b; }
};
