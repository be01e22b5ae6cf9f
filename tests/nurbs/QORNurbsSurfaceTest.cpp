/*
 * Checks that operations on NURBS surfaces keep the geometry, by comparing the changed surface
 * with an untouched copy at dense samples. The parameterised tests take their degrees and
 * rationality from one table and build the surface afresh in each test. Most checks run once along
 * U and once along V, and scale their tolerance by the size of the pole box. The tests at the end
 * use small hand-made surfaces, refused input and lowered degrees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QORNurbsShapes.h"
#include "math/QORMathFunctionXY.h"
#include "nurbs/QORDmxHomogenization.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORDmxNurbsMultiForm.h"

namespace {

using namespace nurbstest;

constexpr double kExact = 1e-12;  // of the size of the form

struct SurfaceCase {
  int degreeU;
  int degreeV;
  bool rational;
};

// Test names may hold letters, digits and underscores and must differ within the suite: {1, 3,
// true} becomes p1x3_rational.
std::string Name(const testing::TestParamInfo<SurfaceCase>& info) {
  return "p" + std::to_string(info.param.degreeU) + "x" + std::to_string(info.param.degreeV) +
         (info.param.rational ? "_rational" : "");
}

class SurfaceForms : public testing::TestWithParam<SurfaceCase> {
 protected:
  QORDmxNurbsBipar Surface() const {
    // U gets four inner knots and V three, so the directions differ even at equal degrees: 3 × 3
    // gives 9 poles in U and 10 in V. A mix-up of directions then shows in the counts.
    return MakeSurface(UnevenKnots(GetParam().degreeU, 4), UnevenKnots(GetParam().degreeV, 3),
                       GetParam().rational);
  }
  // Samples over the parameter range of a, so the order of the arguments matters when the ranges
  // differ: a piece cut from a surface has to come first.
  static double Gap(const QORMathNurbsBipar& a, const QORMathNurbsBipar& b) {
    return SurfaceGap(a, b, First(*a.GetKnotVectorU()), Last(*a.GetKnotVectorU()),
                      First(*a.GetKnotVectorV()), Last(*a.GetKnotVectorV()));
  }
};

// Degree 1 is the case where a simple inner knot already has full multiplicity; 14 tries high
// degrees, once in each direction.
const SurfaceCase kSurfaces[] = {{1, 1, false}, {1, 3, true},  {2, 5, false},  {3, 3, true},
                                 {5, 2, true},  {7, 4, false}, {14, 2, false}, {3, 14, true}};
INSTANTIATE_TEST_SUITE_P(Table, SurfaceForms, testing::ValuesIn(kSurfaces), Name);

TEST_P(SurfaceForms, InsertionElevationAndRemovalInBothDirections) {
  const QORDmxNurbsBipar original = Surface();
  const double size = SizeOf(original);
  for (int dir : {1, 2}) {
    const QORKnotVector& kv = dir == 1 ? *original.GetKnotVectorU() : *original.GetKnotVectorV();
    const int p = kv.GetDegree();
    // Falls strictly inside an arc: about 0.851 in U and 0.778 in V, both between the knots 0.675
    // and 1.125. It is therefore a new knot, and p insertions give it multiplicity p.
    const double fresh = 0.61 * First(kv) + 0.39 * Last(kv);
    QORDmxNurbsBipar s = original;
    s.KnotInsertion(dir, fresh, p);
    const bool room = kv.GetKnotMultiplicity(2) < p;  // else the insertion is capped
    if (room) s.KnotInsertion(dir, kv.GetKnot(2), 1);
    EXPECT_LE(Gap(original, s), kExact * size) << "insertion in " << dir;
    // Takes out what was put in, no more. The extra copy of knot 2 is removed under the same
    // condition as it was inserted; otherwise an original knot would be lost.
    s.KnotRemoval(dir, fresh, p);
    if (room) s.KnotRemoval(dir, kv.GetKnot(2), 1);
    // The loop below indexes both pole arrays with one counter, so a different number of poles
    // must stop the test here.
    ASSERT_EQ(s.GetNumberOfCPsU() * s.GetNumberOfCPsV(),
              original.GetNumberOfCPsU() * original.GetNumberOfCPsV());
    for (int k = 0; k < s.GetNumberOfCPsU() * s.GetNumberOfCPsV(); ++k)
      EXPECT_LE(s.GetControlPoints()[k].DistanceTo(original.GetControlPoints()[k]), kExact * size);
    QORDmxNurbsBipar raised = original;
    raised.SetDegree(dir, p + 2);
    EXPECT_LE(Gap(original, raised), kExact * size) << "elevation in " << dir;
    const QORKnotVector& rk = dir == 1 ? *raised.GetKnotVectorU() : *raised.GetKnotVectorV();
    // Raising the degree by 2 without changing the smoothness at a knot takes two more copies of
    // that knot, since smoothness is degree minus multiplicity. The end knots are left out of the
    // loop.
    for (int k = 2; k < kv.GetNumberOfKnots(); ++k)
      EXPECT_EQ(rk.GetKnotMultiplicity(k), kv.GetKnotMultiplicity(k) + 2);
    EXPECT_THROW(s.KnotInsertion(dir, First(kv) - 1.0, 1), QORError);
  }
  QORDmxNurbsBipar s = original;
  // A negative multiplicity is expected to insert nothing, leaving the number of poles as it was.
  s.KnotInsertionU(0.5 * (First(*s.GetKnotVectorU()) + Last(*s.GetKnotVectorU())), -2);
  EXPECT_EQ(s.GetNumberOfCPsU(), original.GetNumberOfCPsU());
}

TEST_P(SurfaceForms, ExplodeKeepsParametersAndGeometry) {
  const QORDmxNurbsBipar original = Surface();
  for (int dir : {1, 2}) {
    const QORKnotVector& kv = dir == 1 ? *original.GetKnotVectorU() : *original.GetKnotVectorV();
    // Lies inside an arc, at about 1.289 in U and 1.158 in V, so the cut does not fall on an
    // existing knot.
    const double cut = 0.3 * First(kv) + 0.7 * Last(kv);
    const auto pieces = original.Explode(&cut, 1, dir);
    ASSERT_EQ(pieces.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      const QORMathNurbsBipar& piece = *pieces[k];
      const QORKnotVector& pk = dir == 1 ? *piece.GetKnotVectorU() : *piece.GetKnotVectorV();
      // Each piece keeps its share of the original parameters instead of starting again at 0; this
      // is what allows it to be compared with the original at equal (u, v).
      const double low = k == 0 ? First(kv) : cut;
      const double high = k == 0 ? cut : Last(kv);
      EXPECT_DOUBLE_EQ(First(pk), low);
      EXPECT_DOUBLE_EQ(Last(pk), high);
      EXPECT_LE(Gap(piece, original), kExact * SizeOf(original));
    }
    // A cut beyond the last knot gives no pieces, not one piece holding the whole surface.
    const double outside = Last(kv) + 0.1;
    EXPECT_TRUE(original.Explode(&outside, 1, dir).empty());
  }
}

TEST_P(SurfaceForms, HomogenisationAndExchangeKeepTheSurfaces) {
  const QORDmxNurbsBipar a0 = Surface();
  // Another surface on the same box, its knots scaled and scaled back.
  const double L = 50.0 / 3.0;
  // Scaling by L and back may leave the knots a rounding error away from those of a0, so the ends
  // that homogenisation has to match need not be equal to the last bit.
  const QORKnotVector u(
      QORKnotVector(
          QORKnotVector(std::max(1, GetParam().degreeV), 0, 3, First(*a0.GetKnotVectorU()),
                        Last(*a0.GetKnotVectorU()) - First(*a0.GetKnotVectorU())),
          L, 0.0, 0.0),
      1.0 / L, 0.0, 0.0);
  // The degrees are swapped against a0, and so is the rationality below: for the case 2 × 5 this
  // surface is 5 × 2. Where the degrees differ, homogenisation has to raise one surface in U and
  // the other in V.
  const QORKnotVector v(GetParam().degreeU, 0, 2, First(*a0.GetKnotVectorV()),
                        Last(*a0.GetKnotVectorV()) - First(*a0.GetKnotVectorV()));
  const QORDmxNurbsBipar b0 = MakeSurface(u, v, !GetParam().rational);
  // Homogenisation changes both of its arguments, so it works on copies, and a0 and b0 stay as
  // references for the gaps.
  QORDmxNurbsBipar a = a0, b = b0;
  ASSERT_EQ(QORDmxHomogenization(&a, &b, 1), 0);
  ASSERT_EQ(QORDmxHomogenization(&a, &b, 2), 0);
  EXPECT_EQ(*a.GetKnotVectorU(), *b.GetKnotVectorU());
  EXPECT_EQ(*a.GetKnotVectorV(), *b.GetKnotVectorV());
  EXPECT_LE(Gap(a0, a), kExact * SizeOf(a0));
  EXPECT_LE(Gap(b0, b), kExact * SizeOf(b0));

  QORDmxNurbsBipar x = a0;
  x.ExchangeUV();
  EXPECT_EQ(*x.GetKnotVectorU(), *a0.GetKnotVectorV());
  for (double s : {0.1, 0.45, 0.9}) {
    const double uu = First(*a0.GetKnotVectorU()) +
                      s * (Last(*a0.GetKnotVectorU()) - First(*a0.GetKnotVectorU()));
    const double vv = First(*a0.GetKnotVectorV()) +
                      (1 - s) * (Last(*a0.GetKnotVectorV()) - First(*a0.GetKnotVectorV()));
    // The results are packed by threes: the point, then the U derivative from index 3, then the V
    // derivative from index 6.
    double p[30], q[30];
    a0.Eval(uu, vv, 1, p);
    x.Eval(vv, uu, 1, q);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(p[c], q[c], kExact * SizeOf(a0));
      EXPECT_NEAR(p[3 + c], q[6 + c], 1e-10 * SizeOf(a0));  // Su of one is Sv of the other
    }
  }
}

// A family of curves made from the surface, re-expressed on finer knots and given back,
// leaves the surface unchanged: the solver's change of knot vector.
TEST_P(SurfaceForms, FamilyOfCurvesRoundTrip) {
  const QORDmxNurbsBipar original = Surface();
  for (int dir : {1, 2}) {
    QORDmxNurbsBipar s = original;
    // Along direction 1 each V index of the poles gives one curve in U; along direction 2 each U
    // index gives one curve in V.
    QORDmxNurbsMultiForm family(nullptr, &s, dir, nullptr);
    const QORKnotVector& kv = dir == 1 ? *s.GetKnotVectorU() : *s.GetKnotVectorV();
    EXPECT_EQ(family.GetNumberOfForms(), dir == 1 ? s.GetNumberOfCPsV() : s.GetNumberOfCPsU());
    // Poles count from 1 and forms from 0, so pole 2 of form 1 is the surface pole (2, 2) in both
    // directions.
    EXPECT_EQ(family.GetOneControlPoint(2, 1),
              dir == 1 ? *s.GetOneControlPoint(2, 2) : *s.GetOneControlPoint(2, 2));
    std::vector<double> t;
    std::vector<int> m;
    for (int k = 1; k <= kv.GetNumberOfKnots(); ++k) {
      t.push_back(kv.GetKnot(k));
      // One more copy of each knot goes with one more degree, so the smoothness stays and the
      // finer space contains the old curves exactly. The midpoints, such as 0.35 between 0.3 and
      // 0.4, add freedom without moving the curve.
      m.push_back(kv.GetKnotMultiplicity(k) + 1);
      if (k < kv.GetNumberOfKnots())
        t.push_back(0.5 * (kv.GetKnot(k) + kv.GetKnot(k + 1))), m.push_back(1);
    }
    const QORKnotVector finer(kv.GetDegree() + 1, 0, static_cast<int>(t.size()), t.data(),
                              m.data());
    family.ChangeKnotVector(&finer);
    ASSERT_EQ(s.SetGlobal(family, dir), 0);
    EXPECT_EQ(dir == 1 ? *s.GetKnotVectorU() : *s.GetKnotVectorV(), finer);
    EXPECT_LE(Gap(original, s), kExact * SizeOf(original));
    QORDmxNurbsMultiForm wrong = MakeCurve(kv, false, 1);
    // One curve cannot fill the several rows of poles across this direction, and the answer is the
    // code 1.
    EXPECT_EQ(s.SetGlobal(wrong, dir), 1);
  }
}

// Derivative k of f in the order of QORMathFunctionXY::EvalOption, by its own call.
double Single(const QORMathFunctionXY& f, int k, double u, double v) {
  switch (k) {
    case 0:
      return f.Eval(u, v);
    case 1:
      return f.EvalFirstDerivX(u, v);
    case 2:
      return f.EvalFirstDerivY(u, v);
    case 3:
      return f.EvalSecondDerivX2(u, v);
    case 4:
      return f.EvalSecondDerivXY(u, v);
    case 5:
      return f.EvalSecondDerivY2(u, v);
    case 6:
      return f.EvalThirdDerivX3(u, v);
    case 7:
      return f.EvalThirdDerivX2Y(u, v);
    case 8:
      return f.EvalThirdDerivXY2(u, v);
    default:
      return f.EvalThirdDerivY3(u, v);
  }
}

// Every derivative of total order up to 3 against differences of the order below; the
// three functions share one evaluation and outlive the surface.
TEST_P(SurfaceForms, CoordinateFunctionsDerive) {
  std::unique_ptr<QORMathFunctionXY> f[3];
  QORDmxNurbsBipar reference = Surface();
  {
    // This surface ends with the block while the functions live on, so their evaluations below run
    // without it.
    const QORDmxNurbsBipar s = Surface();
    QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
    s.GetGlobalEquation(x, y, z);
    f[0].reset(x), f[1].reset(y), f[2].reset(z);
  }
  // Made after the surface is gone, so the duplicate too has to work from what the function itself
  // holds.
  std::unique_ptr<QORMathFunctionXY> copy(f[1]->Duplicate());
  const QORKnotVector& ku = *reference.GetKnotVectorU();
  const QORKnotVector& kv = *reference.GetKnotVectorV();
  const double h = 1e-6;
  // Derivative k is the u-difference of derivative du[k] or the v-difference of dv[k].
  const int du[10] = {-1, 0, -1, 1, 2, -1, 3, 4, 5, -1};
  const int dv[10] = {-1, -1, 0, -1, 1, 2, -1, 3, 4, 5};
  for (double s : {0.13, 0.52, 0.87})
    for (double r : {0.21, 0.66}) {
      const double u = First(ku) + s * (Last(ku) - First(ku));
      const double v = First(kv) + r * (Last(kv) - First(kv));
      // The differences reach h to either side. Near a knot they would mix two arcs, where a
      // higher derivative may jump, so such samples are skipped.
      if (ku.LocateKnot(u, 2 * h) || kv.LocateKnot(v, 2 * h)) continue;
      double frame[30];
      reference.Eval(u, v, 3, frame);
      for (int c = 0; c < 3; ++c) {
        double all[10];
        f[c]->Eval(u, v, QORMathFunctionXY::kUpToThird, all);
        for (int k = 0; k < 10; ++k) {
          // Equality to the last bit is asked here: the value from the joint call and the one from
          // its own call must come from the same computation.
          EXPECT_EQ(all[k], Single(*f[c], k, u, v));
          EXPECT_NEAR(all[k], frame[3 * k + c], 1e-12 * (1.0 + std::abs(all[k])));
          if (k == 0) continue;
          const bool alongU = du[k] >= 0;
          const int lower = alongU ? du[k] : dv[k];
          const double plus =
              alongU ? Single(*f[c], lower, u + h, v) : Single(*f[c], lower, u, v + h);
          const double minus =
              alongU ? Single(*f[c], lower, u - h, v) : Single(*f[c], lower, u, v - h);
          const double fd = (plus - minus) / (2 * h);
          // Looser than the comparison with the surface above, because a central difference
          // carries both truncation error and rounding error divided by 2h.
          EXPECT_NEAR(all[k], fd, 1e-5 * (1.0 + std::abs(fd))) << "derivative " << k << " of " << c;
        }
        double uuu, uuv, uvv, vvv;
        f[c]->EvalAllThirdDerivs(u, v, uuu, uuv, uvv, vvv);
        EXPECT_EQ(uuv, all[7]);
        EXPECT_EQ(vvv, all[9]);
      }
      EXPECT_EQ(copy->Eval(u, v), f[1]->Eval(u, v));
    }
  EXPECT_TRUE(f[0]->IsAKindOf("QORMathFunctionXY"));
}

// On a knot the functions take the arc that starts there, as the knot vector does: the
// value there is continuous, the derivative that jumps is the right one.
TEST(SurfaceFunctions, OnAKnotTakeTheArcThatStartsThere) {
  const double t[] = {0.0, 0.5, 1.0};
  const int m[] = {2, 1, 2};
  const QORKnotVector kink(1, 0, 3, t, m);
  const QORKnotVector line(1);
  // The three rows along u have x = 0, 1, 2 and z = 0, 2, 2. Over arcs of length 0.5 the slope of
  // z is 2 / 0.5 = 4 and then 0, while x has slope 2 throughout.
  const QORMathPoint poles[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 2}, {1, 1, 2}, {2, 0, 2}, {2, 1, 2}};
  const QORDmxNurbsBipar s(kink, line, poles, nullptr);
  QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  s.GetGlobalEquation(x, y, z);
  EXPECT_EQ(z->EvalFirstDerivX(0.5, 0.3), 0.0);  // the arc [0.5, 1], flat in z
  EXPECT_EQ(z->EvalFirstDerivX(0.4999, 0.3), 4.0);
  EXPECT_EQ(x->EvalFirstDerivX(1.5, 0.3), 2.0);  // the end arc extends
  // Beyond the end the last arc goes on with slope 2: 2 × 1.5 = 3. Before the start the first does
  // the same: 2 × -0.25 = -0.5.
  EXPECT_DOUBLE_EQ(x->Eval(1.5, 0.3), 3.0);
  EXPECT_DOUBLE_EQ(x->Eval(-0.25, 0.3), -0.5);
  // The functions handed out by GetGlobalEquation belong to the caller.
  delete x;
  delete y;
  delete z;
}

TEST(SurfaceFormInput, MissingPolesAndBadValues) {
  const QORKnotVector u = UnevenKnots(2);
  const QORKnotVector v = UnevenKnots(3);
  QORDmxNurbsBipar s = MakeSurface(u, v, false);
  // Pole indices run from 1 to the number of poles, so 0 and one past the end are both outside.
  EXPECT_EQ(s.GetOneControlPoint(0, 1), nullptr);
  EXPECT_EQ(s.GetOneControlPoint(s.GetNumberOfCPsU() + 1, 1), nullptr);
  EXPECT_EQ(s.GetOneControlPoint(1, s.GetNumberOfCPsV() + 1), nullptr);
  EXPECT_EQ(s.SetOneControlPoint(1, 0, {}), 1);
  EXPECT_EQ(s.SetOneControlPoint(2, 3, {1, 2, 3}), 0);
  // Pole (2, 3) counted from 1 is (1, 2) counted from 0, hence the index 1 * nV + 2.
  EXPECT_EQ(s.GetControlPoints()[1 * s.GetNumberOfCPsV() + 2], QORMathPoint(1, 2, 3));
  std::vector<QORMathPoint> poles(u.GetNumberOfVertices() * v.GetNumberOfVertices());
  poles[3].SetX(std::nan(""));
  EXPECT_THROW(QORDmxNurbsBipar(u, v, poles.data(), nullptr), QORError);
  // Directions are 1 for U and 2 for V; 3 is neither.
  EXPECT_THROW(s.SetDegree(3, 2), QORError);
  // The value lies below the first knot 0.3, so there is no such knot to remove.
  EXPECT_THROW(s.KnotRemovalU(0.123456, 1), QORError);
}

// The solver sets 2 or 5 on any surface and then zeroes the poles: lowering must give
// valid multiplicities; a raised surface lowered back is the surface again.
TEST(SurfaceFormLowering, ValidKnotsAndARaisedSurfaceRecovered) {
  const QORDmxNurbsBipar low = MakeSurface(UnevenKnots(2), UnevenKnots(3), true);
  QORDmxNurbsBipar s = low;
  s.SetDegreeU(5);
  s.SetDegreeV(6);
  s.SetDegreeU(2);
  s.SetDegreeV(3);
  EXPECT_EQ(*s.GetKnotVectorU(), *low.GetKnotVectorU());
  EXPECT_EQ(*s.GetKnotVectorV(), *low.GetKnotVectorV());
  // The tolerance is 1e-9 of the size, wider than the 1e-12 used for operations that go one way,
  // as this surface was raised by three degrees and lowered again in each direction.
  EXPECT_LE(SurfaceGap(low, s, First(*low.GetKnotVectorU()), Last(*low.GetKnotVectorU()),
                       First(*low.GetKnotVectorV()), Last(*low.GetKnotVectorV())),
            1e-9 * SizeOf(low));
  QORDmxNurbsBipar any = MakeSurface(UnevenKnots(7), UnevenKnots(9), false);
  any.SetDegreeU(2);
  any.SetDegreeV(2);
  for (const QORKnotVector* kv : {any.GetKnotVectorU(), any.GetKnotVectorV()}) {
    EXPECT_EQ(kv->GetDegree(), 2);
    // The end knots are left out, since clamped ends have multiplicity degree + 1 = 3 and would
    // break the upper limit of 2.
    for (int k = 2; k < kv->GetNumberOfKnots(); ++k) {
      EXPECT_GE(kv->GetKnotMultiplicity(k), 1);
      EXPECT_LE(kv->GetKnotMultiplicity(k), 2);
    }
  }
}

}  // namespace
