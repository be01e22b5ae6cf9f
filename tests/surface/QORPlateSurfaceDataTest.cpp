// The plate surface against its definition S + D (formula of the initial surface, the
// plate function evaluated apart), against differences, through its stream, its copies and
// its motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "GeoPlate/src/surface/QORPlateSurfaceData.h"
#include "GeoPlate/src/surface/QORPlateSurfaceFunction.h"
#include "engines/QORMathPlateFunction.h"
#include "engines/QORMathPlatePPCArray.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORCloneManager.h"
#include "geometry/QORForeignSurface.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORHYXStreamAttribute.h"
#include "geometry/QORPoint.h"
#include "support/QORTestShapes.h"
#include "support/QORTestSupport.h"
#include "system/QORError.h"
#include "system/QORHYXStream.h"

namespace {

// A plate of degree 4 over [−10, 10]²: a bump and a slope, met at 16 points.
QORHolder<QORIMathPlatePPCArray> BumpPinpoints() {
  // The 18 entries are the 4 × 4 grid of values plus the two derivative constraints set after it.
  // k runs from 0 to 17, so a further constraint needs a larger array here.
  auto pins = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(18));
  int k = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The grid lies at −9, −3, 3 and 9 in both directions, inside the limits ±10 used by Make.
      const double u = -9.0 + 6.0 * i, v = -9.0 + 6.0 * j;
      // The target has parts in x, y and z that differ from each other, so a mix-up of coordinates
      // shows. At (−9, −9) it is (−0.45, 0.27, 0.5 e^−3.24 ≈ 0.02); at (3, 3) the z part is 0.5
      // e^−0.36 ≈ 0.35.
      const QORMathVector t(0.05 * v, -0.03 * u, 0.5 * std::exp(-(u * u + v * v) / 50.0));
      pins->SetPinpointConstraint(k++, {{u, v}, t, 0, 0});
    }
  // The last two integers are the orders of derivation in u and v: 0, 0 in the grid fixes a value,
  // 1, 0 here fixes the slope in u, and 0, 1 below the slope in v.
  pins->SetPinpointConstraint(k++, {{1.0, 2.0}, {0, 0, 0.1}, 1, 0});
  pins->SetPinpointConstraint(k++, {{-2.0, 1.0}, {0.02, 0, -0.1}, 0, 1});
  return pins;
}

// googletest builds a new fixture for each test, so object and reference counts start afresh.
// Members are destroyed in reverse order: the solver goes before the pins it was handed by bare
// pointer, and the factory goes last. Surfaces in the factory thus outlive the solver, which works
// because an attribute keeps a plate function of its own.
struct PlateSurface : testing::Test {
  QORGeoFactory factory;
  qortest::Saddle* saddle = factory.Create<qortest::Saddle>(0.05, 10.0);
  QORHolder<QORIMathPlatePPCArray> pins = BumpPinpoints();
  QORMathPlateSolver solver;
  // Borrowed from the solver and valid while it lives; null until SetUp has solved the plate.
  const QORMathPlateFunction* plate = nullptr;
  void SetUp() override {
    solver.AddPinpointArray(pins.get());
    // 0 means solved. A fatal failure here makes googletest skip the test body, so no test runs
    // with a null plate.
    ASSERT_EQ(solver.Solve(4, 1.0), 0);
    plate = solver.GetPlateFunction();
  }
  // The surface takes ownership of the attribute, and the factory owns the surface. The limits are
  // those of the saddle, [−10, 10]². A tolerance of 0 evaluates the plate function itself, while a
  // positive one such as 1e-6 goes through a separate evaluation form.
  QORForeignSurface* Make(double iTolerance, QORSurface* iOn = nullptr) {
    return factory.CreateForeignSurface(std::make_unique<QORPlateSurfaceData>(
        -10.0, -10.0, 10.0, 10.0, iOn ? iOn : saddle, plate, iTolerance));
  }
  // The cast is unchecked: pass only surfaces whose data is a QORPlateSurfaceData, such as those
  // from Make or their moved images.
  static QORPlateSurfaceData& Data(const QORForeignSurface* s) {
    return *static_cast<QORPlateSurfaceData*>(s->GetData());
  }
};

