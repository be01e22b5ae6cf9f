// Prints the bits of two results, a filling and a smoothing, so that two builds of the
// library can be compared: same input, same bits. Each double is written as the hex of
// its 64 bits; `make same-bits` runs this program of the release and of the sanitizer
// builds and compares what they print.
//
//   filling: a five-sided hole in a torus, G1 at level 4, then G0 at level 0;
//   smoothing: noisy points of a spiral, start tangent imposed.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "QORGeoFilling.h"
#include "QORPowerCurveSmooth.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORKnotVector.h"

namespace {

// With these radii the factor w = 50 + 20 cos v stays between 30 and 70, so neither first
// derivative ever vanishes.
constexpr double kMajor = 50.0, kMinor = 20.0;
constexpr int kSides = 5;
constexpr double kHoleRadius = 0.5;  // in the torus's parameters
// The centre is (π/2, π/4); with the radius of 0.5, u stays in about [1.07, 2.07] and v in [0.29,
// 1.29], so the hole doesn't touch the limits 0 and 2π.
constexpr double kCentreU = 1.5707963267948966, kCentreV = 0.7853981633974483;

// S = ((a + b cos v) cos u, (a + b cos v) sin u, b sin v).
class Torus final : public QORSurface {
 public:
  Torus() : QORSurface(QORSurLimits({0.0, 0.0}, {2.0 * M_PI, 2.0 * M_PI})) {}
  // Derivatives are cumulative: order 1 adds the first ones, order 2 the second ones too. The
  // frame is reset first, so nothing from an earlier evaluation remains in the fields a low order
  // skips.
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    const double w = kMajor + kMinor * cv;
    f = QORSurfaceFrame();
    f.S = QORMathPoint(w * cu, w * su, kMinor * sv);
    if (order < 1) return;
    f.Su = {-w * su, w * cu, 0.0};
    f.Sv = {-kMinor * sv * cu, -kMinor * sv * su, kMinor * cv};
    if (order < 2) return;
    f.Suu = {-w * cu, -w * su, 0.0};
    f.Suv = {kMinor * sv * su, -kMinor * sv * cu, 0.0};
    f.Svv = {-kMinor * cv * cu, -kMinor * cv * su, -kMinor * sv};
  }
};

// Bits show what rounded decimals would hide, such as 0.0 against -0.0. The count comes first, so
// a change of size shows even before the values; an empty span gives the count line alone.
void PrintHex(const char* iWhat, std::span<const double> iValues) {
  std::printf("%s %zu\n", iWhat, iValues.size());
  for (std::size_t i = 0; i < iValues.size(); ++i)
    std::printf("%016llx%c",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(iValues[i])),
                i % 4 == 3 || i + 1 == iValues.size() ? '\n' : ' ');
}

void PrintSurface(const QORNurbsSurface& iSurface) {
  // Control points are numbered from 1, with v running fastest. Changing this order changes the
  // printed text though the surface is the same.
  std::vector<double> poles;
  for (int i = 1; i <= iSurface.GetNumberOfCPsU(); ++i)
    for (int j = 1; j <= iSurface.GetNumberOfCPsV(); ++j) {
      const QORMathPoint p = iSurface.GetControlPoint(i, j);
      poles.insert(poles.end(), {p.GetX(), p.GetY(), p.GetZ()});
    }
  std::printf("degrees %d %d poles %d x %d\n", iSurface.GetDegreeU(), iSurface.GetDegreeV(),
              iSurface.GetNumberOfCPsU(), iSurface.GetNumberOfCPsV());
  PrintHex("poles", poles);
  // Without weights the section is left out altogether, so gaining or losing them also shows as a
  // difference.
  if (const double* w = iSurface.GetWeights())
    PrintHex("weights", {w, static_cast<std::size_t>(iSurface.GetNumberOfCPsU() *
                                                     iSurface.GetNumberOfCPsV())});
  PrintHex("knots u", iSurface.GetKnotVectorU()->GetFlatKnots());
  PrintHex("knots v", iSurface.GetKnotVectorV()->GetFlatKnots());
}

