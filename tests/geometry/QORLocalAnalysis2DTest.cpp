/*
 * Compares the curvatures, normal and tangent projection of QORLocalAnalysis2D with closed
 * formulas on a sphere, a cylinder, a torus and a saddle. Points are drawn at random inside each
 * shape's limits, and a cylinder with known values closes the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "geometry/QORLocalAnalysis2D.h"
#include "support/QORTestShapes.h"

namespace {

TEST(LocalAnalysis2D, CurvaturesAndNormalsMeetEachShapesFormulas) {
  std::vector<std::unique_ptr<qortest::AnalyticSurface>> shapes;
  shapes.push_back(std::make_unique<qortest::Sphere>(3.0));
  shapes.push_back(std::make_unique<qortest::Cylinder>(2.0));
  shapes.push_back(std::make_unique<qortest::Torus>(10.0, 3.0));
  shapes.push_back(std::make_unique<qortest::Saddle>(0.2));
  // The fixed seed repeats the same points on every run, and the range keeps them 5% of the box
  // away from its borders.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  for (const auto& s : shapes) {
    const QORUVBox& box = s->GetLimits().GetBox();
    for (int k = 0; k < 25; ++k) {
      const double u = box.uMin + unit(random) * box.Width(),
                   v = box.vMin + unit(random) * box.Height();
      const QORLocalAnalysis2D a(s.get(), {u, v});
      EXPECT_NEAR(a.GetMeanCurvature(), s->MeanCurvature(u, v), 1e-12) << s->IsA();
      EXPECT_NEAR(a.GetGaussianCurvature(), s->GaussianCurvature(u, v), 1e-12) << s->IsA();
      EXPECT_LT((a.GetNormal() - s->ExactNormal(u, v)).Norm(), 1e-12);
      // A tangent direction comes back as its (X, Y); the normal part is dropped.
      QORSurfaceFrame f;
      s->EvalFrame(u, v, 1, f);
      double x = 0, y = 0;
      // X and Y are coefficients on Su and Sv as they stand, neither normalised nor assumed
      // orthogonal.
      ASSERT_TRUE(a.ProjectVector(0.3 * f.Su - 1.7 * f.Sv + 5.0 * a.GetNormal(), x, y));
      EXPECT_NEAR(x, 0.3, 1e-12);
      EXPECT_NEAR(y, -1.7, 1e-12);
      // The mean of the normal curvatures of two orthogonal directions is H.
      const QORMathVector t1 = f.Su / f.Su.Norm(), t2 = a.GetNormal().Cross(t1);
      double x1, y1, x2, y2;
      a.ProjectVector(t1, x1, y1);
      a.ProjectVector(t2, x2, y2);
      // This holds for any orthogonal pair by Euler's formula, so t1 need not be a principal
      // direction.
      EXPECT_NEAR(
          0.5 * (a.GetCurvatureAlongDirection(x1, y1) + a.GetCurvatureAlongDirection(x2, y2)),
          s->MeanCurvature(u, v), 1e-12);
    }
  }
  qortest::Cylinder cylinder(2.0);
  const QORLocalAnalysis2D a(&cylinder, {1.0, 3.0});
  // Around a cylinder of radius 2 the curvature has size 1/2, negative against this normal; along
  // the axis it is 0.
  EXPECT_NEAR(a.GetCurvatureAlongDirection(1.0, 0.0), -0.5, 1e-15);
  EXPECT_EQ(a.GetCurvatureAlongDirection(0.0, 1.0), 0.0);
  // A null direction must give 0; a NaN from dividing zero by zero would fail this comparison.
  EXPECT_EQ(a.GetCurvatureAlongDirection(0.0, 0.0), 0.0);
}

}  // namespace
