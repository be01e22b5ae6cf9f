// Curve contacts against the exact formulas of the shared surfaces and against finite
// differences of their own points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GeoPlate/src/contacts/QORCContactImp2d.h"
#include "QORCContactDerivative.h"
#include "QORContactCreators.h"
#include "QORContactTestShapes.h"
#include "QORICContact.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "operators/QORMassProperties1D.h"

namespace {
using contacttest::FormulaPCurve;
using contacttest::UVLaw;

// Runs contacts made from one curve on a torus and compares them with references computed without
// the contact: the torus frame at the law's (u, v), its exact normal, differences of the contact's
// own points, and the curve length. TorusPath supplies the surface, curve and limits, and makes a
// new contact of the order a test asks for. The last tests cover a contact without a curve, and
// the locks and references a contact holds on its curve and surface while it lives.
QORMathVector V(const double* p) {
  return QORMathVector(p[0], p[1], p[2]);
}

void ExpectNear(const QORMathVector& a, const QORMathVector& b, double tol) {
  EXPECT_NEAR((a - b).Norm(), 0.0, tol)
      << "(" << a.GetX() << "," << a.GetY() << "," << a.GetZ() << ") vs (" << b.GetX() << ","
      << b.GetY() << "," << b.GetZ() << ")";
}

// A curved path across the torus, where Suu, Svv and Suv are all distinct.
UVLaw CurvedLaw() {
  // Each array holds the value and its first and second derivatives, worked out by hand. Changing
  // one entry means changing the others, or the chain rule checks will fail.
  return {[](double t, double u[3], double v[3]) {
    u[0] = 0.3 + 0.8 * t + 0.2 * t * t, u[1] = 0.8 + 0.4 * t, u[2] = 0.4;
    v[0] = 1.0 + 0.5 * std::sin(t), v[1] = 0.5 * std::cos(t), v[2] = -0.5 * std::sin(t);
  }};
}

// Member order matters: the curve is built on a bare pointer to the torus, and since members are
// destroyed in reverse, the curve goes before its surface. The limits are ready before the
// constructor body uses them.
struct TorusPath {
  std::unique_ptr<qortest::Torus> torus = std::make_unique<qortest::Torus>(10.0, 3.0);
  QORHolder<QORPCurve> curve;
  QORCrvLimits limits{0.0, 1.0};
  TorusPath() {
    curve = QORHolder<QORPCurve>::Adopt(new FormulaPCurve(torus.get(), limits, CurvedLaw()));
  }
  // Evaluates the law and the torus directly, so the reference shares no code path with the
  // contact.
  QORSurfaceFrame FrameAt(double t) const {
    double u[3], v[3];
    CurvedLaw().eval(t, u, v);
    QORSurfaceFrame f;
    torus->EvalFrame(u[0], v[0], 2, f);
    return f;
  }
  QORHolder<QORICContact> Contact(short order) const {
    return QORHolder<QORICContact>::Adopt(
        CreateContact(curve.get(), &limits, order, 1, 0.01, 0.5, 0.002));
  }
};

class OnePCurveContactAt : public ::testing::TestWithParam<double> {};

TEST_P(OnePCurveContactAt, MatchesTheSurfaceAndItsDifferences) {
  TorusPath path;
  auto contact = path.Contact(2);
  const double t = GetParam();
  const QORSurfaceFrame f = path.FrameAt(t);
  double p[3], su[3], sv[3], suu[3], svv[3], suv[3];
  ASSERT_EQ(contact->D2(t, p, su, sv, suu, svv, suv), 0);
  ExpectNear(V(p), QORMathVector(f.S), 1e-12);
  ExpectNear(V(su), f.Su, 1e-12);
  ExpectNear(V(sv), f.Sv, 1e-12);
  ExpectNear(V(suu), f.Suu, 1e-12);  // the contacts' order: uu, vv, uv
  ExpectNear(V(svv), f.Svv, 1e-12);
  ExpectNear(V(suv), f.Suv, 1e-12);

  // The chain rule against differences of D0.
  auto point = [&](double s) {
    double q[3];
    contact->D0(s, q);
    return V(q);
  };
  // At t = 0 and t = 1 these differences sample 1e-4 outside the range, which the formula of the
  // law allows. The second difference divides rounding errors by h * h = 1e-8, hence its much
  // looser bound.
  const double h = 1e-4;
  QORMathVector d1, d2;
  contact->D0Derivative(1, t, &d1);
  contact->D0Derivative(2, t, &d2);
  ExpectNear(d1, (point(t + h) - point(t - h)) / (2 * h), 1e-6);
  ExpectNear(d2, (point(t + h) - 2.0 * point(t) + point(t - h)) / (h * h), 1e-3);

  // The base's differences stay within the range and agree with the chain rule, at the
  // ends too.
  auto* base = static_cast<QORCContactDerivative*>(contact.get());
  QORMathVector b1, b2;
  // The qualified name bypasses virtual dispatch. A plain call would run the override already
  // checked above, not the base's differences.
  ASSERT_EQ(base->QORCContactDerivative::D0Derivative(1, t, &b1), 0);
  ASSERT_EQ(base->QORCContactDerivative::D0Derivative(2, t, &b2), 0);
  // The bound is relative, with a floor of 1e-6 that counts only when the derivative is shorter
  // than 1e-3.
  EXPECT_LE((b1 - d1).Norm(), std::max(1e-6, 1e-3 * d1.Norm()));
  EXPECT_LE((b2 - d2).Norm(), 1e-3 * d2.Norm());
}
// Both ends are included because a centred difference would leave the range there.
INSTANTIATE_TEST_SUITE_P(AlongTheRange, OnePCurveContactAt, ::testing::Values(0.0, 0.37, 1.0));

TEST(OnePCurveContact, NormalIsTheSurfaceNormal) {
  TorusPath path;
  auto contact = path.Contact(1);
  // EvalNormal is reached through the implementation class, hence the downcast from the interface.
  auto* imp = static_cast<QORCContactImp2d*>(contact.get());
  for (double t : {0.0, 0.5, 1.0}) {
    double n[3];
    ASSERT_EQ(imp->EvalNormal(t, n), 0);
    double u[3], v[3];
    CurvedLaw().eval(t, u, v);
    ExpectNear(V(n), path.torus->ExactNormal(u[0], v[0]), 1e-9);
  }
}

// The sign of the order only exchanges u and v; its size still sets what is available. With -1,
// orders 0 and 1 are available and 2 is not, as with a plain order 1.
TEST(OnePCurveContact, NegativeOrderSwapsTheDirections) {
  TorusPath path;
  auto swapped = path.Contact(-1);
  auto plain = path.Contact(1);
  unsigned char available = 9;
  const short orders[] = {0, 1, 2};
  const unsigned char expected[] = {1, 1, 0};
  for (int k = 0; k < 3; ++k) {
    swapped->IsOrderAvailable(orders[k], &available);
    EXPECT_EQ(available, expected[k]) << orders[k];
  }
  double p[3], du[3], dv[3];
  swapped->D1(0.4, p, du, dv);
  const QORSurfaceFrame f = path.FrameAt(0.4);
  ExpectNear(V(du), f.Sv, 1e-12);
  ExpectNear(V(dv), f.Su, 1e-12);
  QORMathVector a, b;
  swapped->D0Derivative(1, 0.4, &a);
  plain->D0Derivative(1, 0.4, &b);
  // The derivative along the curve does not depend on which direction is called u, so the two must
  // agree exactly, with zero tolerance.
  ExpectNear(a, b, 0.0);
}

TEST(OnePCurveContact, LengthIsTheCurveLength) {
  TorusPath path;
  auto contact = path.Contact(0);
  const QORMassProperties1D length(nullptr, path.curve.get());
  // The bound is scaled by the length, so it stays a relative error of 1e-9.
  EXPECT_NEAR(contact->GetLength(), length.GetLength(), 1e-9 * length.GetLength());
}

TEST(OnePCurveContact, WithoutGeometryNothingIsWritten) {
  const QORCrvLimits limits(0.0, 1.0);
  auto contact = QORHolder<QORICContact>::Adopt(
      CreateContact(static_cast<QORPCurve*>(nullptr), &limits, 2, 0, 0.01, 0.5, 0.1));
  double p[3] = {7, 7, 7}, a[3] = {7, 7, 7}, b[3] = {7, 7, 7};
  // Status 0 does not mean that a point was written: without a curve the outputs keep their 7s, so
  // a caller must set them beforehand.
  EXPECT_EQ(contact->D0(0.5, p), 0);
  EXPECT_EQ(contact->D1(0.5, p, a, b), 0);
  QORMathVector v(7, 7, 7);
  EXPECT_EQ(contact->D0Derivative(1, 0.5, &v), 0);
  double n[3] = {7, 7, 7};
  EXPECT_EQ(static_cast<QORCContactImp2d*>(contact.get())->EvalNormal(0.5, n), 0);
  for (double x : {p[0], a[0], b[0], v.GetX(), n[0]}) EXPECT_EQ(x, 7.0);
  double start = 5, end = 5;
  // The limits come from the creator's argument and are known even without a curve. Either output
  // may be null when only the other is wanted.
  EXPECT_EQ(contact->GetParamLimits(nullptr, &end), 0);
  EXPECT_EQ(end, 1.0);
  EXPECT_EQ(contact->GetParamLimits(&start, nullptr), 0);
  EXPECT_EQ(start, 0.0);
  // Order 3 leaves the vector as it was, on a contact with geometry too.
  TorusPath path;
  auto real = path.Contact(2);
  QORMathVector w(7, 7, 7);
  EXPECT_EQ(real->D0Derivative(3, 0.5, &w), 0);
  EXPECT_EQ(w.GetX(), 7.0);
}

TEST(OnePCurveContact, KeepsItsSupportLockedAndHeld) {
  auto torus = std::make_unique<qortest::Torus>(10.0, 3.0);
  const QORCrvLimits limits(0.0, 1.0);
  auto curve = QORHolder<QORPCurve>::Adopt(new FormulaPCurve(torus.get(), limits, CurvedLaw()));
  // Counts are taken once the curve exists, so that whatever it holds on the torus is part of the
  // baseline and only the contact's share is measured.
  const auto curveRefs = curve->GetRefCount(), surfRefs = torus->GetRefCount();
  {
    auto contact =
        QORHolder<QORICContact>::Adopt(CreateContact(curve.get(), &limits, 1, 0, 0.01, 0.5, 0.1));
    EXPECT_EQ(curve->GetLockCount(), 1);
    EXPECT_EQ(torus->GetLockCount(), 1);
    EXPECT_EQ(curve->GetRefCount(), curveRefs + 1);
    EXPECT_EQ(torus->GetRefCount(), surfRefs + 1);
  }
  // Leaving the inner scope destroyed the contact, which must give back its lock and its reference
  // on both objects.
  EXPECT_EQ(curve->GetLockCount(), 0);
  EXPECT_EQ(torus->GetLockCount(), 0);
  EXPECT_EQ(curve->GetRefCount(), curveRefs);
  EXPECT_EQ(torus->GetRefCount(), surfRefs);
  EXPECT_EQ(torus->GetCoordinateFunctionsTaken(), 0);
}

}  // namespace
