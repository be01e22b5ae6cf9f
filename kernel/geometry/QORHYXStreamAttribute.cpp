#include "geometry/QORHYXStreamAttribute.h"

#include <map>
#include <memory>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoObject.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORHYXStream.h"

namespace {

std::map<std::string, std::unique_ptr<QORHYXAttributeDef>>& Registry() {
  static std::map<std::string, std::unique_ptr<QORHYXAttributeDef>> registry;
  return registry;
}

constexpr std::int32_t kMaxLinks = 1 << 16;

}  // namespace

bool QORHYXAttributeDef::IsAKindOf(const QORHYXAttributeDef* iOther) const noexcept {
  for (const QORHYXAttributeDef* d = this; d; d = d->_Parent)
    if (d == iOther) return true;
  return false;
}

const QORHYXAttributeDef* QORHYXAttributeDef::Find(const std::string& iName) {
  const auto it = Registry().find(iName);
  return it == Registry().end() ? nullptr : it->second.get();
}

short QORHYXAttrId::SecureInit(const char* iName, const char* iDomain, const QORHYXAttrId* iParent,
                               int iVersion, QORHYXAttributeFactory iFactory, short,
                               QORHYXAttributeDef*& oDef) {
  if (_Number != 0) {
    oDef = _Def;
    return _Number;
  }
  auto& registry = Registry();
  auto& slot = registry[iName ? iName : ""];
  if (!slot)
    slot = std::make_unique<QORHYXAttributeDef>(iName ? iName : "", iDomain ? iDomain : "",
                                                iParent ? iParent->GetDef() : nullptr, iVersion,
                                                iFactory);
  _Def = slot.get();
  _Number = static_cast<short>(registry.size());
  oDef = _Def;
  return _Number;
}

QORHYXStreamAttribute::~QORHYXStreamAttribute() {
  for (QORGeoObject* link : _Links) link->Release();
}

void QORHYXStreamAttribute::AddLink(QORGeoObject* iObject) {
  if (!iObject) return;
  iObject->AddRef();
  _Links.push_back(iObject);
}

bool QORHYXStreamAttribute::Save(QORHYXStream& ioStream) const {
  const QORHYXAttributeDef* def = GetAttributeDef();
  const QORHYXStreamGeometryCodec* codec = QORHYXStream::GetGeometryCodec();
  if (!def || (!_Links.empty() && !codec)) return false;
  // Every link is tried on a scratch stream first, so that a refusal writes nothing.
  QORHYXStream scratch;
  for (const QORGeoObject* link : _Links)
    if (!codec->Write(scratch, *link)) return false;
  ioStream.WriteString(def->GetName());
  ioStream.WriteLong(static_cast<std::int32_t>(_Links.size()));
  for (const QORGeoObject* link : _Links) codec->Write(ioStream, *link);
  Stream(ioStream);
  return true;
}

QORHYXStreamAttribute* QORHYXStreamAttribute::Load(QORHYXStream& ioStream) {
  const std::size_t start = ioStream.Tell();
  std::vector<QORGeoObject*> restored;  // the links this load put into a factory
  auto fail = [&]() -> QORHYXStreamAttribute* {
    // A refused record leaves nothing behind: neither the links it restored nor a
    // position past its start.
    for (QORGeoObject* object : restored) object->GetFactory()->Remove(object);
    ioStream.Reset();
    ioStream.Advance(start);
    return nullptr;
  };
  std::string name;
  std::int32_t links = 0;
  if (!ioStream.ReadString(name) || !ioStream.ReadLong(links) || links < 0 || links > kMaxLinks)
    return fail();
  const QORHYXAttributeDef* def = QORHYXAttributeDef::Find(name);
  std::unique_ptr<QORHYXStreamAttribute> attribute(def ? def->Create() : nullptr);
  if (!attribute) return fail();
  const QORHYXStreamGeometryCodec* codec = QORHYXStream::GetGeometryCodec();
  for (std::int32_t k = 0; k < links; ++k) {
    QORGeoObject* object = codec ? codec->Read(ioStream) : nullptr;
    if (!object) return fail();
    attribute->AddLink(object);
    // A link read without a factory is held by the attribute alone.
    if (object->GetFactory())
      restored.push_back(object);
    else
      object->Release();
  }
  try {
    attribute->UnStream(ioStream);
  } catch (QORError& error) {
    // The class refused its own record: the reader answers null, as for any other
    // record it cannot read, and says why on the trace channel.
    QORHYXOutput::GetOut() << "*** ERROR : attribute " << name << " not read: " << error.what()
                           << QORendl;
    error.Flush();
    attribute.reset();
    return fail();
  }
  return attribute.release();
}
