#include "math/QORMathFunctionXY.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <vector>

#include "math/QORMathGaussRule.h"

QORMathFunctionXY::~QORMathFunctionXY() = default;

void QORMathFunctionXY::EvalAllThirdDerivs(const double& iX, const double& iY, double& oUUU,
                                           double& oUUV, double& oUVV, double& oVVV) const {
  oUUU = EvalThirdDerivX3(iX, iY);
  oUUV = EvalThirdDerivX2Y(iX, iY);
  oUVV = EvalThirdDerivXY2(iX, iY);
  oVVV = EvalThirdDerivY3(iX, iY);
}

QORMathFunctionXY::Evaluator QORMathFunctionXY::EvaluatorOf(int iI, int iJ) {
  // Row: the order in X; column: the order in Y.
  static constexpr Evaluator kByOrders[4][4] = {
      {&QORMathFunctionXY::Eval, &QORMathFunctionXY::EvalFirstDerivY,
       &QORMathFunctionXY::EvalSecondDerivY2, &QORMathFunctionXY::EvalThirdDerivY3},
      {&QORMathFunctionXY::EvalFirstDerivX, &QORMathFunctionXY::EvalSecondDerivXY,
       &QORMathFunctionXY::EvalThirdDerivXY2, nullptr},
      {&QORMathFunctionXY::EvalSecondDerivX2, &QORMathFunctionXY::EvalThirdDerivX2Y, nullptr,
       nullptr},
      {&QORMathFunctionXY::EvalThirdDerivX3, nullptr, nullptr, nullptr}};
  if (iI < 0 || iJ < 0 || iI > 3 || iJ > 3) return nullptr;
  return kByOrders[iI][iJ];
}

void QORMathFunctionXY::Eval(const double& iX, const double& iY, int iOption,
                             double* oValues) const {
  oValues[0] = Eval(iX, iY);
  if (iOption >= kUpToFirst) {
    oValues[1] = EvalFirstDerivX(iX, iY);
    oValues[2] = EvalFirstDerivY(iX, iY);
  }
  if (iOption >= kUpToSecond) {
    oValues[3] = EvalSecondDerivX2(iX, iY);
    oValues[4] = EvalSecondDerivXY(iX, iY);
    oValues[5] = EvalSecondDerivY2(iX, iY);
  }
  if (iOption >= kUpToThird)
    EvalAllThirdDerivs(iX, iY, oValues[6], oValues[7], oValues[8], oValues[9]);
}

int QORMathFunctionXY::IsAKindOf(const char* iClassName) const {
  return iClassName && std::strcmp(iClassName, "QORMathFunctionXY") == 0;
}

int QORMathFunctionXY::IsOption(int) const {
  return 0;
}

// ---------------------------------------------------------------------------------------
// Adaptive double integral

namespace {

// Each cell is integrated by the tensor Gauss-Legendre rules of 10 and 6 points: the
// first is the estimate, their difference the error estimate (the 6-point rule is exact
// to degree 11, so the difference is a generous bound for smooth integrands).
constexpr int kFinePoints = 10;
constexpr int kCoarsePoints = 6;
constexpr int kMaxCells = 4096;        // work limit: about 560 000 evaluations
constexpr double kNegligible = 1e-15;  // error beside ∫|f| below which cells stop
// An absolute floor on the error, per unit area: the kernel's epsilon of squares. A
// density that vanishes in exact arithmetic (the squared derivatives of a polynomial of
// lower degree) leaves rounding noise whose relative error never falls, and without a
// floor the refinement would spend its whole work limit on it.
constexpr double kErrorFloorPerArea = 1e-24;
// The share of a split's change of value that each of the four children keeps as error.
constexpr double kSplitErrorShare = 0.25;

struct Cell {
  double x0, x1, y0, y1;
  double value, error, absolute;
  bool operator<(const Cell& o) const { return error < o.error; }
};

class CellIntegrator {
 public:
  explicit CellIntegrator(const QORMathFunctionXY& iF) : _F(iF) {}

  Cell Integrate(double x0, double x1, double y0, double y1) const {
    Cell cell{x0, x1, y0, y1, 0.0, 0.0, 0.0};
    const double hx = 0.5 * (x1 - x0), hy = 0.5 * (y1 - y0);
    const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
    const auto apply = [&](const qormath::GaussRule& r, double* absolute) {
      double sum = 0.0, abs = 0.0;
      for (std::size_t i = 0; i < r.nodes.size(); ++i)
        for (std::size_t j = 0; j < r.nodes.size(); ++j) {
          const double w = r.weights[i] * r.weights[j];
          const double f = _F.Eval(cx + hx * r.nodes[i], cy + hy * r.nodes[j]);
          sum += w * f;
          abs += w * std::fabs(f);
        }
      if (absolute) *absolute = abs * std::fabs(hx * hy);
      return sum * hx * hy;
    };
    cell.value = apply(Fine(), &cell.absolute);
    cell.error = std::fabs(cell.value - apply(Coarse(), nullptr));
    return cell;
  }

