/*
 * Runs the curve operations (knot insertion and removal, degree change, splitting, homogenisation,
 * inversion) and compares the result with an untouched copy of the same curve. Most tests take
 * degree, rationality and number of forms from kCurves, change a copy and measure the gap relative
 * to the size of the curve. Exact operations must stay within kExact; those that approximate are
 * held only to what they keep, such as the end poles or the curve away from a removed knot. Poles
 * and knots are numbered from 1, forms from 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QORNurbsShapes.h"
#include "math/QORMathFunctionX.h"
#include "math/QORMathPolynomX.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORDmxHomogenization.h"
#include "nurbs/QORDmxNurbsMultiForm.h"

namespace {

using namespace nurbstest;

constexpr double kExact = 1e-12;  // of the size of the form

struct CurveCase {
  int degree;
  bool rational;
  int forms;
};

std::string Name(const testing::TestParamInfo<CurveCase>& info) {
  return "p" + std::to_string(info.param.degree) + (info.param.rational ? "_rational" : "") +
         "_forms" + std::to_string(info.param.forms);
}

class CurveForms : public testing::TestWithParam<CurveCase> {
 protected:
  // Every call builds the curve anew; CoordinateFunctionsDeriveAndExtend relies on two calls
  // giving the same curve.
  QORDmxNurbsMultiForm Curve() const {
    return MakeCurve(UnevenKnots(GetParam().degree), GetParam().rational, GetParam().forms);
  }
};

const CurveCase kCurves[] = {{1, false, 1},  {2, true, 1}, {3, false, 2}, {3, true, 1},
                             {5, false, 1},  {5, true, 3}, {8, true, 1},  {11, false, 1},
                             {14, false, 1}, {14, true, 2}};
INSTANTIATE_TEST_SUITE_P(Table, CurveForms, testing::ValuesIn(kCurves), Name);

TEST_P(CurveForms, KnotInsertionKeepsTheCurve) {
  const QORDmxNurbsMultiForm original = Curve();
  // This refers to the knot vector inside the original, so the changes must go to the copy c, or
  // the expected values would change with them.
  const QORKnotVector& kv = *original.GetKnotVector();
  const int p = original.GetDegree();
  QORDmxNurbsMultiForm c = original;
  const double fresh = 0.37 * First(kv) + 0.63 * Last(kv);
  c.KnotInsertion(fresh, 2);
  c.KnotInsertion(kv.GetKnot(3), p + 4);  // capped at the degree
  const double more[] = {First(kv) + 1e-3, Last(kv) - 0.07};
  const int mults[] = {1, p};
  c.MultipleKnotInsertion(more, mults, 2);
  c.KnotInsertion(kv.GetKnot(2), 0);  // nothing
  EXPECT_LE(CurveGap(original, c, First(kv), Last(kv)), kExact * SizeOf(original));
  EXPECT_EQ(
      c.GetKnotVector()->GetKnotMultiplicity(c.GetKnotVector()->LocateKnot(kv.GetKnot(3), 0.0)), p);
  // One new pole for each knot really inserted. For p = 3 and a simple knot 3 that is 2 + 2 + 1 +
  // 3 = 8; at p = 1 the double insertion counts only once.
  EXPECT_EQ(c.GetNumberOfControlPoints(), original.GetNumberOfControlPoints() + std::min(2, p) +
                                              (p - kv.GetKnotMultiplicity(3)) + 1 + p);
  EXPECT_THROW(c.KnotInsertion(Last(kv) + 0.5, 1), QORError);
}

TEST_P(CurveForms, RemovingAnInsertedKnotGivesBackThePoles) {
  const QORDmxNurbsMultiForm original = Curve();
  const QORKnotVector& kv = *original.GetKnotVector();
  const int p = original.GetDegree();
  for (const double t : {0.55 * First(kv) + 0.45 * Last(kv), kv.GetKnot(4)}) {
    QORDmxNurbsMultiForm c = original;
    // The exact comparison is sound because t was copied from the same knot.
    const int have = t == kv.GetKnot(4) ? kv.GetKnotMultiplicity(4) : 0;
    // Stops at multiplicity p - 1 where it can: p = 5 at a simple knot gives 3 insertions. At
    // least one is made, so for p = 1 a new knot goes straight to multiplicity 1.
    const int times = std::max(1, p - 1 - have);
    // With p = 1 an existing knot is already full: the insertion would be capped, and the removal
    // would then take away a knot of the original.
    if (have + times > p) continue;
    c.KnotInsertion(t, times);
    c.KnotRemoval(t, times);
    ASSERT_EQ(c.GetNumberOfControlPoints(), original.GetNumberOfControlPoints());
    ASSERT_EQ(*c.GetKnotVector(), kv);
    // On the same knots a curve has only one set of poles, so the poles can be compared one by
    // one.
    for (int f = 0; f < original.GetNumberOfForms(); ++f)
      for (int i = 1; i <= c.GetNumberOfControlPoints(); ++i)
        EXPECT_LE(c.GetOneControlPoint(i, f).DistanceTo(original.GetOneControlPoint(i, f)),
                  kExact * SizeOf(original));
  }
}

TEST_P(CurveForms, DegreeElevationKeepsTheCurveAndItsContinuity) {
  const QORDmxNurbsMultiForm original = Curve();
  const QORKnotVector& kv = *original.GetKnotVector();
  for (int raise : {1, 3}) {
    QORDmxNurbsMultiForm c = original;
    c.SetDegree(original.GetDegree() + raise);
    EXPECT_EQ(c.GetDegree(), original.GetDegree() + raise);
    EXPECT_LE(CurveGap(original, c, First(kv), Last(kv)), kExact * SizeOf(original));
    const QORKnotVector& raised = *c.GetKnotVector();
    ASSERT_EQ(raised.GetNumberOfKnots(), kv.GetNumberOfKnots());
    // The continuity at a knot is degree minus multiplicity, so both must rise together: degree 3
    // with a simple knot and degree 6 with multiplicity 4 are both 2.
    for (int k = 2; k < kv.GetNumberOfKnots(); ++k)
      EXPECT_EQ(raised.GetKnotMultiplicity(k), kv.GetKnotMultiplicity(k) + raise);
  }
}

TEST_P(CurveForms, ExplodeCutsWithParametersKept) {
  const QORDmxNurbsMultiForm original = Curve();
  const QORKnotVector& kv = *original.GetKnotVector();
  // The middle cut falls on an existing knot and the outer ones are set by fractions of the range;
  // three cuts give four pieces.
  const double cuts[] = {0.8 * First(kv) + 0.2 * Last(kv), kv.GetKnot(3),
                         0.1 * First(kv) + 0.9 * Last(kv)};
  const auto pieces = original.Explode(cuts, 3);
  ASSERT_EQ(pieces.size(), 4u);
  double low = First(kv);
  for (size_t k = 0; k < pieces.size(); ++k) {
    const double high = k < 3 ? cuts[k] : Last(kv);
    EXPECT_DOUBLE_EQ(First(*pieces[k]->GetKnotVector()), low);
    EXPECT_DOUBLE_EQ(Last(*pieces[k]->GetKnotVector()), high);
    EXPECT_LE(CurveGap(original, *pieces[k], low, high, 100), kExact * SizeOf(original));
    low = high;
  }
  const double outside[] = {Last(kv) + 1.0};
  // Cuts outside the range or in decreasing order give an empty result, whereas KnotInsertion
  // throws outside the range.
  EXPECT_TRUE(original.Explode(outside, 1).empty());
  const double decreasing[] = {cuts[1], cuts[0]};
  EXPECT_TRUE(original.Explode(decreasing, 2).empty());
}

TEST_P(CurveForms, HomogenisationKeepsBothCurves) {
  const QORDmxNurbsMultiForm a0 = Curve();
  // Another degree and other knots on the same range, the range rounded through t·L/L.
  const QORKnotVector& ka = *a0.GetKnotVector();
  const double L = 3.7;
  // Every knot of b is one of a's, off by rounding: the ends and an inner one.
  std::vector<double> t{First(ka) * L / L, ka.GetKnot(3) * L / L, (Last(ka) * L) / L};
  // Each value goes to a neighbouring double on top of the rounding by L, the ends inwards, so the
  // knots have to be matched with a tolerance.
  t.front() = std::nextafter(t.front(), 1e9);
  t[1] = std::nextafter(t[1], -1e9);
  t.back() = std::nextafter(t.back(), -1e9);
  // Half the degree, but at least 1: degree 5 is paired with 2, degree 1 with 1. So b is never of
  // the higher degree and has to be raised to that of a.
  const int q = std::max(1, GetParam().degree / 2);
  std::vector<int> m{q + 1, q, q + 1};
  // The flag is negated, so each case joins a rational curve with a polynomial one.
  const QORDmxNurbsMultiForm b0 =
      MakeCurve(QORKnotVector(q, 0, 3, t.data(), m.data()), !GetParam().rational);
  QORDmxNurbsMultiForm a = a0, b = b0;
  ASSERT_EQ(QORDmxHomogenization(&a, &b), 0);
  EXPECT_EQ(*a.GetKnotVector(), *b.GetKnotVector());
  // All three knots of b lie on knots of a, so the count must not grow; an unmerged pair would
  // leave an arc about one rounding error long.
  EXPECT_EQ(a.GetKnotVector()->GetNumberOfKnots(), ka.GetNumberOfKnots()) << "rounding merged";
  EXPECT_EQ(First(*b.GetKnotVector()), First(ka));
  EXPECT_EQ(a.GetDegree(), std::max(a0.GetDegree(), b0.GetDegree()));
  EXPECT_LE(CurveGap(a0, a, First(ka), Last(ka)), kExact * SizeOf(a0));
  EXPECT_LE(CurveGap(b0, b, First(ka), Last(ka)), kExact * SizeOf(b0));
}

// Finite differences of order k − 1 against derivative k, and the functions against
// the form itself; the end arcs extend beyond the range as their polynomials do.
TEST_P(CurveForms, CoordinateFunctionsDeriveAndExtend) {
  std::unique_ptr<QORMathFunctionX> f[3];
  {
    const QORDmxNurbsMultiForm c = Curve();
    QORMathFunctionX *x = nullptr, *y = nullptr, *z = nullptr;
    c.GetGlobalEquation(GetParam().forms - 1, x, y, z);
    f[0].reset(x), f[1].reset(y), f[2].reset(z);
  }  // the functions outlive their form
  const QORDmxNurbsMultiForm c = Curve();
  const QORKnotVector& kv = *c.GetKnotVector();
  const double h = 1e-6;
  for (int s = 0; s <= 40; ++s) {
    // Runs from 0.2 before the range to 0.2 after it, so the extension of the end arcs is sampled
    // too.
    const double t = First(kv) - 0.2 + (Last(kv) - First(kv) + 0.4) * s / 40.0;
    double frame[12];
    // The frame holds the point in its first three entries, then three entries for each derivative
    // up to order 3.
    c.Eval(t, 3, frame, GetParam().forms - 1);
    for (int k = 0; k < 3; ++k) {
      double v[4], minus[4], plus[4];
      const double second = f[k]->EvalSecondDeriv(t);  // before the frame of order 3 is kept
      f[k]->EvalUpTo(t, 3, v);
      EXPECT_NEAR(v[0], frame[k], 1e-12 * SizeOf(c));
      EXPECT_EQ(v[1], f[k]->EvalFirstDeriv(t));
      EXPECT_NEAR(v[2], second, 1e-12 * (1.0 + std::abs(v[2])));
      EXPECT_EQ(v[3], f[k]->EvalThirdDeriv(t));
      // LocateKnot gives 0 when no knot lies within the tolerance. With 2h neither t - h nor t + h
      // can cross a knot, where a derivative may jump.
      if (kv.LocateKnot(t, 2 * h) != 0) continue;  // a difference across a knot
      f[k]->EvalUpTo(t - h, 3, minus);
      f[k]->EvalUpTo(t + h, 3, plus);
      for (int d = 1; d <= std::min(3, GetParam().degree); ++d) {
        // Dividing by 2h = 2e-6 magnifies rounding errors of about 1e-16 to about 1e-10 and more
        // for large values, hence the loose bound in the next line.
        const double fd = (plus[d - 1] - minus[d - 1]) / (2 * h);
        EXPECT_NEAR(v[d], fd, 1e-5 * (1.0 + std::abs(fd))) << "order " << d << " at " << t;
      }
    }
  }
  // Outside: the polynomial of the end arc.
  const int p = c.GetDegree();
  std::vector<QORMathPolynomX*> basis(p + 1);
  kv.GetPolynomialBasisForOneArc(kv.GetNumberOfArcs(), basis.data());
  const int first = kv.FirstVertexForOneArc(kv.GetNumberOfArcs());
  const double t = Last(kv) + 0.05;
  double x = 0.0, w = 0.0;
  for (int r = 0; r <= p; ++r) {
    const int i = first + r;
    // The weights lie form after form: with 10 poles, pole 1 of form 1 has its weight at index 10.
    // A polynomial form counts as having weights of 1.
    const double wi =
        c.IsRational()
            ? c.GetWeights()[(GetParam().forms - 1) * c.GetNumberOfControlPoints() + i - 1]
            : 1.0;
    x += basis[r]->Eval(t) * wi * c.GetOneControlPoint(i, GetParam().forms - 1).GetX();
    w += basis[r]->Eval(t) * wi;
    delete basis[r];
  }
  // A rational coordinate is the quotient of two sums over the basis; for a polynomial form w is
  // the sum of the basis, which is 1.
  EXPECT_NEAR(f[0]->Eval(t), x / w, 1e-10 * SizeOf(c));
}

TEST_P(CurveForms, ChangeKnotVectorRaisesExactlyAndRemovesWithEndsKept) {
  const QORDmxNurbsMultiForm original = Curve();
  const QORKnotVector& kv = *original.GetKnotVector();
  const int q = original.GetDegree() + 1;
  std::vector<double> t;
  std::vector<int> m;
  for (int k = 1; k <= kv.GetNumberOfKnots(); ++k) {
    t.push_back(kv.GetKnot(k));
    // Raising the degree by one raises every inner multiplicity by one as well, or the finer
    // vector could not hold the curve exactly. The ends need q + 1.
    m.push_back(k == 1 || k == kv.GetNumberOfKnots() ? q + 1 : kv.GetKnotMultiplicity(k) + 1);
    // The extra knot is added right after knot 2 to keep the values increasing. Multiplicity 2 is
    // allowed even for curves of degree 1, since q is then 2.
    if (k == 2) t.push_back(0.5 * (kv.GetKnot(2) + kv.GetKnot(3))), m.push_back(2);
  }
  const QORKnotVector finer(q, 0, static_cast<int>(t.size()), t.data(), m.data());
  QORDmxNurbsMultiForm c = original;
  c.ChangeKnotVector(&finer, 0, 0);
  EXPECT_EQ(*c.GetKnotVector(), finer);
  EXPECT_LE(CurveGap(original, c, First(kv), Last(kv)), kExact * SizeOf(original));

  // Two equal arcs over the same range, so the inner knots of the original are not kept in
  // general. The result is an approximation, and only the end poles are compared.
  const QORKnotVector coarse(original.GetDegree(), 0, 2, First(kv), Last(kv) - First(kv));
  c = original;
  c.ChangeKnotVector(&coarse);
  EXPECT_EQ(*c.GetKnotVector(), coarse);
  for (int f = 0; f < c.GetNumberOfForms(); ++f) {
    EXPECT_LE(c.GetOneControlPoint(1, f).DistanceTo(original.GetOneControlPoint(1, f)),
              kExact * SizeOf(original));
    EXPECT_LE(c.GetOneControlPoint(c.GetNumberOfControlPoints(), f)
                  .DistanceTo(original.GetOneControlPoint(original.GetNumberOfControlPoints(), f)),
              kExact * SizeOf(original));
  }
}

TEST_P(CurveForms, InvertRunsBackwards) {
  const QORDmxNurbsMultiForm original = Curve();
  const QORKnotVector& kv = *original.GetKnotVector();
  QORDmxNurbsMultiForm c = original;
  c.Invert();
  for (int s = 0; s <= 50; ++s) {
    const double t = First(kv) + (Last(kv) - First(kv)) * s / 50.0;
    double a[3], b[3];
    original.Eval(t, 0, a);
    // The mirrored parameter: on a range from 1 to 3, t = 1.5 is compared with 2.5.
    c.Eval(First(kv) + Last(kv) - t, 0, b);
    EXPECT_NEAR(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 0.0, kExact * SizeOf(original));
  }
}

// Three quarter arcs of degree 2 with weights √2/2 are a circle: the radius is exact at
// every sample, before and after elevation and insertion, and so is the speed's
// orthogonality to the radius.
TEST(RationalCircle, IsACircle) {
  const double r = 7.5;
  const double s = std::sqrt(0.5);
  const double t[] = {0.0, 1.0, 2.0, 3.0, 4.0};
  // The multiplicities sum to 12, and 12 - 3 gives the 9 poles below: four arcs of three poles
  // each, with neighbours sharing one.
  const int m[] = {3, 2, 2, 2, 3};
  const QORKnotVector kv(2, 0, 5, t, m);
  const double xy[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                           {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<QORMathPoint> points;
  std::vector<double> weights;
  for (int i = 0; i < 9; ++i) {
    points.emplace_back(r * xy[i][0], r * xy[i][1], 2.0);
    // Even poles lie on the circle and weigh 1; odd ones are the corners of the square around it
    // and weigh s. The last pole repeats the first to close the curve.
    weights.push_back(i % 2 ? s : 1.0);
  }
  const QORMathSetOfPoints set(9, points.data());
  QORMathNurbsMultiForm circle(nullptr, &set, 0, &kv, 3, 1, weights.data(), nullptr);
  // The first pass checks the circle as built, the second after raising it to degree 5, the third
  // after inserting a knot as well; each change is made at the end of a pass.
  for (int step = 0; step < 3; ++step) {
    for (int k = 0; k <= 1000; ++k) {
      double v[6];
      circle.Eval(4.0 * k / 1000, 1, v);
      EXPECT_NEAR(std::hypot(v[0], v[1]), r, 1e-12 * r);
      EXPECT_NEAR(v[2], 2.0, 1e-12 * r);
      // Entries 3 and 4 are the x and y of the first derivative, so this is the scalar product of
      // radius and speed.
      EXPECT_NEAR(v[0] * v[3] + v[1] * v[4], 0.0, 1e-11 * r * r);
    }
    if (step == 0) circle.SetDegree(5);
    if (step == 1) circle.KnotInsertion(2.7, 3);
  }
}

TEST(CurveFormInput, WrongCountsAndBadValuesAreRefused) {
  const QORKnotVector kv = UnevenKnots(3);
  const QORMathSetOfPoints tooFew(kv.GetNumberOfVertices() - 1);
  EXPECT_THROW(QORMathNurbsMultiForm(nullptr, &tooFew, 0, &kv, 3, 1, nullptr, nullptr), QORError);
  const QORMathSetOfPoints right(kv.GetNumberOfVertices());
  // The number of poles is right here, so the refusal must come from the 4 where the other
  // constructions pass 3.
  EXPECT_THROW(QORMathNurbsMultiForm(nullptr, &right, 0, &kv, 4, 1, nullptr, nullptr), QORError);
  std::vector<double> weights(kv.GetNumberOfVertices(), 1.0);
  // A single zero among weights of 1 is enough for a refusal.
  weights[2] = 0.0;
  EXPECT_THROW(QORMathNurbsMultiForm(nullptr, &right, 0, &kv, 3, 1, weights.data(), nullptr),
               QORError);
  QORDmxNurbsMultiForm c = MakeCurve(kv, false);
  EXPECT_THROW(c.GetOneControlPoint(0), QORError);
  EXPECT_THROW(c.GetOneControlPoint(c.GetNumberOfControlPoints() + 1), QORError);
  // Halfway between two neighbouring knots there is none to remove, and this is an error rather
  // than a call without effect.
  EXPECT_THROW(c.KnotRemoval(0.5 * (kv.GetKnot(2) + kv.GetKnot(3)), 1), QORError);
  EXPECT_THROW(c.SetDegree(QORKnotVector::kMaxDegree + 1), QORError);
  EXPECT_THROW(c.ChangeKnotVector(nullptr), QORError);
}

TEST(CurveFormLowering, KeepsValidMultiplicitiesAndRecoversARaisedCurve) {
  const QORDmxNurbsMultiForm low = MakeCurve(UnevenKnots(2), false);
  QORDmxNurbsMultiForm c = low;
  // Raising by 3 adds 3 to each inner multiplicity and lowering must take the same 3 away, so the
  // knot vectors end up equal.
  c.SetDegree(5);
  c.SetDegree(2);
  EXPECT_EQ(*c.GetKnotVector(), *low.GetKnotVector());
  EXPECT_LE(CurveGap(low, c, First(*low.GetKnotVector()), Last(*low.GetKnotVector())),
            1e-10 * SizeOf(low));
  QORDmxNurbsMultiForm d = MakeCurve(UnevenKnots(6), true);
  d.SetDegree(1);
  const QORKnotVector& kv = *d.GetKnotVector();
  // At degree 1 an inner multiplicity can be neither 0 nor above 1, so every inner knot must stay,
  // as a simple one.
  for (int k = 2; k < kv.GetNumberOfKnots(); ++k) EXPECT_EQ(kv.GetKnotMultiplicity(k), 1);
}

}  // namespace

namespace {

using namespace nurbstest;

// Removing a knot that the curve needs is an approximation, but a local one: outside
// the arcs where the removed knot's basis functions live, and at both ends, the curve
// does not move.
TEST(CurveFormRemoval, ANeededKnotGoesAwayLocally) {
  for (int p : {1, 2, 3, 6, 10}) {
    const QORDmxNurbsMultiForm original = MakeCurve(UnevenKnots(p, 7), true);
    const QORKnotVector& kv = *original.GetKnotVector();
    const int k = 5;  // a simple inner knot
    ASSERT_EQ(kv.GetKnotMultiplicity(k), 1);
    QORDmxNurbsMultiForm c = original;
    c.KnotRemoval(kv.GetKnot(k), 1);
    EXPECT_EQ(c.GetNumberOfControlPoints(), original.GetNumberOfControlPoints() - 1);
    EXPECT_EQ(c.GetKnotVector()->GetNumberOfKnots(), kv.GetNumberOfKnots() - 1);
    const auto flat = kv.GetFlatKnots();
    // The flat index of the removed knot. The change may reach p flat knots to either side: p = 3
    // and r = 10 give flat knots 7 to 13, clamped to the ends of the array.
    const int r = kv.GetSpanOfArc(k);
    const double low = flat[std::max(0, r - p)];
    const double high = flat[std::min<int>(flat.size() - 1, r + p)];
    EXPECT_LE(CurveGap(original, c, First(kv), low, 100), 1e-12 * SizeOf(original)) << p;
    EXPECT_LE(CurveGap(original, c, high, Last(kv), 100), 1e-12 * SizeOf(original)) << p;
    // A lower bound: if the curve did not move here either, the two checks above would say nothing
    // about how local the change is.
    EXPECT_GT(CurveGap(original, c, low, high, 100), 1e-6 * SizeOf(original))
        << "the knot was needed";
  }
}

TEST(CurveFormHomogenisation, RefusesOtherRanges) {
  QORDmxNurbsMultiForm a = MakeCurve(UnevenKnots(3), false);
  // Its range is 0 to 5, other than that of a. A refusal comes back as the value 1, not as an
  // exception, and so does a null curve.
  QORDmxNurbsMultiForm b = MakeCurve(QORKnotVector(2, 0, 3, 0.0, 5.0), false);
  EXPECT_EQ(QORDmxHomogenization(&a, &b), 1);
  EXPECT_EQ(QORDmxHomogenization(&a, nullptr), 1);
}

}  // namespace

namespace {

using namespace nurbstest;

// Spans 500 times apart: any step that extrapolates one piece across its neighbours
// loses every digit there at degree 14; the exact operations must not.
TEST(CurveFormHarshKnots, StayExactAcrossSpansOfVeryDifferentLengths) {
  for (int p : {2, 3, 8, 14}) {
    const std::vector<double> t{0.0, 0.001, 0.0015, 0.5, 0.5005, 1.0};
    // The knots 0.001 and 0.0015, and 0.5 and 0.5005, are only 0.0005 apart, next to spans of
    // nearly 0.5. The bounds on the multiplicities keep the vector valid for p = 2 as well.
    const std::vector<int> m{p + 1, 1, std::min(2, p), 1, p - 1, p + 1};
    const QORDmxNurbsMultiForm c = MakeCurve(QORKnotVector(p, 0, 6, t.data(), m.data()), true);
    const double size = SizeOf(c);
    QORDmxNurbsMultiForm e = c;
    e.SetDegree(p + 2);
    EXPECT_LE(CurveGap(c, e, 0.0, 1.0, 2000), kExact * size) << "elevation, p " << p;
    QORDmxNurbsMultiForm i = c;
    // Lies inside the short span from 0.001 to 0.0015 and is inserted up to the full multiplicity
    // p, which cuts the curve into separate Bézier-like ends there.
    i.KnotInsertion(0.00123, p);
    i.KnotInsertion(0.5003, 1);
    EXPECT_LE(CurveGap(c, i, 0.0, 1.0, 2000), kExact * size) << "insertion, p " << p;
    // The cut falls in the same short span, so the first piece covers only 0.0012 of the range and
    // the second has to stay exact over all the long spans.
    const double cut = 0.0012;
    const auto pieces = c.Explode(&cut, 1);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_LE(CurveGap(c, *pieces[0], 0.0, cut, 200), kExact * size) << "split, p " << p;
    EXPECT_LE(CurveGap(c, *pieces[1], cut, 1.0, 2000), kExact * size) << "split, p " << p;
  }
}

}  // namespace