// None of these is a pinpoint, so the plate is read between its constraints. The last one is close
// to a corner, yet −9.9 − 1e-4 is still inside the limits, as the difference test needs.
const QORSurParam kProbes[] = {{0.3, -4.1}, {7.7, 2.2}, {-5.5, 8.9}, {-9.9, -9.9}};

// Equality is exact on purpose: the expected value adds the same two terms, surface and
// displacement, with the same single rounding. Summing them in another order, or an evaluation
// form that only approximates the function, would fail here although the tolerance is 1e-6.
TEST_F(PlateSurface, IsTheInitialSurfacePlusTheDisplacement) {
  const QORForeignSurface* s = Make(1e-6);
  for (const QORSurParam p : kProbes) {
    QORSurfaceFrame f, g;
    s->EvalFrame(p.GetParamU(), p.GetParamV(), 3, f);
    saddle->EvalFrame(p.GetParamU(), p.GetParamV(), 3, g);
    const double u = p.GetParamU(), v = p.GetParamV();
    auto d = [&](int i, int j) { return plate->EvalDerivative(u, v, i, j); };
    EXPECT_EQ(f.S, g.S + d(0, 0));
    // got and want list the nine derivatives in the same order, and the index printed on failure
    // counts along it: 3 is Suv, 8 is Svvv.
    const QORMathVector got[] = {f.Su, f.Sv, f.Suu, f.Suv, f.Svv, f.Suuu, f.Suuv, f.Suvv, f.Svvv};
    const QORMathVector want[] = {g.Su + d(1, 0),   g.Sv + d(0, 1),   g.Suu + d(2, 0),
                                  g.Suv + d(1, 1),  g.Svv + d(0, 2),  g.Suuu + d(3, 0),
                                  g.Suuv + d(2, 1), g.Suvv + d(1, 2), g.Svvv + d(0, 3)};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], want[k]) << k;
  }
}

// Each derivative is compared with a central difference of the one an order below, so nothing is
// differenced twice. With h = 1e-4 the truncation error is about h²/6 ≈ 2e-9 times a derivative
// two orders higher, and rounding adds roughly 1e-11 for values near 10; both stay well under the
// bound of 1e-6.
TEST_F(PlateSurface, DerivativesMatchDifferences) {
  const QORForeignSurface* s = Make(1e-6);
  const double h = 1e-4;
  for (const QORSurParam p : kProbes) {
    const double u = p.GetParamU(), v = p.GetParamV();
    QORSurfaceFrame f, pu, mu, pv, mv;
    s->EvalFrame(u, v, 3, f);
    s->EvalFrame(u + h, v, 3, pu);
    s->EvalFrame(u - h, v, 3, mu);
    s->EvalFrame(u, v + h, 3, pv);
    s->EvalFrame(u, v - h, 3, mv);
    auto check = [&](const QORMathVector& exact, const QORMathVector& plus,
                     const QORMathVector& minus, const char* what) {
      const QORMathVector fd = (plus - minus) / (2 * h);
      // The 1 + norm makes the bound absolute for derivatives near zero and relative for large
      // ones.
      EXPECT_LE((exact - fd).Norm(), 1e-6 * (1 + exact.Norm())) << what;
    };
    // Subtracting the origin turns the points into the vectors that check takes.
    check(f.Su, pu.S - QORMathPoint(), mu.S - QORMathPoint(), "Su");
    check(f.Sv, pv.S - QORMathPoint(), mv.S - QORMathPoint(), "Sv");
    check(f.Suu, pu.Su, mu.Su, "Suu");
    check(f.Suv, pv.Su, mv.Su, "Suv");
    check(f.Svv, pv.Sv, mv.Sv, "Svv");
    check(f.Suuu, pu.Suu, mu.Suu, "Suuu");
    check(f.Suuv, pv.Suu, mv.Suu, "Suuv");
    check(f.Suvv, pu.Svv, mu.Svv, "Suvv");
    check(f.Svvv, pv.Svv, mv.Svv, "Svvv");
  }
}

