// The plate criterion on patches whose functions are known planes: which points it tests,
// where it measures them and when it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GeoPlate/src/surface/QORApproxPlateCrit.h"
#include "engines/QORDiscrPoint.h"
#include "math/QORMathFunctionXY.h"

namespace {

// a + b s + c t over the local square.
class Affine final : public QORMathFunctionXY {
 public:
  Affine(double a, double b, double c) : _A(a), _B(b), _C(c) {}
  double Eval(const double& s, const double& t) const override { return _A + _B * s + _C * t; }
  double EvalFirstDerivX(const double&, const double&) const override { return _B; }
  double EvalFirstDerivY(const double&, const double&) const override { return _C; }
  double EvalSecondDerivX2(const double&, const double&) const override { return 0; }
  double EvalSecondDerivXY(const double&, const double&) const override { return 0; }
  double EvalSecondDerivY2(const double&, const double&) const override { return 0; }
  double EvalThirdDerivX3(const double&, const double&) const override { return 0; }
  double EvalThirdDerivX2Y(const double&, const double&) const override { return 0; }
  double EvalThirdDerivXY2(const double&, const double&) const override { return 0; }
  double EvalThirdDerivY3(const double&, const double&) const override { return 0; }
  QORMathFunctionXY* Duplicate() const override { return new Affine(_A, _B, _C); }

 private:
  double _A, _B, _C;
};

// The patch [0, 2] × [10, 14] mapped onto the plane z = 0 as (u, v, 0): x = 1 + s,
// y = 12 + 2t.
struct Patch {
  Affine x{1, 1, 0}, y{12, 0, 2}, z{0, 0, 0};
  QORMathFunctionXY* f[3] = {&x, &y, &z};
};

struct Points {
  std::vector<std::unique_ptr<QORDiscrPoint>> own;
  QORList<QORDiscrPoint*> list;
  // A target at height h above (u, v), of the given order and tolerance.
  void Add(double u, double v, double h, int order, double tolerance) {
    own.push_back(std::make_unique<QORDiscrPoint>(QORMathPoint(u, v, h), u, v, order, tolerance));
    list.Append(own.back().get());
  }
};

TEST(ApproxPlateCrit, MeasuresThePointsOfItsOrderInsideThePatch) {
  Points p;
  p.Add(0.5, 11.0, 0.01, 0, 0.1);
  p.Add(1.5, 13.0, 0.03, 0, 0.1);  // the farthest inside
  p.Add(3.0, 12.0, 5.0, 0, 0.1);   // outside in u
  p.Add(1.0, 12.0, 5.0, 1, 0.1);   // another order
  p.list.Append(nullptr);          // an empty entry
  QORApproxPlateCrit crit(-1.0, 0, 0, p.list, 0);
  EXPECT_EQ(crit.GetMaxDistance(), 0.0);
  Patch patch;
  double u = 0, v = 0;
  EXPECT_EQ(crit.Evaluate(0.0, 0.0, 2.0, 10.0, 14.0, patch.f, 0.0, &u, &v), 1);
  EXPECT_DOUBLE_EQ(crit.GetMaxDistance(), 0.03);
  EXPECT_EQ(crit.GetCriterionValue(), crit.GetMaxDistance());
  EXPECT_EQ(u, 1.5);
  EXPECT_EQ(v, 13.0);
}

TEST(ApproxPlateCrit, APointAtItsToleranceRefusesThePatchAndTheSearchGoesOn) {
  Points p;
  p.Add(0.5, 11.0, 0.25, 0, 0.25);  // exactly at its tolerance
  p.Add(1.0, 12.0, 0.5, 0, 1.0);    // farther, yet within its own
  QORApproxPlateCrit crit(0.0, 0, 0, p.list, 0);
  Patch patch;
  double u = 0, v = 0;
  EXPECT_EQ(crit.Evaluate(0.0, 0.0, 2.0, 10.0, 14.0, patch.f, 0.0, &u, &v), 0);
  EXPECT_EQ(crit.GetMaxDistance(), 0.5);
  EXPECT_EQ(u, 1.0);
}

TEST(ApproxPlateCrit, AnEmptyPatchIsAcceptedWithItsCentre) {
  Points p;
  p.Add(5.0, 5.0, 9.0, 0, 0.1);
  QORApproxPlateCrit crit(0.7, 3, 4, p.list, 0);
  EXPECT_EQ(crit.GetMaxDistance(), 0.7);  // the value given, until an evaluation
  EXPECT_EQ(crit.GetFirstOption(), 3);
  EXPECT_EQ(crit.GetSecondOption(), 4);
  EXPECT_EQ(crit.SetFirstOption(8), 0);
  EXPECT_EQ(crit.SetSecondOption(9), 0);
  EXPECT_EQ(crit.GetFirstOption() * 10 + crit.GetSecondOption(), 89);
  Patch patch;
  double u = 0, v = 0;
  EXPECT_EQ(crit.Evaluate(0.0, 0.0, 2.0, 10.0, 14.0, patch.f, 0.0, &u, &v), 1);
  EXPECT_EQ(crit.GetMaxDistance(), 0.0);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 12.0);
  EXPECT_EQ(crit.Evaluate(0.0, 0.0, 2.0, 10.0, 14.0, patch.f, 0.0, nullptr, nullptr), 1);
}

// A point on the border u = 2 of [0, 2] and [2, 4] is tested by both, each through its own
// local coordinates; ties keep the first point.
TEST(ApproxPlateCrit, APointOnABorderIsTestedByBothPatches) {
  Points p;
  p.Add(2.0, 12.0, 0.2, 0, 0.1);
  p.Add(2.0, 14.0, 0.2, 0, 0.1);
  QORApproxPlateCrit crit(0.0, 0, 0, p.list, 0);
  Patch left;
  Affine x{3, 1, 0};  // the patch [2, 4] × [10, 14]
  QORMathFunctionXY* right[3] = {&x, &left.y, &left.z};
  double u = 0, v = 0;
  EXPECT_EQ(crit.Evaluate(0.0, 0.0, 2.0, 10.0, 14.0, left.f, 0.0, &u, &v), 0);
  EXPECT_DOUBLE_EQ(crit.GetMaxDistance(), 0.2);
  EXPECT_EQ(v, 12.0);
  EXPECT_EQ(crit.Evaluate(0.0, 2.0, 4.0, 10.0, 14.0, right, 0.0, &u, &v), 0);
  EXPECT_DOUBLE_EQ(crit.GetMaxDistance(), 0.2);
  EXPECT_EQ(v, 12.0);
}

TEST(ApproxPlateCritDeathTest, MissingPatchFunctionsAreBrokenPreconditions) {
  Points p;
  QORApproxPlateCrit crit(0.0, 0, 0, p.list, 0);
  Patch patch;
  QORMathFunctionXY* noZ[3] = {&patch.x, &patch.y, nullptr};
  EXPECT_DEATH(crit.Evaluate(0, 0, 1, 0, 1, nullptr, 0, nullptr, nullptr),
               "AssertionFailed:NULL != iF");
  EXPECT_DEATH(crit.Evaluate(0, 0, 1, 0, 1, noZ, 0, nullptr, nullptr),
               "AssertionFailed:NULL != Fz");
}

}  // namespace
