// The kernel's constraint arrays: references, stamps, refusals and the curve residual.
#include <gtest/gtest.h>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "engines/QORMathPlateCurvLSCArray.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "math/QORMathFunctionX.h"
#include "support/QORTestSupport.h"

namespace {

// Drives the constraint arrays through their factory functions, where a call answers 0 when
// accepted and 1 when refused. Surface pinpoint arrays come first, then the linear arrays that
// refer to them, then the curve arrays, whose dimension is fixed at creation. Lifetime goes by
// reference count: a factory hands out one reference, and what later takes the array adds its own.
// The last test turns to the residual and conversion functions of the 1D container base.
TEST(ConstraintArrays, PinpointArraysCopyAndStampTheirChanges) {
  QORIMathPlatePPCArray* array = CreatePPCArray(2);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(CreatePPCArray(-1), nullptr);
  EXPECT_EQ(array->GetRefCount(), 1u);
  int values = 0, structure = 0, after = 0;
  array->GetValueStamp(values);
  array->GetStructureStamp(structure);
  {
    QORMathPlatePinpointConstraint source({0.1, 0.2}, {1, 2, 3}, 1, 0);
    EXPECT_EQ(array->SetPinpointConstraint(1, source), 0);
    source.SetOrders(3, 3);  // the array holds its own copy
  }
  const QORMathPlatePinpointConstraint* held = nullptr;
  array->GetPinpointConstraint(1, held);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetOrderU(), 1);
  array->GetStructureStamp(after);
  // Replacing a pinpoint moves the structure stamp and leaves the value stamp, while SetTarget
  // below moves the value stamp. Stamps are compared only for change, not for a particular number.
  EXPECT_NE(after, structure);
  array->GetValueStamp(after);
  EXPECT_EQ(after, values);
  EXPECT_EQ(array->SetTarget(1, {4, 5, 6}), 0);
  array->GetValueStamp(after);
  EXPECT_NE(after, values);
  // With two pinpoints the valid indices are 0 and 1, so 2 is the first one refused. A refused
  // fetch also clears the pointer, which still held pinpoint 1 from above.
  EXPECT_EQ(array->SetPinpointConstraint(2, {}), 1);
  EXPECT_EQ(array->GetPinpointConstraint(5, held), 1);
  EXPECT_EQ(held, nullptr);
  {
    // The inner block ends the container's life before the count is read again: its reference
    // takes the count to 2, and its destruction brings it back to 1.
    QORAllPinpointConstraints container(3);
    const double tolerances[2] = {0.1, 0.1};
    container.AddPPCArray(array, tolerances, 0);
    EXPECT_EQ(array->GetRefCount(), 2u);
  }
  EXPECT_EQ(array->GetRefCount(), 1u);
  EXPECT_TRUE(array->IsAKindOf("QORIMathPlatePPCArray"));
  EXPECT_TRUE(array->IsAKindOf("QORBaseUnknown"));
  // The array is a raw pointer here, so the creator's reference has to be given back by hand.
  array->Release();
}

TEST(ConstraintArrays, LinearArraysNeedOneColumnPerPinpoint) {
  auto pinpoints = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(3));
  auto scalar = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  auto xyz = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  // Columns must match the three pinpoints: this 2 × 2 grid is refused, the 2 × 3 grid below is
  // accepted with its two rows.
  EXPECT_EQ(scalar->AddConstraint(pinpoints.get(), QORMathGridOfPoints(2, 2)), 1);
  EXPECT_EQ(scalar->AddConstraint(nullptr, QORMathGridOfPoints(2, 3)), 1);
  int stamp = 0, later = 0, count = 0;
  scalar->GetStamp(stamp);
  EXPECT_EQ(scalar->AddConstraint(pinpoints.get(), QORMathGridOfPoints(2, 3)), 0);
  scalar->GetStamp(later);
  EXPECT_NE(stamp, later);
  scalar->GetNumberOfConstraints(count);
  EXPECT_EQ(count, 1);
  const QORMathGridOfPoints* gammas = nullptr;
  EXPECT_EQ(scalar->GetGammas(0, gammas), 0);
  EXPECT_EQ(gammas->GetNumberOfRow(), 2);
  EXPECT_EQ(scalar->GetGammas(1, gammas), 1);
  // One reference belongs to the holder and one to the accepted constraint; the refused 2 × 2 call
  // left none behind.
  EXPECT_EQ(pinpoints->GetRefCount(), 2u);
  const double lambda[3] = {1.0, -2.0, 1.0};
  EXPECT_EQ(xyz->AddConstraint(pinpoints.get(), QORMathMxNMatrix(1, 2, lambda)), 1);
  EXPECT_EQ(xyz->AddConstraint(pinpoints.get(), QORMathMxNMatrix(1, 3, lambda)), 0);
  const QORMathMxNMatrix* held = nullptr;
  EXPECT_EQ(xyz->GetCoefficientMatrix(0, held), 0);
  EXPECT_EQ(held->GetValue(0, 1), -2.0);
  QORIMathPlatePPCArray* array = nullptr;
  EXPECT_EQ(xyz->GetPPCArray(0, array), 0);
  EXPECT_EQ(array, pinpoints.get());
  // Holder, scalar array and xyz array make 3, so GetPPCArray lent its pointer without adding a
  // reference, and the caller must not release it.
  EXPECT_EQ(pinpoints->GetRefCount(), 3u);
  EXPECT_FALSE(xyz->IsAKindOf("QORIMathPlateLScalarCArray"));
}