// The coordinate functions of a local equation give the attribute's point and its
// derivatives, whatever the two integers, and let the surface go when they go.
TEST_F(PlateSurface, LocalEquationIsTheSurfaceCoordinateByCoordinate) {
  QORForeignSurface* s = Make(1e-6);
  const QORPlateSurfaceData& data = Data(s);
  const QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  const QORMathFunctionXY *x2 = nullptr, *y2 = nullptr, *z2 = nullptr;
  // Read after Make, so that whatever the attribute itself holds on the saddle is part of the
  // baseline and the later counts show the local equations alone.
  const auto references = saddle->GetRefCount();
  data.CreateLocalEquation(0, 0, x, y, z);
  data.CreateLocalEquation(3, -7, x2, y2, z2);
  // Two equations of three coordinates make six functions; each accounts for one coordinate
  // function taken from the saddle and one reference on it.
  EXPECT_EQ(saddle->GetCoordinateFunctionsTaken(), 6);
  EXPECT_EQ(saddle->GetRefCount(), references + 6);
  // The caller owns the functions it receives. Keeping them in the order x, y, z, x2, y2, z2 makes
  // own[c] and own[c + 3] the same coordinate from the two calls.
  std::unique_ptr<const QORMathFunctionXY> own[] = {
      std::unique_ptr<const QORMathFunctionXY>(x),  std::unique_ptr<const QORMathFunctionXY>(y),
      std::unique_ptr<const QORMathFunctionXY>(z),  std::unique_ptr<const QORMathFunctionXY>(x2),
      std::unique_ptr<const QORMathFunctionXY>(y2), std::unique_ptr<const QORMathFunctionXY>(z2)};
  EXPECT_STREQ(x->IsA(), "QORPlateSurfaceFunction");
  EXPECT_EQ(x->IsAKindOf("QORPlateSurfaceFunction"), 0);
  EXPECT_EQ(x->IsOption(0), 0);
  for (const QORSurParam p : kProbes) {
    const double u = p.GetParamU(), v = p.GetParamV();
    QORSurfaceFrame f;
    s->EvalFrame(u, v, 3, f);
    for (int c = 0; c < 3; ++c) {
      const QORMathFunctionXY& e = *own[c];
      EXPECT_EQ(e.Eval(u, v), f.S[c]);
      EXPECT_EQ(own[c + 3]->Eval(u, v), f.S[c]);
      EXPECT_EQ(e.EvalFirstDerivX(u, v), f.Su[c]);
      EXPECT_EQ(e.EvalFirstDerivY(u, v), f.Sv[c]);
      EXPECT_EQ(e.EvalSecondDerivX2(u, v), f.Suu[c]);
      EXPECT_EQ(e.EvalSecondDerivXY(u, v), f.Suv[c]);
      EXPECT_EQ(e.EvalSecondDerivY2(u, v), f.Svv[c]);
      // Third orders: the attribute takes them from the function itself, these from the
      // evaluation form, which is here an exact view of it.
      EXPECT_EQ(e.EvalThirdDerivX3(u, v), f.Suuu[c]);
      EXPECT_EQ(e.EvalThirdDerivX2Y(u, v), f.Suuv[c]);
      EXPECT_EQ(e.EvalThirdDerivXY2(u, v), f.Suvv[c]);
      EXPECT_EQ(e.EvalThirdDerivY3(u, v), f.Svvv[c]);
    }
  }
  std::unique_ptr<QORMathFunctionXY> copy(own[2]->Duplicate());
  EXPECT_EQ(copy->Eval(1.0, 2.0), own[2]->Eval(1.0, 2.0));
  // The copy has to go before the counts are compared, since anything it holds on the saddle would
  // show in them.
  copy.reset();
  for (auto& f : own) f.reset();
  EXPECT_EQ(saddle->GetCoordinateFunctionsTaken(), 0);
  EXPECT_EQ(saddle->GetRefCount(), references);
}

