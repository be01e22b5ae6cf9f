// The stream form of the N-dimensional point sets, and its refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "math/QORMathSetOfPointsND.h"
#include "system/QORMathStream.h"

namespace {

// Values such as 0.1 have no exact binary form, and the first coordinate of point 0 is 1e-17, so a
// stream that rounded its numbers would fail the exact comparisons.
QORMathSetOfPointsND Sample(int dimension, int count) {
  QORMathSetOfPointsND set(dimension, count);
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < dimension; ++c) set.SetCoordAtPoint(i, c, 0.1 * i - 3.0 * c + 1e-17);
  return set;
}

// The bytes of a stream with its last iDrop bytes cut off.
QORMathStream Truncated(const QORMathStream& iStream, std::size_t iDrop) {
  // Works on a copy of the bytes, so iStream stays whole. iDrop must not exceed the size, since
  // the unsigned subtraction would wrap.
  std::vector<std::uint8_t> bytes = iStream.GetBytes();
  bytes.resize(bytes.size() - iDrop);
  return QORMathStream(std::move(bytes));
}

}  // namespace

TEST(SetOfPointsNDStream, RoundTripsBothKinds) {
  for (int dimension : {1, 2, 3}) {
    for (int count : {0, 1, 7}) {
      const QORMathSetOfPointsND set = Sample(dimension, count);
      QORMathStream stream;
      set.Stream(stream);
      const auto back = QORMathSetOfPointsND::UnStream(stream);
      ASSERT_NE(back, nullptr);
      // Reading must consume the whole record, also for a set without points.
      EXPECT_EQ(stream.GetBytesLeft(), 0u);
      ASSERT_EQ(back->GetDimension(), dimension);
      ASSERT_EQ(back->GetNumberOfPoints(), count);
      for (int i = 0; i < count; ++i) EXPECT_EQ(back->GetPoint(i), set.GetPoint(i));
    }
  }
  // Just one point and the first tangent are set; the last tangent must come back as the zero
  // vector.
  QORMathSetOfPointsNDTwoTangents tangents(3, 2);
  tangents.SetPoint(1, QORMathPoint(1, 2, 3));
  tangents.SetFirstTangent(QORMathVector(0, 1, 0));
  QORMathStream stream;
  const QORMathSetOfPointsND& base = tangents;
  base.Stream(stream);  // the subclass's form through the base
  const auto back = QORMathSetOfPointsNDTwoTangents::UnStream(stream);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPoint(1), QORMathPoint(1, 2, 3));
  EXPECT_EQ(back->GetFirstTangent(), QORMathVector(0, 1, 0));
  EXPECT_EQ(back->GetLastTangent(), QORMathVector());
}

TEST(SetOfPointsNDStream, RefusesMalformedRecordsAndKeepsThePosition) {
  QORMathStream good;
  Sample(2, 3).Stream(good);
  struct Case {
    const char* name;
    QORMathStream stream;
  };
  std::vector<Case> cases;
  cases.push_back({"empty stream", QORMathStream()});
  cases.push_back({"truncated in the coordinates", Truncated(good, 3)});
  // Dropping all but six bytes cuts the record before its coordinates begin.
  cases.push_back({"truncated in the header", Truncated(good, good.GetSize() - 6)});
  for (const auto& [dimension, count] : {std::pair{0, 1}, std::pair{4, 1}, std::pair{3, -2},
                                         std::pair{3, 0x7fffffff}, std::pair{2, 4}}) {
    // Each pair breaks one rule. Dimensions 0 and 4 lie outside 1 to 3, though six doubles would
    // be enough for one point; -2 is a negative count; 3 · 0x7fffffff overflows 32 bits, so the
    // size check needs a wider type; and (2, 4) needs eight doubles where six follow.
    QORMathStream s;
    s.WriteLong(dimension);
    s.WriteLong(count);
    for (int k = 0; k < 6; ++k) s.WriteDouble(1.0);  // room for three points of dimension 2
    cases.push_back({"bad header", s});
  }
  for (Case& c : cases) {
    EXPECT_EQ(QORMathSetOfPointsND::UnStream(c.stream), nullptr) << c.name;
    // A refused read puts the position back to the start of the record, so that the caller can try
    // another kind, as the last lines do with good.
    EXPECT_EQ(c.stream.Tell(), 0u) << c.name;
  }
  // A plain record read as a two-tangent one is refused, and still reads as plain.
  EXPECT_EQ(QORMathSetOfPointsNDTwoTangents::UnStream(good), nullptr);
  EXPECT_EQ(good.Tell(), 0u);
  EXPECT_NE(QORMathSetOfPointsND::UnStream(good), nullptr);
}
