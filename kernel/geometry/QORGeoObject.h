#pragma once
#include <cstdint>

#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

class QORGeoFactory;

/// Type numbers of the kernel's geometric kinds, asked through QORGeoObject::IsATypeOf.
enum class QORGeoType : std::uint32_t {
  kCurve = 0x3600003,               ///< any curve, space curve or curve on a surface
  kExactNormalSurface = 0x6060004,  ///< a surface whose own unit normal is exact
  kInnerKnotSurface = 0x6080004,    ///< a surface whose knots are those of an inner surface
};

/// The base of every geometric object: counted, created in a factory (or on its own),
/// with a colour, a lock and type tests by name and by number.
///
/// Lifetime. The factory holds the creator's reference. Whoever else keeps the object
/// (a curve on a surface keeps its support, an attribute link its target, a caller with
/// AddRef) holds a reference of its own, so removing the object from its factory only
/// drops the factory's reference: the object lives until its last holder lets go.
class QOR_KERNEL_API QORGeoObject : public QORBaseUnknown {
 public:
  /// The factory that created the object; null for an object made on its own or
  /// after its factory has gone.
  QORGeoFactory* GetFactory() const noexcept { return _Factory; }

  int GetColor() const noexcept { return _Color; }
  void SetColor(int iColor) noexcept { _Color = iColor; }

  /// The lock is a nesting counter, not a thread lock: a locked object lends its
  /// evaluators (coordinate functions) to the caller.
  void Lock() noexcept { ++_LockCount; }
  /// @throws QORError when the object is not locked.
  void Unlock();
  int GetLockCount() const noexcept { return _LockCount; }

  /// True once the object has been removed from its factory (it may live on while held).
  bool IsBeingRemoved() const noexcept { return _Removed; }

  const char* IsA() const override { return "QORGeoObject"; }
  unsigned char IsAKindOf(const char* iClassName) const override;
  /// Whether the object is of the kind iType (QORGeoType values).
  bool IsATypeOf(std::uint32_t iType) const { return HasType(iType); }
  bool IsATypeOf(QORGeoType iType) const { return HasType(static_cast<std::uint32_t>(iType)); }

 protected:
  /// The type test of each class: its own kinds, then its base's.
  virtual bool HasType(std::uint32_t iType) const;

  QORGeoObject() = default;
  ~QORGeoObject() override;

 private:
  friend class QORGeoFactory;
  QORGeoFactory* _Factory = nullptr;
  int _Color = 0;
  int _LockCount = 0;
  bool _Removed = false;
};

/// Holds an object locked for a scope: Lock at construction, Unlock at destruction.
class QORGeoLockGuard {
 public:
  explicit QORGeoLockGuard(QORGeoObject* iObject) noexcept : _Object(iObject) {
    if (_Object) _Object->Lock();
  }
  ~QORGeoLockGuard() {
    if (_Object && _Object->GetLockCount() > 0) _Object->Unlock();
  }
  QORGeoLockGuard(const QORGeoLockGuard&) = delete;
  QORGeoLockGuard& operator=(const QORGeoLockGuard&) = delete;

 private:
  QORGeoObject* _Object;
};

/// Whether iClassName names one of the classes of the chain iNames (null-terminated).
QOR_KERNEL_API bool QORIsNameInChain(const char* iClassName, const char* const* iNames);
