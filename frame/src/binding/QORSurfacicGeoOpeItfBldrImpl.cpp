/*
 * Implements the two builders: each creation call forwards to a free function or a constructor and
 * keeps no state between calls. Filling and smoothing operators pass through OwnedBehindInterface,
 * which returns them wrapped in an interface that owns them; the beam solver and the clouds of
 * points are returned bare. The functions at the end make the builders themselves, and the
 * registration code enters those in the dictionary.
 */
#include "QORSurfacicGeoOpeItfBldrImpl.h"

#include <memory>
#include <new>

#include "PlateFE/src/solvers/QORMathBeamFEImp.h"
#include "QORContactCreators.h"
#include "QORGeoFilling.h"
#include "QORIJYXGeoFillingImpl.h"
#include "QORIJYXPowerCurveSmoothImpl.h"
#include "QORIKYXGeoFillingImpl.h"
#include "QORPowerCurveSmooth.h"
#include "binding/QORDictionary.h"

namespace {

// The operator made by iCreate, behind a new interface Impl that owns it; null when
// either cannot be made (the operator does not outlive a failed interface).
template <class Impl, class Create>
Impl* OwnedBehindInterface(Create&& iCreate) {
  auto op = std::unique_ptr<std::remove_pointer_t<std::invoke_result_t<Create>>>(iCreate());
  if (!op) return nullptr;
  // If this allocation gives null, or the constructor throws, op still holds the operator and
  // deletes it on the way out.
  Impl* itf = new (std::nothrow) Impl(*op, QORHYXItf_OwnsOperator);
  // Released only after the test: earlier, a null itf would leak the operator; never, and both op
  // and the interface would delete it.
  if (itf) static_cast<void>(op.release());  // the interface owns it now
  return itf;
}

}  // namespace

const QORMetaObject& QORIJYXSurfacicGeoOpeItfBldrImpl::MetaObject() {
  // A local static is set on the first call, so the registration objects can use it while the
  // library is still loading.
  static const QORMetaObject& meta =
      fct_RetrieveMetaObject("QORIJYXSurfacicGeoOpeItfBldrImpl", QORClassKind::Extension,
                             &QORIJYXSurfacicGeoOpeItfBldr::MetaObject(), kQORObjectBuilderLateType,
                             "Morvane", sizeof(QORIJYXSurfacicGeoOpeItfBldrImpl));
  return meta;
}

QORIJYXSurfacicGeoOpeItfBldrImpl::~QORIJYXSurfacicGeoOpeItfBldrImpl() = default;

QORIJYXGeoFilling* QORIJYXSurfacicGeoOpeItfBldrImpl::CreateGeoFilling(QORGeoFactory* iFactory,
                                                                      QORSurface* iInitSurface) {
  return OwnedBehindInterface<QORIJYXGeoFillingImpl>(
      [&] { return QORCreateGeoFilling(iFactory, iInitSurface); });
}

QORMathBeamFE* QORIJYXSurfacicGeoOpeItfBldrImpl::CreateBeamFE(int iDegree, int iEnergyOrder) {
  try {
    // The plain new is paired with the catch so that memory running out inside the constructor
    // also ends as null; other exceptions reach the caller.
    return new QORMathBeamFEImp(iDegree, iEnergyOrder);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

QORPowerCldPolygon* QORIJYXSurfacicGeoOpeItfBldrImpl::CreatePowerCloudOfPoints(int iNb,
                                                                               const double* iXYZ,
                                                                               double iTolG0) {
  // The leading :: selects the free function. Without it the name resolves to this class's own
  // overloads, and the method would call itself without end.
  return ::CreatePowerCloudOfPoints(iNb, iXYZ, iTolG0);
}

QORPowerCldPolygon* QORIJYXSurfacicGeoOpeItfBldrImpl::CreatePowerCloudOfPoints(
    const QORCloudOfPoints* iCloud, double iTolG0) {
  return ::CreatePowerCloudOfPoints(iCloud, iTolG0);
}

QORIJYXPowerCurveSmooth* QORIJYXSurfacicGeoOpeItfBldrImpl::CreatePowerCurveSmoothOp(
    QORGeoFactory* iFactory, QORMathSetOfPointsND* iPoints, double iTolerance, int iDegree,
    int iNbMaxOfArcs, QORSoftwareConfiguration* iConfig) {
  return OwnedBehindInterface<QORIJYXPowerCurveSmoothImpl>([&] {
    // The :: matters inside the lambda too, since it looks names up in the class first.
    return ::CreatePowerCurveSmoothOp(iFactory, iPoints, iTolerance, iDegree, iNbMaxOfArcs,
                                      iConfig);
  });
}

const QORMetaObject& QORIKYXSurfacicGeoOpeItfBldrImpl::MetaObject() {
  static const QORMetaObject& meta =
      fct_RetrieveMetaObject("QORIKYXSurfacicGeoOpeItfBldrImpl", QORClassKind::Extension,
                             &QORIKYXSurfacicGeoOpeItfBldr::MetaObject(), kQORObjectBuilderLateType,
                             "Morvane", sizeof(QORIKYXSurfacicGeoOpeItfBldrImpl));
  return meta;
}

QORIKYXSurfacicGeoOpeItfBldrImpl::~QORIKYXSurfacicGeoOpeItfBldrImpl() = default;

QORIKYXGeoFilling* QORIKYXSurfacicGeoOpeItfBldrImpl::CreateGeoFilling(QORGeoFactory* iFactory,
                                                                      QORSurface* iInitSurface) {
  // Same operator as the first builder's CreateGeoFilling; only the interface class around it
  // differs.
  return OwnedBehindInterface<QORIKYXGeoFillingImpl>(
      [&] { return QORCreateGeoFilling(iFactory, iInitSurface); });
}

long CreateBOAQORIJYXSurfacicGeoOpeItfBldrQORIJYXSurfacicGeoOpeItfBldrImpl(void* iOuter,
                                                                           void** oInterface) {
  return ToCreateBOA(iOuter, oInterface, QORIJYXSurfacicGeoOpeItfBldrImpl::MetaObject(),
                     IID_QORIJYXSurfacicGeoOpeItfBldr, []() -> QORBaseUnknown* {
                       return new (std::nothrow) QORIJYXSurfacicGeoOpeItfBldrImpl;
                     });
}

long CreateBOAQORIKYXSurfacicGeoOpeItfBldrQORIKYXSurfacicGeoOpeItfBldrImpl(void* iOuter,
                                                                           void** oInterface) {
  // The class and the interface identifier have to agree with the pair that kSecondBuilder
  // registers for this creator.
  return ToCreateBOA(iOuter, oInterface, QORIKYXSurfacicGeoOpeItfBldrImpl::MetaObject(),
                     IID_QORIKYXSurfacicGeoOpeItfBldr, []() -> QORBaseUnknown* {
                       return new (std::nothrow) QORIKYXSurfacicGeoOpeItfBldrImpl;
                     });
}