TEST(ConstraintArrays, CurveArraysKeepTheirDimension) {
  EXPECT_EQ(CreateCurvePPCArray(2, 4), nullptr);
  auto planar = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(CreateCurvePPCArray(2, 2));
  auto point =
      QORHolder<QORIMathPlateCurvPPCArray>::Adopt(CreateCurvePPCArray(0.5, {1, 2, 3}, 0.01));
  const QORMathPlateCurvPinpointConstraint* ppc = nullptr;
  ASSERT_EQ(point->GetPinpointConstraint(0, ppc), 0);
  // Starting from 9 shows that GetValue writes. The planar read below starts from the 3.0 left
  // here, so its 0 must be written as well.
  double value[3] = {9, 9, 9};
  EXPECT_EQ(ppc->GetValue(value), 0);
  EXPECT_EQ(value[2], 3.0);
  EXPECT_EQ(ppc->GetTolerance(), 0.01);
  const double two[2] = {4, 5};
  planar->SetPinpointConstraint(0, {2, 0.25, 1, 0.1, two});
  planar->GetPinpointConstraint(0, ppc);
  ppc->GetValue(value);
  EXPECT_EQ(value[2], 0.0);  // missing components are 0
  auto lsc = QORHolder<QORIMathPlateCurvLSCArray>::Adopt(CreateCurvLSCArray(2));
  EXPECT_EQ(lsc->AddConstraint(0.1, point.get(), QORMathGridOfPoints(1, 1)), 1);  // dimension 3
  EXPECT_EQ(lsc->AddConstraint(0.1, planar.get(), QORMathGridOfPoints(1, 2)), 0);
  QORMathPlateCurvLSCRecord record;
  EXPECT_EQ(lsc->GetConstraint(0, record), 0);
  EXPECT_EQ(record.pinpoints, planar.get());
  EXPECT_EQ(record.tolerance, 0.1);
  EXPECT_EQ(lsc->GetConstraint(1, record), 1);
  const QORBaseUnknown* unknown = lsc.get();
  EXPECT_TRUE(unknown->IsAKindOf("QORIMathPlateCurvLSCArray"));
  EXPECT_FALSE(
      static_cast<const QORBaseUnknown*>(planar.get())->IsAKindOf("QORIMathPlateCurvLSCArray"));
}

// A cubic t³ − t: value, first derivative and the curve residual in both units.
struct Cubic final : QORMathFunctionX {
  double Eval(const double& t) const override { return t * t * t - t; }
  double EvalFirstDeriv(const double& t) const override { return 3 * t * t - 1; }
  double EvalSecondDeriv(const double& t) const override { return 6 * t; }
  double EvalThirdDeriv(const double&) const override { return 6.0; }
};

TEST(ContainerBases, CurveResidualsInUserAndSolverUnits) {
  const QORFEAllConstraints1D base;
  const QORChangementVariables cv(2.0);
  const Cubic f;
  const double target[3] = {1.0, 2.0, 3.0};
  double r[3];
  // f(2) = 8 − 2 = 6, and 6 − 1 = 5. Order 0 needs no scaling, so a null change of variables is
  // accepted, whereas the order 1 call further down is refused with one.
  const QORMathPlateCurvPinpointConstraint position(3, 2.0, 0, 0.1, target);
  EXPECT_EQ(base.EvalResidual1D(nullptr, &f, &f, &f, &position, r, true), 0);
  EXPECT_EQ(r[0], 5.0);
  // The parameter is used as it stands, without conversion: f'(1) = 2. User units give 2 · 2 − 2 =
  // 2, solver units 2 − 2 · 0.5 = 1.
  const QORMathPlateCurvPinpointConstraint slope(3, 1.0, 1, 0.1, target);
  EXPECT_EQ(base.EvalResidual1D(&cv, &f, &f, &f, &slope, r, true), 0);
  EXPECT_DOUBLE_EQ(r[1], 2.0 * 2.0 - 2.0);  // the value divided by 1/Lu
  EXPECT_EQ(base.EvalResidual1D(&cv, &f, &f, &f, &slope, r, false), 0);
  EXPECT_DOUBLE_EQ(r[1], 2.0 - 2.0 * 0.5);  // the target times 1/Lu
  qortest::TraceCapture trace;
  // Cubic supplies derivatives up to order 3; order 4 is refused with a trace message as well as
  // the status 1.
  const QORMathPlateCurvPinpointConstraint fourth(3, 1.0, 4, 0.1, target);
  EXPECT_EQ(base.EvalResidual1D(&cv, &f, &f, &f, &fourth, r, true), 1);
  EXPECT_NE(trace.Text().find(" Ordre d'evaluation Incorrecte !!"), std::string::npos);
  EXPECT_EQ(base.EvalResidual1D(nullptr, &f, &f, &f, &slope, r, true), 1);
  EXPECT_EQ(base.EvalResidual1D(&cv, nullptr, &f, &f, &slope, r, true), 1);
  auto array =
      QORHolder<QORIMathPlateCurvPPCArray>::Adopt(CreateCurvePPCArray(1.5, {0, 0, 0}, 0.1));
  // Here the parameter is scaled: 1.5 · 2.0 = 3.0. Index 4 lies outside the one-pinpoint array and
  // yields a pinpoint at parameter 0, so the caller gets no error code.
  EXPECT_EQ(base.ConvertCurvPPC(array.get(), &cv, 0).GetParameter(), 3.0);
  EXPECT_EQ(base.ConvertCurvPPC(array.get(), &cv, 4).GetParameter(), 0.0);
  EXPECT_EQ(base._BandOfMatrix, -3);
}

}  // namespace
