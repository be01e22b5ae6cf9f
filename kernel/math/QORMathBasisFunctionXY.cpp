#include "math/QORMathBasisFunctionXY.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// Central differences: the truncation error grows like h², the rounding error like
// ε / h^k for the k-th derivative, so the best step grows with the order. The tolerance's
// parameter step serves the second order; the first takes a tenth of it, the third ten
// times it. Steps scale with the magnitude of the coordinate.
namespace {
constexpr double kStepRatio[4] = {0.0, 0.1, 1.0, 10.0};
}  // namespace

QORMathBasisFunctionXY::QORMathBasisFunctionXY(const QORTolerance& iTolerance, int iCellsX,
                                               int iCellsY)
    : _Tolerance(&iTolerance), _CellsX(std::max(iCellsX, 1)), _CellsY(std::max(iCellsY, 1)) {}

QORMathBasisFunctionXY::~QORMathBasisFunctionXY() = default;

double QORMathBasisFunctionXY::Step(int iOrder, double iAt) const noexcept {
  return kStepRatio[iOrder] * _Tolerance->GetParameterStep() * std::max(1.0, std::fabs(iAt));
}

double QORMathBasisFunctionXY::EvalFirstDerivX(const double& x, const double& y) const {
  const double h = Step(1, x);
  return (Eval(x + h, y) - Eval(x - h, y)) / (2.0 * h);
}

double QORMathBasisFunctionXY::EvalFirstDerivY(const double& x, const double& y) const {
  const double k = Step(1, y);
  return (Eval(x, y + k) - Eval(x, y - k)) / (2.0 * k);
}

double QORMathBasisFunctionXY::EvalSecondDerivX2(const double& x, const double& y) const {
  const double h = Step(2, x);
  return (Eval(x + h, y) - 2.0 * Eval(x, y) + Eval(x - h, y)) / (h * h);
}

double QORMathBasisFunctionXY::EvalSecondDerivY2(const double& x, const double& y) const {
  const double k = Step(2, y);
  return (Eval(x, y + k) - 2.0 * Eval(x, y) + Eval(x, y - k)) / (k * k);
}

double QORMathBasisFunctionXY::EvalSecondDerivXY(const double& x, const double& y) const {
  const double h = Step(2, x), k = Step(2, y);
  return (Eval(x + h, y + k) - Eval(x + h, y - k) - Eval(x - h, y + k) + Eval(x - h, y - k)) /
         (4.0 * h * k);
}

// f''' ≈ (f(x + 2h) − 2 f(x + h) + 2 f(x − h) − f(x − 2h)) / (2h³).
double QORMathBasisFunctionXY::EvalThirdDerivX3(const double& x, const double& y) const {
  const double h = Step(3, x);
  return (Eval(x + 2 * h, y) - 2.0 * Eval(x + h, y) + 2.0 * Eval(x - h, y) - Eval(x - 2 * h, y)) /
         (2.0 * h * h * h);
}

double QORMathBasisFunctionXY::EvalThirdDerivY3(const double& x, const double& y) const {
  const double k = Step(3, y);
  return (Eval(x, y + 2 * k) - 2.0 * Eval(x, y + k) + 2.0 * Eval(x, y - k) - Eval(x, y - 2 * k)) /
         (2.0 * k * k * k);
}

// The mixed third derivatives: a central first difference of the second difference.
double QORMathBasisFunctionXY::EvalThirdDerivX2Y(const double& x, const double& y) const {
  const double h = Step(3, x), k = Step(3, y);
  const auto fxx = [&](double yy) {
    return (Eval(x + h, yy) - 2.0 * Eval(x, yy) + Eval(x - h, yy)) / (h * h);
  };
  return (fxx(y + k) - fxx(y - k)) / (2.0 * k);
}

double QORMathBasisFunctionXY::EvalThirdDerivXY2(const double& x, const double& y) const {
  const double h = Step(3, x), k = Step(3, y);
  const auto fyy = [&](double xx) {
    return (Eval(xx, y + k) - 2.0 * Eval(xx, y) + Eval(xx, y - k)) / (k * k);
  };
  return (fyy(x + h) - fyy(x - h)) / (2.0 * h);
}

int QORMathBasisFunctionXY::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORMathBasisFunctionXY") == 0) return 1;
  return QORMathFunctionXY::IsAKindOf(iClassName);
}

void QORMathBasisFunctionXY::SetBreakLines(std::vector<double> iBreaksX,
                                           std::vector<double> iBreaksY) {
  _BreaksX = std::move(iBreaksX);
  _BreaksY = std::move(iBreaksY);
}

namespace {

// The ascending cuts of [min, max] of iInterval: iCells equal cells, cut again at each
// finite break strictly inside.
std::vector<double> CutsOf(const QORMathInterval& iInterval, int iCells,
                           const std::vector<double>& iBreaks) {
  const double low = std::min(iInterval.GetLow(), iInterval.GetHigh());
  const double high = std::max(iInterval.GetLow(), iInterval.GetHigh());
  std::vector<double> cuts;
  cuts.reserve(static_cast<std::size_t>(iCells) + 1 + iBreaks.size());
  for (int i = 0; i < iCells; ++i) cuts.push_back(low + (high - low) * i / iCells);
  cuts.push_back(high);
  for (double b : iBreaks)
    if (std::isfinite(b) && b > low && b < high) cuts.push_back(b);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

}  // namespace

QORMathFunctionXY::Integral QORMathBasisFunctionXY::IntegrateRelativeEstimate(
    const QORMathInterval& iX, const QORMathInterval& iY, double iRelativeTolerance) const {
  const std::vector<double> cutsX = CutsOf(iX, _CellsX, _BreaksX);
  const std::vector<double> cutsY = CutsOf(iY, _CellsY, _BreaksY);
  return IntegrateRelativeFrom(iX, iY, iRelativeTolerance, cutsX, cutsY);
}
