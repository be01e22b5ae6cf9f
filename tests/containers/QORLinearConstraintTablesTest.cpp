// The surface linear-constraint containers keep their basis tables between assemblies: an
// array added after a run, with more pinpoints per constraint and higher orders, must grow
// them, so that add, run, add, run assembles what one run over both arrays does.
#include <gtest/gtest.h>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "QORContainerFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using Dense = std::vector<double>;
using qortest::Pin;

// A first constraint of one position, then one of three pinpoints up to the orders (2, 1).
const std::vector<Pin> kSmall = {{0.3, 0.2, 0, 0, 1e-2}};
const std::vector<Pin> kLarge = {
    {1.2, 0.6, 2, 0, 1e-2}, {1.7, -0.9, 1, 1, 1e-2}, {0.5, 0.1, 0, 1, 1e-2}};

QORHolder<QORIMathPlateLScalarCArray> ScalarArray(const std::vector<Pin>& iPins, unsigned iSeed) {
  auto array = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  std::vector<double> unused;
  auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(qortest::MakeArray(iPins, iSeed, unused));
  const int m = static_cast<int>(iPins.size());
  QORMathGridOfPoints grid(2, m);
  for (int r = 0; r < 2; ++r)
    for (int a = 0; a < m; ++a) grid.SetPoint(QORMathPoint(1.0 + r, 0.5 * a, r - a), r, a);
  EXPECT_EQ(array->AddConstraint(ppcs.get(), grid), 0);
  return array;
}

QORHolder<QORIMathPlateLXYZCArray> XYZArray(const std::vector<Pin>& iPins, unsigned iSeed) {
  auto array = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  std::vector<double> unused;
  auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(qortest::MakeArray(iPins, iSeed, unused));
  const int m = static_cast<int>(iPins.size());
  Dense lambda(2 * static_cast<size_t>(m));
  for (size_t k = 0; k < lambda.size(); ++k) lambda[k] = 1.0 - 0.3 * static_cast<double>(k);
  EXPECT_EQ(array->AddConstraint(ppcs.get(), QORMathMxNMatrix(2, m, lambda.data())), 0);
  return array;
}

// The band matrix and second member of one fill, with uniform weights 1.
template <class Container>
std::pair<Dense, Dense> Fill(Container& ioContainer, qortest::Plate& iPlate, int iUnknowns) {
  EXPECT_EQ(ioContainer.InitWeights(1.0, &iPlate.cv, true), 0);
  QORFEBandSymMatrix m(iUnknowns, iUnknowns);
  Dense rhs(3 * static_cast<size_t>(iPlate.N()), 0.0);
  EXPECT_EQ(ioContainer.FillMatrix(&m, rhs.data(), iPlate.U.get(), iPlate.V.get(), &iPlate.cv), 0);
  return {qortest::Dense(m), rhs};
}

class LinearConstraintTables : public testing::TestWithParam<qortest::Exchange> {
 protected:
  qortest::Plate plate{GetParam()};
  const double tolerance = 1e-2;

  /// Fills `grown` after each of two additions (iAdd) and `fresh` once after both: the
  /// second fills agree.
  template <class Container, class Add, class Holder>
  void ExpectGrownAsFresh(int iCodeLevel, Add iAdd, const Holder& iSmall, const Holder& iLarge,
                          int iUnknowns) {
    Container grown(iCodeLevel), fresh(iCodeLevel);
    ASSERT_EQ((grown.*iAdd)(iSmall.get(), &tolerance), 0);
    Fill(grown, plate, iUnknowns);
    ASSERT_EQ((grown.*iAdd)(iLarge.get(), &tolerance), 0);
    ASSERT_EQ((fresh.*iAdd)(iSmall.get(), &tolerance), 0);
    ASSERT_EQ((fresh.*iAdd)(iLarge.get(), &tolerance), 0);
    EXPECT_EQ(Fill(grown, plate, iUnknowns), Fill(fresh, plate, iUnknowns));
  }
};

TEST_P(LinearConstraintTables, ScalarConstraintsAddedAfterARunGrowTheTables) {
  ExpectGrownAsFresh<QORAllLinearScalarConstraints>(5, &QORAllLinearScalarConstraints::AddLSCArray,
                                                    ScalarArray(kSmall, 3), ScalarArray(kLarge, 5),
                                                    3 * plate.N());
}

TEST_P(LinearConstraintTables, XYZConstraintsAddedAfterARunGrowTheTables) {
  ExpectGrownAsFresh<QORAllLinearXYZConstraints>(7, &QORAllLinearXYZConstraints::AddLXYZArray,
                                                 XYZArray(kSmall, 3), XYZArray(kLarge, 5),
                                                 plate.N());
}

INSTANTIATE_TEST_SUITE_P(Exchanges, LinearConstraintTables, testing::ValuesIn(qortest::Exchanges()),
                         [](const auto& iInfo) { return std::string(iInfo.param.name); });

}  // namespace