QORSurParam Corner(int k) {
  // Corners lie at 36°, 108°, 180°, 252° and 324°. Corner(5) is 396°, the place of Corner(0) up to
  // rounding, which closes the loop of sides without a modulo.
  const double a = M_PI / kSides + 2.0 * M_PI * k / kSides;
  return {kCentreU + kHoleRadius * std::cos(a), kCentreV + kHoleRadius * std::sin(a)};
}

// Fails only when there is no surface. The code of Run is printed, not tested, so it takes part in
// the comparison.
int Fill(short iOrder, int iLevel) {
  // Declared before the filling, the torus and the factory are destroyed after it.
  auto torus = QORHolder<Torus>::Adopt(new Torus());
  QORGeoFactory factory;
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (int k = 0; k < kSides; ++k) {
    QORPLine* side = factory.CreatePLine(torus.get(), Corner(k), Corner(k + 1));
    fill->AddConstraint(side, side->GetLimits(), iOrder, 1, 0.01, 0.5, 0.05);
  }
  fill->SetLevel(iLevel);
  const int code = fill->Run();
  std::printf("filling G%d level %d: Run %d\n", iOrder, iLevel, code);
  const QORNurbsSurface* result = fill->GetSurface();
  if (!result) return 1;
  PrintSurface(*result);
  const double deviations[] = {fill->GetG0MaxDeviation(), fill->GetG1MaxDeviation()};
  PrintHex("deviations", deviations);
  return 0;
}

int Smooth() {
  constexpr int kCount = 300;
  QORMathSetOfPointsNDTwoTangents points(3, kCount);
  for (int i = 0; i < kCount; ++i) {
    // The noise is a sine of the index, not a random draw, so each run gets the same points. t
    // ends at 5.98, just short of a full turn.
    const double t = 0.02 * i, wobble = 0.003 * std::sin(7.1 * i);
    points.SetPoint(
        i, {(20.0 + t) * std::cos(t) + wobble, (20.0 + t) * std::sin(t), 2.0 * t - wobble});
  }
  // The derivative of the noiseless spiral at t = 0 is (1, 20, 2), parallel to (0.05, 1, 0.1); the
  // imposed direction drops the small x part.
  points.SetFirstTangent({0.0, 1.0, 0.1});
  QORGeoFactory factory;
  std::unique_ptr<QORPowerCurveSmooth> smooth(
      CreatePowerCurveSmoothOp(&factory, &points, 0.01, 5, 100, nullptr));
  smooth->SetTangencyTolerance(0.01);
  const int code = smooth->Run();
  std::printf("smoothing: Run %d\n", code);
  const QORNurbsCurve* curve = smooth->GetResult();
  if (!curve) return 1;
  const QORDmxNurbsMultiForm& form = curve->GetForm();
  // Counts doubles, not points: control points times dimension times forms.
  const std::size_t poles = static_cast<std::size_t>(form.GetNumberOfControlPoints()) *
                            static_cast<std::size_t>(form.GetDimension()) *
                            static_cast<std::size_t>(form.GetNumberOfForms());
  std::printf("degree %d poles %d\n", form.GetDegree(), form.GetNumberOfControlPoints());
  PrintHex("poles", {form.GetControlPoints(), poles});
  PrintHex("knots", curve->GetKnotVector()->GetFlatKnots());
  const double deviations[] = {smooth->GetMaxDeviation(), smooth->GetMeanDeviation(),
                               smooth->GetMaxTangencyDeviation()};
  PrintHex("deviations", deviations);
  return 0;
}

}  // namespace

// All three cases run even if one fails, so the output goes as far as it can; the exit status only
// tells whether a result was absent.
int main() {
  int failures = Fill(1, 4);
  failures += Fill(0, 0);
  failures += Smooth();
  return failures == 0 ? 0 : 1;
}
