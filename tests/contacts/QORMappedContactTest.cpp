// Contacts through a parameter map: an edge seen from two faces, and space curves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QORContactCreators.h"
#include "QORContactTestShapes.h"
#include "QORICContact.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"

namespace {
using contacttest::FormulaPCurve;
using contacttest::SwappedTorus;
using contacttest::UVLaw;

// Turns the three doubles written by D0, D1 or D2 into a vector, so that results can be subtracted
// and measured with Norm.
QORMathVector V(const double* p) {
  return QORMathVector(p[0], p[1], p[2]);
}

// The first face's path, t in [0.5, 1].
void FirstLaw(double t, double u[3], double v[3]) {
  // Index k holds the k-th derivative in t, the layout that SecondLaw relies on. At t = 0.5 the
  // path starts at u = 0.3 + 0.4 + 0.05 = 0.75.
  u[0] = 0.3 + 0.8 * t + 0.2 * t * t, u[1] = 0.8 + 0.4 * t, u[2] = 0.4;
  v[0] = 1.0 + 0.5 * std::sin(t), v[1] = 0.5 * std::cos(t), v[2] = -0.5 * std::sin(t);
}

// The same points seen from the second face, whose parameters are exchanged, run back
// with s = 2 − t²: t = √(2 − s), s in [1, 1.75].
void SecondLaw(double s, double u[3], double v[3]) {
  // At s = 1.36 this gives t = √0.64 = 0.8. t also stands in the denominators below, so s must
  // stay under 2; a range that ends at 1.75 keeps t at 0.5 or more.
  const double t = std::sqrt(2.0 - s);
  // From t = √(2 − s) follow dt/ds = −1/(2t) and d²t/ds² = −1/(4t³). The first is negative, so
  // this path runs against the first one.
  const double dt = -0.5 / t, ddt = -0.25 / (t * t * t);
  double a[3], b[3];
  FirstLaw(t, a, b);
  // Chain rule to second order: b''·t'² + b'·t''. The part with ddt is needed because the map is
  // not linear. Filling u from b and v from a is what exchanges the parameters.
  u[0] = b[0], u[1] = b[1] * dt, u[2] = b[2] * dt * dt + b[1] * ddt;
  v[0] = a[0], v[1] = a[1] * dt, v[2] = a[2] * dt * dt + a[1] * ddt;
}

// One edge shared by two faces on the same torus, the second with u and v exchanged. Declaration
// order counts: the curves' initializers read the surfaces and limits above them, and on
// destruction the curves are released before the surfaces whose raw pointers they were given.
struct Edge {
  QORGeoFactory factory;
  std::unique_ptr<qortest::Torus> first = std::make_unique<qortest::Torus>(10.0, 3.0);
  std::unique_ptr<SwappedTorus> second = std::make_unique<SwappedTorus>(10.0, 3.0);
  // limits2 is the image of limits1 with the ends crossed: t = 0.5 goes to s = 1.75 and t = 1 to s
  // = 1.
  QORCrvLimits limits1{0.5, 1.0}, limits2{1.0, 1.75};
  // Made with new and adopted by the holder, so the factory's count of live objects does not
  // include it.
  QORHolder<QORPCurve> curve1 =
      QORHolder<QORPCurve>::Adopt(new FormulaPCurve(first.get(), limits1, UVLaw{FirstLaw}));
  QORHolder<QORPCurve> curve2 =
      QORHolder<QORPCurve>::Adopt(new FormulaPCurve(second.get(), limits2, UVLaw{SecondLaw}));
};

// Compares a contact made from the first curve alone with one made from both, at equal t. The
// second has to turn t into s by itself, so agreement in points and derivatives checks its
// parameter map.
TEST(EdgeContact, BothFacesGiveTheSamePointsAndTheMapRunsBack) {
  Edge edge;
  auto onFirst = QORHolder<QORICContact>::Adopt(
      CreateContact(edge.curve1.get(), &edge.limits1, 2, 1, 0.01, 0.5, 0.1));
  auto onSecond = QORHolder<QORICContact>::Adopt(
      CreateContact(&edge.factory, edge.curve1.get(), &edge.limits1, edge.curve2.get(),
                    &edge.limits2, 2, 1, 0.01, 0.5, 0.1, nullptr));
  ASSERT_TRUE(onSecond);
  // The edge curve was a temporary object of the factory.
  EXPECT_EQ(edge.factory.GetNumberOfLiveObjects(), 0);
  unsigned char available = 0;
  onSecond->IsOrderAvailable(2, &available);
  EXPECT_EQ(available, 1);
  // The ends of the edge are sampled along with the inside, because there the map must land on the
  // ends of the second curve.
  for (double t : {0.5, 0.61, 0.8, 0.97, 1.0}) {
    double p1[3], p2[3], su[3], sv[3], suu[3], svv[3], suv[3];
    ASSERT_EQ(onFirst->D0(t, p1), 0);
    ASSERT_EQ(onSecond->D2(t, p2, su, sv, suu, svv, suv), 0);
    EXPECT_LT((V(p1) - V(p2)).Norm(), 1e-9) << t;
    // D1 and D2 are the second face's: its u is the first face's v.
    double u[3], v[3];
    // The law gives the surface parameters directly, so the frame evaluated from them is a
    // reference that does not depend on the map.
    FirstLaw(t, u, v);
    QORSurfaceFrame f;
    edge.first->EvalFrame(u[0], v[0], 2, f);
    EXPECT_LT((V(su) - f.Sv).Norm(), 1e-8) << t;
    EXPECT_LT((V(sv) - f.Su).Norm(), 1e-8) << t;
    EXPECT_LT((V(suu) - f.Svv).Norm(), 1e-7) << t;
    EXPECT_LT((V(svv) - f.Suu).Norm(), 1e-7) << t;
    // The mixed derivative does not change when u and v are exchanged, so it alone is compared
    // with its namesake.
    EXPECT_LT((V(suv) - f.Suv).Norm(), 1e-7) << t;
    // The chain rule through the map's derivative −2t gives the first face's tangent,
    // and agrees with the differences: never -10.
    QORMathVector d1, d2, e1, e2;
    onFirst->D0Derivative(1, t, &e1);
    onFirst->D0Derivative(2, t, &e2);
    EXPECT_EQ(onSecond->D0Derivative(1, t, &d1), 0) << t;
    EXPECT_LT((d1 - e1).Norm(), 1e-6 * e1.Norm()) << t;
    // For a curve P(s) with s = 2 − t² the second derivative in t is 4t²·P'' − 2·P'. At t = 0.8
    // the factors are 2.56 and −2, so the map's own second derivative is needed too.
    EXPECT_EQ(onSecond->D0Derivative(2, t, &d2), 0);
    EXPECT_LT((d2 - e2).Norm(), 1e-3 * e2.Norm()) << t;
  }
}

// Curves that do not meet still yield a contact object, neither null nor an assertion. The caller
// learns of it from the availability flags and the return codes.
TEST(EdgeContact, WithoutAnEdgeNoOrderIsOffered) {
  Edge edge;
  // A second curve on another torus, far from the first.
  auto far = std::make_unique<SwappedTorus>(30.0, 3.0);
  auto apart =
      QORHolder<QORPCurve>::Adopt(new FormulaPCurve(far.get(), edge.limits2, UVLaw{SecondLaw}));
  auto contact = QORHolder<QORICContact>::Adopt(
      CreateContact(&edge.factory, edge.curve1.get(), &edge.limits1, apart.get(), &edge.limits2, 2,
                    1, 0.01, 0.5, 0.1, nullptr));
  for (short order : {0, 1, 2}) {
    // 9 is no valid answer, so the check below also proves that the flag was written.
    unsigned char available = 9;
    contact->IsOrderAvailable(order, &available);
    EXPECT_EQ(available, 0);
  }
  double p[3] = {7, 7, 7};
  // A failed D0 answers 1 and leaves the caller's point as it was.
  EXPECT_EQ(contact->D0(0.7, p), 1);
  EXPECT_EQ(p[0], 7.0);
  QORMathVector v(7, 7, 7);
  // Order 0 differs from D0: it answers 0 and zeroes the vector, so this code alone does not
  // reveal that there is no edge. Order 1 and a null output do answer 1.
  EXPECT_EQ(contact->D0Derivative(0, 0.7, &v), 0);
  EXPECT_EQ(v.Norm(), 0.0);
  EXPECT_EQ(contact->D0Derivative(1, 0.7, &v), 1);
  EXPECT_EQ(contact->D0Derivative(0, 0.7, nullptr), 1);
}

TEST(EdgeContact, KeepsTheTolerancesAndReplacesG2) {
  Edge edge;
  auto contact = QORHolder<QORICContact>::Adopt(
      CreateContact(&edge.factory, edge.curve1.get(), &edge.limits1, edge.curve2.get(),
                    &edge.limits2, 1, 0, 0.01, 0.5, 0.2, nullptr));
  double tol = 0;
  // Replaces the 0.2 given at creation. The getter's parameter 0.0 lies outside [0.5, 1] and is
  // accepted all the same.
  contact->SetToleranceG2(0.1);
  EXPECT_EQ(contact->GetToleranceG2(0.0, &tol), 0);
  EXPECT_EQ(tol, 0.1);
  EXPECT_EQ(contact->GetToleranceG1(0.0, nullptr), 1);
  double start = 0, end = 0;
  // One null output is enough to get the answer 1, even if the other is valid.
  EXPECT_EQ(contact->GetParamLimits(&start, nullptr), 1);
  EXPECT_EQ(contact->GetParamLimits(&start, &end), 0);
  // The range is that of the first curve, although the contact lies on the second face, whose
  // curve runs over [1, 1.75]: callers keep working in t.
  EXPECT_EQ(start, 0.5);
  EXPECT_EQ(end, 1.0);
  EXPECT_TRUE(contact->IsAKindOf("QORCContactDerivative"));
}

// A circle of radius 5 at height 2: on the cylinder as v = 2 with u = π t, t in [0, 1],
// and in space with its arc length s = 5π t.
struct Rim {
  QORGeoFactory factory;
  std::unique_ptr<qortest::Cylinder> cylinder = std::make_unique<qortest::Cylinder>(5.0, 20.0);
  // 5π is the length of half the circle, so s = 5π and t = 1 both stand for the angle π.
  QORCrvLimits limits{0.0, 1.0}, arc{0.0, 5.0 * M_PI};
  QORHolder<QORPCurve> rim = QORHolder<QORPCurve>::Adopt(
      new FormulaPCurve(cylinder.get(), limits, UVLaw{[](double t, double u[3], double v[3]) {
                          u[0] = M_PI * t, u[1] = M_PI, u[2] = 0.0;
                          v[0] = 2.0, v[1] = 0.0, v[2] = 0.0;
                        }}));
  QORCurve* circle = factory.CreateCircle({0, 0, 2}, {0, 0, 1}, {1, 0, 0}, 5.0, arc);
  QORMathPoint At(double angle) const { return {5 * std::cos(angle), 5 * std::sin(angle), 2.0}; }
};

TEST(SpaceCurveContact, FollowsTheCurveThroughTheMap) {
  Rim rim;
  auto contact = QORHolder<QORICContact>::Adopt(CreateContact(&rim.factory, rim.rim.get(),
                                                              &rim.limits, rim.circle, &rim.arc, 2,
                                                              1, 0.01, 0.5, 0.1, nullptr));
  EXPECT_EQ(rim.factory.GetNumberOfLiveObjects(), 1);  // the circle: the edge curve is gone
  unsigned char available = 0;
  contact->IsOrderAvailable(2, &available);
  EXPECT_EQ(available, 1);
  double p[3], a[3], b[3], c[3], d[3], e[3];
  // Order 2 is reported as available, yet surface derivatives are refused with 666: a space curve
  // has no surface to take them from.
  EXPECT_EQ(contact->D1(0.3, p, a, b), 666);
  EXPECT_EQ(contact->D2(0.3, p, a, b, c, d, e), 666);
  for (double t : {0.0, 0.3, 1.0}) {
    const double angle = M_PI * t;
    ASSERT_EQ(contact->D0(t, p), 0);
    EXPECT_LT((V(p) - QORMathVector(rim.At(angle))).Norm(), 1e-9);
    QORMathVector d1, d2;
    ASSERT_EQ(contact->D0Derivative(1, t, &d1), 0);
    ASSERT_EQ(contact->D0Derivative(2, t, &d2), 0);
    // d/dt of 5 (cos πt, sin πt): the curve's unit tangent times the map's 5π.
    EXPECT_LT((d1 - 5 * M_PI * QORMathVector(-std::sin(angle), std::cos(angle), 0)).Norm(), 1e-6);
    // The expected value is −5π² (cos πt, sin πt, 0), about 49.3 long, hence the plus sign.
    EXPECT_LT((d2 + 5 * M_PI * M_PI * QORMathVector(std::cos(angle), std::sin(angle), 0)).Norm(),
              1e-3);
  }
  double tol = 0;
  contact->SetToleranceG2(0.1);
  contact->GetToleranceG2(0, &tol);
  EXPECT_EQ(tol, 0.1);
  double start = 0;
  EXPECT_EQ(contact->GetParamLimits(&start, nullptr), 1);
}

TEST(SpaceCurveContact, PositionOnlyOnASpaceCurve) {
  Rim rim;
  auto contact = QORHolder<QORICContact>::Adopt(CreateContact(rim.circle, &rim.arc, 0.01));
  struct Case {
    short order;
    unsigned char available;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 0}}) {
    unsigned char available = 9;
    contact->IsOrderAvailable(c.order, &available);
    EXPECT_EQ(available, c.available) << c.order;
  }
  unsigned char bound = 0;
  // Answered with 1 even for order 2, which this contact does not offer.
  contact->GetIsBound(2, &bound);
  EXPECT_EQ(bound, 1);
  double tol = 0, p[3], a[3], b[3];
  EXPECT_EQ(contact->GetToleranceG1(0, &tol), 666);
  EXPECT_EQ(contact->GetToleranceG2(0, &tol), 666);
  // On a contact for position only, setting the G2 tolerance does not make it readable: the getter
  // goes on refusing.
  contact->SetToleranceG2(0.1);
  EXPECT_EQ(contact->GetToleranceG2(0, &tol), 666);
  EXPECT_EQ(contact->D1(0, p, a, b), 666);
  const double s = 2.0;
  QORMathVector d1, d2;
  contact->D0Derivative(1, s, &d1);
  contact->D0Derivative(2, s, &d2);
  // The circle runs on its arc length, so the first derivative has length 1, and the second has
  // length 1/5 and points to the centre. No map comes between, which allows a bound of 1e-12.
  EXPECT_LT((d1 - QORMathVector(-std::sin(s / 5), std::cos(s / 5), 0)).Norm(), 1e-12);
  EXPECT_LT((d2 + 0.2 * QORMathVector(std::cos(s / 5), std::sin(s / 5), 0)).Norm(), 1e-12);
  EXPECT_TRUE(contact->IsAKindOf("QORCContactDerivative"));
  EXPECT_NEAR(contact->GetLength(), 5 * M_PI, 1e-9);
}

