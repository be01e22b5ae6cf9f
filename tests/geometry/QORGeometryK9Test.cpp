#include <gtest/gtest.h>

#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPoint.h"
#include "system/QORHYXStream.h"

namespace {

// A block of geometry written in one call comes back in one call, in order, into the
// reading factory; a block cut short gives back only the objects it still holds.
TEST(GeometryBlock, WrittenAndReadInOneCall) {
  QORGeoFactory source;
  const QORGeoObject* objects[3] = {source.CreateCartesianPoint({1, 2, 3}),
                                    source.CreateLine({0, 0, 0}, {1, 1, 1}),
                                    source.CreateCartesianPoint({-4, 5, 6})};
  QORHYXStream stream;
  ASSERT_EQ(stream.WriteGeometryK9(objects, 3), 0);

  QORGeoFactory target;
  QORHYXStream reader(stream.GetBytes());
  reader.SetFactory(&target);
  QORGeoObject* read[3] = {};
  ASSERT_EQ(reader.ReadGeometryK9(read, 3), 3);
  EXPECT_EQ(dynamic_cast<QORPoint*>(read[0])->GetCoordinates(), QORMathPoint(1, 2, 3));
  EXPECT_EQ(dynamic_cast<QORLine*>(read[1])->EvalPoint(0.5), QORMathPoint(0.5, 0.5, 0.5));
  EXPECT_EQ(dynamic_cast<QORPoint*>(read[2])->GetCoordinates(), QORMathPoint(-4, 5, 6));
  EXPECT_EQ(target.GetNumberOfObjects(), 3);

  std::vector<std::uint8_t> cut = stream.GetBytes();
  cut.resize(cut.size() - 1);
  QORHYXStream truncated(cut);
  truncated.SetFactory(&target);
  EXPECT_EQ(truncated.ReadGeometryK9(read, 3), 2);
}

TEST(GeometryBlock, AMissingObjectIsRefused) {
  QORGeoFactory factory;
  const QORGeoObject* objects[2] = {factory.CreateCartesianPoint({1, 2, 3}), nullptr};
  QORHYXStream stream;
  EXPECT_EQ(stream.WriteGeometryK9(objects, 2), 1);
  EXPECT_EQ(stream.WriteGeometryK9(nullptr, 1), 1);
  EXPECT_EQ(stream.WriteGeometryK9(nullptr, 0), 0);
}

}  // namespace
