#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "system/QORHYXStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The encoding is fixed whatever the host, so a record replays elsewhere: these bytes
// are written out by hand from little-endian order and IEEE 754.
TEST(QORMathStream, EncodesLittleEndianWhateverTheHost) {
  QORMathStream stream;
  stream.WriteShort(0x0102, "");
  stream.WriteLong(-2, "");
  stream.WriteDouble(1.0, "");
  stream.WriteBoolean(true, "");
  stream.WriteString("ab", "");
  const Bytes expected = {0x02, 0x01,                                      // short
                          0xFE, 0xFF, 0xFF, 0xFF,                          // long
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // 1.0
                          0x01,                                            // true
                          0x02, 0x00, 0x00, 0x00, 'a',  'b'};              // "ab"
  EXPECT_EQ(stream.GetBytes(), expected);
}

TEST(QORMathStream, RoundTripsEveryKindExactly) {
  const double doubles[] = {0.0,
                            -0.0,
                            1.0 / 3.0,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity()};
  const std::string text("with\0zero", 9);
  QORMathStream writer;
  writer.WriteShort(std::numeric_limits<std::int16_t>::min(), "");
  writer.WriteLong(std::numeric_limits<std::int32_t>::min(), "");
  for (double d : doubles) writer.WriteDouble(d, "");
  writer.WriteDouble(std::numeric_limits<double>::quiet_NaN(), "");
  writer.WriteBoolean(false, "");
  writer.WriteString(text, "");
  writer.WriteString(static_cast<const char*>(nullptr), "");

  QORMathStream reader(writer.GetBytes());
  std::int16_t s = 0;
  std::int32_t l = 0;
  ASSERT_TRUE(reader.ReadShort(s, ""));
  ASSERT_TRUE(reader.ReadLong(l, ""));
  EXPECT_EQ(s, std::numeric_limits<std::int16_t>::min());
  EXPECT_EQ(l, std::numeric_limits<std::int32_t>::min());
  for (double d : doubles) {
    double back = 7.0;
    ASSERT_TRUE(reader.ReadDouble(back, ""));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d));
  }
  double nan = 0.0;
  ASSERT_TRUE(reader.ReadDouble(nan, ""));
  EXPECT_TRUE(std::isnan(nan));
  bool b = true;
  ASSERT_TRUE(reader.ReadBoolean(b, ""));
  EXPECT_FALSE(b);
  std::string t1, t2 = "kept?";
  ASSERT_TRUE(reader.ReadString(t1, ""));
  ASSERT_TRUE(reader.ReadString(t2, ""));
  EXPECT_EQ(t1, text);
  EXPECT_EQ(t2, "");
  EXPECT_EQ(reader.GetBytesLeft(), 0u);
}

// A record of a short, a long, a double, a boolean and a string, read with defaults as a
// record reader does.
struct Record {
  std::int16_t s = -1;
  std::int32_t l = 0;
  double d = 0.1;
  unsigned char b = 7;
  std::string text = "default";
};

// A record cut at any byte reads the items that are whole, and the first one cut keeps
// its default; no read goes past the end (the sanitizer build watches).
TEST(QORMathStream, TruncatedRecordKeepsTheDefaultOfWhatIsCut) {
  const Record written{5, 123456, 2.5, 1, "QORGeoIsoMeshExtractorImp"};
  QORMathStream full;
  full.WriteShort(written.s, "");
  full.WriteLong(written.l, "");
  full.WriteDouble(written.d, "");
  full.WriteBoolean(written.b != 0, "");
  full.WriteString(written.text, "");
  const Bytes& bytes = full.GetBytes();
  const std::size_t ends[] = {2, 6, 14, 15, bytes.size()};  // where each item ends

  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    QORMathStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    Record r;
    const bool read[] = {stream.ReadShort(r.s, ""), stream.ReadLong(r.l, ""),
                         stream.ReadDouble(r.d, ""), stream.ReadBoolean(r.b, ""),
                         stream.ReadString(r.text, "")};
    int whole = 0;
    while (whole < 5 && ends[whole] <= cut) ++whole;
    const Record defaults;
    const auto expectItem = [&](int iItem, const Record& iWant) {
      switch (iItem) {
        case 0:
          EXPECT_EQ(r.s, iWant.s);
          break;
        case 1:
          EXPECT_EQ(r.l, iWant.l);
          break;
        case 2:
          EXPECT_EQ(r.d, iWant.d);
          break;
        case 3:
          EXPECT_EQ(r.b, iWant.b);
          break;
        default:
          EXPECT_EQ(r.text, iWant.text);
          break;
      }
    };
    for (int i = 0; i < whole; ++i) {
      EXPECT_TRUE(read[i]) << "cut " << cut << " item " << i;
      expectItem(i, written);
    }
    // Past the first cut item a reader may pick up stray bytes; the cut one is refused.
    if (whole < 5) {
      EXPECT_FALSE(read[whole]) << "cut " << cut;
      expectItem(whole, defaults);
    }
    EXPECT_LE(stream.Tell(), cut);
  }
}

