// The parameter map of a contact between two curves: interpolation of the map, the
// arc-length fallback, and the divided differences when neither holds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "QORCContactWithMap.h"
#include "QORContactTestShapes.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathFunctionX.h"
#include "math/QORTolerance.h"
#include "operators/QORMapX.h"
#include "system/QORHYXOutput.h"

namespace {
using contacttest::FormulaPCurve;
using contacttest::UVLaw;

// A map given by a formula s(t) from the first curve.
class FormulaMap final : public QORMapX {
 public:
  FormulaMap(const QORCurve* a, const QORCurve* b, std::function<double(double)> f)
      : QORMapX(a, b), _F(std::move(f)) {}
  int GetEquivalentParam(const QORCurve*, const QORCrvParam& t, QORCrvParam& s,
                         int) const override {
    s.SetParam(_F(t.GetParam()));
    return 0;
  }
  QORMathFunctionX* CreateFunctionX(int, int, void*) const override { return nullptr; }

 private:
  std::function<double(double)> _F;
};

// Exposes the map of the base; evaluates nothing else.
class MapProbe final : public QORCContactWithMap {
 public:
  MapProbe(QORPCurve* a, QORPCurve* b, const QORTolerance& tol) : QORCContactWithMap(a, b, tol) {}
  void Build(std::function<double(double)> f, int mode, unsigned char exact) {
    BuildMapFrom(std::make_unique<FormulaMap>(_PCurve1, _PCurve2, std::move(f)), QORCrvParam(0.0),
                 QORCrvParam(1.0), QORCrvParam(0.0), QORCrvParam(1.0), 0, mode, exact, nullptr);
  }
  bool HasInterpolation() const { return _FunctionX != nullptr; }
  double Map(double t) const { return EvalMap(t); }
  double Slope(double t) const { return FirstDerivativeMap(t); }
  int GetParamLimits(double* a, double* b) override { return *a = 0.0, *b = 1.0, 0; }
  int IsOrderAvailable(short, unsigned char*) override { return 0; }
  int GetIsBound(short, unsigned char*) override { return 0; }
  int D0(double, double*) override { return 1; }
  int D1(double, double*, double*, double*) override { return 1; }
  int D2(double, double*, double*, double*, double*, double*, double*) override { return 1; }
  int GetToleranceG0(double, double*) override { return 0; }
  int GetToleranceG1(double, double*) override { return 0; }
  int GetToleranceG2(double, double*) override { return 0; }

 private:
  ~MapProbe() override = default;
};

struct Probe {
  std::unique_ptr<qortest::Torus> torus = std::make_unique<qortest::Torus>(10.0, 3.0);
  QORTolerance tol;
  UVLaw law{[](double t, double u[3], double v[3]) {
    u[0] = t, u[1] = 1, u[2] = 0;
    v[0] = 1.0, v[1] = 0, v[2] = 0;
  }};
  // This curve stops moving after t = 0.5: its arc length is flat there.
  UVLaw halfLaw{[](double t, double u[3], double v[3]) {
    const bool moving = t < 0.5;
    u[0] = moving ? t : 0.5, u[1] = moving ? 1 : 0, u[2] = 0;
    v[0] = 1.0, v[1] = 0, v[2] = 0;
  }};
  QORHolder<QORPCurve> a = QORHolder<QORPCurve>::Adopt(new FormulaPCurve(torus.get(), {0, 1}, law));
  QORHolder<QORPCurve> b = QORHolder<QORPCurve>::Adopt(new FormulaPCurve(torus.get(), {0, 1}, law));
  QORHolder<QORPCurve> half =
      QORHolder<QORPCurve>::Adopt(new FormulaPCurve(torus.get(), {0, 1}, halfLaw));
  std::ostringstream trace;
  Probe() { QORHYXOutput::GetOut().Connect(&trace); }
  ~Probe() { QORHYXOutput::GetOut().Connect(nullptr); }
};

TEST(ContactMap, InterpolatesAMonotoneMap) {
  Probe p;
  auto probe = QORHolder<MapProbe>::Adopt(new MapProbe(p.a.get(), p.b.get(), p.tol));
  probe->Build([](double t) { return t * t + t; }, 1, 0);
  ASSERT_TRUE(probe->HasInterpolation());
  EXPECT_NEAR(probe->Map(0.3), 0.39, 1e-12);
  EXPECT_NEAR(probe->Slope(0.3), 1.6, 1e-9);
  EXPECT_NE(p.trace.str().find("attention pas de configuration"), std::string::npos);
}

TEST(ContactMap, FallsBackOnArcLengthThenOnDifferences) {
  Probe p;
  // A map with a flat step: not strictly monotone, so the arc lengths are sampled.
  auto flat = QORHolder<MapProbe>::Adopt(new MapProbe(p.a.get(), p.b.get(), p.tol));
  flat->Build([](double t) { return t < 0.5 ? t : 0.5 + (t > 0.6 ? t - 0.6 : 0.0); }, 1, 0);
  EXPECT_NE(p.trace.str().find("_FunctionX par ACR"), std::string::npos);
  ASSERT_TRUE(flat->HasInterpolation());
  EXPECT_NEAR(flat->Slope(0.5), 1.0, 1e-6);  // equal curves: the arc-length map is the identity

  // Neither the map nor the arc lengths along a first curve that stops are monotone.
  p.trace.str("");
  auto none = QORHolder<MapProbe>::Adopt(new MapProbe(p.half.get(), p.a.get(), p.tol));
  none->Build([](double t) { return std::min(t, 0.5); }, 1, 1);
  EXPECT_NE(p.trace.str().find("echec du blindage"), std::string::npos);
  EXPECT_FALSE(none->HasInterpolation());
  EXPECT_NEAR(none->Slope(0.2), 1.0, 1e-9);  // divided differences of the exact map
  EXPECT_NEAR(none->Slope(1.0), 0.0, 1e-9);  // backwards at the end
  EXPECT_EQ(none->Map(0.8), 0.5);
}

TEST(ContactMap, ExactMapGivesPositionsAndTheInterpolationSlopes) {
  Probe p;
  auto probe = QORHolder<MapProbe>::Adopt(new MapProbe(p.a.get(), p.b.get(), p.tol));
  probe->Build([](double t) { return std::sin(t); }, 1, 1);
  ASSERT_TRUE(probe->HasInterpolation());
  EXPECT_EQ(probe->Map(0.3), std::sin(0.3));
  EXPECT_NEAR(probe->Slope(0.3), std::cos(0.3), 1e-8);
  // Mode 0 keeps no interpolation.
  auto plain = QORHolder<MapProbe>::Adopt(new MapProbe(p.a.get(), p.b.get(), p.tol));
  plain->Build([](double t) { return 2 * t; }, 0, 0);
  EXPECT_FALSE(plain->HasInterpolation());
  EXPECT_NEAR(plain->Slope(0.4), 2.0, 1e-9);
}

}  // namespace
