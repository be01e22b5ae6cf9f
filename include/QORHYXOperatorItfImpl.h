#pragma once
#include <new>
#include <type_traits>
#include <utility>

#include "binding/QORIJYXOperator.h"
#include "system/QORError.h"

/// The implementation of an operator interface Itf over an operator of class Op: every
/// operation goes to the operator held by the internal data, which ties this interface to
/// the operator's other interfaces. Derived is the final implementation class; it names
/// its interface meta-class `_ItfMetaClass`.
///
/// The count starts at 1; the Release that brings it to 0 deletes the interface, and the
/// deletion of the last interface of an operator they own deletes the operator.
///
/// The interface is also a topological operator's, which it shows only when its operator
/// is topological (IsTopological).
template <class Derived, class Itf, class Op>
class QORHYXOperatorItfImpl : public Itf, public QORIJYXTopOperator {
 public:
  using ItfBase = QORHYXOperatorItfImpl;

  /// The first interface of iOperator, owning it or not as iBehavior says.
  QORHYXOperatorItfImpl(Op& iOperator, QORHYXItfDestrBehavior iBehavior) {
    _Data.Initialize(*this, iOperator, iBehavior);
  }
  ~QORHYXOperatorItfImpl() override { delete _Data.Remove(*this); }
  QORHYXOperatorItfImpl(const QORHYXOperatorItfImpl&) = delete;
  QORHYXOperatorItfImpl& operator=(const QORHYXOperatorItfImpl&) = delete;

  /// The makers named by the interface meta-class. @return null when the operator is not
  /// of class Op or the interface cannot be allocated.
  static QORHYXVirtualItf* MakeRootItf(QORHYXVirtual& iOperator, QORHYXItfDestrBehavior iBehavior) {
    Op* op = dynamic_cast<Op*>(&iOperator);
    return op ? new (std::nothrow) Derived(*op, iBehavior) : nullptr;
  }
  static QORHYXVirtualItf* MakeLinkedItf(QORHYXVirtualItf& iOther) {
    if (!dynamic_cast<Op*>(iOther.GetInternalData().GetOperator())) return nullptr;
    return new (std::nothrow) Derived(iOther);
  }

  long QueryInterface(const _GUID& iIID, void** oObject) override {
    return _Data.OwnerQueryInterface(*this, iIID, oObject);
  }
  unsigned long AddRef() override { return ++_RefCount; }
  unsigned long Release() override {
    const unsigned long count = --_RefCount;
    if (count == 0) delete this;
    return count;
  }
  const QORHYXItfMetaClass& GetItfMetaClass() const override { return Derived::_ItfMetaClass; }
  QORHYXItfInternalData& GetInternalData() override { return _Data; }

  int Run() override {
    return Forward([](Op& op) { return op.Run(); });
  }
  QORGeoFactory* GetFactory() const override {
    return Forward([](Op& op) { return op.GetFactory(); });
  }
  const QORString* GetOperatorId() override {
    return Forward([](Op& op) { return op.GetOperatorId(); });
  }
  void SetOperatorId(QORString iId) override {
    Forward([&](Op& op) { op.SetOperatorId(std::move(iId)); });
  }
  void EnableInterrupt(unsigned char (*iFunction)(int, int)) override {
    Forward([&](Op& op) { op.EnableInterrupt(iFunction); });
  }
  QORSoftwareConfiguration* GetSoftwareConfiguration() const override {
    return Forward([](Op& op) { return op.GetSoftwareConfiguration(); });
  }
  /// This interface when the operator answers with itself; null when it does not answer;
  /// any other answer is a missing object.
  QORIJYXTopOperator* IsTopological() override {
    return Forward([&](Op& op) -> QORIJYXTopOperator* {
      QORIJYXTopOperator* answer = op.IsTopological();
      if (!answer) return nullptr;
      if (dynamic_cast<void*>(answer) == dynamic_cast<void*>(&op)) return this;
      QORHYXnull();
      return nullptr;
    });
  }
  void DefineFactory(QORGeoFactory* iFactory) override {
    Forward([&](Op& op) { op.DefineFactory(iFactory); });
  }
  unsigned int GetSessionIdentifier() override {
    return Forward([](Op& op) { return op.GetSessionIdentifier(); });
  }
  void SetWarningMode(QORHYXWarning iMode) override {
    Forward([&](Op& op) { op.SetWarningMode(iMode); });
  }
  QORHYXWarning GetWarningMode() override {
    return Forward([](Op& op) { return op.GetWarningMode(); });
  }
  void GetResultStatus(short& oFirst, short& oSecond) const override {
    Forward([&](Op& op) { op.GetResultStatus(oFirst, oSecond); });
  }
  void SetResultStatus(short iFirst, short iSecond) override {
    Forward([&](Op& op) { op.SetResultStatus(iFirst, iSecond); });
  }
  short GetNumberOfReplay() override {
    return Forward([](Op& op) { return op.GetNumberOfReplay(); });
  }
  QORExtGeoOperator* GetExtensible(unsigned char iCreate) const override {
    return Forward([&](Op& op) {
      QORExtGeoOperator* part = op.GetExtensible();
      return part || !iCreate ? part : op.RequireExtensible();
    });
  }
  long DumpObjects(unsigned int iMode, QORechAttribute* iAttribute, QORechSet* iSet) override {
    return Forward([&](Op& op) { return op.DumpObjects(iMode, iAttribute, iSet); });
  }

 protected:
  /// A further interface of iOther's operator.
  explicit QORHYXOperatorItfImpl(QORHYXVirtualItf& iOther) { _Data.Initialize(*this, iOther); }

  /// iCall on the operator served, and its result; without an operator, the missing-object
  /// handler and a value-initialised result.
  template <class Call>
  auto Forward(Call&& iCall) const -> std::invoke_result_t<Call, Op&> {
    using Result = std::invoke_result_t<Call, Op&>;
    Op* op = static_cast<Op*>(_Data.GetOperator());
    if (!op) {
      QORHYXnull();
      if constexpr (!std::is_void_v<Result>)
        return Result{};
      else
        return;
    }
    return std::forward<Call>(iCall)(*op);
  }

 private:
  QORHYXItfInternalData _Data;
  unsigned long _RefCount = 1;
};
