/*
 * Connects callers that hold a QORICreateInstance pointer to the QORSurfacicGeoFactoryCreate
 * component. The creator function allocates a tie on the heap and hands Tie_Construct the
 * component's CreateItself; after that, queries and reference counting go through the one _Tie
 * record, and CreateInstance is forwarded to the component. The tie deletes itself when its count
 * reaches zero.
 */
#include "TIEQORICreateInstanceQORSurfacicGeoFactoryCreate.h"

#include <memory>

#include "QORSurfacicGeoFactory.h"

const QORMetaClass& TIEQORICreateInstanceQORSurfacicGeoFactoryCreate::MetaClass() {
  static const QORMetaClass meta(IID_QORICreateInstance, "QORICreateInstance",
                                 QORICreateInstance::MetaObject(),
                                 QORSurfacicGeoFactoryCreate::MetaObject(), QORClassKind::Tie);
  return meta;
}

TIEQORICreateInstanceQORSurfacicGeoFactoryCreate::
    ~TIEQORICreateInstanceQORSurfacicGeoFactoryCreate() {
  Tie_Destruct(_Tie);
}

long TIEQORICreateInstanceQORSurfacicGeoFactoryCreate::QueryInterface(const _GUID& iIID,
                                                                      void** oObject) {
  return Tie_Query(_Tie, this, iIID, oObject);
}

unsigned long TIEQORICreateInstanceQORSurfacicGeoFactoryCreate::AddRef() {
  return Tie_AddRef(_Tie);
}

unsigned long TIEQORICreateInstanceQORSurfacicGeoFactoryCreate::Release() {
  const unsigned long count = Tie_Release(_Tie);
  // The count sits in a local because _Tie is gone once the object is deleted.
  if (count == 0) delete this;
  return count;
}

long TIEQORICreateInstanceQORSurfacicGeoFactoryCreate::CreateInstance(void** oObject) {
  // Cleared first, so the caller reads null if the component is not reached.
  if (oObject) *oObject = nullptr;
  return Tie_StackCtx_Run<QORSurfacicGeoFactoryCreate>(
      _Tie, kCreateFailed,
      [&](QORSurfacicGeoFactoryCreate& component) { return component.CreateInstance(oObject); });
}

long CreateTIEQORICreateInstanceQORSurfacicGeoFactoryCreate(void* iOuter, void** oInterface) {
  using Tie = TIEQORICreateInstanceQORSurfacicGeoFactoryCreate;
  if (oInterface) *oInterface = nullptr;
  auto* tie = new (std::nothrow) Tie;
  if (!tie) return kCreateFailed;
  const long code =
      Tie_Construct(tie->_Tie, static_cast<QORICreateInstance*>(tie), iOuter, oInterface,
                    Tie::MetaClass(), &QORSurfacicGeoFactoryCreate::CreateItself);
  // No reference was handed out on this path, so the tie is deleted directly; the friend
  // declaration gives access to the private destructor.
  if (code != kQueryOk) delete tie;
  return code;
}
