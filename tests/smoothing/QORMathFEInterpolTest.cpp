// The finite-element interpolation: values met at their parameters, open ends exact,
// closed data with equal end slopes, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "QORMathFEInterpol.h"
#include "math/QORMathFunctionX.h"
#include "math/QORTolerance.h"
#include "support/QORTestSupport.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Data {
  std::vector<double> x, y;
};

Data Sample(int n, double a, double b, double (*f)(double)) {
  Data d;
  for (int i = 0; i < n; ++i) {
    // Uneven parameters: the spacing grows along the range.
    const double s = static_cast<double>(i) / (n - 1);
    d.x.push_back(a + (b - a) * (0.6 * s + 0.4 * s * s));
    d.y.push_back(f(d.x.back()));
  }
  return d;
}

std::unique_ptr<QORMathFunctionX> Interpolate(const Data& iData, unsigned char iClosed,
                                              int& oCode) {
  QORMathFEInterpol interpol(nullptr, static_cast<int>(iData.x.size()), iData.x.data(),
                             iData.y.data(), iClosed, *QORGetDefaultTolerance());
  oCode = interpol.Run();
  return std::unique_ptr<QORMathFunctionX>(interpol.GetFunction());
}

TEST(FEInterpol, PassesThroughItsValuesAndEndsExactlyOnOpenData) {
  const Data data = Sample(15, 0.5, 4.0, [](double x) { return std::sin(2.0 * x) + 0.3 * x; });
  int code = -1;
  const auto f = Interpolate(data, 0, code);
  ASSERT_EQ(code, kSuccess);
  ASSERT_NE(f, nullptr);
  for (std::size_t i = 0; i < data.x.size(); ++i)
    EXPECT_NEAR(f->Eval(data.x[i]), data.y[i], 1e-8) << i;
  EXPECT_DOUBLE_EQ(f->Eval(data.x.front()), data.y.front());
  EXPECT_DOUBLE_EQ(f->Eval(data.x.back()), data.y.back());
}

// One period of cos x + 0.5 sin 2x, whose slope is 1 at both ends: sampled unevenly, the
// open interpolation ends at slopes that differ; the closed one ends at their mean at both
// ends, near the function's own slope.
TEST(FEInterpol, ClosedDataEndsWithEqualSlopes) {
  const Data data =
      Sample(13, 0.0, 2.0 * kPi, [](double x) { return std::cos(x) + 0.5 * std::sin(2 * x); });
  constexpr double kTrueEndSlope = 1.0;  // -sin x + cos 2x at 0 and 2 pi
  qortest::TraceCapture trace;
  int code = -1;
  const auto open = Interpolate(data, 0, code);
  ASSERT_EQ(code, kSuccess);
  const double d0 = open->EvalFirstDeriv(data.x.front()), d1 = open->EvalFirstDeriv(data.x.back());
  ASSERT_GT(std::abs(d0 - d1), 1e-3);  // the closing solve has work to do
  const auto f = Interpolate(data, 1, code);
  ASSERT_EQ(code, kSuccess);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(trace.Text().find("QORMathFEInterpol::Interpole Reprise pour avoir une fermeture C1 "),
            std::string::npos);
  for (const double x : {data.x.front(), data.x.back()}) {
    EXPECT_NEAR(f->EvalFirstDeriv(x), 0.5 * (d0 + d1), 1e-5) << x;
    EXPECT_NEAR(f->EvalFirstDeriv(x), kTrueEndSlope, 0.05) << x;
  }
  for (std::size_t i = 0; i < data.x.size(); ++i)
    EXPECT_NEAR(f->Eval(data.x[i]), data.y[i], 1e-6) << i;
}

TEST(FEInterpol, TwoValuesGiveTheLine) {
  const Data data{{1.0, 3.0}, {2.0, -1.0}};
  int code = -1;
  const auto f = Interpolate(data, 0, code);
  ASSERT_EQ(code, kSuccess);
  for (int k = 0; k <= 8; ++k) {
    const double x = 1.0 + 0.25 * k;
    EXPECT_NEAR(f->Eval(x), 2.0 - 1.5 * (x - 1.0), 1e-9);
  }
}

TEST(FEInterpol, RefusalsGiveTheirCodes) {
  const double x[3] = {0.0, 1.0, 2.0}, y[3] = {1.0, 2.0, 0.0};
  const double same[2] = {1.0, 1.0};
  const double huge[3] = {1.0, 1e300, 0.0};  // the solve makes no curve of it
  const struct {
    int n;
    const double* x;
    const double* y;
    int code;
  } cases[] = {
      {3, nullptr, y, kNotAvailable},  // no parameters
      {3, x, nullptr, kNotAvailable},  // no values
      {0, x, y, kFailure},             // no value to read
      {-2, x, y, kFailure},
      {2, same, y, 555},  // equal first and last parameters: no knot vector
      {3, x, huge, kNotAvailable},
  };
  for (const auto& c : cases) {
    QORMathFEInterpol interpol(nullptr, c.n, c.x, c.y, 0, *QORGetDefaultTolerance());
    EXPECT_EQ(interpol.Run(), c.code) << c.n;
    EXPECT_EQ(interpol.GetFunction(), nullptr);
  }
}

TEST(FEInterpol, HandsItsFunctionOverOnceAndACopyHoldsNone) {
  const Data data = Sample(6, 0.0, 1.0, [](double x) { return x * x; });
  QORMathFEInterpol interpol(nullptr, 6, data.x.data(), data.y.data(), 0,
                             *QORGetDefaultTolerance());
  ASSERT_EQ(interpol.Run(), kSuccess);
  const QORMathFEInterpol copy(interpol);
  EXPECT_EQ(copy.GetFunction(), nullptr);
  std::unique_ptr<QORMathFunctionX> f(interpol.GetFunction());
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(interpol.GetFunction(), nullptr);
}

TEST(FEInterpol, OlderLevelsMapTheSecondCoordinateAndStillInterpolate) {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  ForceHYXLevelInSoftwareConfiguration(config, 0);
  const Data data = Sample(9, 0.0, 3.0, [](double x) { return std::exp(-x); });
  QORMathFEInterpol interpol(config, 9, data.x.data(), data.y.data(), 0, *QORGetDefaultTolerance());
  EXPECT_EQ(interpol.Run(), kSuccess);
  std::unique_ptr<QORMathFunctionX> f(interpol.GetFunction());
  ASSERT_NE(f, nullptr);
  for (std::size_t i = 0; i < data.x.size(); ++i) EXPECT_NEAR(f->Eval(data.x[i]), data.y[i], 1e-7);
  QORSoftwareConfigurationRelease(config);
}

}  // namespace
