#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

/// What a meta-object describes.
enum class QORClassKind : int {
  Interface = 0,  ///< an interface: it carries its identifier
  Class = 1,      ///< a class of its own
  Component = 3,  ///< the main implementation of a late type
  Extension = 4,  ///< adds an interface to a late type
  Tie = 6,        ///< binds an interface to a component
};

/// The meta-object of a counted class: its name, kind, base, late type, framework and
/// size. The name answers IsA, the chain of bases IsAKindOf. An interface's meta-object
/// also carries the interface identifier, which QueryInterface looks for in the chain.
///
/// The kernel keeps one meta-object per class name: retrieving a name twice gives the
/// same object, which lives until the process ends. Its texts are copies, so a library
/// that retrieved it may be unloaded.
class QOR_KERNEL_API QORMetaObject {
 public:
  QORMetaObject(std::string iName, QORClassKind iKind, const QORMetaObject* iBase,
                std::string iLateType, std::string iFramework, std::size_t iSize,
                std::optional<_GUID> iInterface = std::nullopt);
  virtual ~QORMetaObject();
  QORMetaObject(const QORMetaObject&) = delete;
  QORMetaObject& operator=(const QORMetaObject&) = delete;

  const char* GetName() const noexcept { return _Name.c_str(); }
  /// The class's identifier in the dictionary: its name, unique in the process.
  const char* GetClassId() const noexcept { return _Name.c_str(); }
  QORClassKind GetKind() const noexcept { return _Kind; }
  /// Null for QORBaseUnknown.
  const QORMetaObject* GetBase() const noexcept { return _Base; }
  const char* GetLateType() const noexcept { return _LateType.c_str(); }
  const char* GetFramework() const noexcept { return _Framework.c_str(); }
  std::size_t GetSize() const noexcept { return _Size; }
  /// The identifier of the interface described; null unless the kind is Interface.
  const _GUID* GetInterfaceId() const noexcept { return _Interface ? &*_Interface : nullptr; }

  /// 1 when this class or one of its bases is named iName, else 0.
  unsigned char IsAKindOf(const char* iName) const noexcept;
  /// Whether this class or one of its bases is the interface iIID.
  bool Implements(const _GUID& iIID) const noexcept;

  /// The meta-object of QORBaseUnknown, the root of every chain.
  static const QORMetaObject& BaseUnknown();

 private:
  std::string _Name;
  QORClassKind _Kind;
  const QORMetaObject* _Base;
  std::string _LateType;
  std::string _Framework;
  std::size_t _Size;
  std::optional<_GUID> _Interface;
};

/// The meta-object of the class iName: the one already retrieved under that name, or a new
/// one made from the arguments (a null base means QORBaseUnknown's).
QOR_KERNEL_API const QORMetaObject& fct_RetrieveMetaObject(const char* iName, QORClassKind iKind,
                                                           const QORMetaObject* iBase,
                                                           const char* iLateType,
                                                           const char* iFramework,
                                                           std::size_t iSize);

/// The meta-object of the interface iName with the identifier iIID, over iBase (null:
/// QORBaseUnknown's); retrieved as above.
QOR_KERNEL_API const QORMetaObject& QORRetrieveInterfaceMetaObject(const char* iName,
                                                                   const _GUID& iIID,
                                                                   const QORMetaObject* iBase,
                                                                   std::size_t iSize);
