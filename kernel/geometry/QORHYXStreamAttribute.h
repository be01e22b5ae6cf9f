#pragma once
#include <string>
#include <vector>

#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

class QORGeoObject;
class QORHYXStream;
class QORHYXStreamAttribute;

/// Makes a new, empty attribute of a registered class; the caller owns it.
using QORHYXAttributeFactory = QORHYXStreamAttribute* (*)();

/// The definition of an attribute class: its name, domain, parent, version and maker.
class QOR_KERNEL_API QORHYXAttributeDef {
 public:
  QORHYXAttributeDef(std::string iName, std::string iDomain, const QORHYXAttributeDef* iParent,
                     int iVersion, QORHYXAttributeFactory iFactory)
      : _Name(std::move(iName)),
        _Domain(std::move(iDomain)),
        _Parent(iParent),
        _Version(iVersion),
        _Factory(iFactory) {}
  const std::string& GetName() const noexcept { return _Name; }
  const std::string& GetDomain() const noexcept { return _Domain; }
  const QORHYXAttributeDef* GetParent() const noexcept { return _Parent; }
  int GetVersion() const noexcept { return _Version; }
  /// A new empty attribute of the class; null for an abstract class.
  QORHYXStreamAttribute* Create() const { return _Factory ? _Factory() : nullptr; }
  /// Whether the class is iOther or derives from it.
  bool IsAKindOf(const QORHYXAttributeDef* iOther) const noexcept;
  /// The registered definition of the class iName; null when none is.
  static const QORHYXAttributeDef* Find(const std::string& iName);

 private:
  std::string _Name, _Domain;
  const QORHYXAttributeDef* _Parent;
  int _Version;
  QORHYXAttributeFactory _Factory;
};

/// The identifier of an attribute class. A class keeps one as a static and registers it
/// once, during static initialisation or at first use.
class QOR_KERNEL_API QORHYXAttrId {
 public:
  constexpr QORHYXAttrId() noexcept = default;
  /// Registers the class iName of domain iDomain under iParent (an identifier registered
  /// before, or null for a root class), with its version and maker, and fills oDef with
  /// its definition. A second call returns at once. iUnused is 0.
  /// @return the class's number (positive).
  short SecureInit(const char* iName, const char* iDomain, const QORHYXAttrId* iParent,
                   int iVersion, QORHYXAttributeFactory iFactory, short iUnused,
                   QORHYXAttributeDef*& oDef);
  short SecureInit(const char* iName, const char* iDomain, const QORHYXAttrId& iParent,
                   int iVersion, QORHYXAttributeFactory iFactory, short iUnused,
                   QORHYXAttributeDef*& oDef) {
    return SecureInit(iName, iDomain, &iParent, iVersion, iFactory, iUnused, oDef);
  }
  bool IsRegistered() const noexcept { return _Number != 0; }
  short GetNumber() const noexcept { return _Number; }
  const QORHYXAttributeDef* GetDef() const noexcept { return _Def; }

 private:
  short _Number = 0;
  QORHYXAttributeDef* _Def = nullptr;
};

/// An attribute written to and read from a stream, with links to geometric objects.
/// A link holds its object (a reference) until the attribute goes.
///
/// Save writes the class name, the links (through the streams' geometry codec) and the
/// attribute's own record (Stream); Load reads them back: it makes the attribute of the
/// registered class, restores its links into the stream's factory, then calls UnStream.
class QOR_KERNEL_API QORHYXStreamAttribute {
 public:
  QORHYXStreamAttribute() = default;
  virtual ~QORHYXStreamAttribute();
  QORHYXStreamAttribute(const QORHYXStreamAttribute&) = delete;
  QORHYXStreamAttribute& operator=(const QORHYXStreamAttribute&) = delete;

  virtual const QORHYXAttrId* GetHYXAttrId() const = 0;
  virtual const QORHYXAttributeDef* GetAttributeDef() const = 0;
  /// The attribute's own record.
  virtual void Stream(QORHYXStream& ioStream) const = 0;
  virtual void UnStream(QORHYXStream& ioStream) = 0;

  /// Adds a link to iObject (null: nothing), which it holds.
  void AddLink(QORGeoObject* iObject);
  /// The linked objects, in the order they were added.
  const std::vector<QORGeoObject*>& GetLinks() const noexcept { return _Links; }

  /// @return false when the class or a link cannot be written (the stream is then unchanged).
  bool Save(QORHYXStream& ioStream) const;
  /// A new attribute read from the stream, the caller's; null when it cannot be read,
  /// the class's own UnStream refusing it with a QORError included (the reason then goes
  /// to the trace channel). A refused record leaves the stream where it was and removes
  /// the links it had restored into the stream's factory.
  static QORHYXStreamAttribute* Load(QORHYXStream& ioStream);

 private:
  std::vector<QORGeoObject*> _Links;
};
