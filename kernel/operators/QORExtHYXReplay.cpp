// The configuration record: short form (1), long level. The level is the one the
// recorded run was gated with, forced or process-wide; the replay forces it again so
// that it takes the same branches on any host.
#include "operators/QORExtHYXReplay.h"

#include <cstdint>
#include <cstring>

#include "system/QORHYXStream.h"
#include "system/QORSoftwareConfiguration.h"

namespace {
constexpr std::int16_t kConfigForm = 1;
}  // namespace

QORExtHYXReplay::~QORExtHYXReplay() = default;

void QORExtHYXReplay::GetSharedlibOfOperator(const char*, char*& oLibrary) {
  oLibrary = nullptr;
}

long QORExtHYXReplay::GetAvailableOperators(QORListValQORString&) {
  return 0;
}

const QORMetaObject& QORExtHYXReplay::MetaObject() {
  static const QORMetaObject& meta =
      fct_RetrieveMetaObject("QORExtHYXReplay", QORClassKind::Class, nullptr, "QORExtHYXReplay",
                             "Kernel", sizeof(QORExtHYXReplay));
  return meta;
}

void QORExtHYXReplay::StreamConfig(QORHYXStream& ioStream,
                                   const QORSoftwareConfiguration* iConfig) {
  ioStream.WriteShort(kConfigForm, "");
  ioStream.WriteLong(GetHYXLevel(iConfig, nullptr), "");
}

QORSoftwareConfiguration* QORExtHYXReplay::UnStreamConfig(QORHYXStream& ioStream) {
  const std::size_t start = ioStream.Tell();
  std::int16_t form = 0;
  std::int32_t level = -1;
  if (!ioStream.ReadShort(form, "") || form != kConfigForm || !ioStream.ReadLong(level, "") ||
      level < 0 || level > QORHYXVersionLevel_Newest) {
    ioStream.Reset();
    ioStream.Advance(start);
    return nullptr;
  }
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  ForceHYXLevelInSoftwareConfiguration(config, level);
  return config;
}
