// Assembly runs hundreds of times in one filling: once its tables have grown, putting the
// constraint terms into any storage allocates nothing.
#include <gtest/gtest.h>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraintsUV.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "QORContainerFixtures.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "math/QORMathGrid.h"
#include "support/QORTestAllocationCount.h"
#include "support/QORTestSupport.h"

namespace {

using Dense = std::vector<double>;

// Holds the plate and the pinpoint input for one exchange. The tests build a container, load it
// and then measure a repeated call through AllocationsOfRepeat.
class AssemblyAllocation : public testing::TestWithParam<qortest::Exchange> {
 protected:
  qortest::Plate plate{GetParam()};
  std::vector<QORHolder<QORIMathPlatePPCArray>> arrays;
  std::vector<std::vector<double>> tolerances;

  // The two pin sets of the fixtures, the first one sliding.
  template <class Container>
  void Load(Container& ioContainer) {
    for (const auto& pins : {qortest::FirstPins(), qortest::SecondPins()}) {
      // Every array gets its own list. When the outer vector grows, the inner vectors move but
      // their buffers stay where they are, so data pointers handed out earlier remain valid.
      tolerances.emplace_back();
      arrays.push_back(QORHolder<QORIMathPlatePPCArray>::Adopt(
          qortest::MakeArray(pins, static_cast<unsigned>(7 + arrays.size()), tolerances.back())));
      ASSERT_EQ(ioContainer.AddPPCArray(arrays.back().get(), tolerances.back().data(), 0), 0);
    }
    // The weights are made once both arrays are in, since they cover the pinpoints of both.
    ASSERT_EQ(ioContainer.InitWeights(1.0, &plate.cv, false), 0);
  }
  // The allocations of the second of two identical calls of iAssemble, which must succeed.
  template <class Assemble>
  long AllocationsOfRepeat(Assemble&& iAssemble) {
    // This call may allocate while the tables grow. The checks are EXPECT and not ASSERT, because
    // ASSERT leaves the function without a value and cannot be used where a long is returned.
    EXPECT_EQ(iAssemble(), 0);
    // The counter is global, so whatever allocates between the two readings is counted, not just
    // the assembly. The callable passed in must therefore not allocate on its own account.
    const long before = qortest::gAllocations;
    EXPECT_EQ(iAssemble(), 0);
    return qortest::gAllocations - before;
  }
};

TEST_P(AssemblyAllocation, PinpointsInEveryStorage) {
  QORAllPinpointConstraints container(7);  // above 6: the sparse storages take the product table
  Load(container);
  const int n = plate.N(), band = container.GetBandWidth(plate.U.get(), plate.V.get());
  QORFEBandSymMatrix bandMatrix(n, band);
  QORFESparseLSCMatrix scalar(plate.U.get(), plate.V.get(), band, false, 3);
  // The coupled storage works on three unknowns per pole, hence the tripled band.
  QORFESparseLSCMatrix coupled(plate.U.get(), plate.V.get(), 3 * band, true, 3);
  QORFESparsePPMatrix pp(plate.U.get(), plate.V.get(), band, 3);
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  // Each storage has its own first call, so growth that it alone needs is not counted. The right
  // side is shared and never cleared, as the values play no part here.
  for (QORFEMatrix* m : std::initializer_list<QORFEMatrix*>{&bandMatrix, &scalar, &coupled, &pp}) {
    EXPECT_EQ(AllocationsOfRepeat([&] {
                return container.FillMatrix(m, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv,
                                            0);
              }),
              0)
        << "storage " << m->GetMatrixType() << (m->IsCoupledXYZ() ? " coupled" : "");
  }
}

// The sliding terms and their gradient visit each point's pinpoints directly.
TEST_P(AssemblyAllocation, SlidingPointsAndTheirGradient) {
  QORAllPinpointConstraintsUV container(3);
  Load(container);
  // Sliding has to be switched on before the number of slide unknowns is asked for, because that
  // number sizes the gradient below.
  ASSERT_EQ(container.SetSlideUV(arrays[0].get(), 1), 0);
  ASSERT_EQ(container.SetSlideUV(arrays[1].get(), 1), 0);
  const int n = plate.N();
  QORFESparsePPMatrix pp(plate.U.get(), plate.V.get(), n, 3);
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  // The three pointers lead to the x, y and z blocks of one vector, each n long.
  EXPECT_EQ(AllocationsOfRepeat([&] {
              return container.FillMatrixSlideUV(&pp, rhs.data(), rhs.data() + n,
                                                 rhs.data() + 2 * n, plate.U.get(), plate.V.get(),
                                                 &plate.cv, false);
            }),
            0);
  const qortest::ConstantFunction init(0.5, 0.25), delta(-0.2, 0.1);
  Dense gradient(static_cast<size_t>(container.GetNumberOfSlideUnknowns()), 0.0);
  // With no slide unknowns the gradient would have nothing to compute, and a count of zero would
  // prove nothing.
  ASSERT_FALSE(gradient.empty());
  EXPECT_EQ(AllocationsOfRepeat([&] {
              return container.ComputeGradientUV(gradient.data(), &init, &init, &init, &delta,
                                                 &delta, &delta, &plate.cv);
            }),
            0);
}

TEST_P(AssemblyAllocation, LinearXYZConstraints) {
  auto array = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  // The container is given one tolerance per constraint, from lscTolerances. The tolerances
  // MakeArray reports for the single pinpoints end up in unused and are not passed on.
  std::vector<double> unused, lscTolerances;
  const std::vector<std::vector<qortest::Pin>> constraints = {
      {{0.3, 0.2, 0, 0, 1e-3}, {0.3, 0.2, 1, 0, 1e-3}},
      {{1.2, 0.6, 0, 0, 1e-2}, {1.7, -0.9, 0, 1, 1e-2}, {0.5, 0.1, 1, 1, 1e-2}}};
  // Coefficients by rows, with one column per pinpoint. The row count follows from the length: 4
  // values over 2 pinpoints make a 2 × 2 matrix, 3 values over 3 pinpoints a single row.
  const std::vector<Dense> lambdas = {{1.0, -0.5, 0.25, 2.0}, {1.0, 2.0, -1.0}};
  for (size_t k = 0; k < constraints.size(); ++k) {
    auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(
        qortest::MakeArray(constraints[k], static_cast<unsigned>(3 + k), unused));
    const int m = static_cast<int>(constraints[k].size());
    ASSERT_EQ(
        array->AddConstraint(ppcs.get(), QORMathMxNMatrix(static_cast<int>(lambdas[k].size()) / m,
                                                          m, lambdas[k].data())),
        0);
    lscTolerances.push_back(1e-2);
  }
  QORAllLinearXYZConstraints container(7);
  // The pointer is taken only when the list is complete, since another push_back could move the
  // values.
  ASSERT_EQ(container.AddLXYZArray(array.get(), lscTolerances.data()), 0);
  ASSERT_EQ(container.InitWeights(1.0, &plate.cv, false), 0);
  const int n = plate.N(), band = container.GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  // n rows are enough, as the same matrix serves x, y and z; only the right side needs 3n values.
  QORFEBandSymMatrix bandMatrix(n, band);
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  EXPECT_EQ(AllocationsOfRepeat([&] {
              return container.FillMatrix(&bandMatrix, rhs.data(), plate.U.get(), plate.V.get(),
                                          &plate.cv);
            }),
            0);
}

TEST_P(AssemblyAllocation, LinearScalarConstraints) {
  auto array = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  std::vector<double> unused, lscTolerances;
  const std::vector<qortest::Pin> pins = {
      {1.2, 0.6, 0, 0, 1e-2}, {1.7, -0.9, 0, 1, 1e-2}, {0.5, 0.1, 1, 1, 1e-2}};
  auto ppcs = QORHolder<QORIMathPlatePPCArray>::Adopt(qortest::MakeArray(pins, 5, unused));
  QORMathGridOfPoints grid(2, 3);
  // Each coefficient is a point, one number for each coordinate. The rows are the relations and
  // the columns the three pinpoints: r = 1 and a = 2 give (2, 1, −1).
  for (int r = 0; r < 2; ++r)
    for (int a = 0; a < 3; ++a) grid.SetPoint(QORMathPoint(1.0 + r, 0.5 * a, r - a), r, a);
  ASSERT_EQ(array->AddConstraint(ppcs.get(), grid), 0);
  lscTolerances.push_back(1e-2);
  QORAllLinearScalarConstraints container(5);
  ASSERT_EQ(container.AddLSCArray(array.get(), lscTolerances.data()), 0);
  ASSERT_EQ(container.InitWeights(1.0, &plate.cv, false), 0);
  const int n = plate.N(), band = container.GetBandWidth(plate.U.get(), plate.V.get(), &plate.cv);
  // These constraints mix x, y and z in one relation, so the matrix covers all 3n unknowns. The
  // band is used as the container returns it, without the factor 3 that the coupled pinpoint
  // storage needs.
  QORFEBandSymMatrix bandMatrix(3 * n, band);
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  EXPECT_EQ(AllocationsOfRepeat([&] {
              return container.FillMatrix(&bandMatrix, rhs.data(), plate.U.get(), plate.V.get(),
                                          &plate.cv);
            }),
            0);
}

// The prefix may be the same as for another fixture, because the full test name also contains the
// fixture's name.
INSTANTIATE_TEST_SUITE_P(Exchanges, AssemblyAllocation, testing::ValuesIn(qortest::Exchanges()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
