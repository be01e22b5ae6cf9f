/*
 * Checks how a knot vector is built, counted, searched and turned into polynomial bases. Basis
 * values and the vertex-to-arc relation are compared with CoxDeBoor, which gets nothing from the
 * vector but its flat knots, so an error in the basis code cannot appear on both sides. Knots,
 * arcs and vertices are numbered from 1 while the recursion indexes from 0, hence the shifts by
 * one in the calls. The table kRefusals sends each bad input through both constructors, the one
 * that fills an error and the one that throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "QORNurbsShapes.h"
#include "math/QORMathPolynomX.h"
#include "nurbs/QORKnotVector.h"

namespace {

using nurbstest::UnevenKnots;

// The textbook recursion on half-open intervals, written without the library: the
// oracle of every basis evaluation.
double CoxDeBoor(const std::vector<double>& t, int i, int p, double x) {
  // Half-open means that every function is 0 at the last knot itself, so the tests sample strictly
  // inside the arcs.
  if (p == 0) return (t[i] <= x && x < t[i + 1]) ? 1.0 : 0.0;
  double v = 0.0;
  // Repeated knots give a zero denominator; the guard counts that term as 0. With flat knots 0, 0,
  // 1, 1 and p = 1, function 0 skips this term and keeps only (1 - x) / 1.
  if (t[i + p] > t[i]) v += (x - t[i]) / (t[i + p] - t[i]) * CoxDeBoor(t, i, p - 1, x);
  if (t[i + p + 1] > t[i + 1])
    v += (t[i + p + 1] - x) / (t[i + p + 1] - t[i + 1]) * CoxDeBoor(t, i + 1, p - 1, x);
  return v;
}

struct Refusal {
  const char* what;
  int degree;
  std::vector<double> knots;
  std::vector<int> mults;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The rows with a bad degree still carry end multiplicities of degree + 1 (1 for degree 0), so
// that the degree alone can cause the refusal.
const Refusal kRefusals[] = {
    {"equal values", 2, {0.0, 0.5, 0.5, 1.0}, {3, 1, 1, 3}},
    {"decreasing values", 2, {0.0, 0.6, 0.4, 1.0}, {3, 1, 1, 3}},
    {"not a number", 2, {0.0, kNaN, 1.0}, {3, 1, 3}},
    {"infinite end", 2, {0.0, 0.5, kInf}, {3, 1, 3}},
    {"one knot", 2, {0.0}, {3}},
    {"inner multiplicity above the degree", 2, {0.0, 0.5, 1.0}, {3, 3, 3}},
    {"inner multiplicity 0", 2, {0.0, 0.5, 1.0}, {3, 0, 3}},
    {"end multiplicity not degree + 1", 2, {0.0, 0.5, 1.0}, {2, 1, 3}},
    {"degree 0", 0, {0.0, 1.0}, {1, 1}},
    {"degree above the maximum",
     QORKnotVector::kMaxDegree + 1,
     {0.0, 1.0},
     {QORKnotVector::kMaxDegree + 2, QORKnotVector::kMaxDegree + 2}},
};

TEST(KnotVector, RefusesBadInputByErrorOrThrow) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    const int n = static_cast<int>(r.knots.size());
    std::unique_ptr<QORError> error;
    const QORKnotVector refused(error, 0.0, r.degree, 0, n, r.knots.data(), r.mults.data());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsAKindOf("QORError"));
    // A refused construction leaves a vector equal to a default one, not a partly filled one.
    EXPECT_EQ(refused, QORKnotVector());
    EXPECT_THROW(QORKnotVector(r.degree, 0, n, r.knots.data(), r.mults.data()), QORError);
  }
  std::unique_ptr<QORError> error;
  const double close[] = {0.0, 1e-9, 1.0};
  const int mults[] = {3, 1, 3};
  QORKnotVector(error, 1e-6, 2, 0, 3, close, mults);
  EXPECT_TRUE(error) << "values closer than the tolerance do not increase";
  // The error still holds the refusal from above when it is passed again; an accepted vector must
  // leave it empty.
  QORKnotVector(error, 0.0, 2, 0, 3, close, mults);
  EXPECT_FALSE(error);
  EXPECT_THROW(QORKnotVector(2, 0, 3, nullptr, mults), QORError);
  EXPECT_THROW(QORKnotVector(2, 0, 0, 0.0, 1.0), QORError);
}

TEST(KnotVector, CountsAndConstructors) {
  const double t[] = {0.0, 1.0, 2.5, 4.0};
  const int m[] = {4, 2, 1, 4};
  const QORKnotVector kv(3, 0, 4, t, m);
  EXPECT_EQ(kv.GetDegree(), 3);
  EXPECT_EQ(kv.GetNumberOfKnots(), 4);
  EXPECT_EQ(kv.GetNumberOfArcs(), 3);
  // The multiplicities sum to 11, the number of flat knots; taking off degree + 1 = 4 leaves 7
  // vertices.
  EXPECT_EQ(kv.GetNumberOfVertices(), 4 + 2 + 1 + 4 - 4);
  EXPECT_EQ(kv.GetKnotMultiplicity(2), 2);
  EXPECT_EQ(kv.GetFlatKnots().size(), 11u);

  // Here the third argument counts arcs, not knots: 4 arcs from 1.0 over a length of 2.0 step by
  // 0.5, so knot 3 is 2.0 and knot 5 is 3.0.
  const QORKnotVector uniform(2, 0, 4, 1.0, 2.0);
  EXPECT_EQ(uniform.GetNumberOfArcs(), 4);
  EXPECT_DOUBLE_EQ(uniform.GetKnot(3), 2.0);
  EXPECT_EQ(uniform.GetKnot(5), 3.0);
  EXPECT_EQ(QORKnotVector(5).GetNumberOfVertices(), 6);

  // Each knot t becomes 2t - 1, so 2.5 goes to 4.0.
  const QORKnotVector scaled(kv, 2.0, -1.0, 0.0);
  EXPECT_DOUBLE_EQ(scaled.GetKnot(3), 4.0);
  EXPECT_EQ(scaled.GetKnotMultiplicity(2), 2);
  // A negative factor would make the values decrease, so their order is turned round and the
  // multiplicities go with them: the double knot 1.0 becomes -1.0 and moves from place 2 to place
  // 3.
  const QORKnotVector reversed(kv, -1.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(reversed.GetKnot(1), -4.0);
  EXPECT_EQ(reversed.GetKnotMultiplicity(3), 2);
  QORKnotVector assigned;
  assigned = kv;
  EXPECT_EQ(assigned, kv);
}

// Vertex v is non-zero on arc a exactly for the arcs ArcsDependingOnOneVertex names,
// and the first vertex of an arc is the first non-zero one there.
TEST(KnotVector, VertexAndArcRangesMatchTheBasis) {
  for (int p : {1, 2, 3, 5, 9}) {
    const QORKnotVector kv = UnevenKnots(p);
    const std::vector<double> flat(kv.GetFlatKnots().begin(), kv.GetFlatKnots().end());
    for (int a = 1; a <= kv.GetNumberOfArcs(); ++a) {
      // A B-spline is strictly positive inside its support, so at the middle of an arc a
      // comparison with 0.0 needs no tolerance.
      const double mid = 0.5 * (kv.GetKnot(a) + kv.GetKnot(a + 1));
      int first = 0;
      for (int v = 1; v <= kv.GetNumberOfVertices(); ++v) {
        const bool nonZero = std::abs(CoxDeBoor(flat, v - 1, p, mid)) > 0.0;
        if (nonZero && first == 0) first = v;
        int fa = 0, la = 0;
        kv.ArcsDependingOnOneVertex(v, fa, la);
        // The range fa to la includes both ends, and the equality checks both ways: an arc wrongly
        // named fails as well as one left out.
        EXPECT_EQ(nonZero, fa <= a && a <= la) << "p " << p << " arc " << a << " vertex " << v;
      }
      EXPECT_EQ(kv.FirstVertexForOneArc(a), first) << "p " << p << " arc " << a;
    }
  }
}

TEST(KnotVector, SearchesAgreeOnKnotsAndClampOutside) {
  const QORKnotVector kv = UnevenKnots(3);
  const int arcs = kv.GetNumberOfArcs();
  struct Case {
    double t;
    int arc;
  };
  // The last knot has no arc starting at it and belongs to the arc before it. Not-a-number falls
  // to arc 1.
  std::vector<Case> cases{{kv.GetKnot(1) - 5.0, 1},
                          {kv.GetKnot(1), 1},
                          {kv.GetKnot(kv.GetNumberOfKnots()), arcs},
                          {kv.GetKnot(kv.GetNumberOfKnots()) + 3.0, arcs},
                          {std::numeric_limits<double>::quiet_NaN(), 1}};
  // An inner knot k belongs to arc k, which starts there, and not to arc k - 1, which ends there.
  for (int k = 2; k < kv.GetNumberOfKnots(); ++k) cases.push_back({kv.GetKnot(k), k});
  for (const Case& c : cases) {
    int arc = 0;
    // Only the arc is clamped, not the parameter: 5 before the first knot gives arc 1 and a local
    // value of -5.
    const double local = kv.ConvertGlobalToLocalParameter(c.t, arc);
    EXPECT_EQ(kv.SearchArcFromParameter(c.t), c.arc) << c.t;
    EXPECT_EQ(arc, c.arc) << c.t;
    if (std::isfinite(c.t)) {
      EXPECT_DOUBLE_EQ(local, c.t - kv.GetKnot(c.arc));
    }
  }
}

TEST(KnotVector, PolynomialBasesAreTheBSplines) {
  for (int p : {1, 2, 4, 7, 14}) {
    const QORKnotVector kv = UnevenKnots(p);
    const std::vector<double> flat(kv.GetFlatKnots().begin(), kv.GetFlatKnots().end());
    QORMathPolynomX** all = kv.GetShiftedPolynomialBasisForAllArcs();
    // The pointers themselves are compared. The vector keeps this array, so its polynomials are
    // not deleted below, unlike those of the calls for one arc.
    ASSERT_EQ(all, kv.GetShiftedPolynomialBasisForAllArcs()) << "built once, owned by the vector";
    for (int a = 1; a <= kv.GetNumberOfArcs(); ++a) {
      std::vector<QORMathPolynomX*> global(p + 1), shifted(p + 1);
      kv.GetPolynomialBasisForOneArc(a, global.data());
      kv.GetShiftedPolynomialBasisForOneArc(a, shifted.data());
      const int first = kv.FirstVertexForOneArc(a);
      for (double s : {0.1, 0.5, 0.93}) {
        const double t = kv.GetKnot(a) + s * (kv.GetKnot(a + 1) - kv.GetKnot(a));
        double sum = 0.0;
        for (int r = 0; r <= p; ++r) {
          const double expected = CoxDeBoor(flat, first - 1 + r, p, t);
          EXPECT_NEAR(global[r]->Eval(t), expected, 1e-12) << "p " << p << " arc " << a;
          EXPECT_NEAR(shifted[r]->Eval(t - kv.GetKnot(a)), expected, 1e-12);
          // The array runs arc by arc with p + 1 entries each: for p = 4, arc 2 starts at entry 5.
          EXPECT_NEAR(all[(a - 1) * (p + 1) + r]->Eval(t - kv.GetKnot(a)), expected, 1e-12);
          EXPECT_EQ(shifted[r]->GetShift(), 0.0);
          sum += global[r]->Eval(t);
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
      }
      for (int r = 0; r <= p; ++r) {
        // The calls for one arc hand over their polynomials, which the caller must delete.
        delete global[r];
        delete shifted[r];
      }
    }
  }
}

}  // namespace
