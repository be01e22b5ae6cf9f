#pragma once
#include <cstdint>

#include "system/QORMathStream.h"

class QORGeoObject;
class QORGeoFactory;
class QORHYXStream;

/// How geometric objects travel in a stream. The geometry layer installs one codec
/// (QORHYXStream::SetGeometryCodec); until it does, geometry cannot be streamed.
class QOR_KERNEL_API QORHYXStreamGeometryCodec {
 public:
  virtual ~QORHYXStreamGeometryCodec();
  /// Appends the object as one block. @return false when the object cannot be written.
  virtual bool Write(QORHYXStream& ioStream, const QORGeoObject& iObject) const = 0;
  /// Reads one block back, creating the object in the stream's factory.
  /// @return the new object, or null (stream position unchanged) when none can be read.
  virtual QORGeoObject* Read(QORHYXStream& ioStream) const = 0;
};

/// The kernel's record stream: a QORMathStream with arrays of numbers and the factory in
/// which read geometry is created.
///
/// Arrays are their values one after the other, without a count: the record writes the
/// count before them. An empty array writes nothing and reads nothing, and its pointer
/// may be null.
class QOR_KERNEL_API QORHYXStream : public QORMathStream {
 public:
  QORHYXStream() = default;
  explicit QORHYXStream(std::vector<std::uint8_t> iBytes) noexcept
      : QORMathStream(std::move(iBytes)) {}
  ~QORHYXStream() override;
  QORHYXStream(const QORHYXStream&) = default;
  QORHYXStream& operator=(const QORHYXStream&) = default;

  using QORMathStream::ReadDouble;
  using QORMathStream::ReadLong;
  using QORMathStream::WriteDouble;
  using QORMathStream::WriteLong;

  /// Writes iCount values; a negative count writes nothing.
  void WriteDouble(const double* iValues, int iCount, const char* iLabel = "");
  void WriteLong(const std::int32_t* iValues, int iCount, const char* iLabel = "");

  /// Reads iCount values into oValues.
  /// @return false, oValues untouched, when the count is negative or exceeds what the
  /// stream holds.
  bool ReadDouble(double* oValues, int iCount, const char* iLabel = "");
  bool ReadLong(std::int32_t* oValues, int iCount, const char* iLabel = "");

  /// The factory in which geometry read from this stream is created; null at first.
  QORGeoFactory* GetFactory() const noexcept { return _Factory; }
  void SetFactory(QORGeoFactory* iFactory) noexcept { _Factory = iFactory; }

  /// The process-wide codec of geometric objects; null until the geometry layer sets one.
  static void SetGeometryCodec(const QORHYXStreamGeometryCodec* iCodec) noexcept;
  static const QORHYXStreamGeometryCodec* GetGeometryCodec() noexcept;

 private:
  QORGeoFactory* _Factory = nullptr;
};