// The local equation holds what it evaluates: the caller may keep it after the plate
// surface that made it is removed, and it still gives that surface's coordinates.
TEST_F(PlateSurface, LocalEquationOutlivesItsSurface) {
  QORForeignSurface* s = Make(0.0);
  const QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  Data(s).CreateLocalEquation(0, 0, x, y, z);
  std::unique_ptr<const QORMathFunctionXY> own[] = {std::unique_ptr<const QORMathFunctionXY>(x),
                                                    std::unique_ptr<const QORMathFunctionXY>(y),
                                                    std::unique_ptr<const QORMathFunctionXY>(z)};
  // The positions are taken while the surface exists; after Remove, s must not be used and the
  // functions are compared with these values.
  std::vector<QORMathPoint> before;
  for (const QORSurParam p : kProbes) before.push_back(s->EvalPoint(p));
  factory.Remove(s);
  for (std::size_t k = 0; k < before.size(); ++k) {
    const double u = kProbes[k].GetParamU(), v = kProbes[k].GetParamV();
    EXPECT_EQ(own[0]->Eval(u, v), before[k].GetX());
    EXPECT_EQ(own[1]->Eval(u, v), before[k].GetY());
    EXPECT_EQ(own[2]->Eval(u, v), before[k].GetZ());
  }
}

// A freshly created plate function, with nothing set in it, displaces by zero, and adding zero
// changes no bit, so the comparison is exact. The three checks cross coordinates with orders: z by
// value, x by its mixed second derivative, y by a third derivative.
TEST_F(PlateSurface, AZeroDisplacementGivesTheInitialSurfaceExactly) {
  auto zero = QORHolder<QORMathPlateFunction>::Adopt(CreateQORMathPlateFunction());
  QORPlateSurfaceData data(-10, -10, 10, 10, saddle, zero.get(), 0.0);
  const QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  data.CreateLocalEquation(0, 0, x, y, z);
  const QORMathFunctionXY *sx = nullptr, *sy = nullptr, *sz = nullptr;
  saddle->TakeCoordinateFunctions(sx, sy, sz);
  for (const QORSurParam p : kProbes) {
    const double u = p.GetParamU(), v = p.GetParamV();
    EXPECT_EQ(z->Eval(u, v), sz->Eval(u, v));
    EXPECT_EQ(x->EvalSecondDerivXY(u, v), sx->EvalSecondDerivXY(u, v));
    EXPECT_EQ(y->EvalThirdDerivY3(u, v), sy->EvalThirdDerivY3(u, v));
  }
  // The two sets end differently: the saddle's own functions are lent and go back through this
  // call, whereas those of the local equation belong to the caller and are deleted.
  saddle->GiveBackCoordinateFunctions();
  delete x, delete y, delete z;
}

// The pointers tell the forms apart: at tolerance 0 the evaluation function is the plate function
// itself, at 1e-5 it is a separate object.
TEST_F(PlateSurface, ToleranceDecidesTheEvaluationForm) {
  const QORPlateSurfaceData exact(-1, -1, 1, 1, saddle, plate, 0.0);
  EXPECT_EQ(exact.GetEvaluationFunction(), exact.GetPlateFunction());
  const QORPlateSurfaceData viewed(-1, -1, 1, 1, saddle, plate, 1e-5);
  EXPECT_NE(viewed.GetEvaluationFunction(), viewed.GetPlateFunction());
  // Each keeps a function of its own, not the solver's.
  EXPECT_NE(exact.GetPlateFunction(), plate);
  EXPECT_NE(viewed.GetPlateFunction(), exact.GetPlateFunction());
  // The hand-over and the tolerance form each come with the one reference that the
  // attribute holds (the form, a view, holds one more on the function it reads).
  EXPECT_EQ(exact.GetPlateFunction()->GetRefCount(), 1u);
  EXPECT_EQ(viewed.GetEvaluationFunction()->GetRefCount(), 1u);
  EXPECT_EQ(viewed.GetPlateFunction()->GetRefCount(), 2u);
  // The solver's function is copied and not shared, so its count is still 1 after both
  // constructions.
  EXPECT_EQ(plate->GetRefCount(), 1u);
}

