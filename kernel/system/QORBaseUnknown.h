#pragma once
#include <cstdint>
#include <utility>

#include "system/QORExport.h"

/// An interface identifier.
struct _GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
  friend bool operator==(const _GUID&, const _GUID&) = default;
};
using QORIID = _GUID;

/// The meta-object of a class registered with the object dictionary.
class QORMetaObject;

/// Result codes of QueryInterface.
inline constexpr long kQueryOk = 0;
inline constexpr long kQueryNoInterface = 0x80004002L;

/// The counted base. The count starts at 1: the creator holds the first reference, and
/// the Release that brings it to 0 destroys the object. The count is a plain integer:
/// an object is used from one thread at a time.
class QOR_KERNEL_API QORBaseUnknown {
 public:
  QORBaseUnknown() = default;
  QORBaseUnknown(const QORBaseUnknown&) = delete;
  QORBaseUnknown& operator=(const QORBaseUnknown&) = delete;

  /// @return the new count.
  unsigned long AddRef() noexcept { return ++_RefCount; }
  /// @return the new count; 0 means the object is gone.
  unsigned long Release() noexcept;
  unsigned long GetRefCount() const noexcept { return _RefCount; }

  /// Gives, with a new reference, the interface iIID of this object: the object itself
  /// when its meta-object's chain holds that interface.
  /// @return kQueryOk, or kQueryNoInterface with *oObject null (nothing for a null oObject).
  virtual long QueryInterface(const _GUID& iIID, void** oObject);
  /// The class's meta-object; null for a class that is not registered.
  virtual const QORMetaObject* GetMetaObject() const;
  /// The class name; by default its meta-object's.
  virtual const char* IsA() const;
  /// 1 when the object is of the class iClassName or derives from it, else 0; by default
  /// its meta-object's answer.
  virtual unsigned char IsAKindOf(const char* iClassName) const;

 protected:
  virtual ~QORBaseUnknown();

 private:
  unsigned long _RefCount = 1;
};

/// The one holder of counted objects: it owns one reference and releases it.
template <class T>
class QORHolder {
 public:
  QORHolder() noexcept = default;
  QORHolder(std::nullptr_t) noexcept {}
  /// Takes over the reference that the caller holds (a creator's first reference).
  static QORHolder Adopt(T* iObject) noexcept { return QORHolder(iObject); }
  /// Adds a reference of its own.
  static QORHolder Share(T* iObject) noexcept {
    if (iObject) iObject->AddRef();
    return QORHolder(iObject);
  }

  QORHolder(const QORHolder& iOther) noexcept : _Object(iOther._Object) {
    if (_Object) _Object->AddRef();
  }
  QORHolder(QORHolder&& iOther) noexcept : _Object(std::exchange(iOther._Object, nullptr)) {}
  QORHolder& operator=(QORHolder iOther) noexcept {
    std::swap(_Object, iOther._Object);
    return *this;
  }
  ~QORHolder() { reset(); }

  void reset() noexcept {
    if (T* object = std::exchange(_Object, nullptr)) object->Release();
  }
  /// Hands the reference back to the caller.
  T* release() noexcept { return std::exchange(_Object, nullptr); }

  T* get() const noexcept { return _Object; }
  T* operator->() const noexcept { return _Object; }
  T& operator*() const noexcept { return *_Object; }
  explicit operator bool() const noexcept { return _Object != nullptr; }
  friend bool operator==(const QORHolder& a, const QORHolder& b) noexcept {
    return a._Object == b._Object;
  }

 private:
  explicit QORHolder(T* iObject) noexcept : _Object(iObject) {}
  T* _Object = nullptr;
};

/// Makes a raw counted pointer hold iNew (null allowed) instead: the new object is counted
/// before the old one is let go, because getters hand out uncounted pointers and the
/// object set may be the one already held.
template <class T>
void QORReplaceHeld(T*& ioHeld, T* iNew) {
  if (iNew) iNew->AddRef();
  if (ioHeld) ioHeld->Release();
  ioHeld = iNew;
}
