// Curve pinpoint arrays loaded at later levels: an array waits with a negligible weight
// until its level is opened and the solution misses one of its pinpoints; it then enters
// the system with the weight of a first loading, 1 / s^2, as the dense sum shows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlateFE/src/containers/QORAllPinpointConstraints1D.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "QORContainerFixtures.h"
#include "QORCurveConstraintsFixtures.h"

namespace {

using qortest::CurvePin;
using Dense = std::vector<double>;

// An array whose targets are all zero: the zero solution meets it.
QORHolder<QORIMathPlateCurvPPCArray> ZeroArray(const std::vector<CurvePin>& iPins) {
  auto array = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(
      CreateCurvePPCArray(static_cast<int>(iPins.size()), 3));
  const double zero[3] = {0.0, 0.0, 0.0};
  for (size_t k = 0; k < iPins.size(); ++k)
    array->SetPinpointConstraint(static_cast<int>(k),
                                 QORMathPlateCurvPinpointConstraint(3, iPins[k].t, iPins[k].order,
                                                                    iPins[k].tolerance, zero));
  return array;
}

struct Levels : testing::Test {
  qortest::Beam beam{1.0};
  QORAllPinpointConstraints1D container{3};
  std::vector<QORHolder<QORIMathPlateCurvPPCArray>> arrays;
  std::vector<int> levels{0, 1, 1, 2};
  const qortest::ConstantFunction1D zero{0.0};

  void SetUp() override {
    arrays.push_back(qortest::MakeCurveArray({{0.2, 0, 1e-3}, {2.5, 1, 1e-2}}, 3));
    arrays.push_back(ZeroArray({{0.7, 0, 1e-3}, {1.9, 2, 1e-2}}));                   // met
    arrays.push_back(qortest::MakeCurveArray({{1.4, 0, 2e-3}, {2.8, 1, 5e-3}}, 4));  // missed
    arrays.push_back(qortest::MakeCurveArray({{1.0, 0, 1e-3}}, 5));  // a level not opened
    for (size_t a = 0; a < arrays.size(); ++a)
      ASSERT_EQ(container.AddCurvPPCArray(arrays[a].get(), levels[a]), 0);
    container._NbLevels = 2;
    ASSERT_EQ(container.InitWeights(1.0, &beam.cv, false), 0);
  }

  // Σ c ψψᵀ over all arrays, c = 1 / s² for the active ones and 1e-25 for those waiting.
  Dense Oracle(const std::vector<bool>& iActive) const {
    const int n = beam.n;
    Dense a(static_cast<size_t>(n) * n, 0.0);
    for (size_t k = 0; k < arrays.size(); ++k) {
      int count = 0;
      arrays[k]->GetNumberOfPinpointConstraints(count);
      for (int j = 0; j < count; ++j) {
        const QORMathPlateCurvPinpointConstraint* user = nullptr;
        arrays[k]->GetPinpointConstraint(j, user);
        const QORMathPlateCurvPinpointConstraint ppc = beam.cv.ConvertCurvPPC1D(*user);
        const double s = beam.cv.ScaleDerivative1D(ppc.GetOrder(), ppc.GetTolerance());
        const double c = iActive[k] ? 1.0 / (s * s) : 1e-25;
        const Dense psi = beam.Psi(ppc.GetParameter(), ppc.GetOrder());
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q) a[static_cast<size_t>(p) * n + q] += c * psi[p] * psi[q];
      }
    }
    return a;
  }
  void ExpectSystem(const std::vector<bool>& iActive) {
    const int n = beam.n;
    QORFEBandSymMatrix m(n, container.GetBandWidth(beam.basis.get()));
    Dense rhs(3 * static_cast<size_t>(n), 0.0);
    ASSERT_EQ(container.FillMatrix(&m, rhs.data(), beam.basis.get(), &beam.cv, 0), 0);
    const Dense got = qortest::Dense(m), want = Oracle(iActive);
    double scale = 0.0;
    for (double x : want) scale = std::max(scale, std::fabs(x));
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-11 * scale) << k;
  }
};

TEST_F(Levels, OpeningALevelActivatesOnlyItsMissedArrays) {
  ExpectSystem({true, false, false, false});
  ASSERT_TRUE(container.ActivateNextLevel());
  ASSERT_EQ(container.ActivateViolatedArrays(&zero, &zero, &zero, &beam.cv, 2, nullptr), 0);
  ExpectSystem({true, false, true, false});
  // Order 2 of the met array is not looked at below iMaxOrder 2; its order 0 is met anyway.
  ASSERT_TRUE(container.ActivateNextLevel());
  ASSERT_EQ(container.ActivateViolatedArrays(&zero, &zero, &zero, &beam.cv, 2, nullptr), 0);
  ExpectSystem({true, false, true, true});
  EXPECT_FALSE(container.ActivateNextLevel());  // two levels, both open
}

// A level opened before the re-weighting: the missed array enters there instead, its
// weights those of a first loading.
TEST_F(Levels, ReweightingActivatesTheMissedArraysOfOpenLevels) {
  ASSERT_TRUE(container.ActivateNextLevel());
  int minOrder = 0;
  double ratio = 0.0;
  EXPECT_EQ(container.UpdateWeights(&zero, &zero, &zero, &beam.cv, minOrder, ratio, 2, nullptr), 1);
  EXPECT_EQ(minOrder, 0);
  EXPECT_GT(ratio, 1.0);
  // The level-0 array was re-weighted too: compare the waiting and activated ones only.
  const int n = beam.n;
  QORFEBandSymMatrix m(n, container.GetBandWidth(beam.basis.get()));
  Dense rhs(3 * static_cast<size_t>(n), 0.0);
  ASSERT_EQ(container.FillMatrix(&m, rhs.data(), beam.basis.get(), &beam.cv, 0), 0);
  std::vector<QORHolder<QORIMathPlateCurvPPCArray>> all = std::move(arrays);
  arrays = {all[2]};
  const Dense missed = Oracle({true});
  arrays = {all[1], all[3]};
  const Dense waiting = Oracle({false, false});
  arrays = {all[0]};
  QORAllPinpointConstraints1D first(3);
  ASSERT_EQ(first.AddCurvPPCArray(all[0].get(), 0), 0);
  ASSERT_EQ(first.InitWeights(1.0, &beam.cv, false), 0);
  first.UpdateWeights(&zero, &zero, &zero, &beam.cv, minOrder, ratio, 2, nullptr);
  QORFEBandSymMatrix m0(n, first.GetBandWidth(beam.basis.get()));
  Dense rhs0(3 * static_cast<size_t>(n), 0.0);
  ASSERT_EQ(first.FillMatrix(&m0, rhs0.data(), beam.basis.get(), &beam.cv, 0), 0);
  const Dense got = qortest::Dense(m), base = qortest::Dense(m0);
  double scale = 0.0;
  for (double x : missed) scale = std::max(scale, std::fabs(x));
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], base[k] + missed[k] + waiting[k], 1e-11 * scale) << k;
}

}  // namespace