// The four bounds all differ, so swapping u with v or low with high would show. The integers
// passed for the internal limits do not alter the answer.
TEST_F(PlateSurface, LimitsAndTheAnswersOfASurfaceWithoutKnots) {
  QORPlateSurfaceData data(-3, -2, 4, 5, saddle, plate, 1e-6);
  QORSurLimits limits, max, internal;
  data.GetLimits(limits);
  data.GetMaxLimits(max);
  data.GetInternalMaxLimits(7, -1, internal);
  EXPECT_EQ(limits, QORSurLimits(QORSurParam(-3, -2), QORSurParam(4, 5)));
  EXPECT_EQ(max, limits);
  EXPECT_EQ(internal, limits);
  data.SetLimits(QORSurLimits(QORSurParam(0, 1), QORSurParam(2, 3)));
  data.GetLimits(limits);
  EXPECT_EQ(limits, QORSurLimits(QORSurParam(0, 1), QORSurParam(2, 3)));
  // Starts away from zero to prove that Extrapolate writes the extension really made, which is
  // none; the null pointer further down shows that this output may be omitted.
  QORMathVector2D done(5.0, 5.0);
  EXPECT_EQ(data.Extrapolate(QORMathVector2D(1.0, 1.0), &done), 0);
  EXPECT_EQ(done, QORMathVector2D(0.0, 0.0));
  EXPECT_EQ(data.Extrapolate(QORMathVector2D(1.0, 1.0), nullptr), 0);
  EXPECT_EQ(data.GetKnotVectorU(), nullptr);
  EXPECT_EQ(data.GetKnotVectorV(), nullptr);
  EXPECT_EQ(data.IsPeriodicU() + data.IsPeriodicV(), 0);
  EXPECT_EQ(data.IsConfused(QORMathTransformation(), saddle, nullptr), 0);
}

