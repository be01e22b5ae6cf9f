// Point contacts and the locations, made through the creators.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORIPContact.h"
#include "QORPContactLocation.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "support/QORTestShapes.h"

namespace {
using PContact = QORHolder<QORIPContact>;

// Which orders a contact offers, and its flags: 1 and 0, or -1 for a 666 answer.
struct Offer {
  // The index is the order. What is offered and what the flag says are independent, so they are
  // listed apart.
  unsigned char available[3];
  // An int, to have room for the −1.
  int flag[3];
};

// Puts the same questions to any point contact for orders 0 to 2. Both outputs start at 9, which
// is no valid answer: code 0 must replace it, while a 666 must leave it in place.
void ExpectOffer(QORIPContact& c, const Offer& o) {
  for (short k = 0; k < 3; ++k) {
    unsigned char a = 9;
    EXPECT_EQ(c.IsOrderAvailable(k, &a), 0);
    EXPECT_EQ(a, o.available[k]) << "order " << k;
    unsigned char f = 9;
    const short code = c.GetOrderFlag(k, &f);
    if (o.flag[k] < 0) {
      EXPECT_EQ(code, 666) << "flag " << k;
      EXPECT_EQ(f, 9);
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(f, o.flag[k]) << "flag " << k;
    }
  }
}

const QORMathPoint kP(1, 2, 3);
// All five differ, so that two of them exchanged inside a contact would show up.
const QORMathVector W[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};

TEST(PointContact, EachCreatorMakesTheContactItNames) {
  struct Case {
    const char* name;
    PContact contact;
    Offer offer;
    short mode;
  };
  Case cases[] = {
      {"G0", PContact::Adopt(CreateContact(kP, 0.01)), {{1, 0, 0}, {1, 1, 1}}, 0},
      {"G1 vectors, free position",
       PContact::Adopt(CreateContact(kP, W[0], W[1], 0.01, 0, 0.5)),
       {{0, 1, 0}, {-1, 0, -1}},
       0},
      {"G1 normal",
       PContact::Adopt(CreateContact(kP, QORMathVector(0, 0, 2), 0.01, 1, 0.5)),
       {{1, 1, 0}, {1, 1, -1}},
       0},
      {"G2 no first order",
       PContact::Adopt(CreateContact(kP, W[0], W[1], W[2], W[3], W[4], 0, 0.01, 1, 0, 0.5, 0.1, 2)),
       {{1, 0, 1}, {0, 0, 0}},
       2},
      {"G2 all",
       PContact::Adopt(CreateContact(kP, W[0], W[1], W[2], W[3], W[4], 1, 0.01, 1, 1, 0.5, 0.1, 0)),
       {{1, 1, 1}, {0, 1, 1}},
       0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.contact);
    ExpectOffer(*c.contact, c.offer);
    // The mode is the last argument of the creator with five vectors, 2 in one case and 0 in the
    // other. The remaining creators take no mode and report 0.
    EXPECT_EQ(c.contact->GetMode(), c.mode);
    QORMathPoint p;
    // The point can be read even in the case that does not offer order 0: availability tells what
    // is imposed, not what the contact can return.
    EXPECT_EQ(c.contact->D0(p), 0);
    EXPECT_EQ(p, kP);
    double tol = 0;
    EXPECT_EQ(c.contact->GetToleranceG0(&tol), 0);
    EXPECT_EQ(tol, 0.01);
  }
  QORMathPoint p;
  QORMathVector a, b, c3, d, e;
  EXPECT_EQ(cases[0].contact->D1(p, a, b), 666);
  unsigned char flag5 = 9;
  // On a G0 contact an order beyond 2 is not refused; it gets the flag 1 like the others.
  EXPECT_EQ(cases[0].contact->GetOrderFlag(5, &flag5), 0);
  EXPECT_EQ(flag5, 1);
  // What lies above a contact's own order is refused with 666, derivatives and tolerances alike.
  EXPECT_EQ(cases[1].contact->D2(p, a, b, c3, d, e), 666);
  double tol = 0;
  EXPECT_EQ(cases[1].contact->GetToleranceG2(&tol), 666);
  EXPECT_EQ(cases[0].contact->GetToleranceG1(&tol), 666);
  // The five vectors come back as given, in their order.
  ASSERT_EQ(cases[3].contact->D2(p, a, b, c3, d, e), 0);
  EXPECT_EQ(a, W[0]);
  EXPECT_EQ(b, W[1]);
  EXPECT_EQ(c3, W[2]);
  EXPECT_EQ(d, W[3]);
  EXPECT_EQ(e, W[4]);
  EXPECT_EQ(cases[3].contact->GetToleranceG2(&tol), 0);
  EXPECT_EQ(tol, 0.1);
  // A negative order counts as the first on a G1 contact.
  unsigned char available = 0;
  cases[1].contact->IsOrderAvailable(-1, &available);
  EXPECT_EQ(available, 1);
}

// The given normal has length 3, so the contact must bring its tangents to unit length itself. The
// last check takes the cross product with the normal, which vanishes for parallel vectors, and so
// accepts a plane facing either way.
TEST(PointContact, NormalGivesAnOrthonormalTangentPlane) {
  const QORMathVector normal(1, 2, 2);
  auto contact = PContact::Adopt(CreateContact(kP, normal, 0.01, 1, 0.5));
  QORMathPoint p;
  QORMathVector a, b;
  ASSERT_EQ(contact->D1(p, a, b), 0);
  EXPECT_NEAR(a.Norm(), 1.0, 1e-14);
  EXPECT_NEAR(b.Norm(), 1.0, 1e-14);
  EXPECT_NEAR(a.Dot(b), 0.0, 1e-14);
  EXPECT_NEAR(a.Cross(b).Cross(normal).Norm(), 0.0, 1e-14);
}

TEST(PointContact, FromASurfaceByOrder) {
  const qortest::Torus torus(10.0, 3.0);
  const double u = 0.7, v = 1.9;
  QORSurfaceFrame f;
  torus.EvalFrame(u, v, 2, f);
  auto g0 = PContact::Adopt(CreateContact(u, v, &torus, 0, 0, 0.01, 0.5, 0.1));
  auto g1 = PContact::Adopt(CreateContact(u, v, &torus, 1, 1, 0.01, 0.5, 0.1));
  auto g2 = PContact::Adopt(CreateContact(u, v, &torus, 2, 1, 0.01, 0.5, 0.1));
  // An order above 2 yields a null pointer, not an assertion, so callers have to check the result.
  EXPECT_EQ(CreateContact(u, v, &torus, 3, 1, 0.01, 0.5, 0.1), nullptr);
  ExpectOffer(*g0, {{1, 0, 0}, {1, 1, 1}});
  ExpectOffer(*g1, {{1, 1, 0}, {1, 1, -1}});
  // Order 2 imposes neither position nor tangency.
  ExpectOffer(*g2, {{0, 0, 1}, {0, 1, 1}});
  QORMathPoint p;
  QORMathVector a, b, c, d, e;
  // Position and first derivatives are delivered although order 2 does not impose them. The
  // outputs run Su, Sv, Suu, Svv, Suv, with the mixed derivative last.
  ASSERT_EQ(g2->D2(p, a, b, c, d, e), 0);
  EXPECT_EQ(p, f.S);
  EXPECT_EQ(a, f.Su);
  EXPECT_EQ(b, f.Sv);
  EXPECT_EQ(c, f.Suu);
  EXPECT_EQ(d, f.Svv);
  EXPECT_EQ(e, f.Suv);
  ASSERT_EQ(g1->D1(p, a, b), 0);
  EXPECT_EQ(a, f.Su);
}

TEST(CurveLocation, HoldsWhatItIsGivenAndSurvivesItsOwnObject) {
  auto torus = std::make_unique<qortest::Torus>(10.0, 3.0);  // outlives the factory's curves
  QORGeoFactory factory;
  QORCurve* line = factory.CreateLine({0, 0, 0}, {1, 0, 0});
  QORPCurve* pcurve = factory.CreatePLine(torus.get(), {0, 0}, {1, 1});
  auto location = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
  QORCurve* curve = nullptr;
  // 7 and 8 stand for limits nobody has written: an empty location leaves them alone.
  QORCrvLimits limits(7, 8);
  location->GetCurve(&curve, &limits);
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(limits, QORCrvLimits(7, 8));

  const QORCrvLimits l1(0.1, 0.9);
  const auto refs = line->GetRefCount();
  location->SetCurve(line, &l1);
  // The location takes a reference of its own, which lets the line outlive its removal from the
  // factory.
  EXPECT_EQ(line->GetRefCount(), refs + 1);
  // Setting again the curve it already holds, from its own getter, keeps it alive.
  factory.Remove(line);
  location->GetCurve(&curve, &limits);
  location->SetCurve(curve, &l1);
  location->GetCurve(&curve, &limits);
  ASSERT_EQ(curve, line);
  EXPECT_EQ(curve->GetRefCount(), 1u);
  // Null limits are accepted together with a null curve. This drops the last reference, so line
  // must not be used any more.
  location->SetCurve(nullptr, nullptr);
  // Clearing removes the curve but not its limits: the getter overwrites 7 and 8 with l1, unlike
  // on a location that was never filled.
  limits = QORCrvLimits(7, 8);
  location->GetCurve(&curve, &limits);
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(limits, l1);

  const QORCrvLimits l2(0.0, 1.0);
  const auto pcurveRefs = pcurve->GetRefCount();
  location->SetPCurve(pcurve, &l2);
  // Setting the same curve twice must cost one reference, not two; an extra one would never be
  // given back by the single clearing below.
  location->SetPCurve(pcurve, &l2);
  EXPECT_EQ(pcurve->GetRefCount(), pcurveRefs + 1);
  location->SetPCurve(nullptr, nullptr);
  EXPECT_EQ(pcurve->GetRefCount(), pcurveRefs);

  unsigned char flag = 1;
  location->GetIsBound(&flag);
  EXPECT_EQ(flag, 0);
  location->GetIsProc(&flag);
  EXPECT_EQ(flag, 0);
  flag = 1;
  location->SetIsBound(&flag);
  location->SetIsProc(&flag);
  unsigned char bound = 0, proc = 0;
  location->GetIsBound(&bound);
  location->GetIsProc(&proc);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(proc, 1);
}

TEST(CurveLocationDeathTest, RefusesNullArguments) {
  auto location = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
  QORGeoFactory factory;
  QORCurve* line = factory.CreateLine({0, 0, 0}, {1, 0, 0});
  // Limits are required as soon as there is a curve; only the call that clears may leave them out.
  EXPECT_DEATH(location->SetCurve(line, nullptr), "AssertionFailed:NULL!=iLim");
  EXPECT_DEATH(location->GetIsBound(nullptr), "AssertionFailed:NULL!=oIsBound");
  QORCrvLimits limits;
  EXPECT_DEATH(location->GetCurve(nullptr, &limits), "AssertionFailed:NULL!=oC");
}

TEST(PointLocation, DefinesAndClearsItsPoints) {
  auto location = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
  double p[3] = {7, 7, 7}, uv[2] = {7, 7};
  unsigned char defined = 9;
  // An undefined point is reported through the flag alone, and the coordinates keep their old
  // values.
  location->GetPoint(p, &defined);
  EXPECT_EQ(defined, 0);
  EXPECT_EQ(p[0], 7.0);
  location->Get2DPoint(uv, &defined);
  EXPECT_EQ(defined, 0);
  const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, w[2] = {0.25, 0.5};
  location->SetPoint(a);
  // The second call replaces the first point, so the last coordinate read back is 6 and not 3.
  location->SetPoint(b);
  location->GetPoint(p, &defined);
  EXPECT_EQ(defined, 1);
  EXPECT_EQ(p[2], 6.0);
  location->Set2DPoint(w);
  location->Get2DPoint(uv, &defined);
  EXPECT_EQ(defined, 1);
  EXPECT_EQ(uv[1], 0.5);
  // Null clears the 2D point, and the location can be filled again afterwards.
  location->Set2DPoint(nullptr);
  location->Get2DPoint(uv, &defined);
  EXPECT_EQ(defined, 0);
  location->Set2DPoint(w);
  location->Get2DPoint(uv, &defined);
  EXPECT_EQ(defined, 1);
}

}  // namespace
