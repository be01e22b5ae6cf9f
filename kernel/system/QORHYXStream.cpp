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

int QORHYXStream::WriteGeometryK9(const QORGeoObject* const* iObjects, int iCount) {
  if (!gGeometryCodec || iCount < 0 || (iCount > 0 && !iObjects)) return 1;
  for (int i = 0; i < iCount; ++i)
    if (!iObjects[i] || !gGeometryCodec->Write(*this, *iObjects[i])) return 1;
  return 0;
}

int QORHYXStream::ReadGeometryK9(QORGeoObject** oObjects, int iCount) {
  if (!gGeometryCodec || !oObjects) return 0;
  int read = 0;
  while (read < iCount) {
    QORGeoObject* object = gGeometryCodec->Read(*this);
    if (!object) break;
    oObjects[read++] = object;
  }
  return read;
}

void QORHYXStream::SetGeometryCodec(const QORHYXStreamGeometryCodec* iCodec) noexcept {
  gGeometryCodec = iCodec;
}

const QORHYXStreamGeometryCodec* QORHYXStream::GetGeometryCodec() noexcept {
  return gGeometryCodec;
}
