// Curvature across a curve, translated constraints and the tangent of a curve pinpoint.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/QORMathPlateG2Constraints.h"
#include "math/QORMathMxNMatrix.h"
#include "support/QORTestShapes.h"

namespace {

// Both frames also go through QORComputeG1G2 with the same tolerances, so its first- and
// second-order displacements serve as the reference for what the two returned arrays hold.
TEST(TransverseConstraints, OneRowAlongTheUnitDirection) {
  const qortest::Sphere sphere(10.0);
  const qortest::Saddle saddle(0.05, 10.0);
  QORSurfaceFrame t, s;
  sphere.EvalFrame(0.7, 0.4, 2, t);
  saddle.EvalFrame(1.5, -2.0, 2, s);
  const QORMathPlateD1 s1{s.Su, s.Sv}, t1{t.Su, t.Sv};
  const QORMathPlateD2 s2{s.Suu, s.Suv, s.Svv}, t2{t.Suu, t.Suv, t.Svv};
  const QORMathVector n = sphere.ExactNormal(0.7, 0.4);
  const QORMathVector direction = t.Su + 0.3 * n;  // leaves the plane: only its projection counts
  // The -7 is a marker: the call must leave slot 0 alone and write its three tolerances from slot
  // 1 on.
  double tol[4] = {-7, 0, 0, 0};
  QORIMathPlatePPCArray* ppc = nullptr;
  QORIMathPlateLXYZCArray* lxyz = nullptr;
  ASSERT_EQ(CreateTransverseConstraints({0.2, 0.3}, s1, t1, s2, t2, direction, 0.02, 0.001, tol,
                                        0.0, 0, ppc, lxyz),
            0);
  QORMathPlateG1G2 core;
  ASSERT_TRUE(QORComputeG1G2(s1, t1, &s2, &t2, 0.02, 0.001, core));
  EXPECT_EQ(tol[0], -7.0);
  EXPECT_EQ(tol[1], core.tolerances[0]);
  EXPECT_EQ(tol[2], core.tolerances[1]);
  // The curvature tolerance comes back as passed in, whereas the core scales its own second-order
  // tolerances by lengths of the deformed derivatives.
  EXPECT_EQ(tol[3], 0.001);
  int n1 = 0;
  ppc->GetNumberOfPinpointConstraints(n1);
  EXPECT_EQ(n1, 2);
  int m = 0;
  lxyz->GetNumberOfConstraints(m);
  ASSERT_EQ(m, 1);
  const QORMathMxNMatrix* row = nullptr;
  lxyz->GetCoefficientMatrix(0, row);
  // (p², 2pq, q²) of the unit vector p S'u + q S'v along the projected direction.
  const QORMathVector su = s.Su + core.first.Du, sv = s.Sv + core.first.Dv;
  // Taking the positive root fixes p, and the middle coefficient then gives q with its sign
  // relative to p. The pair is therefore known only up to a common sign, which is why the
  // comparison with the expected direction uses an absolute value. The division needs p to be
  // nonzero.
  const double p = std::sqrt(row->GetValue(0, 0));
  const double q = row->GetValue(0, 1) / (2 * p);
  // Two coefficients already determine p and q, so the third is an independent check that the row
  // really is the square of one direction.
  EXPECT_NEAR(row->GetValue(0, 2), q * q, 1e-14);
  const QORMathVector along = p * su + q * sv;
  // Unit length is measured on the deformed derivatives su and sv; the saddle's own derivatives
  // would give another length.
  EXPECT_NEAR(along.Norm(), 1.0, 1e-12);
  QORMathVector expected = t.Su;
  expected.Normalize();
  EXPECT_NEAR(std::fabs(along.Dot(expected)), 1.0, 1e-12);
  QORIMathPlatePPCArray* second = nullptr;
  lxyz->GetPPCArray(0, second);
  const QORMathPlatePinpointConstraint* uv = nullptr;
  second->GetPinpointConstraint(1, uv);
  EXPECT_EQ(uv->GetTarget(), core.second.Duv);
  EXPECT_EQ(uv->GetOrderU(), 1);
  ppc->Release();
  lxyz->Release();
}

TEST(TranslateConstraint, TargetsGainTheDerivativesOfTheSurface) {
  const qortest::Torus torus(10.0, 3.0);
  const QORMathFunctionXY *x, *y, *z;
  // The functions stay taken until GiveBackCoordinateFunctions below, after the last translation
  // that evaluates them.
  torus.TakeCoordinateFunctions(x, y, z);
  QORIMathPlatePPCArray* a = CreatePPCArray(2);
  a->SetPinpointConstraint(0, QORMathPlatePinpointConstraint({0.3, 0.4}, {1, 1, 1}, 0, 0));
  a->SetPinpointConstraint(1, QORMathPlatePinpointConstraint({0.3, 0.4}, {1, 1, 1}, 1, 1));
  const QORMathPoint origin(1, 2, 3);
  QORIMathPlatePPCArray* moved = TranslateConstraint(x, y, z, origin, a);
  ASSERT_NE(moved, nullptr);
  QORSurfaceFrame f;
  torus.EvalFrame(0.3, 0.4, 2, f);
  const QORMathPlatePinpointConstraint *p0 = nullptr, *p1 = nullptr;
  moved->GetPinpointConstraint(0, p0);
  moved->GetPinpointConstraint(1, p1);
  EXPECT_NEAR((p0->GetTarget() - (QORMathVector(1, 1, 1) + (f.S - origin))).Norm(), 0.0, 1e-12);
  // The origin is a constant, so it drops out of every derivative: only the order (0, 0) target is
  // shifted by it.
  EXPECT_NEAR((p1->GetTarget() - (QORMathVector(1, 1, 1) + f.Suv)).Norm(), 0.0, 1e-12);

  QORIMathPlateLScalarCArray* lsc = CreateLScalarCArray();
  QORMathGridOfPoints gamma(1, 2);
  gamma.SetPoint({0, 0, 1}, 0, 1);
  // The array goes in untranslated. Had the first translation changed it in place, the final check
  // would see f.Suv added twice.
  lsc->AddConstraint(a, gamma);
  QORIMathPlateLScalarCArray* movedLsc = TranslateConstraint(x, y, z, origin, lsc);
  ASSERT_NE(movedLsc, nullptr);
  QORIMathPlatePPCArray* inner = nullptr;
  const QORMathGridOfPoints* g = nullptr;
  movedLsc->GetPPCArray(0, inner);
  movedLsc->GetGammas(0, g);
  EXPECT_EQ(g->GetPoint(0, 1), QORMathPoint(0, 0, 1));
  inner->GetPinpointConstraint(1, p1);
  EXPECT_NEAR((p1->GetTarget() - (QORMathVector(1, 1, 1) + f.Suv)).Norm(), 0.0, 1e-12);
  torus.GiveBackCoordinateFunctions();
  for (QORBaseUnknown* o :
       {static_cast<QORBaseUnknown*>(a), static_cast<QORBaseUnknown*>(moved),
        static_cast<QORBaseUnknown*>(lsc), static_cast<QORBaseUnknown*>(movedLsc)})
    o->Release();
}

TEST(CurveTangentPinpoint, TurnsTheTangentOntoTheDirection) {
  // Both directions must give the same result: d has length √2, so the turned tangent is (√2, 0,
  // 0) and the pinned value about (0.414, -1, 0). Neither the length of dir nor its sense matters.
  const QORMathVector d(1, 1, 0);
  for (const QORMathVector& dir : {QORMathVector(2, 0, 0), QORMathVector(-3, 0, 0)}) {
    QORIMathPlateCurvPPCArray* a = CreateCurvePPCArray(0.25, d, dir, 1, 0.01);
    ASSERT_NE(a, nullptr);
    const QORMathPlateCurvPinpointConstraint* p = nullptr;
    a->GetPinpointConstraint(0, p);
    double v[3];
    p->GetValue(v);
    const QORMathVector turned = d + QORMathVector(v[0], v[1], v[2]);
    EXPECT_NEAR(turned.Cross(dir).Norm(), 0.0, 1e-15);
    EXPECT_NEAR(turned.Norm(), d.Norm(), 1e-15);
    // Parallelism and length would also accept the reversed tangent; this rules it out for dir =
    // (-3, 0, 0).
    EXPECT_GT(turned.Dot(d), 0.0);
    EXPECT_EQ(p->GetOrder(), 1);
    EXPECT_EQ(p->GetParameter(), 0.25);
    // The tolerance is scaled by the length of d: 0.01 × √2 ≈ 0.01414.
    EXPECT_NEAR(p->GetTolerance(), 0.01 * std::sqrt(2.0), 1e-16);
    a->Release();
  }
  // A zero direction gives no line to turn onto, so no array is created.
  EXPECT_EQ(CreateCurvePPCArray(0.0, d, QORMathVector(), 1, 0.01), nullptr);
}

}  // namespace
