#pragma once
#include <vector>

#include "math/QORMathFunctionXY.h"
#include "math/QORTolerance.h"

/// The base of functions of two variables that give only their value: every derivative
/// comes from central differences of Eval, with a step scaled to |x| and |y| and chosen
/// per order to balance truncation against rounding. The integration starts from a grid
/// of cells given at construction, further cut along the break lines where the function
/// is only piecewise smooth.
class QOR_KERNEL_API QORMathBasisFunctionXY : public QORMathFunctionXY {
 public:
  /// iCellsX × iCellsY (at least 1 each) are the cells the integration starts from.
  QORMathBasisFunctionXY(const QORTolerance& iTolerance, int iCellsX, int iCellsY);
  QORMathBasisFunctionXY(const QORMathBasisFunctionXY&) = default;
  QORMathBasisFunctionXY& operator=(const QORMathBasisFunctionXY&) = default;
  ~QORMathBasisFunctionXY() override;

  double EvalFirstDerivX(const double& iX, const double& iY) const override;
  double EvalFirstDerivY(const double& iX, const double& iY) const override;
  double EvalSecondDerivX2(const double& iX, const double& iY) const override;
  double EvalSecondDerivXY(const double& iX, const double& iY) const override;
  double EvalSecondDerivY2(const double& iX, const double& iY) const override;
  double EvalThirdDerivX3(const double& iX, const double& iY) const override;
  double EvalThirdDerivX2Y(const double& iX, const double& iY) const override;
  double EvalThirdDerivXY2(const double& iX, const double& iY) const override;
  double EvalThirdDerivY3(const double& iX, const double& iY) const override;

  const char* IsA() const override { return "QORMathBasisFunctionXY"; }
  int IsAKindOf(const char* iClassName) const override;
  Integral IntegrateRelativeEstimate(const QORMathInterval& iX, const QORMathInterval& iY,
                                     double iRelativeTolerance) const override;

  /// The values of X and of Y across which a derivative of the function may jump, such as
  /// the knots of a piecewise polynomial. No cell of the integration straddles one: a
  /// quadrature cell across a jump converges only like its width, and a line of jumps
  /// would spend the whole work limit short of the tolerance.
  void SetBreakLines(std::vector<double> iBreaksX, std::vector<double> iBreaksY);

  const QORTolerance& GetTolerance() const noexcept { return *_Tolerance; }

 private:
  /// The step for derivatives of order iOrder at a coordinate of magnitude |iAt|.
  double Step(int iOrder, double iAt) const noexcept;

  const QORTolerance* _Tolerance;
  int _CellsX = 1;
  int _CellsY = 1;
  std::vector<double> _BreaksX;
  std::vector<double> _BreaksY;
};
