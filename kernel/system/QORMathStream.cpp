#include "system/QORMathStream.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// Little-endian images of fixed-width unsigned integers, whatever the host's order.
template <class U>
std::array<std::uint8_t, sizeof(U)> ToLittleEndian(U iValue) noexcept {
  std::array<std::uint8_t, sizeof(U)> bytes{};
  for (std::size_t i = 0; i < sizeof(U); ++i)
    bytes[i] = static_cast<std::uint8_t>(iValue >> (8 * i));
  return bytes;
}

template <class U>
U FromLittleEndian(const std::array<std::uint8_t, sizeof(U)>& iBytes) noexcept {
  U value = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i)
    value |= static_cast<U>(static_cast<U>(iBytes[i]) << (8 * i));
  return value;
}

static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

}  // namespace

QORMathStream::~QORMathStream() = default;

void QORMathStream::WriteRaw(std::span<const std::uint8_t> iBytes) {
  _Bytes.insert(_Bytes.end(), iBytes.begin(), iBytes.end());
}

bool QORMathStream::ReadRaw(std::span<std::uint8_t> oBytes) noexcept {
  if (oBytes.size() > GetBytesLeft()) return false;
  if (!oBytes.empty()) std::memcpy(oBytes.data(), _Bytes.data() + _Position, oBytes.size());
  _Position += oBytes.size();
  return true;
}

bool QORMathStream::Advance(std::size_t iBytes) noexcept {
  if (iBytes > GetBytesLeft()) return false;
  _Position += iBytes;
  return true;
}

void QORMathStream::WriteShort(std::int16_t iValue, const char*) {
  WriteRaw(ToLittleEndian(static_cast<std::uint16_t>(iValue)));
}

void QORMathStream::WriteLong(std::int32_t iValue, const char*) {
  WriteRaw(ToLittleEndian(static_cast<std::uint32_t>(iValue)));
}

void QORMathStream::WriteDouble(double iValue, const char*) {
  WriteRaw(ToLittleEndian(std::bit_cast<std::uint64_t>(iValue)));
}

void QORMathStream::WriteBoolean(bool iValue, const char*) {
  const std::uint8_t byte = iValue ? 1 : 0;
  WriteRaw({&byte, 1});
}

void QORMathStream::WriteString(const char* iText, const char* iLabel) {
  WriteString(std::string(iText ? iText : ""), iLabel);
}

void QORMathStream::WriteString(const std::string& iText, const char* iLabel) {
  WriteLong(static_cast<std::int32_t>(iText.size()), iLabel);
  WriteRaw({reinterpret_cast<const std::uint8_t*>(iText.data()), iText.size()});
}

bool QORMathStream::ReadShort(std::int16_t& ioValue, const char*) {
  std::array<std::uint8_t, 2> bytes{};
  if (!ReadRaw(bytes)) return false;
  ioValue = static_cast<std::int16_t>(FromLittleEndian<std::uint16_t>(bytes));
  return true;
}

bool QORMathStream::ReadLong(std::int32_t& ioValue, const char*) {
  std::array<std::uint8_t, 4> bytes{};
  if (!ReadRaw(bytes)) return false;
  ioValue = static_cast<std::int32_t>(FromLittleEndian<std::uint32_t>(bytes));
  return true;
}

bool QORMathStream::ReadDouble(double& ioValue, const char*) {
  std::array<std::uint8_t, 8> bytes{};
  if (!ReadRaw(bytes)) return false;
  ioValue = std::bit_cast<double>(FromLittleEndian<std::uint64_t>(bytes));
  return true;
}

bool QORMathStream::ReadBoolean(bool& ioValue, const char* iLabel) {
  unsigned char byte = 0;
  if (!ReadBoolean(byte, iLabel)) return false;
  ioValue = byte != 0;
  return true;
}

bool QORMathStream::ReadBoolean(unsigned char& ioValue, const char*) {
  std::array<std::uint8_t, 1> byte{};
  if (!ReadRaw(byte)) return false;
  ioValue = byte[0] != 0 ? 1 : 0;
  return true;
}

// The count is checked against the bytes left before anything is taken, so a
// corrupted count can neither read out of bounds nor allocate beyond the record.
bool QORMathStream::ReadString(std::string& ioText, const char* iLabel) {
  const std::size_t start = _Position;
  std::int32_t count = -1;
  if (!ReadLong(count, iLabel) || count < 0 || static_cast<std::size_t>(count) > GetBytesLeft()) {
    _Position = start;
    return false;
  }
  ioText.assign(reinterpret_cast<const char*>(_Bytes.data() + _Position),
                static_cast<std::size_t>(count));
  _Position += static_cast<std::size_t>(count);
  return true;
}