TEST(SpaceCurveContact, SupportPlaneHoldsTheTangent) {
  QORGeoFactory factory;
  QORCurve* line = factory.CreateLine({0, 0, 0}, {10, 0, 0});
  // A normal with a part along the curve's tangent, which the plane must discard.
  QORCurve* normals = factory.CreateLine({1, 0, 1}, {1, 10, 1});
  const QORCrvLimits limits(0.0, 1.0);
  auto contact = QORHolder<QORICContact>::Adopt(
      CreateContact(line, &limits, normals, 1, 1, 0.01, 0.5, nullptr, nullptr, nullptr, &factory));
  EXPECT_TRUE(contact->IsAKindOf("QORCContactImp3dWithNormal"));
  EXPECT_FALSE(contact->IsAKindOf("QORCContactDerivative"));
  for (double t : {0.0, 0.4, 1.0}) {
    double p[3], du[3], dv[3];
    ASSERT_EQ(contact->D1(t, p, du, dv), 0);
    const QORMathVector a = V(du), b = V(dv), tangent(1, 0, 0);
    EXPECT_NEAR(a.Norm(), 1.0, 1e-12);
    EXPECT_NEAR(b.Norm(), 1.0, 1e-12);
    EXPECT_NEAR(a.Dot(b), 0.0, 1e-12);
    // The two unit vectors may be turned freely within their plane. The tangent lies in that plane
    // when its projections on them make up its whole length, however they are turned.
    EXPECT_NEAR(std::hypot(a.Dot(tangent), b.Dot(tangent)), 1.0, 1e-12);
    // Its normal is the given one without its tangent part: (0, 10 t, 1).
    QORMathVector n = a.Cross(b), expected(0, 10 * t, 1);
    expected.Normalize();
    // The absolute value leaves open on which side of the plane the cross product points.
    EXPECT_NEAR(std::fabs(n.Dot(expected)), 1.0, 1e-12);
    EXPECT_LT((V(p) - QORMathVector(10 * t, 0, 0)).Norm(), 1e-12);
  }
  double p[3], a[3], b[3], c[3], d[3], e[3], tol;
  EXPECT_EQ(contact->D2(0, p, a, b, c, d, e), 666);
  EXPECT_EQ(contact->GetToleranceG2(0, &tol), 666);
  // A null output gives 666 here, not the 1 that the tolerance and limit getters answer on an edge
  // contact.
  EXPECT_EQ(contact->D1(0, p, nullptr, b), 666);
}

