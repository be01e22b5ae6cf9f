// A curve pinpoint array whose pinpoints cannot all be fetched is refused whole: the
// container keeps its arrays, levels, orders and assembly, and only its status moves; one
// that loses a pinpoint later fails the measures.
#include <gtest/gtest.h>

#include "PlateFE/src/containers/QORAllPinpointConstraints1D.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "QORContainerFixtures.h"
#include "QORCurveConstraintsFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using Dense = std::vector<double>;

/// An array that answers for its first iAnswered pinpoints only, though it counts iCount.
class TruncatedCurveArray final : public QORIMathPlateCurvPPCArray {
 public:
  TruncatedCurveArray(QORIMathPlateCurvPPCArray* iFirst, int iCount, int iAnswered = 1)
      : _First(QORHolder<QORIMathPlateCurvPPCArray>::Share(iFirst)),
        _Count(iCount),
        _Answered(iAnswered) {}
  void Answer(int iAnswered) { _Answered = iAnswered; }
  int GetNumberOfPinpointConstraints(int& oCount) const override {
    oCount = _Count;
    return 0;
  }
  int GetPinpointConstraint(int i, const QORMathPlateCurvPinpointConstraint*& oPPC) const override {
    if (i < _Answered) return _First->GetPinpointConstraint(i, oPPC);
    oPPC = nullptr;
    return 1;
  }
  int GetValueStamp(int& oStamp) const override { return _First->GetValueStamp(oStamp); }
  int GetStructureStamp(int& oStamp) const override { return _First->GetStructureStamp(oStamp); }
  int SetPinpointConstraint(int, const QORMathPlateCurvPinpointConstraint&) override { return 1; }
  int GetDimension() const override { return 3; }

 private:
  ~TruncatedCurveArray() override = default;
  QORHolder<QORIMathPlateCurvPPCArray> _First;
  int _Count;
  int _Answered;
};

Dense BandOf(QORAllPinpointConstraints1D& ioContainer, qortest::Beam& iBeam) {
  EXPECT_EQ(ioContainer.InitWeights(1.0, &iBeam.cv, false), 0);
  QORFEBandSymMatrix m(iBeam.n, iBeam.n);
  Dense rhs(3 * static_cast<size_t>(iBeam.n), 0.0);
  EXPECT_EQ(ioContainer.FillMatrix(&m, rhs.data(), iBeam.basis.get(), &iBeam.cv, 0), 0);
  Dense all = qortest::Dense(m);
  all.insert(all.end(), rhs.begin(), rhs.end());
  return all;
}

TEST(CurvePinpointRefusal, AnArrayWithAMissingPinpointLeavesTheContainerAsItWas) {
  qortest::TraceCapture quiet;
  qortest::Beam beam(2.5);
  QORAllPinpointConstraints1D container(3);
  auto kept = qortest::MakeCurveArray({{0.6, 0, 1e-3}, {1.7, 1, 1e-2}}, 3);
  ASSERT_EQ(container.AddCurvPPCArray(kept.get(), 0), 0);
  const Dense before = BandOf(container, beam);

  // Its first pinpoint would raise the highest order to 3.
  auto source = qortest::MakeCurveArray({{1.1, 3, 1e-3}}, 5);
  auto truncated =
      QORHolder<QORIMathPlateCurvPPCArray>::Adopt(new TruncatedCurveArray(source.get(), 4));
  EXPECT_EQ(container.AddCurvPPCArray(truncated.get(), 0), 1);
  EXPECT_EQ(container._NbArrays, 1);
  EXPECT_EQ(container._NbActiveArrays, 1);
  EXPECT_EQ(container.GetMaxOrder(), 1);
  EXPECT_EQ(container.GetUpdateStatus(), 0);
  EXPECT_EQ(BandOf(container, beam), before);
}

// A pinpoint that can no longer be fetched after loading fails the cutting measure with
// a report, as the other measures do.
TEST(CurvePinpointRefusal, APinpointLostAfterLoadingFailsTheCuttingMeasure) {
  qortest::TraceCapture trace;
  qortest::Beam beam(1.0);
  QORAllPinpointConstraints1D container(3);
  auto source = qortest::MakeCurveArray({{0.6, 0, 1e-3}, {1.7, 1, 1e-2}}, 3);
  auto shrinking =
      QORHolder<TruncatedCurveArray>::Adopt(new TruncatedCurveArray(source.get(), 2, 2));
  ASSERT_EQ(container.AddCurvPPCArray(shrinking.get(), 0), 0);
  ASSERT_EQ(container.InitWeights(1.0, &beam.cv, false), 0);
  const qortest::ConstantFunction1D zero(0.0);
  QORPlateFECutting cutting(8, 0.0, 3.0, 0.0, 6);
  double ratio = 0.0;
  EXPECT_GT(
      container.AddErrorsToCutting(&beam.cv, &zero, &zero, &zero, &cutting, &ratio, false, false),
      0.0);
  shrinking->Answer(1);
  trace.Clear();
  EXPECT_EQ(
      container.AddErrorsToCutting(&beam.cv, &zero, &zero, &zero, &cutting, &ratio, false, false),
      -1.0);
  EXPECT_FALSE(trace.Text().empty());
}

}  // namespace
