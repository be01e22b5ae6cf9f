/*
 * Measures how far three coordinate functions miss a pinpoint constraint, and reports errors for
 * the surface containers. A pinpoint is first brought to solver parameters by GetPPC; EvalResidual
 * then evaluates the functions at its parameters and subtracts its target. Errors here end in
 * ThrowError, while PrintCode only prints and hands the code back, so it can stand in a return
 * statement.
 */
#include "PlateFE/src/containers/QORFEAllConstraints.h"

#include <cmath>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORTolerance.h"
#include "system/QORDebug.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"

namespace {

// The identifier of the containers' input errors.
constexpr int kContainerInputError = 0x20007;

}  // namespace

// Without debugging both switches keep their default of 0.
QORFEAllConstraints::QORFEAllConstraints() {
  if (!QORHYXDebugAvailable()) return;
  _Verbose = QORMathDebug::_integerGetEnv("ZRW_Algos_Verbose");
  _DumpCsts = QORMathDebug::_integerGetEnv("ZRW_FE_DumpCsts");
}

int QORFEAllConstraints::PrintCode(int iCode, const char* iMsg) {
  if (iMsg)
    QORHYXOutput::GetOut() << "QORFEAllConstraints: " << iMsg << " Code = " << iCode << QORendl;
  return iCode;
}

// A null message prints nothing but still throws, with an empty text.
void QORFEAllConstraints::ThrowError(const char* iMsg) {
  if (iMsg) QORHYXOutput::GetOut() << "QORFEAllConstraints: " << iMsg << " => Throw !!" << QORendl;
  QORMathInputError(kContainerInputError, iMsg ? iMsg : "").Throw(QOR_HERE);
}

void QORFEAllConstraints::EvalResidual(const QORChangementVariables* iCV,
                                       const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                                       const QORMathFunctionXY* iFz,
                                       const QORMathPlatePinpointConstraint* PPC1,
                                       double oResidual[3], short iDivideValues) const {
  EvalResidualXYZ(iCV, iFx, iFy, iFz, PPC1, &oResidual[0], &oResidual[1], &oResidual[2],
                  iDivideValues);
}

void QORFEAllConstraints::EvalResidualXYZ(const QORChangementVariables* iCV,
                                          const QORMathFunctionXY* iFx,
                                          const QORMathFunctionXY* iFy,
                                          const QORMathFunctionXY* iFz,
                                          const QORMathPlatePinpointConstraint* PPC1, double* oX,
                                          double* oY, double* oZ, short iDivideValues) const {
  *oX = *oY = *oZ = 0.0;
  QOR_REQUIRE_AS(nullptr != PPC1, "NULL != PPC1");
  QOR_REQUIRE_AS(nullptr != iFx, "NULL != iFx");
  QOR_REQUIRE_AS(nullptr != iFy, "NULL != iFy");
  QOR_REQUIRE_AS(nullptr != iFz, "NULL != iFz");
  const int ou = PPC1->GetOrderU(), ov = PPC1->GetOrderV();
  // The evaluator is chosen once from the two orders and applied to all three functions, so the
  // components share the same derivative. It is null for an unsupported order and must be tested
  // before the call.
  const QORMathFunctionXY::Evaluator evaluate = QORMathFunctionXY::EvaluatorOf(ou, ov);
  if (!evaluate) ThrowError("Ordre d'evaluation Incorrecte !!");
  const double u = PPC1->GetUV().GetX(), v = PPC1->GetUV().GetY();
  double value[3] = {(iFx->*evaluate)(u, v), (iFy->*evaluate)(u, v), (iFz->*evaluate)(u, v)};
  double target[3];
  PPC1->GetTarget().GetCoord(target);
  // A plain position needs no scaling, so iCV may be null for it.
  if (ou + ov >= 1) {
    QOR_REQUIRE_AS(nullptr != iCV, "NULL != iCV");
    // The two modes differ by the factor f. With f = 2, value 6 and target 2.5, dividing gives 3 -
    // 2.5 = 0.5, multiplying gives 6 - 5 = 1.
    const double f = iCV->DerivativeFactor(ou, ov);
    if (iDivideValues) {
      // Only the size of f counts here, so a negative factor is accepted. The other mode
      // multiplies and needs no such test.
      if (std::fabs(f) < QORGetDefaultTolerance()->GetDivisionThreshold())
        ThrowError(" division par 0");
      for (double& c : value) c *= 1.0 / f;
    } else {
      for (double& c : target) c *= f;
    }
  }
  *oX = value[0] - target[0];
  *oY = value[1] - target[1];
  *oZ = value[2] - target[2];
}

// The index i is passed on unchecked, so the caller must keep it within the array.
int QORFEAllConstraints::GetPPC(QORIMathPlatePPCArray* iArray, QORChangementVariables* iCV, int i,
                                QORMathPlatePinpointConstraint& oPPC) const {
  if (!iArray || !iCV) ThrowError("Ptr Null in GetPPC !");
  const QORMathPlatePinpointConstraint* ppc = nullptr;
  iArray->GetPinpointConstraint(i, ppc);
  // The converted pinpoint is assigned to oPPC, so the caller works on an object of its own rather
  // than through the returned pointer.
  oPPC = *iCV->ConvertPPC(ppc);
  return 0;
}
