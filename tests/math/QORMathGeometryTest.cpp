// Planes, lines, boxes, point sets, grids and transformations.
#include <gtest/gtest.h>

#include <cmath>

#include "math/QORMathBox.h"
#include "math/QORMathConstants.h"
#include "math/QORMathGrid.h"
#include "math/QORMathLine.h"
#include "math/QORMathPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORMathSetOfPointsND.h"
#include "math/QORMathTransformation.h"

namespace {
double Distance(const QORMathPoint& a, const QORMathPoint& b) {
  return a.DistanceTo(b);
}
}  // namespace

TEST(Plane, FromAPointAndANormalOfAnyLength) {
  // The normals include axis directions of both signs and one almost along z, where deriving the
  // first direction from a fixed helper axis could break down through a nearly zero cross product.
  const QORMathVector normals[] = {{0, 0, 5}, {1, 0, 0}, {0, -3, 0}, {1, 2, -2}, {1e-8, 1e-8, 1}};
  const QORMathPoint origin{1, -2, 3};
  for (const QORMathVector& given : normals) {
    const QORMathPlane plane(origin, given);
    // The reference normal is normalised here, independently of the plane, so that the length of
    // the given vector must not influence the results.
    QORMathVector unit = given;
    unit.Normalize();
    QORMathVector a, b;
    plane.GetDirections(a, b);
    EXPECT_NEAR(a.Norm(), 1.0, 1e-15);
    EXPECT_NEAR(b.Norm(), 1.0, 1e-15);
    EXPECT_NEAR(a.Dot(b), 0.0, 1e-15);
    EXPECT_NEAR(a.Dot(unit), 0.0, 1e-15);
    EXPECT_LE((a.Cross(b) - unit).Norm(), 1e-15);  // the normal lies along first × second
    EXPECT_LE((plane.GetNormal() - unit).Norm(), 1e-15);
    // Exact equality: both accessors must return the same direction, without recomputing it.
    EXPECT_EQ(plane.GetFirstDirection(), a);
    // Projection and Project agree, and the projection is orthogonal.
    const QORMathPoint p{4, 5, -6};
    double u, v;
    plane.Projection(p, u, v);
    const QORMathPoint q = plane.Project(p);
    EXPECT_LE(Distance(plane.EvalPoint(u, v), q), 1e-13);
    // The offset from p to its projection must be parallel to the normal, so their cross product
    // vanishes.
    EXPECT_NEAR((p - q).Cross(unit).Norm(), 0.0, 1e-13);
    // The distance is positive on the side the normal points to.
    EXPECT_NEAR(plane.SignedDistanceTo(p), (p - origin).Dot(unit), 1e-13);
  }
}

TEST(Plane, KeepsObliqueDirectionsAndTheirCoordinates) {
  QORMathVector a{1, 0, 0}, b{1, 1, 0};
  b.Normalize();
  const QORMathPlane plane(QORMathPoint(0, 0, 2), a, b);
  // The second direction is kept as given, not made orthogonal to the first, since callers'
  // coordinates refer to it.
  EXPECT_EQ(plane.GetSecondDirection(), b);
  // Here a × b has length sin 45° ≈ 0.707, so the normal must be normalised even though both
  // directions are unit vectors.
  EXPECT_LE((plane.GetNormal() - QORMathVector(0, 0, 1)).Norm(), 1e-15);
  double u, v;
  // Plain dot products with a and b would give 3 and 5/√2 ≈ 3.54. With oblique directions the
  // coordinates come from solving a 2 × 2 system, and the offset along the normal drops out.
  plane.Projection(QORMathPoint(3.0, 2.0, -7.0), u, v);  // (3, 2) = 1·a + 2√2·b
  EXPECT_NEAR(u, 1.0, 1e-14);
  EXPECT_NEAR(v, 2.0 * std::sqrt(2.0), 1e-14);
  EXPECT_LE(Distance(plane.Project(QORMathPoint(3, 2, -7)), QORMathPoint(3, 2, 2)), 1e-14);
  // Exchanging the directions turns the normal over.
  QORMathPlane turned = plane;
  turned.SetDirections(b, a);
  EXPECT_LE((turned.GetNormal() + plane.GetNormal()).Norm(), 1e-15);
}

