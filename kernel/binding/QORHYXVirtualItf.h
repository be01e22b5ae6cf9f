#pragma once
#include <cstddef>
#include <memory>

#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"
#include "system/QORHYXVirtual.h"

class QORHYXItfMetaClass;
class QORHYXItfInternalData;

/// Whether the interfaces of an operator own it: with QORHYXItf_OwnsOperator, the
/// operator is deleted when the last of its interfaces goes.
enum QORHYXItfDestrBehavior : int {
  QORHYXItf_LeavesOperator = 0,
  QORHYXItf_OwnsOperator = 1,
};

/// The base of the interfaces through which hosts call an operator (a QORHYXVirtual).
/// Each interface counts its own references; the last Release deletes it. The
/// interfaces of one operator know each other through their internal data, so that
/// QueryInterface leads from one to another over the same operator.
class QOR_KERNEL_API QORHYXVirtualItf {
 public:
  /// The interface iIID over the same operator, with a new reference.
  /// @return kQueryOk, or kQueryNoInterface with *oObject null.
  virtual long QueryInterface(const _GUID& iIID, void** oObject) = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;
  virtual const QORHYXItfMetaClass& GetItfMetaClass() const = 0;
  virtual ~QORHYXVirtualItf();
  virtual QORHYXItfInternalData& GetInternalData() = 0;
};

using QORHYXItfRootMaker = QORHYXVirtualItf* (*)(QORHYXVirtual& iOperator,
                                                 QORHYXItfDestrBehavior iBehavior);
using QORHYXItfLinkedMaker = QORHYXVirtualItf* (*)(QORHYXVirtualItf& iOther);

/// The meta-class of an interface: its identifier, the interface it extends, the operator
/// class it serves and the makers of its implementation. A meta-class made with makers
/// is registered for as long as it lives, so that QueryInterface can make the
/// interface for any operator of its class.
class QOR_KERNEL_API QORHYXItfMetaClass {
 public:
  /// An interface that others extend and that is not made on its own.
  QORHYXItfMetaClass(const _GUID& iIID, const QORHYXVirtualMetaClass& iOperator) noexcept;
  /// An interface over iParent, made by its implementation's two makers; registered.
  QORHYXItfMetaClass(const _GUID& iIID, const QORHYXItfMetaClass& iParent,
                     const QORHYXVirtualMetaClass& iOperator, QORHYXItfRootMaker iRootMaker,
                     QORHYXItfLinkedMaker iLinkedMaker);
  ~QORHYXItfMetaClass();
  QORHYXItfMetaClass(const QORHYXItfMetaClass&) = delete;
  QORHYXItfMetaClass& operator=(const QORHYXItfMetaClass&) = delete;

  const _GUID& GetIID() const noexcept { return _IID; }
  /// Null for an interface that extends none.
  const QORHYXItfMetaClass* GetParent() const noexcept { return _Parent; }
  const QORHYXVirtualMetaClass& GetOperatorMetaClass() const noexcept { return _Operator; }
  /// Whether this interface, or one it extends, is iIID.
  bool Implements(const _GUID& iIID) const noexcept;

  /// A new interface over iOperator (count 1); null when it cannot be made.
  QORHYXVirtualItf* MakeRoot(QORHYXVirtual& iOperator, QORHYXItfDestrBehavior iBehavior) const;
  /// A new interface over the operator of iOther (count 1); null when it cannot be made.
  QORHYXVirtualItf* MakeLinked(QORHYXVirtualItf& iOther) const;

  /// The registered meta-class of the interface iIID for the class of iOperator (or one of
  /// its bases); null when none is.
  static const QORHYXItfMetaClass* Find(const _GUID& iIID, const QORHYXVirtual& iOperator);
  /// The number of registered meta-classes.
  static std::size_t Count();

 private:
  _GUID _IID;
  const QORHYXItfMetaClass* _Parent = nullptr;
  const QORHYXVirtualMetaClass& _Operator;
  QORHYXItfRootMaker _RootMaker = nullptr;
  QORHYXItfLinkedMaker _LinkedMaker = nullptr;
};

/// What ties an interface to its operator and to the other interfaces of that operator.
class QOR_KERNEL_API QORHYXItfInternalData {
 public:
  QORHYXItfInternalData() noexcept;
  ~QORHYXItfInternalData();
  QORHYXItfInternalData(const QORHYXItfInternalData&) = delete;
  QORHYXItfInternalData& operator=(const QORHYXItfInternalData&) = delete;

  /// iItf, the first interface of iOperator.
  void Initialize(QORHYXVirtualItf& iItf, QORHYXVirtual& iOperator,
                  QORHYXItfDestrBehavior iBehavior);
  /// iItf joins the interfaces of iOther's operator.
  void Initialize(QORHYXVirtualItf& iItf, QORHYXVirtualItf& iOther);

  /// The operator served; null before Initialize.
  QORHYXVirtual* GetOperator() const noexcept { return _Operator; }

  /// Takes iItf out of its operator's interfaces.
  /// @return the operator, when iItf was the last interface of an operator they own: the
  /// caller deletes it; else null.
  QORHYXVirtual* Remove(QORHYXVirtualItf& iItf) noexcept;

  /// QueryInterface of iItf: iItf itself when it is the interface iIID (or extends it),
  /// another interface of the operator that is, or a new one made by the registered
  /// meta-class of iIID for the operator's class.
  long OwnerQueryInterface(QORHYXVirtualItf& iItf, const _GUID& iIID, void** oObject);

 private:
  struct Group;
  QORHYXVirtual* _Operator = nullptr;
  std::shared_ptr<Group> _Group;
};