TEST(QORMathStream, FailedReadLeavesThePositionAndTheValue) {
  QORMathStream stream(Bytes{0x01, 0x02, 0x03});
  std::int32_t l = 42;
  EXPECT_FALSE(stream.ReadLong(l, ""));
  EXPECT_EQ(l, 42);
  EXPECT_EQ(stream.Tell(), 0u);
  std::int16_t s = 0;
  EXPECT_TRUE(stream.ReadShort(s, ""));
  EXPECT_EQ(s, 0x0201);
  double d = 9.0;
  EXPECT_FALSE(stream.ReadDouble(d, ""));
  EXPECT_EQ(d, 9.0);
  EXPECT_EQ(stream.Tell(), 2u);
}

// A corrupted count, larger than the stream or negative, is refused before anything is
// taken.
TEST(QORMathStream, StringCountLargerThanTheStreamIsRefused) {
  for (std::int32_t count : {4, 1 << 20, std::numeric_limits<std::int32_t>::max(), -1}) {
    QORMathStream writer;
    writer.WriteLong(count, "");
    writer.WriteShort(0x4141, "");  // two bytes of text only
    QORMathStream stream(writer.GetBytes());
    std::string text = "kept";
    EXPECT_FALSE(stream.ReadString(text, "")) << count;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(stream.Tell(), 0u);
  }
}

TEST(QORHYXStream, ArraysRoundTripAndEmptyArraysWork) {
  const double doubles[] = {1.5, -2.25, 1e-300};
  const std::int32_t longs[] = {7, -8, 1 << 30};
  QORHYXStream writer;
  writer.WriteLong(3, "");
  writer.WriteLong(longs, 3, "");
  writer.WriteLong(0, "");
  writer.WriteLong(nullptr, 0, "");
  writer.WriteDouble(doubles, 3, "");
  writer.WriteDouble(nullptr, 0, "");
  writer.WriteDouble(0.5, "");
  EXPECT_EQ(writer.GetSize(), 4 + 12 + 4 + 24 + 8u);

  QORHYXStream reader(writer.GetBytes());
  std::int32_t nI = 0, nEmpty = -1;
  std::int32_t longsBack[3] = {};
  double doublesBack[3] = {};
  double last = 0.0;
  ASSERT_TRUE(reader.ReadLong(nI, ""));
  ASSERT_TRUE(reader.ReadLong(longsBack, nI, ""));
  ASSERT_TRUE(reader.ReadLong(nEmpty, ""));
  EXPECT_TRUE(reader.ReadLong(nullptr, nEmpty, ""));
  ASSERT_TRUE(reader.ReadDouble(doublesBack, 3, ""));
  EXPECT_TRUE(reader.ReadDouble(nullptr, 0, ""));
  ASSERT_TRUE(reader.ReadDouble(last, ""));
  EXPECT_EQ(std::vector<std::int32_t>(longsBack, longsBack + 3),
            std::vector<std::int32_t>(longs, longs + 3));
  EXPECT_EQ(std::vector<double>(doublesBack, doublesBack + 3),
            std::vector<double>(doubles, doubles + 3));
  EXPECT_EQ(nEmpty, 0);
  EXPECT_EQ(last, 0.5);
}

TEST(QORHYXStream, ArrayCountLargerThanTheStreamIsRefused) {
  QORHYXStream writer;
  writer.WriteDouble(1.0, "");
  writer.WriteDouble(2.0, "");
  QORHYXStream reader(writer.GetBytes());
  std::vector<double> values(1000, -1.0);
  EXPECT_FALSE(reader.ReadDouble(values.data(), 1000, ""));
  EXPECT_FALSE(reader.ReadDouble(values.data(), 3, ""));
  EXPECT_FALSE(reader.ReadDouble(values.data(), -1, ""));
  std::vector<std::int32_t> longs(5, -1);
  EXPECT_FALSE(reader.ReadLong(longs.data(), 5, ""));  // 16 bytes hold 4 longs
  EXPECT_EQ(values, std::vector<double>(1000, -1.0));
  EXPECT_EQ(longs, std::vector<std::int32_t>(5, -1));
  EXPECT_EQ(reader.Tell(), 0u);
  EXPECT_TRUE(reader.ReadDouble(values.data(), 2, ""));
  EXPECT_EQ(values[1], 2.0);
}

// The way a reader looks ahead at a tag and goes back to it.
TEST(QORMathStream, TellResetAndAdvanceComeBackToASavedPosition) {
  QORMathStream writer;
  writer.WriteShort(1, "");
  writer.WriteString("Tag", "");
  writer.WriteShort(0, "");
  QORMathStream stream(writer.GetBytes());
  std::int16_t s = 0;
  stream.ReadShort(s, "");
  const std::size_t saved = stream.Tell();
  std::string tag;
  ASSERT_TRUE(stream.ReadString(tag, ""));
  EXPECT_EQ(tag, "Tag");
  stream.Reset();
  EXPECT_EQ(stream.Tell(), 0u);
  ASSERT_TRUE(stream.Advance(saved));
  tag.clear();
  ASSERT_TRUE(stream.ReadString(tag, ""));
  EXPECT_EQ(tag, "Tag");
  EXPECT_FALSE(stream.Advance(3));  // two bytes left
  EXPECT_EQ(stream.GetBytesLeft(), 2u);
  EXPECT_TRUE(stream.Advance(2));
  EXPECT_EQ(stream.GetBytesLeft(), 0u);
}

}  // namespace
