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

  /// Writes the iCount objects one after the other as one block of geometry; the record
  /// writes their count before them.
  /// @return 0; 1 when there is no codec or an object cannot be written (the stream then
  /// holds what was written before it).
  int WriteGeometryK9(const QORGeoObject* const* iObjects, int iCount);
  /// Reads iCount objects of a block written by WriteGeometryK9, creating them in the
  /// stream's factory; oObjects[0..read-1] receive them, and the caller owns them.
  /// @return the number of objects read: iCount, or fewer when the block ends early, is
  /// not geometry or there is no codec.
  int ReadGeometryK9(QORGeoObject** oObjects, int iCount);

  /// The process-wide codec of geometric objects; null until the geometry layer sets one.
  static void SetGeometryCodec(const QORHYXStreamGeometryCodec* iCodec) noexcept;
  static const QORHYXStreamGeometryCodec* GetGeometryCodec() noexcept;

 private:
  QORGeoFactory* _Factory = nullptr;
};
