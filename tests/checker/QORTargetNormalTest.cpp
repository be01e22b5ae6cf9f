// The normal a constraint imposes, against the sphere's own: S / R, also on the pole of a
// NURBS sphere, where the first derivative along the pole is the rounding of poles that
// coincide and Du × Dv has no direction of its own.
#include <gtest/gtest.h>

#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "support/QORTestShapes.h"

namespace {

constexpr double kRadius = 50.0;

TEST(TargetNormal, IsTheSpheresOnItsPoleToo) {
  QORGeoFactory factory;
  const QORNurbsSurface* sphere = qortest::MakeSphereOctant(factory, kRadius);
  struct Row {
    double u, v;
    bool swapped;  // the parameters exchanged, as a contact on a reversed support sees them
  };
  for (const Row& row :
       {Row{0.3, 0.5, false}, Row{0.3, 1.0, false}, Row{0.8, 1.0, true}, Row{0.0, 1.0, false}}) {
    QORSurfaceFrame f;
    sphere->EvalFrame(row.u, row.v, 2, f);
    QORTargetFrame target;
    target.point = f.S;
    target.Du = row.swapped ? f.Sv : f.Su;
    target.Dv = row.swapped ? f.Su : f.Sv;
    target.Duu = row.swapped ? f.Svv : f.Suu;
    target.Dvv = row.swapped ? f.Suu : f.Svv;
    target.Duv = f.Suv;
    const QORMathVector exact =
        (1.0 / kRadius) * QORMathVector(qortest::SphereOctantPoint(kRadius, row.u, row.v));
    EXPECT_LT(QORFoldedAngleDegrees(target.Normal(), exact), 1e-6)
        << row.u << " " << row.v << " " << row.swapped;
  }
}

}  // namespace
