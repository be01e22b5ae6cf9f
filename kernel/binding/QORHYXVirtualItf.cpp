#include "binding/QORHYXVirtualItf.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "system/QORError.h"

QORHYXVirtualItf::~QORHYXVirtualItf() = default;

// --- Interface meta-classes ----------------------------------------------------------

namespace {
std::vector<const QORHYXItfMetaClass*>& Registered() {
  static std::vector<const QORHYXItfMetaClass*> registered;
  return registered;
}
}  // namespace

QORHYXItfMetaClass::QORHYXItfMetaClass(const _GUID& iIID,
                                       const QORHYXVirtualMetaClass& iOperator) noexcept
    : _IID(iIID), _Operator(iOperator) {}

QORHYXItfMetaClass::QORHYXItfMetaClass(const _GUID& iIID, const QORHYXItfMetaClass& iParent,
                                       const QORHYXVirtualMetaClass& iOperator,
                                       QORHYXItfRootMaker iRootMaker,
                                       QORHYXItfLinkedMaker iLinkedMaker)
    : _IID(iIID),
      _Parent(&iParent),
      _Operator(iOperator),
      _RootMaker(iRootMaker),
      _LinkedMaker(iLinkedMaker) {
  Registered().push_back(this);
}

QORHYXItfMetaClass::~QORHYXItfMetaClass() {
  std::erase(Registered(), this);
}

bool QORHYXItfMetaClass::Implements(const _GUID& iIID) const noexcept {
  for (const QORHYXItfMetaClass* meta = this; meta; meta = meta->_Parent)
    if (meta->_IID == iIID) return true;
  return false;
}

QORHYXVirtualItf* QORHYXItfMetaClass::MakeRoot(QORHYXVirtual& iOperator,
                                               QORHYXItfDestrBehavior iBehavior) const {
  return _RootMaker ? _RootMaker(iOperator, iBehavior) : nullptr;
}

QORHYXVirtualItf* QORHYXItfMetaClass::MakeLinked(QORHYXVirtualItf& iOther) const {
  return _LinkedMaker ? _LinkedMaker(iOther) : nullptr;
}

const QORHYXItfMetaClass* QORHYXItfMetaClass::Find(const _GUID& iIID,
                                                   const QORHYXVirtual& iOperator) {
  const QORHYXVirtualMetaClass& operatorClass = iOperator.GetMetaClass();
  for (const QORHYXItfMetaClass* meta : Registered())
    if (meta->_IID == iIID && operatorClass.IsAKindOf(meta->_Operator)) return meta;
  return nullptr;
}

std::size_t QORHYXItfMetaClass::Count() {
  return Registered().size();
}

// --- Internal data -------------------------------------------------------------------

// The interfaces of one operator, shared by their internal data.
struct QORHYXItfInternalData::Group {
  QORHYXItfDestrBehavior behavior = QORHYXItf_LeavesOperator;
  std::vector<QORHYXVirtualItf*> interfaces;
};

QORHYXItfInternalData::QORHYXItfInternalData() noexcept = default;
QORHYXItfInternalData::~QORHYXItfInternalData() = default;

void QORHYXItfInternalData::Initialize(QORHYXVirtualItf& iItf, QORHYXVirtual& iOperator,
                                       QORHYXItfDestrBehavior iBehavior) {
  _Operator = &iOperator;
  _Group = std::make_shared<Group>();
  _Group->behavior = iBehavior;
  _Group->interfaces.push_back(&iItf);
}

void QORHYXItfInternalData::Initialize(QORHYXVirtualItf& iItf, QORHYXVirtualItf& iOther) {
  const QORHYXItfInternalData& other = iOther.GetInternalData();
  _Operator = other._Operator;
  _Group = other._Group;
  _Group->interfaces.push_back(&iItf);
}

QORHYXVirtual* QORHYXItfInternalData::Remove(QORHYXVirtualItf& iItf) noexcept {
  if (!_Group) return nullptr;
  std::erase(_Group->interfaces, &iItf);
  const bool last = _Group->interfaces.empty();
  const bool owned = _Group->behavior == QORHYXItf_OwnsOperator;
  _Group.reset();
  return last && owned ? std::exchange(_Operator, nullptr) : nullptr;
}

long QORHYXItfInternalData::OwnerQueryInterface(QORHYXVirtualItf& iItf, const _GUID& iIID,
                                                void** oObject) {
  if (!oObject) return kQueryNoInterface;
  *oObject = nullptr;
  if (!_Group) return kQueryNoInterface;
  // Itself first, then the operator's other interfaces: one interface of each kind.
  QORHYXVirtualItf* existing = iItf.GetItfMetaClass().Implements(iIID) ? &iItf : nullptr;
  for (QORHYXVirtualItf* itf : _Group->interfaces)
    if (!existing && itf->GetItfMetaClass().Implements(iIID)) existing = itf;
  if (existing) {
    existing->AddRef();
    *oObject = existing;
    return kQueryOk;
  }
  const QORHYXItfMetaClass* meta = QORHYXItfMetaClass::Find(iIID, *_Operator);
  QORHYXVirtualItf* made = meta ? meta->MakeLinked(iItf) : nullptr;
  if (!made) return kQueryNoInterface;
  *oObject = made;
  return kQueryOk;
}
