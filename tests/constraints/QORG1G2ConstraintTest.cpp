// The G1 and G2 makers, applied exactly: the deformed surface takes the target's normal
// and the target's second fundamental form, whatever the target's parameterisation.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/QORMathPlateG1Constraints.h"
#include "support/QORTestShapes.h"

namespace {

QORMathPlateD1 D1(const QORSurfaceFrame& f) {
  return {f.Su, f.Sv};
}
QORMathPlateD2 D2(const QORSurfaceFrame& f) {
  return {f.Suu, f.Suv, f.Svv};
}

// The frame of T(u(s, t), v(s, t)) with u = s + 0.3 t + 0.1 s², v = 0.5 s + t, at the
// (s, t) whose (u, v) is the frame's point (only derivatives matter here).
QORSurfaceFrame Reparameterised(const QORSurfaceFrame& f, double s) {
  const double us = 1.0 + 0.2 * s, ut = 0.3, vs = 0.5, vt = 1.0, uss = 0.2;
  QORSurfaceFrame g = f;
  g.Su = us * f.Su + vs * f.Sv;
  g.Sv = ut * f.Su + vt * f.Sv;
  g.Suu = us * us * f.Suu + 2 * us * vs * f.Suv + vs * vs * f.Svv + uss * f.Su;
  g.Suv = us * ut * f.Suu + (us * vt + vs * ut) * f.Suv + vs * vt * f.Svv;
  g.Svv = ut * ut * f.Suu + 2 * ut * vt * f.Suv + vt * vt * f.Svv;
  return g;
}

// The target with u and v exchanged: its normal is flipped.
QORSurfaceFrame Flipped(const QORSurfaceFrame& f) {
  QORSurfaceFrame g = f;
  std::swap(g.Su, g.Sv);
  std::swap(g.Suu, g.Svv);
  return g;
}

struct Applied {
  QORMathVector su, sv, suu, suv, svv;
};

Applied Apply(const QORSurfaceFrame& s, const QORMathPlateG1G2& r) {
  return {s.Su + r.first.Du, s.Sv + r.first.Dv, s.Suu + r.second.Duu, s.Suv + r.second.Duv,
          s.Svv + r.second.Dvv};
}

class G1G2OnASphere : public ::testing::TestWithParam<int> {};

TEST_P(G1G2OnASphere, NormalAndCurvatureBecomeTheTargets) {
  const double R = 10.0;
  const qortest::Sphere sphere(R);
  const qortest::Saddle saddle(0.05, 10.0);
  QORSurfaceFrame t, s;
  sphere.EvalFrame(0.7, 0.4, 2, t);
  saddle.EvalFrame(1.5, -2.0, 2, s);
  if (GetParam() == 1) t = Reparameterised(t, 0.7);
  if (GetParam() == 2) t = Flipped(t);
  QORMathPlateG1G2 r;
  const QORMathPlateD1 t1 = D1(t);
  const QORMathPlateD2 t2 = D2(t);
  ASSERT_TRUE(QORComputeG1G2(D1(s), t1, nullptr, nullptr, 0.01, 0.0, r));
  const QORMathPlateD2 s2 = D2(s);
  ASSERT_TRUE(QORComputeG1G2(D1(s), t1, &s2, &t2, 0.01, 0.001, r));
  const Applied a = Apply(s, r);
  QORMathVector n = sphere.ExactNormal(0.7, 0.4);
  EXPECT_NEAR(a.su.Dot(n), 0.0, 1e-12);
  EXPECT_NEAR(a.sv.Dot(n), 0.0, 1e-12);
  // The sphere bends by 1/R in every direction (towards −n).
  for (double angle : {0.0, 0.6, 1.3, 2.2}) {
    const double al = std::cos(angle), be = std::sin(angle);
    const QORMathVector x = al * a.su + be * a.sv;
    const double second = n.Dot(al * al * a.suu + 2 * al * be * a.suv + be * be * a.svv);
    EXPECT_NEAR(second / x.SquareNorm(), -1.0 / R, 1e-12) << angle;
  }
  // Tolerances t1·a/2, t1·b/2, 0.333·t2·(a², ab, b²).
  const double area = a.su.Cross(a.sv).Norm();
  const double ta = area / a.sv.Norm(), tb = area / a.su.Norm();
  EXPECT_DOUBLE_EQ(r.tolerances[0], 0.005 * ta);
  EXPECT_DOUBLE_EQ(r.tolerances[1], 0.005 * tb);
  EXPECT_DOUBLE_EQ(r.tolerances[3], 0.333 * 0.001 * ta * tb);
}
INSTANTIATE_TEST_SUITE_P(AsGivenReparameterisedFlipped, G1G2OnASphere, ::testing::Values(0, 1, 2));

// Over a plane S(u, v) = S0 + u a + v b of normal m, the displacement that carries S onto
// T is the height D = h m, and a plate interpolates it fairly only if the five values are
// its derivatives. For the sphere |w| = R, w = S + h m − C, implicit differentiation gives
//   hu = −(w·a)/(w·m),   hij = −(Si + hi m)·(Sj + hj m)/(w·m).
// The plane is tilted from the sphere's tangent plane, as at the border of a cap filled
// from its chord plane, and its axes are skew and of unequal lengths.
struct HeightCase {
  double tiltDegrees;
  bool reparameterised;
};

class G1G2OverAPlane : public ::testing::TestWithParam<HeightCase> {};

TEST_P(G1G2OverAPlane, TheValuesAreTheDerivativesOfTheHeight) {
  const double R = 100.0;
  const qortest::Sphere sphere(R);
  QORSurfaceFrame t;
  sphere.EvalFrame(0.4, 0.3, 2, t);
  if (GetParam().reparameterised) t = Reparameterised(t, 0.4);
  const QORMathVector n = sphere.ExactNormal(0.4, 0.3);
  QORMathVector side = n.Cross(QORMathVector(0.0, 0.0, 1.0));
  side.Normalize();
  const double tilt = GetParam().tiltDegrees * M_PI / 180.0;
  const QORMathVector m = std::cos(tilt) * n + std::sin(tilt) * side;
  const QORMathVector e1 = side * std::cos(tilt) - n * std::sin(tilt), e2 = m.Cross(e1);
  const QORMathVector a = 2.0 * e1, b = 0.5 * e1 + 1.5 * e2;
  const QORMathPlateD1 s1{a, b};
  const QORMathPlateD2 s2{};

  const QORMathVector w = t.S - QORMathPoint();
  const double wm = w.Dot(m);
  const double hu = -w.Dot(a) / wm, hv = -w.Dot(b) / wm;
  const QORMathVector xu = a + hu * m, xv = b + hv * m;
  const double height[5] = {hu, hv, -xu.Dot(xu) / wm, -xu.Dot(xv) / wm, -xv.Dot(xv) / wm};

  QORMathPlateG1G2 r;
  const QORMathPlateD2 t2 = D2(t);
  ASSERT_TRUE(QORComputeG1G2(s1, D1(t), &s2, &t2, 0.01, 0.001, r));
  const QORMathVector values[5] = {r.first.Du, r.first.Dv, r.second.Duu, r.second.Duv,
                                   r.second.Dvv};
  for (int k = 0; k < 5; ++k)
    EXPECT_NEAR((values[k] - height[k] * m).Norm(), 0.0, 1e-12 * (1.0 + std::fabs(height[k])))
        << "value " << k << ", tilt " << GetParam().tiltDegrees;
}
INSTANTIATE_TEST_SUITE_P(TiltedPlanes, G1G2OverAPlane,
                         ::testing::Values(HeightCase{0.0, false}, HeightCase{15.0, false},
                                           HeightCase{30.0, false}, HeightCase{30.0, true}));

TEST(G1G2, ArraysCarryTheCoreInOrder) {
  const qortest::Torus torus(10.0, 3.0);
  const qortest::Saddle saddle(0.05, 10.0);
  QORSurfaceFrame t, s;
  torus.EvalFrame(0.3, 1.1, 2, t);
  saddle.EvalFrame(1.0, 2.0, 2, s);
  QORMathPlateG1G2 core;
  const QORMathPlateD2 s2 = D2(s), t2 = D2(t);
  ASSERT_TRUE(QORComputeG1G2(D1(s), D1(t), &s2, &t2, 0.02, 0.01, core));
  const QORMathPoint2D uv(0.25, 0.75);
  double tol[5] = {};
  QORIMathPlatePPCArray* five =
      CreatePPCArray(uv, D1(s), D1(t), s2, t2, nullptr, 0.02, 0.01, tol, 0);
  ASSERT_NE(five, nullptr);
  int n = 0;
  five->GetNumberOfPinpointConstraints(n);
  ASSERT_EQ(n, 5);
  const QORMathVector expected[5] = {core.first.Du, core.first.Dv, core.second.Duu, core.second.Duv,
                                     core.second.Dvv};
  const int orders[5][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
  for (int k = 0; k < 5; ++k) {
    const QORMathPlatePinpointConstraint* p = nullptr;
    five->GetPinpointConstraint(k, p);
    EXPECT_EQ(p->GetTarget(), expected[k]);
    EXPECT_EQ(p->GetOrderU(), orders[k][0]);
    EXPECT_EQ(p->GetOrderV(), orders[k][1]);
    EXPECT_EQ(p->GetUV(), uv);
    EXPECT_EQ(tol[k], core.tolerances[k]);
  }
  five->Release();

  // Free tangency: n·(Si + Di) = 0 for any tangential Di, through the linear-scalar form.
  double tol2[2] = {};
  QORIMathPlateLScalarCArray* lsc = CreateFreeGToCCArray(uv, D1(s), D1(t), 0.02, tol2, 1.0, 0);
  ASSERT_NE(lsc, nullptr);
  int m = 0;
  lsc->GetNumberOfConstraints(m);
  ASSERT_EQ(m, 2);
  for (int k = 0; k < 2; ++k) {
    QORIMathPlatePPCArray* one = nullptr;
    const QORMathGridOfPoints* gamma = nullptr;
    lsc->GetPPCArray(k, one);
    lsc->GetGammas(k, gamma);
    const QORMathPlatePinpointConstraint* p = nullptr;
    one->GetPinpointConstraint(0, p);
    const QORMathVector g(gamma->GetPoint(0, 0));
    const QORMathVector derivative = k == 0 ? s.Su + core.first.Du : s.Sv + core.first.Dv;
    const QORMathVector d = derivative - (k == 0 ? s.Su : s.Sv);
    EXPECT_NEAR(g.Dot(d - p->GetTarget()), 0.0, 1e-12);  // the core's D satisfies it
    EXPECT_EQ(p->GetOrderU(), k == 0 ? 1 : 0);
  }
  EXPECT_EQ(tol2[0], core.tolerances[0]);
  lsc->Release();

  QORIMathPlatePPCArray* ppc = nullptr;
  QORIMathPlateLScalarCArray* curvature = nullptr;
  CreateFreeGToCCArray(uv, D1(s), D1(t), s2, t2, ppc, curvature, 1.0, 0);
  ASSERT_NE(ppc, nullptr);
  ASSERT_NE(curvature, nullptr);
  curvature->GetNumberOfConstraints(m);
  EXPECT_EQ(m, 3);
  ppc->GetNumberOfPinpointConstraints(n);
  EXPECT_EQ(n, 2);
  ppc->Release();
  curvature->Release();

  double c1[2] = {};
  EXPECT_EQ(QORMathPlateUtilities::ComputeTolC1(s.Su, s.Sv, s.Su + core.first.Du,
                                                s.Sv + core.first.Dv, c1, 0.02, 0),
            0);
  EXPECT_EQ(c1[1], core.tolerances[1]);
}

TEST(G1G2, DegenerateFramesGiveNull) {
  const QORMathPlateD1 flat{{1, 0, 0}, {2, 0, 0}}, plane{{1, 0, 0}, {0, 1, 0}},
      upright{{1, 0, 0}, {0, 0, 1}};
  QORMathPlateG1G2 r;
  EXPECT_FALSE(QORComputeG1G2(flat, plane, nullptr, nullptr, 0.1, 0, r));
  EXPECT_FALSE(QORComputeG1G2(plane, flat, nullptr, nullptr, 0.1, 0, r));
  EXPECT_FALSE(QORComputeG1G2(plane, upright, nullptr, nullptr, 0.1, 0, r));  // m·n = 0
  EXPECT_EQ(CreatePPCArray({0, 0}, plane, upright, nullptr, 0.1, nullptr, 0), nullptr);
  EXPECT_EQ(CreateFreeGToCCArray({0, 0}, flat, plane, 0.1, nullptr, 1.0, 0), nullptr);
}

}  // namespace