TEST(Line, IntersectWithinRangesAndTolerance) {
  const QORMathLine ab({0, 0, 0}, {2, 0, 0}), cd({1, -1, 0}, {1, 3, 0});
  // The scale is the distance between the two defining points, which sit at parameters 0 and 1.
  EXPECT_DOUBLE_EQ(ab.GetScale(), 2.0);
  double onOther = -1, onThis = -1;
  // The range and the parameter of the other line come before those of this line. The lines cross
  // at (1, 0, 0): half way along ab, and a quarter of the way along cd, where y = −1 + 4 · 0.25 =
  // 0.
  ASSERT_TRUE(ab.Intersect(cd, 0, 1, 0, 1, 1e-9, onOther, onThis));
  EXPECT_NEAR(onThis, 0.5, 1e-15);
  EXPECT_NEAR(onOther, 0.25, 1e-15);
  EXPECT_LE(Distance(ab.EvalPoint(onThis), cd.EvalPoint(onOther)), 1e-15);

  struct Case {
    const char* name;
    QORMathLine other;
    double lowOther, highOther, low, high, tolerance;
    bool meet;
  };
  // The line x = 3 meets ab at parameter 1.5, which the range [0, 1] rejects and [0, 2] accepts.
  // Skew lines meet when their gap, here 0.01, is within the tolerance; parallel lines do not,
  // even with a tolerance of 10 for a gap of 1. The last case meets at parameter 1 on ab and 0 on
  // the other line, so range ends count as inside.
  const Case cases[] = {
      {"outside this range", QORMathLine({3, -1, 0}, {3, 1, 0}), 0, 1, 0, 1, 1e-9, false},
      {"inside a wider range", QORMathLine({3, -1, 0}, {3, 1, 0}), 0, 1, 0, 2, 1e-9, true},
      {"outside the other's range", QORMathLine({1, 1, 0}, {1, 3, 0}), 0, 1, 0, 1, 1e-9, false},
      {"skew beyond the tolerance", QORMathLine({1, -1, 0.01}, {1, 1, 0.01}), 0, 1, 0, 1, 1e-3,
       false},
      {"skew within the tolerance", QORMathLine({1, -1, 0.01}, {1, 1, 0.01}), 0, 1, 0, 1, 0.02,
       true},
      {"parallel", QORMathLine({0, 1, 0}, {2, 1, 0}), 0, 1, 0, 1, 10.0, false},
      {"collinear", QORMathLine({1, 0, 0}, {3, 0, 0}), 0, 1, 0, 1, 1e-9, false},
      {"degenerate other", QORMathLine({1, 0, 0}, {1, 0, 0}), 0, 1, 0, 1, 1e-9, false},
      {"end on end, within tolerance", QORMathLine({2, 0, 0}, {2, 5, 0}), 0, 1, 0, 1, 1e-9, true}};
  for (const Case& c : cases) {
    double t = 7.0, s = 7.0;
    EXPECT_EQ(ab.Intersect(c.other, c.lowOther, c.highOther, c.low, c.high, c.tolerance, t, s),
              c.meet)
        << c.name;
    if (!c.meet) {
      // The value 7 lies outside the ranges used, so it shows that a failed intersection leaves
      // this output untouched.
      EXPECT_EQ(t, 7.0) << c.name;
    }
  }
}

TEST(Box, EmptyUntilAPointIsAdded) {
  QORMathBox box;
  EXPECT_TRUE(box.IsEmpty());
  // An empty box differs from a box holding just the origin.
  EXPECT_FALSE(box.Contains(QORMathPoint()));
  box.Add(QORMathBox());  // adds nothing
  EXPECT_TRUE(box.IsEmpty());
  box.Add(QORMathPoint(1, 2, 3));
  box.Add(QORMathPoint(-1, 5, 0));
  EXPECT_FALSE(box.IsEmpty());
  // The bounds are taken coordinate by coordinate, so neither corner need be an added point.
  EXPECT_EQ(box.GetLow(), QORMathPoint(-1, 2, 0));
  EXPECT_EQ(box.GetHigh(), QORMathPoint(1, 5, 3));
  EXPECT_EQ(box.GetCenter(), QORMathPoint(0, 3.5, 1.5));
  // The faces belong to the box: this point is itself one of its corners.
  EXPECT_TRUE(box.Contains(QORMathPoint(1, 2, 0)));
  EXPECT_FALSE(box.Contains(QORMathPoint(1.01, 2, 0)));
  // One inverted coordinate, here z from 1 down to 0, is enough to make the box empty.
  EXPECT_TRUE(QORMathBox(QORMathPoint(0, 0, 1), QORMathPoint(1, 1, 0)).IsEmpty());
}

