// The G1-to-C1 conversion of one point, against the geometry it must produce.
#include <gtest/gtest.h>

#include <cmath>

#include "GeoPlate/src/utilities/GeoGToCConstraint.h"
#include "engines/QORMathPlateFunction.h"
#include "support/QORTestShapes.h"

namespace {

// An empty plate function: zero everywhere.
QORHolder<QORMathPlateFunction> ZeroFunction() {
  return QORHolder<QORMathPlateFunction>::Adopt(CreateQORMathPlateFunction());
}

QORMathVector Pin(const GeoGToCConstraint& c, int k) {
  const QORMathPlatePinpointConstraint* p = nullptr;
  c.GetPPCArray()->GetPinpointConstraint(k, p);
  return p->GetTarget();
}

int Count(const GeoGToCConstraint& c) {
  int n = 0;
  c.GetPPCArray()->GetNumberOfPinpointConstraints(n);
  return n;
}

const QORMathPoint2D kUV(0.5, 0.5);
// A support plane with skewed derivatives, and the same plane turned by 0.1 rad about x.
const QORMathPlateD1 kS{{2, 0, 0}, {1, 1.5, 0}};
const QORMathPlateD1 kT{{2, 0, 0}, {1, 1.5 * std::cos(0.1), 1.5 * std::sin(0.1)}};

TEST(GToCConstraint, FirstFormProjectsOntoTheTargetPlane) {
  const auto zero = ZeroFunction();
  GeoGToCConstraint c;
  c.SetIsBound(1);
  c.SetPlateFunction(zero.get());
  ASSERT_EQ(c.SetG1(kUV, kS, kT, 0.02, 0), 0);
  ASSERT_EQ(Count(c), 2);
  const QORMathVector n = kT.Du.Cross(kT.Dv) / kT.Du.Cross(kT.Dv).Norm();
  EXPECT_NEAR((kS.Du + Pin(c, 0)).Dot(n), 0.0, 1e-14);
  EXPECT_NEAR((kS.Dv + Pin(c, 1)).Dot(n), 0.0, 1e-14);
  EXPECT_NEAR(Pin(c, 1).Cross(n).Norm(), 0.0, 1e-14);
  c.GetPPCArray()->Release();  // the creation reference is the caller's
  // Equal planes: nothing moves, tolerances t1/2 |Si| sin θ.
  ASSERT_EQ(c.SetG1(kUV, kS, kS, 0.02, 0), 0);
  EXPECT_EQ(Pin(c, 0).Norm(), 0.0);
  double tol[2];
  c.GetTolerances(tol);
  const double sinTheta = kS.Du.Cross(kS.Dv).Norm() / (kS.Du.Norm() * kS.Dv.Norm());
  EXPECT_NEAR(tol[0], 0.01 * kS.Du.Norm() * sinTheta, 1e-15);
  EXPECT_NEAR(tol[1], 0.01 * kS.Dv.Norm() * sinTheta, 1e-15);
  // The array is the caller's and the object's.
  QORIMathPlatePPCArray* array = c.GetPPCArray();
  EXPECT_EQ(array->GetRefCount(), 2u);
  c.Reset();
  EXPECT_EQ(array->GetRefCount(), 1u);
  array->Release();
}

TEST(GToCConstraint, C1ModeImposesTheDifferences) {
  GeoGToCConstraint c;
  c.SetIsBound(0);
  ASSERT_EQ(c.SetG1(kUV, kS, kT, 0.02, 0), 0);
  EXPECT_EQ(Pin(c, 1), kT.Dv - kS.Dv);
  double tol[2];
  c.GetTolerances(tol);
  EXPECT_EQ(tol[0], 0.02);
  EXPECT_EQ(tol[1], 0.02);
  c.GetPPCArray()->Release();
  c.Reset();
}

TEST(GToCConstraint, CurveDerivativeIsMetExactly) {
  const auto zero = ZeroFunction();
  GeoGToCConstraint c;
  c.SetIsBound(1);
  c.SetPlateFunction(zero.get());
  const QORMathVector2D dir(0.6, 0.8);
  const QORMathVector d(0.01, -0.02, 0.03);
  EXPECT_EQ(c.AddC0Derivative(dir, kS.Du, kS.Du + d), 0);
  EXPECT_EQ(c.AddC0Derivative(dir, kS.Du, kS.Du + d), 0);
  EXPECT_EQ(c.AddC0Derivative(dir, kS.Du, kS.Du + d), 1);  // two at most
  // A failing point forgets them: the next point is not corrected with them.
  const QORMathPlateD1 flat{{1, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(c.SetG1(kUV, kS, flat, 0.02, 0), -1);
  EXPECT_EQ(c.GetPPCArray(), nullptr);
  ASSERT_EQ(c.SetG1(kUV, kS, kT, 0.02, 0), 0);
  const QORMathVector before0 = Pin(c, 0), before1 = Pin(c, 1);
  c.GetPPCArray()->Release();

  c.AddC0Derivative(dir, kS.Du, kS.Du + d);
  ASSERT_EQ(c.SetG1(kUV, kS, kT, 0.02, 0), 0);
  const QORMathVector du = Pin(c, 0), dv = Pin(c, 1);
  EXPECT_NEAR((0.6 * du + 0.8 * dv - d).Norm(), 0.0, 1e-15);
  EXPECT_NEAR((-0.8 * du + 0.6 * dv - (-0.8 * before0 + 0.6 * before1)).Norm(), 0.0, 1e-15);
  c.GetPPCArray()->Release();
  c.Reset();
}

TEST(GToCConstraint, SecondFormMovesAlongTheSupportNormal) {
  GeoGToCConstraint c;
  const QORMathPoint p(1, 2, 3);
  const QORMathPlateD2 s2{{0, 0, 1}, {0, 0, 0.5}, {0, 0, -1}};
  ASSERT_EQ(c.SetG1(kUV, p, kS, s2, p, kT, 0.02, 0), 0);
  const QORMathVector nS = kS.Du.Cross(kS.Dv);
  EXPECT_NEAR(Pin(c, 0).Cross(nS).Norm(), 0.0, 1e-12);
  EXPECT_NEAR(Pin(c, 1).Cross(nS).Norm(), 0.0, 1e-12);
  const QORMathVector n = kT.Du.Cross(kT.Dv);
  EXPECT_NEAR((kS.Du + Pin(c, 0)).Dot(n), 0.0, 1e-12);
  c.GetPPCArray()->Release();
  const QORMathPlateD1 null{{0, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(c.SetG1(kUV, p, kS, s2, p, null, 0.02, 0), 1);
  c.Reset();
}

TEST(GToCConstraint, ThirdFormAgreesWithTheKernelCore) {
  const qortest::Sphere sphere(10.0);
  const qortest::Saddle saddle(0.05, 10.0);
  QORSurfaceFrame t, s;
  sphere.EvalFrame(0.7, 0.4, 2, t);
  saddle.EvalFrame(1.5, -2.0, 2, s);
  const QORMathPlateD1 s1{s.Su, s.Sv}, t1{t.Su, t.Sv};
  const QORMathPlateD2 s2{s.Suu, s.Suv, s.Svv}, t2{t.Suu, t.Suv, t.Svv};
  GeoGToCConstraint kernel, own;
  ASSERT_EQ(kernel.SetG1(kUV, s1, t1, s2, t2, 0.02, 0.001, 0), 0);
  const auto zero = ZeroFunction();
  own.SetPlateFunction(zero.get());
  ASSERT_EQ(own.SetG1(kUV, s1, t1, s2, t2, 0.02, 0.001, 0), 0);
  ASSERT_EQ(Count(own), 5);
  double a[5], b[5];
  kernel.GetTolerances(a);
  own.GetTolerances(b);
  // Both give the same first order and the same normal part n·Dij of the second; the
  // kernel sets Dij along the support normal, as its first order, where the conversion
  // with a plate function keeps the function's tangential part and adds along n.
  QORMathVector n = t1.Du.Cross(t1.Dv), nS = s1.Du.Cross(s1.Dv);
  n.Normalize();
  nS.Normalize();
  for (int k = 0; k < 5; ++k) {
    const double size = 1e-12 * (1 + Pin(own, k).Norm());
    if (k < 2)
      EXPECT_NEAR((Pin(kernel, k) - Pin(own, k)).Norm(), 0.0, size) << k;
    else {
      EXPECT_NEAR((Pin(kernel, k) - Pin(own, k)).Dot(n), 0.0, size) << k;
      EXPECT_NEAR(Pin(kernel, k).Cross(nS).Norm(), 0.0, size) << k;
      EXPECT_NEAR(Pin(own, k).Cross(n).Norm(), 0.0, size) << k;
    }
    EXPECT_NEAR(a[k], b[k], 1e-15) << k;
  }
  kernel.GetPPCArray()->Release();
  own.GetPPCArray()->Release();
  kernel.Reset();
  own.Reset();

  GeoGToCConstraint c2;
  ASSERT_EQ(c2.SetC2(kUV, s1, t1, s2, t2, 0.1, 0.2), 0);
  double tol[5];
  c2.GetTolerances(tol);
  EXPECT_EQ(tol[1], 0.1);
  EXPECT_EQ(tol[4], 0.2);
  EXPECT_EQ(Pin(c2, 3), t.Suv - s.Suv);
  c2.GetPPCArray()->Release();
  c2.Reset();
}

}  // namespace
