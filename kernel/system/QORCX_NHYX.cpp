#include "system/QORCX_NHYX.h"

#include <fstream>
#include <set>

#include "system/QORHYXOutput.h"
#include "system/QORHYXStream.h"
#include "system/QORStatus.h"

namespace {

struct Recorder {
  std::set<std::string, std::less<>> tags;
  std::string directory = ".";
  std::string prefix;
  std::string extra;
  std::string lastPath;
  int records = 0;
};

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

std::string TextOf(const char* iText) {
  return iText ? std::string(iText) : std::string();
}

// The whole record in memory first, so that a refused object leaves no file behind.
bool EncodeObjects(const QORGeoObject* const* iObjects, QORHYXStream& oStream) {
  const QORHYXStreamGeometryCodec* codec = QORHYXStream::GetGeometryCodec();
  if (!codec) return false;
  std::int32_t count = 0;
  while (iObjects[count]) ++count;
  oStream.WriteLong(count, "");
  for (std::int32_t i = 0; i < count; ++i)
    if (!codec->Write(oStream, *iObjects[i])) return false;
  return true;
}

}  // namespace

void QORCX_NHYX::SwitchOn(const char* iTag) {
  TheRecorder().tags.insert(TextOf(iTag));
}

void QORCX_NHYX::SwitchOff(const char* iTag) {
  TheRecorder().tags.erase(TextOf(iTag));
}

void QORCX_NHYX::SwitchAllOff() {
  TheRecorder().tags.clear();
}

void QORCX_NHYX::SetRecordDirectory(const char* iDirectory) {
  TheRecorder().directory = iDirectory && *iDirectory ? iDirectory : ".";
}

void QORCX_NHYX::SetPrefixeName(const char* iPrefix) {
  TheRecorder().prefix = TextOf(iPrefix);
}

void QORCX_NHYX::SetExtraName(const char* iExtra) {
  TheRecorder().extra = TextOf(iExtra);
}

const char* QORCX_NHYX::GetDebug(const char* iTag, const char*, int) {
  const auto& tags = TheRecorder().tags;
  const auto found = tags.find(iTag ? iTag : "");
  return found == tags.end() ? nullptr : found->c_str();
}

int QORCX_NHYX::Save(const QORGeoObject* const* iObjects, const char* iTag, QORHYXOutput* iDump,
                     int) {
  if (!iObjects || !iObjects[0]) return kFailure;
  QORHYXStream record;
  if (!EncodeObjects(iObjects, record)) return kNotAvailable;

  Recorder& recorder = TheRecorder();
  const std::string tag = iTag && *iTag ? iTag : "Record";
  const std::string path = recorder.directory + "/" + recorder.prefix + recorder.extra + tag + "_" +
                           std::to_string(++recorder.records) + ".hyx";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const auto& bytes = record.GetBytes();
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) return kFailure;
  recorder.lastPath = path;
  if (iDump) *iDump << "Record saved in " << path << QORendl;
  return kSuccess;
}

std::string QORCX_NHYX::GetRecordDirectory() {
  return TheRecorder().directory;
}

std::string QORCX_NHYX::GetPrefixeName() {
  return TheRecorder().prefix;
}

std::string QORCX_NHYX::GetExtraName() {
  return TheRecorder().extra;
}

std::string QORCX_NHYX::GetLastRecordPath() {
  return TheRecorder().lastPath;
}
