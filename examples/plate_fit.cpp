// Deforms a flat square into a bump through 25 pinpoints with the plate solver, then
// measures the result at the pinpoints itself, on the surface it hands out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "QORMathPlateFE.h"
#include "engines/QORMathPlatePPCArray.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORBaseUnknown.h"

namespace {

// The displacement asked of the square: a bump of height 2 in z.
QORMathVector Bump(double u, double v) {
  return {0.0, 0.0,
          2.0 * std::sin(std::numbers::pi * u / 10.0) * std::sin(std::numbers::pi * v / 10.0)};
}

}  // namespace

int main() {
  // The surface to deform: the plane square [0, 10]² as one bilinear patch, (u, v) = (x, y).
  const QORKnotVector knots(1, 0, 1, 0.0, 10.0);
  const QORMathPoint corners[4] = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}};
  const QORDmxNurbsBipar square(knots, knots, corners, nullptr);

  // 5 × 5 position pinpoints: the displacement at (u, v), within 1e-3.
  constexpr int kSide = 5, kCount = kSide * kSide;
  const auto pinpoints = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(kCount));
  const std::vector<double> tolerances(kCount, 1e-3);
  for (int k = 0; k < kCount; ++k) {
    const double u = 1.0 + 2.0 * (k / kSide), v = 1.0 + 2.0 * (k % kSide);
    pinpoints->SetPinpointConstraint(k, {{u, v}, Bump(u, v), 0, 0});
  }

  // Bicubic, second order, at the solver's default code level 3: SetCodeLevel chooses another
  // (the plate guide says what each level changes; the filling runs 8).
  std::unique_ptr<QORMathPlateFE> plate(CreatePlateFE(3, 3, 2));
  plate->SetSurface(&square, 1.0, 50.0);  // isotropic energy, parameters brought to 50
  plate->AddPinpointConstraints(pinpoints.get(), tolerances.data(), 0);
  const int code = plate->Run();  // 0, or -1 with a result that misses a tolerance
  QORMathNurbsBipar* form = nullptr;
  plate->GetResultSurface(form);  // the caller's
  const std::unique_ptr<QORMathNurbsBipar> result(form);
  if (!result) {
    std::printf("plate failed: %d\n", code);
    return 1;
  }

  // The worst gap at the pinpoints, on the result itself.
  double worst = 0.0;
  for (int k = 0; k < kCount; ++k) {
    const double u = 1.0 + 2.0 * (k / kSide), v = 1.0 + 2.0 * (k % kSide);
    double point[3];
    result->Eval(u, v, 0, point);
    worst = std::max(worst, std::abs(point[2] - Bump(u, v).GetZ()));
  }
  std::printf("code %d, largest gap at the pinpoints %.2e, %d x %d spans\n", code, worst,
              result->GetKnotVectorU()->GetNumberOfArcs(),
              result->GetKnotVectorV()->GetNumberOfArcs());
  return 0;
}
