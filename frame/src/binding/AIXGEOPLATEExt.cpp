/*
 * Supplies the domain binder's class data, its name and its creator; one constant feeds both the
 * meta-object and GetDomainName, so the two cannot disagree.
 */
#include "AIXGEOPLATEExt.h"

#include <new>

#include "binding/QORDictionary.h"

namespace {
constexpr char kDomain[] = "AIXGEOPLATE";
}

const QORMetaObject& AIXGEOPLATEExt::MetaObject() {
  static const QORMetaObject& meta = fct_RetrieveMetaObject(
      "AIXGEOPLATEExt", QORClassKind::Extension, &QORIHYXDomainBinder::MetaObject(), kDomain,
      "Morvane", sizeof(AIXGEOPLATEExt));
  return meta;
}

AIXGEOPLATEExt::~AIXGEOPLATEExt() = default;

const char* AIXGEOPLATEExt::GetDomainName() const {
  return kDomain;
}

long CreateBOAQORIHYXDomainBinderAIXGEOPLATEExt(void* iOuter, void** oInterface) {
  // The nothrow new yields null, not an exception, when memory runs out.
  return ToCreateBOA(iOuter, oInterface, AIXGEOPLATEExt::MetaObject(), IID_QORIHYXDomainBinder,
                     []() -> QORBaseUnknown* { return new (std::nothrow) AIXGEOPLATEExt; });
}
