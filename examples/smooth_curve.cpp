// Smooths noisy points of a spiral into a fair curve, imposes the start tangent and
// prints what the operator reports.
#include <cmath>
#include <cstdio>
#include <memory>

#include "QORPowerCurveSmooth.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORKnotVector.h"

int main() {
  constexpr int kCount = 500;
  QORMathSetOfPointsNDTwoTangents points(3, kCount);
  for (int i = 0; i < kCount; ++i) {
    const double t = 0.02 * i, wobble = 0.003 * std::sin(7.1 * i);
    points.SetPoint(
        i, {(20.0 + t) * std::cos(t) + wobble, (20.0 + t) * std::sin(t), 2.0 * t - wobble});
  }
  points.SetFirstTangent({0.0, 1.0, 0.1});  // leave the first point along this direction

  QORGeoFactory factory;
  std::unique_ptr<QORPowerCurveSmooth> smooth(
      CreatePowerCurveSmoothOp(&factory, &points, 0.01, 5, 100, nullptr));
  smooth->SetTangencyTolerance(0.01);  // degrees
  const int code = smooth->Run();
  QORNurbsCurve* curve = smooth->GetResult();  // ours now; it stays in the factory
  if (code != 0 || !curve) {
    std::printf("smoothing failed: %d\n", code);
    return 1;
  }
  std::printf(
      "arcs %d, max deviation %.5f, mean %.5f, %.1f %% within 0.01, tangent off by %.4f deg\n",
      curve->GetKnotVector()->GetNumberOfArcs(), smooth->GetMaxDeviation(),
      smooth->GetMeanDeviation(), smooth->GetPercentOk(), smooth->GetMaxTangencyDeviation());
  return 0;
}