// A clone shares the initial surface and holds a function of its own: moving it moves its
// displacement alone, and the original stays where it was.
TEST_F(PlateSurface, CloneMovesAloneAndMovesItsDisplacement) {
  QORForeignSurface* original = Make(1e-6);
  const QORMathTransformation turn =
      QORMathTransformation::FromEulerAngles(0.4, 0.2, -0.9, QORMathPoint(1, 2, 3));
  QORTransfoManager moves(turn, 50, &factory);
  moves.Add(original);
  ASSERT_EQ(moves.Run(), 0);
  auto* moved = dynamic_cast<QORForeignSurface*>(moves.ReadImage(original));
  ASSERT_NE(moved, nullptr);
  // The initial surface is shared, so the move must leave it in place: turning it would also shift
  // the original. The moved surface is therefore S + turn · D and not the rigid image of S + D.
  EXPECT_EQ(Data(moved).GetInitialSurface(), saddle);
  for (const QORSurParam p : kProbes) {
    const QORMathPoint s = saddle->EvalPoint(p);
    const QORMathVector d = plate->EvalValue(p.GetParamU(), p.GetParamV());
    EXPECT_LE(moved->EvalPoint(p).DistanceTo(s + turn * d), 1e-12);
    // The original must match to the last bit, while the moved one is allowed 1e-12 because its
    // function was transformed before evaluation and the expected value turns the displacement
    // afterwards.
    EXPECT_EQ(original->EvalPoint(p), s + d);
    QORMathVector su, sv, msu, msv;
    original->EvalFirstDeriv(p, su, sv);
    moved->EvalFirstDeriv(p, msu, msv);
    // su less the plate's u derivative is the saddle's own Su; what msu has beyond that must be
    // the turned derivative of the displacement.
    EXPECT_LE((msu - (su - plate->EvalDerivative(p.GetParamU(), p.GetParamV(), 1, 0)) -
               turn * plate->EvalDerivative(p.GetParamU(), p.GetParamV(), 1, 0))
                  .Norm(),
              1e-12);
  }
  QORTransfoManager still(QORMathTransformation(), 50, &factory);
  QORCloneManager clones(&factory, 1);
  // Clone hands over an attribute that belongs to the caller. It is then moved by the identity,
  // which has to leave its points exactly equal to the original's.
  std::unique_ptr<QORForeignGeometryData> copy(Data(original).Clone(clones));
  auto& same = static_cast<QORPlateSurfaceData&>(*copy);
  same.Move3D(still);
  QORMathPoint a, b;
  same.EvalPoint(kProbes[1], a);
  Data(original).EvalPoint(kProbes[1], b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(same.GetTolerance(), 1e-6);
  EXPECT_NE(same.GetPlateFunction(), Data(original).GetPlateFunction());
}

// Stream then UnStream into an empty attribute linked to the same surface: the same
// limits, function and tolerance, and an evaluation form rebuilt.
TEST_F(PlateSurface, StreamRoundTripEvaluatesAlike) {
  const QORForeignSurface* s = Make(2e-5);
  QORHYXStream stream;
  Data(s).Stream(stream);
  QORHYXStream reader(stream.GetBytes());
  QORPlateSurfaceData back;
  // The record does not contain the initial surface, so the link has to be added before UnStream.
  back.AddLink(saddle);
  back.UnStream(reader);
  EXPECT_EQ(back.GetInitialSurface(), saddle);
  EXPECT_EQ(back.GetTolerance(), 2e-5);
  EXPECT_NE(back.GetEvaluationFunction(), back.GetPlateFunction());
  QORSurLimits a, b;
  back.GetLimits(a);
  Data(s).GetLimits(b);
  EXPECT_EQ(a, b);
  for (const QORSurParam p : kProbes) {
    QORMathPoint x, y;
    // The first four entries take the third derivatives of the attribute read back, the last four
    // those of the source, hence the comparison of k with k + 4.
    QORMathVector u1, v1, u2, v2, t[8];
    back.EvalPoint(p, x);
    Data(s).EvalPoint(p, y);
    EXPECT_EQ(x, y);
    back.EvalFirstDeriv(p, u1, v1);
    Data(s).EvalFirstDeriv(p, u2, v2);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(v1, v2);
    back.EvalThirdDeriv(p, t[0], t[1], t[2], t[3]);
    Data(s).EvalThirdDeriv(p, t[4], t[5], t[6], t[7]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t[k], t[k + 4]);
  }
}

// An attribute without function writes its limits, two zero counts and its tolerance.
TEST(PlateSurfaceRecord, WithoutFunctionHoldsLimitsTwoZeroCountsAndTolerance) {
  QORPlateSurfaceData empty;
  QORHYXStream stream;
  empty.Stream(stream);
  QORHYXStream reader(stream.GetBytes());
  // Both variables start at 1 so that a read which leaves them untouched cannot pass for a zero.
  double d = 1.0;
  std::int32_t n = 1;
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(reader.ReadDouble(d));
    EXPECT_EQ(d, 0.0);
  }
  ASSERT_TRUE(reader.ReadLong(n));
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(reader.ReadLong(n));
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(reader.ReadDouble(d));
  EXPECT_EQ(d, 0.0);
  // Nothing follows the tolerance: the record is four doubles, two 32-bit counts and one double,
  // 48 bytes.
  EXPECT_FALSE(reader.ReadDouble(d));
}

