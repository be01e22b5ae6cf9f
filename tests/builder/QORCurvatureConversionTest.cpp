// What the builder's loading receives from the conversion of a G2 boundary point: the
// conversion may give fewer derivatives than a G2 point calls for, and the loading joins
// the point's position to what it gave.
#include <gtest/gtest.h>

#include "GeoPlate/src/utilities/GeoGToCConstraint.h"
#include "engines/QORMathPlateFunction.h"
#include "engines/QORMathPlatePPCArray.h"

namespace {

// Support and target in the plane z = 0, the target's derivatives so short that the
// system that carries curvature across is singular (its determinant is of order
// |Su|² |Tu|², 4e-18 here) while both normals are still defined: the curvature part is
// dropped and tangency alone remains, as pinpoints on Du and Dv.
TEST(CurvatureConversion, ASingularCurvatureSystemLeavesTangencyOnly) {
  const auto function = QORHolder<QORMathPlateFunction>::Adopt(CreateQORMathPlateFunction());
  GeoGToCConstraint conversion;
  conversion.SetPlateFunction(function.get());
  conversion.SetIsBound(1);
  const QORMathPlateD1 support{{1e-3, 0, 0}, {0, 1e-3, 0}};
  const QORMathPlateD1 target{{2e-6, 0, 0}, {0, 2e-6, 0}};
  const QORMathPlateD2 flat{};
  ASSERT_EQ(conversion.SetG1({0.5, 0.5}, support, target, flat, flat, 0.01, 0.1, 0), 0);
  QORIMathPlatePPCArray* derivatives = conversion.GetPPCArray();
  int count = 0;
  derivatives->GetNumberOfPinpointConstraints(count);
  // Two, not the five of a G2 point: joined as six, the point would lose three pinpoints
  // and go with them; joined as one plus these two, position and tangency stay.
  ASSERT_EQ(count, 2);
  for (int k = 0; k < count; ++k) {
    const QORMathPlatePinpointConstraint* pin = nullptr;
    derivatives->GetPinpointConstraint(k, pin);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->GetOrderU() + pin->GetOrderV(), 1);
  }
  derivatives->Release();
  conversion.Reset();
}

}  // namespace
