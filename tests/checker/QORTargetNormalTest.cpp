// The normal a constraint imposes, against the sphere's own: S / R, also on the pole of a
// NURBS sphere, where the first derivative along the pole is the rounding of poles that
// coincide and Du × Dv has no direction of its own; there it is the limit of the normal
// from inside the domain, sense included.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "math/QORMathSupportNormal.h"
#include "support/QORTestShapes.h"

namespace {

constexpr double kRadius = 50.0;

QORTargetFrame Frame(const QORNurbsSurface& iSphere, double u, double v, bool iSwapped) {
  QORSurfaceFrame f;
  iSphere.EvalFrame(u, v, 2, f);
  QORTargetFrame target;
  target.point = f.S;
  target.Du = iSwapped ? f.Sv : f.Su;
  target.Dv = iSwapped ? f.Su : f.Sv;
  target.Duu = iSwapped ? f.Svv : f.Suu;
  target.Dvv = iSwapped ? f.Suu : f.Svv;
  target.Duv = f.Suv;
  return target;
}

TEST(TargetNormal, IsTheLimitOfTheSpheresNormalOnItsPole) {
  for (double radius : {0.05, kRadius, 5e5}) {
    QORGeoFactory factory;
    const QORNurbsSurface* sphere = qortest::MakeSphereOctant(factory, radius);
    struct Row {
      double u, v;
      bool swapped;  // the parameters exchanged: the pole then lies at u = 1
    };
    for (const Row& row : {Row{0.3, 0.5, false}, Row{0.3, 1.0, false}, Row{0.8, 1.0, true},
                           Row{0.0, 1.0, false}, Row{0.0, 1.0, true}}) {
      SCOPED_TRACE(::testing::Message()
                   << radius << " " << row.u << " " << row.v << " " << row.swapped);
      QORTargetFrame target = Frame(*sphere, row.u, row.v, row.swapped);
      // The domain lies below the pole along the parameter that crosses it.
      if (row.v == 1.0) (row.swapped ? target.insideU : target.insideV) = -1;
      // The sense of Du × Dv just inside, where the frame is sound.
      const QORTargetFrame inside = Frame(*sphere, row.u, row.v - 1e-3, row.swapped);
      const QORMathVector exact =
          (1.0 / radius) * QORMathVector(qortest::SphereOctantPoint(radius, row.u, row.v));
      const double sense = inside.Du.Cross(inside.Dv).Dot(exact) > 0.0 ? 1.0 : -1.0;
      const std::optional<QORMathVector> normal = target.Normal();
      ASSERT_TRUE(normal.has_value());
      EXPECT_LT(normal->AngleTo(sense * exact) * 180.0 / M_PI, 1e-6);
    }
  }
}

TEST(SupportNormal, FramesWithAndWithoutANormal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QORMathVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), none;
  struct Row {
    const char* what;
    QORMathVector du, dv, duv;
    bool has;
    QORMathVector expected;  // its direction
  };
  const Row rows[] = {
      {"sound", x, y, none, true, z},
      {"speeds 1e-11 and 1, no mixed derivative", 1e-11 * x, y, none, true, z},
      {"Du vanishes, taken with Duv", 1e-20 * y, x, y, true, -1.0 * z},
      {"Dv vanishes, taken with Duv", x, 1e-20 * x, y, true, z},
      {"Du vanishes, no mixed derivative: the frame as it is", 1e-20 * y, x, none, true, -1.0 * z},
      {"parallel", x, 2.0 * x, none, false, none},
      {"all null", none, none, none, false, none},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QORMathVector n;
    ASSERT_EQ(QORMathSupportNormal(row.du, row.dv, row.duv, n), row.has);
    if (row.has) {
      EXPECT_LT(n.AngleTo(row.expected), 1e-12);
    }
  }
  // Not finite: carried on, never a frame without a normal that a measure would skip.
  QORMathVector carried;
  ASSERT_TRUE(QORMathSupportNormal(QORMathVector(nan, 0, 0), y, none, carried));
  EXPECT_FALSE(std::isfinite(carried.Norm()));
  // The sense of the limit follows the side of the domain.
  QORMathVector up, down;
  ASSERT_TRUE(QORMathSupportNormal(none, x, y, up, 1, 1));
  ASSERT_TRUE(QORMathSupportNormal(none, x, y, down, 1, -1));
  EXPECT_LT(up.AngleTo(-1.0 * down), 1e-12);
}

// Where Du × Dv gives no normal of its own: a first derivative below the floor beside the
// others (at the pole of a NURBS surface Du is the rounding of coinciding poles, some 1e-15
// of Dv, and still transverse to it), or parallel derivatives. A frame of unequal but
// genuine speeds is not degenerate, nor one that is not finite.
TEST(SupportNormal, DegenerateFrames) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QORMathVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), none;
  struct Row {
    const char* what;
    QORMathVector du, dv, duv;
    bool degenerate;
  };
  const Row rows[] = {
      {"sound", x, y, none, false},
      {"speeds 1e-6 and 1", 1e-6 * x, y, none, false},
      {"a rounding for Du, transverse, at a pole", 3e-15 * (x + z), 42.0 * y, x, true},
      {"a rounding for Dv, at a pole", 42.0 * x, 2e-14 * y, y, true},
      {"Du null, no mixed derivative", none, x, none, true},
      {"parallel", x, 2.0 * x, z, true},
      {"not finite", QORMathVector(nan, 0, 0), y, none, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(QORMathIsDegenerateFrame(row.du, row.dv, row.duv), row.degenerate);
  }
}

}  // namespace
