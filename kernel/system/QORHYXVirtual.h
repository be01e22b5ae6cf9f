#pragma once
#include <cstddef>

#include "system/QORExport.h"

/// The meta-class of a QORHYXVirtual class: its name, its size and the meta-class of its
/// base. A class builds its own on first use, over its base's:
///
///   const QORHYXVirtualMetaClass& QORGeoFilling::GetMetaClass() const {
///     static const QORHYXVirtualMetaClass meta("QORGeoFilling",
///         &QORHYXOperator::ClassMetaClass(), sizeof(QORGeoFilling));
///     return meta;
///   }
class QOR_KERNEL_API QORHYXVirtualMetaClass {
 public:
  /// iName must live as long as the meta-class (a literal).
  QORHYXVirtualMetaClass(const char* iName, const QORHYXVirtualMetaClass* iBase,
                         std::size_t iSize) noexcept
      : _Name(iName), _Base(iBase), _Size(iSize) {}
  QORHYXVirtualMetaClass(const QORHYXVirtualMetaClass&) = delete;
  QORHYXVirtualMetaClass& operator=(const QORHYXVirtualMetaClass&) = delete;

  const char* GetName() const noexcept { return _Name; }
  /// Null for the root class.
  const QORHYXVirtualMetaClass* GetBase() const noexcept { return _Base; }
  std::size_t GetSize() const noexcept { return _Size; }

  /// Whether this class is iOther or derives from it.
  bool IsAKindOf(const QORHYXVirtualMetaClass& iOther) const noexcept;
  /// Whether this class, or one of its bases, is named iName.
  bool IsAKindOf(const char* iName) const noexcept;

 private:
  const char* _Name;
  const QORHYXVirtualMetaClass* _Base;
  std::size_t _Size;
};

/// The root of the kernel's operator classes: a meta-class and a memory account.
class QOR_KERNEL_API QORHYXVirtual {
 public:
  QORHYXVirtual() = default;
  QORHYXVirtual(const QORHYXVirtual&) = default;
  QORHYXVirtual& operator=(const QORHYXVirtual&) = default;

  /// The meta-class of QORHYXVirtual itself, over which the others are built.
  static const QORHYXVirtualMetaClass& ClassMetaClass();

  /// The meta-class of the object's class.
  virtual const QORHYXVirtualMetaClass& GetMetaClass() const;
  virtual ~QORHYXVirtual();
  /// Bytes the object holds beyond its own storage; 0 unless a class counts them.
  virtual std::size_t GetDynamicMemoryBytes() const;
  /// Bytes of the object's own storage: the size its meta-class gives.
  virtual std::size_t GetStaticMemoryBytes() const;
};