TEST(SpaceCurveContact, ACurveOnASurfaceWithoutFactoryIsIgnored) {
  Rim rim;
  QORCurve* normals = rim.factory.CreateLine({0, 0, 1}, {0, 0, 2});
  auto contact =
      QORHolder<QORICContact>::Adopt(CreateContact(rim.circle, &rim.arc, normals, 1, 1, 0.01, 0.5,
                                                   rim.rim.get(), &rim.limits, nullptr, nullptr));
  double start = 0, end = 0, p[3];
  contact->GetParamLimits(&start, &end);
  // The range is still the circle's own and the parameter its arc length, so 5.0 below means the
  // angle 5/5 = 1.
  EXPECT_EQ(end, 5 * M_PI);
  contact->D0(5.0, p);
  EXPECT_LT((V(p) - QORMathVector(rim.At(1.0))).Norm(), 1e-12);
  // With the factory the curve on the surface gives the parameter.
  auto mapped = QORHolder<QORICContact>::Adopt(CreateContact(rim.circle, &rim.arc, normals, 1, 1,
                                                             0.01, 0.5, rim.rim.get(), &rim.limits,
                                                             nullptr, &rim.factory));
  mapped->GetParamLimits(&start, &end);
  // Now the parameter is that of the curve on the cylinder: 0.5 means the angle π/2. The point is
  // reached through a map, hence the wider bound of 1e-9.
  EXPECT_EQ(end, 1.0);
  mapped->D0(0.5, p);
  EXPECT_LT((V(p) - QORMathVector(rim.At(M_PI / 2))).Norm(), 1e-9);
}

}  // namespace

namespace {
// Each statement dies in a child process, so one Edge serves them all. The pattern names the
// argument, which ties the death to that check and not to some other crash.
TEST(EdgeContactDeathTest, NeedsAFactoryCurvesAndLimits) {
  Edge edge;
  EXPECT_DEATH(CreateContact(nullptr, edge.curve1.get(), &edge.limits1, edge.curve2.get(),
                             &edge.limits2, 2, 1, 0.01, 0.5, 0.1, nullptr),
               "AssertionFailed:NULL!=_Factory");
  EXPECT_DEATH(CreateContact(&edge.factory, edge.curve1.get(), &edge.limits1, edge.curve2.get(),
                             nullptr, 2, 1, 0.01, 0.5, 0.1, nullptr),
               "AssertionFailed:NULL!=iLim2");
  // The cast gives the null a curve type and so picks the overload for a space curve.
  EXPECT_DEATH(CreateContact(static_cast<QORCurve*>(nullptr), &edge.limits1, 0.01),
               "AssertionFailed:NULL!=_C");
  EXPECT_DEATH(CreateContact(0.0, 0.0, nullptr, 0, 0, 0.01, 0.5, 0.1),
               "AssertionFailed:NULL!=iSurf");
}
}  // namespace
