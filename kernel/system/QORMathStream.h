#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/QORExport.h"

/// A byte stream of numbers and texts, for records that must replay on another machine.
///
/// Encoding, fixed whatever the host: little-endian; a short is 16 bits, a long 32 bits,
/// a double the 64 bits of its IEEE 754 form, a boolean one byte (0 or 1), a string a
/// 32-bit byte count followed by its bytes (no terminating zero).
///
/// Writes append at the end. Reads start at the beginning and move the read position,
/// which Tell, Reset and Advance handle. The label of a write or a read names the item
/// for the reader of the calling code; it is not recorded, and callers pass "".
///
/// A read is all or nothing: when the bytes left cannot hold the item (a truncated
/// record, a count larger than the stream), it answers false, keeps the caller's value
/// (its default) and leaves the position where it was.
class QOR_KERNEL_API QORMathStream {
 public:
  QORMathStream() = default;
  /// A stream over a record written elsewhere, positioned at its start.
  explicit QORMathStream(std::vector<std::uint8_t> iBytes) noexcept : _Bytes(std::move(iBytes)) {}
  virtual ~QORMathStream();
  QORMathStream(const QORMathStream&) = default;
  QORMathStream& operator=(const QORMathStream&) = default;

  void WriteShort(std::int16_t iValue, const char* iLabel = "");
  void WriteLong(std::int32_t iValue, const char* iLabel = "");
  void WriteDouble(double iValue, const char* iLabel = "");
  void WriteBoolean(bool iValue, const char* iLabel = "");
  /// A null text is written as the empty string.
  void WriteString(const char* iText, const char* iLabel = "");
  void WriteString(const std::string& iText, const char* iLabel = "");

  /// @return true when read; false (ioValue kept) when the stream holds too few bytes.
  bool ReadShort(std::int16_t& ioValue, const char* iLabel = "");
  bool ReadLong(std::int32_t& ioValue, const char* iLabel = "");
  bool ReadDouble(double& ioValue, const char* iLabel = "");
  /// Any non-zero byte reads as true.
  bool ReadBoolean(bool& ioValue, const char* iLabel = "");
  bool ReadBoolean(unsigned char& ioValue, const char* iLabel = "");
  bool ReadString(std::string& ioText, const char* iLabel = "");

  /// The read position, in bytes from the start.
  std::size_t Tell() const noexcept { return _Position; }
  /// Puts the read position back at the start.
  void Reset() noexcept { _Position = 0; }
  /// Moves the read position iBytes forward.
  /// @return false, the position unchanged, when fewer bytes are left.
  bool Advance(std::size_t iBytes) noexcept;

  std::size_t GetSize() const noexcept { return _Bytes.size(); }
  std::size_t GetBytesLeft() const noexcept { return _Bytes.size() - _Position; }
  /// The whole record, for saving or sending it.
  const std::vector<std::uint8_t>& GetBytes() const noexcept { return _Bytes; }

 protected:
  void WriteRaw(std::span<const std::uint8_t> iBytes);
  /// Copies oBytes.size() bytes from the read position and moves past them; false, and
  /// nothing copied, when fewer are left.
  bool ReadRaw(std::span<std::uint8_t> oBytes) noexcept;
  /// Whether iCount items of iItemSize bytes are left to read.
  bool HasItems(std::size_t iCount, std::size_t iItemSize) const noexcept {
    return iItemSize == 0 || iCount <= GetBytesLeft() / iItemSize;
  }

 private:
  std::vector<std::uint8_t> _Bytes;
  std::size_t _Position = 0;
};