 private:
  static const qormath::GaussRule& Fine() { return qormath::GetGaussRule(kFinePoints); }
  static const qormath::GaussRule& Coarse() { return qormath::GetGaussRule(kCoarsePoints); }
  const QORMathFunctionXY& _F;
};

}  // namespace

double QORMathFunctionXY::IntegrateRelative(const QORMathInterval& iX, const QORMathInterval& iY,
                                            double iRelativeTolerance) const {
  return IntegrateRelativeEstimate(iX, iY, iRelativeTolerance).value;
}

double QORMathFunctionXY::IntegrateRelative(const QORMathInterval& iX, const QORMathInterval& iY,
                                            double iRelativeTolerance, bool& oReached) const {
  const Integral integral = IntegrateRelativeEstimate(iX, iY, iRelativeTolerance);
  oReached = integral.reached;
  return integral.value;
}

QORMathFunctionXY::Integral QORMathFunctionXY::IntegrateRelativeEstimate(
    const QORMathInterval& iX, const QORMathInterval& iY, double iRelativeTolerance) const {
  const double cutsX[2] = {std::min(iX.GetLow(), iX.GetHigh()),
                           std::max(iX.GetLow(), iX.GetHigh())};
  const double cutsY[2] = {std::min(iY.GetLow(), iY.GetHigh()),
                           std::max(iY.GetLow(), iY.GetHigh())};
  return IntegrateRelativeFrom(iX, iY, iRelativeTolerance, cutsX, cutsY);
}

QORMathFunctionXY::Integral QORMathFunctionXY::IntegrateRelativeFrom(
    const QORMathInterval& iX, const QORMathInterval& iY, double iRelativeTolerance,
    std::span<const double> iCutsX, std::span<const double> iCutsY) const {
  Integral result;
  if (iX.GetLength() == 0.0 || iY.GetLength() == 0.0 || iCutsX.size() < 2 || iCutsY.size() < 2)
    return result;
  const CellIntegrator integrator(*this);
  std::priority_queue<Cell> cells;
  double value = 0.0, error = 0.0, absolute = 0.0;
  for (std::size_t i = 0; i + 1 < iCutsX.size(); ++i)
    for (std::size_t j = 0; j + 1 < iCutsY.size(); ++j) {
      const Cell c = integrator.Integrate(iCutsX[i], iCutsX[i + 1], iCutsY[j], iCutsY[j + 1]);
      value += c.value, error += c.error, absolute += c.absolute;
      cells.push(c);
    }
  const double tolerance = std::max(iRelativeTolerance, 0.0);
  const double floor = kErrorFloorPerArea * std::fabs(iX.GetLength() * iY.GetLength());
  const auto withinTolerance = [&] {
    return error <= tolerance * std::fabs(value) || error <= kNegligible * absolute ||
           error <= floor;
  };
  // The work limit counts the cells made by refinement, so that a fine starting grid
  // still leaves room to refine. The zero integrand ends here: error 0 ≤ 0.
  const std::size_t cellLimit = cells.size() + kMaxCells;
  while (!withinTolerance() && cells.size() + 3 <= cellLimit) {
    const Cell worst = cells.top();
    cells.pop();
    value -= worst.value, error -= worst.error, absolute -= worst.absolute;
    const double mx = 0.5 * (worst.x0 + worst.x1), my = 0.5 * (worst.y0 + worst.y1);
    Cell children[4] = {integrator.Integrate(worst.x0, mx, worst.y0, my),
                        integrator.Integrate(mx, worst.x1, worst.y0, my),
                        integrator.Integrate(worst.x0, mx, my, worst.y1),
                        integrator.Integrate(mx, worst.x1, my, worst.y1)};
    // The split measures the parent's error: where the two rules of a cell agree by
    // chance (a jump of a derivative across it), the children keep that error between
    // them, so that the refinement goes on there and the estimate stays honest.
    double split = worst.value;
    for (const Cell& c : children) split -= c.value;
    for (Cell& c : children) {
      c.error = std::max(c.error, kSplitErrorShare * std::fabs(split));
      value += c.value, error += c.error, absolute += c.absolute;
      cells.push(c);
    }
  }
  // The sums are refreshed from the queue, so that the running updates leave no drift.
  double sum = 0.0, sumError = 0.0, sumAbsolute = 0.0;
  for (; !cells.empty(); cells.pop()) {
    sum += cells.top().value;
    sumError += cells.top().error;
    sumAbsolute += cells.top().absolute;
  }
  value = sum, error = sumError, absolute = sumAbsolute;
  result.reached = withinTolerance();
  // The cells run ascending; a reversed interval changes the sign.
  const double sign = (iX.GetLength() < 0.0) == (iY.GetLength() < 0.0) ? 1.0 : -1.0;
  result.value = sign * sum;
  result.error = sumError;
  return result;
}
