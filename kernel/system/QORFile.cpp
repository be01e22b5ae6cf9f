#include "system/QORFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Open files by handle: handle h is entry h - 1; a closed entry is null and reused.
std::vector<std::FILE*>& OpenFiles() {
  static std::vector<std::FILE*> files;
  return files;
}

std::FILE* FileOf(QORFileHandle iHandle) {
  auto& files = OpenFiles();
  return iHandle >= 1 && iHandle <= files.size() ? files[iHandle - 1] : nullptr;
}

// Only write modes, always binary, so that bytes reach the file unchanged.
const char* BinaryWriteMode(const char* iMode) {
  if (!iMode) return nullptr;
  if (std::strcmp(iMode, "w") == 0 || std::strcmp(iMode, "wb") == 0) return "wb";
  if (std::strcmp(iMode, "a") == 0 || std::strcmp(iMode, "ab") == 0) return "ab";
  return nullptr;
}

}  // namespace

int QORFileOpen(const char* iName, const char* iMode, QORFileHandle* oHandle) {
  if (oHandle) *oHandle = 0;
  const char* mode = BinaryWriteMode(iMode);
  if (!iName || !mode || !oHandle) return 1;
  std::FILE* file = std::fopen(iName, mode);
  if (!file) return 1;
  auto& files = OpenFiles();
  std::size_t slot = 0;
  while (slot < files.size() && files[slot]) ++slot;
  if (slot == files.size()) files.push_back(nullptr);
  files[slot] = file;
  *oHandle = static_cast<QORFileHandle>(slot + 1);
  return 0;
}

std::size_t QORFileWrite(QORFileHandle iHandle, const void* iBuffer, std::size_t iLength) {
  std::FILE* file = FileOf(iHandle);
  if (!file || !iBuffer || iLength == 0) return 0;
  return std::fwrite(iBuffer, 1, iLength, file);
}

int QORFileClose(QORFileHandle iHandle) {
  std::FILE* file = FileOf(iHandle);
  if (!file) return 1;
  OpenFiles()[iHandle - 1] = nullptr;
  return std::fclose(file) == 0 ? 0 : 1;
}
