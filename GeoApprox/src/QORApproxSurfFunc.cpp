/*
 * Presents a surface to the approximation engine as a function of two variables that can be
 * evaluated through several independent copies. The copies are clones made in the surface's
 * factory, followed by the surface itself, and an evaluation names the copy it uses by index. The
 * object holds a use of the surface and of each clone, and gives them back on destruction.
 */
#include "GeoApprox/src/QORApproxSurfFunc.h"

#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORCloneManager.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoParams.h"
#include "geometry/QORSurface.h"
#include "operators/QORDmxApproxSurface.h"

QORApproxSurfFunc::QORApproxSurfFunc(QORSoftwareConfiguration* iConfiguration, QORSurface* iSurface)
    : _Configuration(iConfiguration), _Surface(iSurface) {
  if (_Surface != nullptr) _Surface->MarkInUse();
  // One copy is the surface itself, without a clone, so Eval works straight after construction.
  // Without a surface the list stays empty and evaluations return 1.
  SetNumberOfEvaluationCopies(1);
}

QORApproxSurfFunc::~QORApproxSurfFunc() {
  ReleaseClones();
  if (_Surface != nullptr) _Surface->UnmarkInUse();
}

// Every copy but the last is a clone: its use is given back and it leaves its factory.
void QORApproxSurfFunc::ReleaseClones() noexcept {
  // Written as k + 1 < size because size() - 1 would wrap around on an empty list; the last entry
  // is skipped since it is the caller's surface.
  for (std::size_t k = 0; k + 1 < _Copies.size(); ++k) {
    _Copies[k]->UnmarkInUse();
    if (QORGeoFactory* factory = _Copies[k]->GetFactory()) factory->Remove(_Copies[k]);
  }
  _Copies.clear();
}

namespace {

// A copy of iSurface in its factory, evaluated independently of it; null when the kernel
// cannot copy it (a surface of no factory, or of a kind it does not know).
QORSurface* CloneOf(QORSurface& iSurface, QORSoftwareConfiguration* iConfiguration) {
  constexpr int kCopyType = 100;
  QORGeoFactory* factory = iSurface.GetFactory();
  if (factory == nullptr) return nullptr;
  QORCloneManager manager(factory, kCopyType, iConfiguration);
  manager.Add(&iSurface);
  if (manager.Run() != 0) return nullptr;
  auto* clone = dynamic_cast<QORSurface*>(manager.ReadImage(&iSurface));
  // An image identical to the source counts as a failure: stored as a clone, it would later be
  // removed from the factory although it belongs to the caller.
  return clone != &iSurface ? clone : nullptr;
}

}  // namespace

int QORApproxSurfFunc::SetNumberOfEvaluationCopies(int iNb) {
  if (iNb < 0) return SurfGeoErrorMessg("Invalid number of thread", 1, QOR_HERE);
  // The list never shrinks: after a request for 4, a request for 2 keeps all 4.
  if (iNb <= static_cast<int>(_Copies.size())) return 0;
  if (_Surface == nullptr) return staticErrorPtrNULL(QOR_HERE, 1);
  // Clones are collected apart and replace the old ones only once all exist. For iNb = 4 the loop
  // makes 3, and the surface becomes the copy at index 3.
  std::vector<QORSurface*> clones;
  for (int k = 0; k + 1 < iNb; ++k) {
    QORSurface* clone = CloneOf(*_Surface, _Configuration);
    if (clone == nullptr) {
      for (QORSurface* made : clones) made->GetFactory()->Remove(made);
      return staticErrorPtrNULL(QOR_HERE, 1);
    }
    clone->MarkInUse();
    clones.push_back(clone);
  }
  ReleaseClones();
  _Copies = std::move(clones);
  _Copies.push_back(_Surface);
  return 0;
}

int QORApproxSurfFunc::Eval(const double* iIntervalU, const double* iIntervalV, int iDirection,
                            double iIso, int iNbParams, const double* iParams, int iOrderU,
                            int iOrderV, double* oValues) {
  // The last index is the original surface, so plain evaluation never touches a clone.
  return EvalWithCopy(static_cast<int>(_Copies.size()) - 1, iIntervalU, iIntervalV, iDirection,
                      iIso, iNbParams, iParams, iOrderU, iOrderV, oValues);
}

int QORApproxSurfFunc::EvalWithCopy(int iCopy, const double* iIntervalU, const double* iIntervalV,
                                    int iDirection, double iIso, int iNbParams,
                                    const double* iParams, int iOrderU, int iOrderV,
                                    double* oValues) {
  if (iParams == nullptr || oValues == nullptr || _Copies.empty() || iCopy < 0 ||
      iCopy >= static_cast<int>(_Copies.size()) || _Copies[iCopy] == nullptr)
    return staticErrorPtrNULL(QOR_HERE, 1);
  return QOREvalApproxIso(_Configuration, *_Copies[iCopy], iIntervalU, iIntervalV, iDirection, iIso,
                          iNbParams, iParams, iOrderU, iOrderV, oValues);
}
