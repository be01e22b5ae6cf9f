#include "system/QORHYXStream.h"

namespace {
const QORHYXStreamGeometryCodec* gGeometryCodec = nullptr;
}  // namespace

QORHYXStreamGeometryCodec::~QORHYXStreamGeometryCodec() = default;

QORHYXStream::~QORHYXStream() = default;

void QORHYXStream::WriteDouble(const double* iValues, int iCount, const char* iLabel) {
  for (int i = 0; i < iCount; ++i) WriteDouble(iValues[i], iLabel);
}

void QORHYXStream::WriteLong(const std::int32_t* iValues, int iCount, const char* iLabel) {
  for (int i = 0; i < iCount; ++i) WriteLong(iValues[i], iLabel);
}

bool QORHYXStream::ReadDouble(double* oValues, int iCount, const char* iLabel) {
  if (iCount < 0 || !HasItems(static_cast<std::size_t>(iCount), sizeof(double))) return false;
  for (int i = 0; i < iCount; ++i) ReadDouble(oValues[i], iLabel);
  return true;
}

bool QORHYXStream::ReadLong(std::int32_t* oValues, int iCount, const char* iLabel) {
  if (iCount < 0 || !HasItems(static_cast<std::size_t>(iCount), sizeof(std::int32_t))) return false;
  for (int i = 0; i < iCount; ++i) ReadLong(oValues[i], iLabel);
  return true;
}

void QORHYXStream::SetGeometryCodec(const QORHYXStreamGeometryCodec* iCodec) noexcept {
  gGeometryCodec = iCodec;
}

const QORHYXStreamGeometryCodec* QORHYXStream::GetGeometryCodec() noexcept {
  return gGeometryCodec;
}