// A record cut short, or whose counts or function are corrupt, is refused with a QORError
// and leaves the attribute as it was.
TEST_F(PlateSurface, RefusesTruncatedAndCorruptRecords) {
  const QORForeignSurface* s = Make(1e-6);
  QORHYXStream stream;
  Data(s).Stream(stream);
  const std::vector<std::uint8_t> bytes = stream.GetBytes();
  QORHYXStream layout(bytes);
  layout.Advance(4 * sizeof(double));
  std::int32_t integers = 0;
  layout.ReadLong(integers);
  // Offsets into the record: the four limits fill bytes 0 to 31, the count of integers is at 32,
  // the integers start at 36, and the count of doubles follows them at 36 + 4 · integers. The
  // number of integers is read from the record, so the offsets follow the plate's size.
  const std::size_t countAt = 4 * sizeof(double), tagAt = countAt + sizeof(std::int32_t);
  const std::size_t doublesCountAt = tagAt + integers * sizeof(std::int32_t);

  // Each record meets a new target, linked to the saddle so that a missing surface cannot be the
  // cause of the refusal. A null function and a zero tolerance are the default state, which shows
  // that nothing was stored before the error.
  auto refused = [&](std::vector<std::uint8_t> record, const char* what) {
    QORPlateSurfaceData target;
    target.AddLink(saddle);
    QORHYXStream reader(std::move(record));
    EXPECT_THROW(target.UnStream(reader), QORError) << what;
    EXPECT_EQ(target.GetPlateFunction(), nullptr) << what;
    EXPECT_EQ(target.GetTolerance(), 0.0) << what;
  };
  // The cuts fall in different fields: an empty record, the middle of the second limit, inside the
  // count of integers, after two integers, halfway through the fifth double, and one byte before
  // the end of the tolerance.
  for (std::size_t cut : {std::size_t(0), std::size_t(12), countAt + 2, tagAt + 8,
                          doublesCountAt + 40, bytes.size() - 1})
    refused(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut), "truncated");
  auto patch = [&](std::size_t at, std::int32_t value) {
    std::vector<std::uint8_t> b = bytes;
    std::memcpy(&b[at], &value, sizeof value);
    return b;
  };
  refused(patch(countAt, -3), "negative count");
  // 2^30 integers of 4 bytes and 2^29 doubles of 8 bytes both make 2^32 bytes, a size that wraps
  // to 0 in 32-bit arithmetic. The count has to be held against the bytes left without such a
  // product.
  refused(patch(countAt, 1 << 30), "count beyond the record");
  refused(patch(doublesCountAt, 1 << 29), "doubles beyond the record");
  refused(patch(tagAt, 12345), "not a plate function");
  refused(patch(tagAt + 2 * sizeof(std::int32_t), 40), "degree");
  {  // orders of a centre so large that their sum overflows an int
    std::vector<std::uint8_t> b = patch(tagAt + 4 * sizeof(std::int32_t), 1593835520);
    // 1593835520 + 1610614646 = 3204450166 exceeds 2147483647 and would wrap to −1090517130 in 32
    // bits, so a test of the sum against an upper bound alone would let the pair through.
    const std::int32_t second = 1610614646;
    std::memcpy(&b[tagAt + 5 * sizeof(std::int32_t)], &second, sizeof second);
    refused(std::move(b), "centre orders overflowing");
  }
  QORPlateSurfaceData unlinked;  // a record needs its initial surface
  QORHYXStream reader(bytes);
  EXPECT_THROW(unlinked.UnStream(reader), QORError);
}

