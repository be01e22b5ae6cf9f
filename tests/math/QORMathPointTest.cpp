/*
 * Checks the point and vector types at compile time for how their kinds may mix, and at run time
 * for angles, lengths, products and coordinate access. Angles are compared with the law of cosines
 * where that formula is accurate, and with known values for parallel and null vectors. Distances
 * and midpoints use coordinates with exact results, so many comparisons can be exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <utility>

#include "math/QORMathConstants.h"
#include "math/QORMathPoint.h"

namespace {

// Points and vectors share their coordinates but are different kinds: neither compares
// with the other, and a point minus a point is a vector.
static_assert(!std::equality_comparable_with<QORMathPoint, QORMathVector>);
static_assert(!std::equality_comparable_with<QORMathPoint2D, QORMathVector2D>);
// A change of the result type fails the build here instead of a test at run time.
static_assert(std::same_as<decltype(QORMathPoint() - QORMathPoint()), QORMathVector>);

struct AngleCase {
  QORMathVector a, b;
};

// The angle from the law of cosines, in degrees: the oracle away from 0 and 180.
double CosineLawDegrees(const QORMathVector& a, const QORMathVector& b) {
  // Near 0 and 180 degrees the cosine is flat, so acos loses digits there; the cases using this
  // function stay clear of both ends.
  return std::acos(a.Dot(b) / (a.Norm() * b.Norm())) * 180.0 / QORPI;
}

TEST(MathVector, AngleInDegreesForVectorsOfAnyLength) {
  const AngleCase cases[] = {{{1, 0, 0}, {0, 3, 0}},
                             {{2, 0, 0}, {-5, 0.5, 0}},
                             {{1, 2, 3}, {-4, 0.5, 7}},
                             {{1e-8, 0, 0}, {1e-8, 1e-8, 0}},
                             {{1e6, -2e6, 0}, {3, 1, -2}}};
  // AngleTo answers in degrees and GetAngleTo in radians, hence the conversion in the last check.
  // Swapping the operands must not change the angle.
  for (const AngleCase& c : cases) {
    const double expected = CosineLawDegrees(c.a, c.b);
    EXPECT_NEAR(c.a.AngleTo(c.b), expected, 1e-10);
    EXPECT_NEAR(c.b.AngleTo(c.a), expected, 1e-10);
    EXPECT_NEAR(c.a.GetAngleTo(c.b), expected * QORPI / 180.0, 1e-12);
  }
  // For (1, 1e-9, 0) the squared length 1 + 1e-18 rounds to 1, so an acos formula would return 0
  // where 1e-9 is expected.
  const QORMathVector x(1, 0, 0);
  EXPECT_DOUBLE_EQ(x.AngleTo(-4.0 * x), 180.0);
  EXPECT_DOUBLE_EQ(x.AngleTo(7.0 * x), 0.0);
  // Near 0 the angle keeps its digits: 1e-9 radians.
  EXPECT_NEAR(x.GetAngleTo({1, 1e-9, 0}), 1e-9, 1e-22);
}

TEST(MathVector, NullVectorsGiveAFixedFiniteAngleAndStayNull) {
  const QORMathVector null, x(1, 0, 0);
  for (const auto& [a, b] : {std::pair{null, x}, std::pair{x, null}, std::pair{null, null}}) {
    EXPECT_EQ(a.AngleTo(b), 0.0);
    EXPECT_EQ(a.GetAngleTo(b), 0.0);
  }
  // Normalize returns the length before scaling: 0 for a null vector, which stays null instead of
  // becoming NaN, and 5 for (3, 0, -4).
  QORMathVector v = null;
  EXPECT_EQ(v.Normalize(), 0.0);
  EXPECT_EQ(v, null);
  QORMathVector w(3, 0, -4);
  EXPECT_DOUBLE_EQ(w.Normalize(), 5.0);
  EXPECT_DOUBLE_EQ(w.Norm(), 1.0);
  EXPECT_EQ(QORMathVector2D().GetAngleTo({1, 0}), 0.0);
}

TEST(MathVector, CrossProductIsTheDeterminantAndDistancesAgree) {
  const QORMathVector a(1, 2, 3), b(-4, 0.5, 7), c(2, -1, 5);
  // a·(b × c) is the determinant of the rows a, b, c.
  const double det = a.GetX() * (b.GetY() * c.GetZ() - b.GetZ() * c.GetY()) -
                     a.GetY() * (b.GetX() * c.GetZ() - b.GetZ() * c.GetX()) +
                     a.GetZ() * (b.GetX() * c.GetY() - b.GetY() * c.GetX());
  EXPECT_DOUBLE_EQ(a.Dot(b.Cross(c)), det);
  EXPECT_EQ(a.Cross(a), QORMathVector());
  EXPECT_DOUBLE_EQ(a.Cross(b).Dot(a), 0.0);

  // q - p is (3, 4, 0), so the distance is 5. Adding that vector and taking half of it away leaves
  // the midpoint (2.5, 0, 4), which is exact in binary.
  const QORMathPoint p(1, -2, 4), q(4, 2, 4);
  EXPECT_DOUBLE_EQ(p.DistanceTo(q), 5.0);
  EXPECT_DOUBLE_EQ(p.SquareDistanceTo(q), 25.0);
  EXPECT_EQ(p + (q - p), q);
  QORMathPoint r = p;
  r += q - p;
  r -= 0.5 * (q - p);
  EXPECT_EQ(r, QORMathPoint(2.5, 0, 4));
  EXPECT_DOUBLE_EQ(QORMathPoint2D(1, 1).SquareDistanceTo({4, 5}), 25.0);
}

TEST(MathPoint, CoordinatesByNameByIndexAndAsArrays) {
  QORMathPoint points[2];  // zero by default, in a plain array
  EXPECT_EQ(points[1], QORMathPoint(0, 0, 0));
  QORMathPoint& p = points[0];
  p.SetX(1), p.SetY(2), p.SetZ(3);
  // The index operator writes through to the coordinate: z goes from 3 to 6, as GetCoord then
  // shows.
  p[2] = 6;
  double xyz[3];
  p.GetCoord(xyz);
  EXPECT_EQ(xyz[0], 1.0);
  EXPECT_EQ(xyz[1], 2.0);
  EXPECT_EQ(xyz[2], 6.0);
  const double other[3] = {-1, -2, -3};
  QORMathVector v;
  v.SetCoord(other);
  double x, y, z;
  v.GetCoord(x, y, z);
  EXPECT_EQ(QORMathVector(x, y, z), QORMathVector(-1, -2, -3));
  EXPECT_EQ(QORMathPoint(v), QORMathPoint(-1, -2, -3));
  QORMathPoint2D uv(0.25, 0.5);
  uv[1] = 0.75;
  EXPECT_EQ(uv.GetY(), 0.75);
  EXPECT_EQ(uv - QORMathPoint2D(), QORMathVector2D(0.25, 0.75));
}

}  // namespace
