/*
 * Measures how far three coordinate functions of one parameter miss a curve pinpoint, and supplies
 * the law that turns a residual-to-tolerance ratio into a weight factor. Unlike the surface
 * counterpart, EvalResidual1D reports a failure by printing or warning and returning 1, so callers
 * must test its result.
 */
#include "PlateFE/src/containers/QORFEAllConstraints1D.h"

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathFunctionX.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"

namespace {

// A derivative factor below this is not a usable divisor.
constexpr double kMinDerivativeFactor = 1e-15;

}  // namespace

// oResidual is written only on success; after a return of 1 it still holds what the caller put
// there.
int QORFEAllConstraints1D::EvalResidual1D(const QORChangementVariables* iCV,
                                          const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                                          const QORMathFunctionX* iFz,
                                          const QORMathPlateCurvPinpointConstraint* iPPC,
                                          double oResidual[3], bool iDivideValues) const {
  if (!iFx || !iFy || !iFz || !iPPC) return staticErrorPtrNULL(QOR_HERE, 1);
  // The target buffer below has room for three components.
  if (iPPC->GetDimension() > 3) {
    QORHYXOutput::GetOut() << " *** QORFEAllConstraints1D: dimemsion >3 " << QORendl;
    return 1;
  }
  // Components that GetValue does not fill count as 0.
  double target[3] = {0.0, 0.0, 0.0};
  if (iPPC->GetValue(target) != 0) return 1;
  const double t = iPPC->GetParameter();
  const QORMathFunctionX* f[3] = {iFx, iFy, iFz};
  double value[3];
  const int order = iPPC->GetOrder();
  for (int c = 0; c < 3; ++c) {
    switch (order) {
      case 0:
        value[c] = f[c]->Eval(t);
        break;
      case 1:
        value[c] = f[c]->EvalFirstDeriv(t);
        break;
      case 2:
        value[c] = f[c]->EvalSecondDeriv(t);
        break;
      case 3:
        value[c] = f[c]->EvalThirdDeriv(t);
        break;
      default:
        QORHYXOutput::GetOut() << " Ordre d'evaluation Incorrecte !!" << QORendl;
        return 1;
    }
  }
  if (order != 0) {
    if (!iCV) return staticErrorPtrNULL(QOR_HERE, 1);
    const double factor = iCV->DerivativeFactor1D(order);
    // The comparison is signed, so negative factors are refused as well, and in both modes, not
    // only when dividing.
    if (factor < kMinDerivativeFactor) {
      QORHYXOutput::GetOut() << "**QORFEAllConstraints1D:: ch non positif " << factor << QORendl;
      return 1;
    }
    for (int c = 0; c < 3; ++c) {
      if (iDivideValues)
        value[c] *= 1.0 / factor;
      else
        target[c] *= factor;
    }
  }
  for (int c = 0; c < 3; ++c) oResidual[c] = value[c] - target[c];
  return 0;
}

// A null array leaves ppc null, so one test covers it, a missing pinpoint and a null iCV.
QORMathPlateCurvPinpointConstraint QORFEAllConstraints1D::ConvertCurvPPC(
    QORIMathPlateCurvPPCArray* iArray, const QORChangementVariables* iCV, int i) const {
  const QORMathPlateCurvPinpointConstraint* ppc = nullptr;
  if (iArray) iArray->GetPinpointConstraint(i, ppc);
  if (!iCV || !ppc) {
    staticWarningPtrNULL(QOR_HERE);
    return {};
  }
  return iCV->ConvertCurvPPC1D(*ppc);
}

// The tests run in this order; NaN fails every comparison and ends at the floor.
double QORFEAllConstraints1D::UpdateWeightRatio(const double& q) {
  // Neighbouring pieces agree where they meet: 8.2 at q = 8, 1.2 at 1, 1 at 0.95 and 0.7, and 0.1
  // at 0.1. Hence a small change of residual cannot make a weight jump. For example, q = 3 gives
  // 3.2 and q = 0.5 gives 0.7. Change one piece only together with its neighbours.
  if (q > 8.0) return 8.2;
  if (q > 1.0) return q + 0.2;
  if (q > 0.95) return 4.0 * q - 2.8;
  if (q > 0.7) return 1.0;
  if (!(q > 0.1)) return 0.1;
  return 1.5 * q - 0.05;
}
