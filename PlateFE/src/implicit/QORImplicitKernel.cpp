/*
 * Supplies the kernel setup for the implicit extractors as free functions with no shared state: a
 * distance scale with a floor, a mixed-energy element built on request, and the stem of a debug
 * path.
 */
#include "PlateFE/src/implicit/QORImplicitKernel.h"

#include <algorithm>

#include "QORMarshmallowSolElem.h"
#include "system/QORCX_NHYX.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

constexpr double kMinCf = 0.001;              // the smallest normalisation of distances
constexpr double kMixedNormalization = 50.0;  // of the type-16 element's energies
constexpr int kMixedDegree = 3;
constexpr double kMixedMaxRadius = 2000.0;

}  // namespace

double QORImplicitKernelCf(double iSize, double iRange) {
  // A size of 100 over a range of 2000 gives 0.05; a size of 1 gives 0.0005, which is raised to
  // 0.001.
  return iRange > 0.0 ? std::max(kMinCf, iSize / iRange) : kMinCf;
}

QORMathMarshExternSolElem* QORImplicitMixedElement(const QORTolerance* iTol) {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORMathMarshExternSolElem* element = QORMarshmallowMixedEnergy::GetExternSolElem(
      config, QORMathMarshExternSolElem::TypeEnergyMixed12, kMixedNormalization, nullptr, iTol,
      kMixedDegree, kMixedMaxRadius);
  // Released whether or not the solve succeeded; the element may be null here.
  QORSoftwareConfigurationRelease(config);
  return element;
}

std::string QORImplicitDebugBase(const char* iClass) {
  return QORCX_NHYX::GetRecordDirectory() + "/" + QORCX_NHYX::GetPrefixeName() +
         QORCX_NHYX::GetExtraName() + iClass + "_";
}