// Through the kernel's attribute reader a refused record is a null answer with its reason
// on the trace channel, never an error thrown at the caller: the stream goes back to where
// the record began and the link it restored leaves the target factory.
TEST_F(PlateSurface, ModelReaderAnswersNullForARefusedRecord) {
  ASSERT_NE(QORHYXAttributeDef::Find("QORPlateSurfaceData"), nullptr);
  QORGeoFactory source;
  QORPoint* marker = source.CreateCartesianPoint({1, 2, 3});
  QORHYXStream model;
  // A non-zero start lets the test tell a return to the start of the attribute from a rewind to
  // the start of the stream.
  model.WriteLong(77);  // what precedes the attribute in the model
  const std::size_t start = model.GetBytes().size();
  model.WriteString("QORPlateSurfaceData");
  model.WriteLong(1);
  ASSERT_TRUE(QORHYXStream::GetGeometryCodec()->Write(model, *marker));
  // The name, the number of links and the link itself come before the attribute's own bytes, so
  // offsets inside the record count from here.
  const std::size_t recordAt = model.GetBytes().size();
  Data(Make(1e-6)).Stream(model);
  const std::vector<std::uint8_t> whole = model.GetBytes();

  std::vector<std::uint8_t> corrupt = whole;
  const std::int32_t negative = -3;
  std::memcpy(&corrupt[recordAt + 4 * sizeof(double)], &negative, sizeof negative);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } records[] = {{"truncated", {whole.begin(), whole.end() - 5}}, {"corrupt count", corrupt}};
  for (const auto& record : records) {
    // A new factory for each record makes the final count of live objects cover this load alone.
    // It is set on the reader before Load, which rebuilds the link in it.
    QORGeoFactory target;
    QORHYXStream reader(record.bytes);
    reader.SetFactory(&target);
    reader.Advance(start);
    qortest::TraceCapture trace;
    QORHYXStreamAttribute* loaded = nullptr;
    EXPECT_NO_THROW(loaded = QORHYXStreamAttribute::Load(reader)) << record.name;
    EXPECT_EQ(loaded, nullptr) << record.name;
    // Does nothing for the expected null, and frees the attribute should the expectation above
    // have failed.
    delete loaded;
    EXPECT_NE(trace.Text().find("*** ERROR : attribute QORPlateSurfaceData not read: "
                                "QORPlateSurfaceData: "),
              std::string::npos)
        << record.name << ": " << trace.Text();
    EXPECT_EQ(reader.Tell(), start) << record.name;
    EXPECT_EQ(target.GetNumberOfLiveObjects(), 0) << record.name;
  }
}

// EXPECT_DEATH runs its statement in a child process, so an assertion that ends the run leaves
// this test and its fixture intact.
TEST_F(PlateSurface, BrokenPreconditionsEndTheRun) {
  EXPECT_DEATH(QORPlateSurfaceData(0, 0, 1, 1, nullptr, plate, 0.0),
               "AssertionFailed:NULL!=iSurfInit");
  EXPECT_DEATH(QORPlateSurfaceData(0, 0, 1, 1, saddle, nullptr, 0.0),
               "AssertionFailed:NULL!=iPlateDeform");
  // Building an attribute without a function is allowed; evaluating it is what breaks the
  // precondition. The same holds for a coordinate function whose plate is null.
  const QORPlateSurfaceData empty;
  QORMathPoint point;
  EXPECT_DEATH(empty.EvalPoint({0, 0}, point), "AssertionFailed:NULL!=_QPlateFunc");
  EXPECT_DEATH(QORPlateSurfaceFunction(nullptr, plate, 1), "AssertionFailed:NULL!=iSurfInit");
  const QORPlateSurfaceFunction unplated(saddle, nullptr, 2);
  EXPECT_DEATH(unplated.Eval(0.0, 0.0), "AssertionFailed:NULL!=_PlateFunc");
}

TEST(PlateSurfaceRegistration, IsRegisteredOnceInItsDomain) {
  // The initialisation may be called repeatedly: the second call must give the same non-zero
  // identifier instead of registering the class again.
  const short first = QORPlateSurfaceData::QORHYXAttrIdSecureInit();
  EXPECT_NE(first, 0);
  EXPECT_EQ(QORPlateSurfaceData::QORHYXAttrIdSecureInit(), first);
  const QORHYXAttributeDef* def = QORHYXAttributeDef::Find("QORPlateSurfaceData");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def, QORPlateSurfaceData::QORPlateSurfaceDataDef);
  EXPECT_EQ(def->GetDomain(), "AIXGEOPLATE");
  EXPECT_TRUE(def->IsAKindOf(QORForeignSurfaceData::_UAID.GetDef()));
  EXPECT_EQ(QORPlateSurfaceData::GetId(), QORPlateSurfaceData().GetHYXAttrId());
  // Create returns the new attribute through its base type and leaves it to the caller; the cast
  // proves that the definition builds the right class.
  std::unique_ptr<QORHYXStreamAttribute> made(def->Create());
  EXPECT_NE(dynamic_cast<QORPlateSurfaceData*>(made.get()), nullptr);
}

}  // namespace