TEST(Sets, PointsVectorsAndNDimensionalPoints) {
  const QORMathPoint raw[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  QORMathSetOfPoints points(3, raw);
  EXPECT_EQ(points.GetNumberOfPoints(), 3);
  points.SetPoint(QORMathPoint(9, 9, 9), 1);
  EXPECT_EQ(points.GetPoints()[1], QORMathPoint(9, 9, 9));
  EXPECT_EQ(raw[1], QORMathPoint(0, 2, 0));  // copied
  EXPECT_EQ(QORMathSetOfPoints().GetPoints(), nullptr);

  QORMathSetOfVectors vectors(2);
  vectors.SetVector(QORMathVector(1, 1, 1), 1);
  // Growing the set keeps the vectors already stored and fills the new places with zero vectors.
  vectors.SetNumberOfVectors(4);
  EXPECT_EQ(vectors.GetNumberOfVectors(), 4);
  EXPECT_EQ(vectors.GetVectors()[1], QORMathVector(1, 1, 1));
  EXPECT_EQ(vectors.GetVector(3), QORMathVector());

  QORMathSetOfPointsND plane(2, 11);
  EXPECT_EQ(plane.GetDimension(), 2);
  EXPECT_EQ(plane.GetNumberOfPoints(), 11);
  EXPECT_EQ(plane.GetPoint(10), QORMathPoint());
  plane.SetPoint(4, QORMathPoint(1.5, -2.5, 7.0));
  plane.SetCoordAtPoint(4, 1, 0.25);
  EXPECT_EQ(plane.GetPoint(4), QORMathPoint(1.5, 0.25, 0.0));  // z = 0 in two dimensions
  // Coordinates are packed point by point, two for each point here, so coordinate 1 of point 4
  // sits at 4 · 2 + 1 = 9.
  EXPECT_EQ(plane.GetCoordinates()[9], 0.25);
  EXPECT_EQ(plane.IsAKindOf("QORMathSetOfPointsND"), 1);
  EXPECT_EQ(plane.IsAKindOf("QORMathSetOfPointsNDTwoTangents"), 0);
  EXPECT_TRUE(plane.IsStreamable(999));

  QORMathSetOfPointsNDTwoTangents tangents(3, 4);
  // A tangent that was not set reads as the zero vector.
  EXPECT_EQ(tangents.GetFirstTangent(), QORMathVector());  // none
  tangents.SetLastTangent(QORMathVector(0, 0, 2));
  // The queries go through a reference to the base class, so they give the derived names only if
  // they are virtual.
  const QORMathSetOfPointsND& base = tangents;
  EXPECT_EQ(base.IsAKindOf("QORMathSetOfPointsNDTwoTangents"), 1);
  EXPECT_EQ(base.IsAKindOf("QORMathSetOfPointsND"), 1);
  EXPECT_STREQ(base.IsA(), "QORMathSetOfPointsNDTwoTangents");
}

TEST(Grid, RowMajorPoints) {
  QORMathGridOfPoints grid(3, 4);
  EXPECT_EQ(grid.GetNumberOfRow(), 3);
  EXPECT_EQ(grid.GetNumberOfColumn(), 4);
  for (int r = 0; r < 3; ++r)
    for (int a = 0; a < 4; ++a) grid.SetPoint(QORMathPoint(r, a, 0), r, a);
  const QORMathPoint* p = grid.GetPoints();
  // The index is row · columns + column: row 2, column 1 of four columns is element 9.
  EXPECT_EQ(p[2 * 4 + 1], QORMathPoint(2, 1, 0));
  const QORMathGrid& shape = grid;
  EXPECT_EQ(shape.GetNumberOfRow(), 3);
  // With no rows there are no points, so there is no array either, whatever the number of columns.
  EXPECT_EQ(QORMathGridOfPoints(0, 5).GetPoints(), nullptr);
}

TEST(Transformation, EulerAnglesBothWaysInverseAndComposition) {
  struct Angles {
    double a, b, c;
  };
  // The last two cases have b = ±π/2, where the first and third rotations act about the same line
  // and only a combination of a and c is determined.
  const Angles cases[] = {
      {0.3, -0.4, 1.2}, {0, 0, 0}, {-2.9, 1.0, 3.1}, {0.5, 0.5 * QORPI, 0}, {1.0, -0.5 * QORPI, 0}};
  const QORMathPoint centre{1, 2, 3};
  for (const Angles& e : cases) {
    const QORMathTransformation t = QORMathTransformation::FromEulerAngles(e.a, e.b, e.c, centre);
    // R = Rz(a) Ry(b) Rx(c), checked on the axes by composing the three plane rotations.
    const auto rotate = [](const QORMathVector& v, int axis, double angle) {
      const double c = std::cos(angle), s = std::sin(angle);
      // The cyclic order (axis, i, j) keeps each rotation right-handed: axis 1 gives i = 2 and j =
      // 0, so z turns towards x.
      const int i = (axis + 1) % 3, j = (axis + 2) % 3;
      QORMathVector w = v;
      w[i] = c * v[i] - s * v[j];
      w[j] = s * v[i] + c * v[j];
      return w;
    };
    for (const QORMathVector& v :
         {QORMathVector(1, 0, 0), QORMathVector(0, 1, 0), QORMathVector(0.2, -1, 3)}) {
      // The innermost rotation acts first: about x by c, then about y by b, then about z by a.
      const QORMathVector expected = rotate(rotate(rotate(v, 0, e.c), 1, e.b), 2, e.a);
      EXPECT_LE((t * v - expected).Norm(), 1e-15);
    }
    EXPECT_LE(Distance(t * centre, centre), 1e-14);  // the centre is fixed
    double a, b, c;
    ASSERT_EQ(t.GetEulerAngles(a, b, c), 0);
    // The matrices are compared, not the angles, because different angles can describe one
    // rotation. The centre is left out, as it affects the translation alone.
    const QORMathTransformation back = QORMathTransformation::FromEulerAngles(a, b, c);
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col)
        EXPECT_NEAR(back.GetMatrixCoef(r, col), t.GetMatrixCoef(r, col), 1e-14);
    QORMathTransformation inverse;
    ASSERT_EQ(t.GetInverse(inverse), 0);
    const QORMathPoint p{-4, 0.5, 9};
    EXPECT_LE(Distance(inverse * (t * p), p), 1e-13);
    EXPECT_LE(Distance((t * inverse) * p, p), 1e-13);
  }
  const QORMathTransformation shift(QORMathVector(1, 2, 3));
  EXPECT_EQ(shift * QORMathPoint(1, 1, 1), QORMathPoint(2, 3, 4));
  // A vector is a direction, so the translation does not act on it as it does on a point.
  EXPECT_EQ(shift * QORMathVector(1, 1, 1), QORMathVector(1, 1, 1));
  EXPECT_FALSE(shift.IsIdentity());
  EXPECT_TRUE(QORMathTransformation().IsIdentity());
  // A scaling is a transformation but not a rotation; a projection has no inverse.
  const double scale[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
  double a, b, c;
  // The scaling diag(1, 2, 3) is not orthogonal, so there are no angles to extract and the return
  // code is 1.
  EXPECT_EQ(QORMathTransformation(scale, {}).GetEulerAngles(a, b, c), 1);
  const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
  QORMathTransformation untouched(QORMathVector(5, 5, 5));
  EXPECT_EQ(QORMathTransformation(flat, {}).GetInverse(untouched), 1);
  // A failed inversion reports 1 and leaves the caller's transformation as it was.
  EXPECT_EQ(untouched.GetTranslation(), QORMathVector(5, 5, 5));
}
