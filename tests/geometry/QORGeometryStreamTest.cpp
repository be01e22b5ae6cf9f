/*
 * Writes a point, a line and a rational curve through the geometry codec, then reads them into a
 * second factory and compares them by evaluation. The codec works on a QORHYXStream, and the
 * reading stream must be told which factory receives the objects. Blocks carry no count here, so
 * reading goes on in writing order until Read returns null.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORPoint.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXStream.h"

namespace {

// Points, lines and NURBS curves travel as one block each and come back into the
// reading factory the same; a cut block gives nothing and leaves the stream in place.
TEST(GeometryStream, PointsLinesAndNurbsCurvesComeBackTheSame) {
  QORGeoFactory source;  // installs the codec
  const QORHYXStreamGeometryCodec* codec = QORHYXStream::GetGeometryCodec();
  ASSERT_NE(codec, nullptr);
  QORPoint* point = source.CreateCartesianPoint({1, 2, 3});
  QORLine* line = source.CreateLine({0, 0, 0}, {1, 1, 1});
  // The multiplicities add up to 3 + 1 + 3 = 7, which is what 4 poles of degree 2 need: 4 + 2 + 1.
  const double knots[3] = {0.0, 0.5, 2.0};
  const int mults[3] = {3, 1, 3};
  const QORMathPoint poles[4] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 0}};
  const double weights[4] = {1.0, 0.5, 2.0, 1.0};
  QORNurbsCurve* curve =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(&source)->CreateNurbsCurve(
          QORKnotVector(2, 0, 3, knots, mults, 0), 1, QORMathSetOfPoints(4, poles), weights);
  QORHYXStream stream;
  for (QORGeoObject* object : std::initializer_list<QORGeoObject*>{point, line, curve})
    ASSERT_TRUE(codec->Write(stream, *object));

  QORGeoFactory target;
  QORHYXStream reader(stream.GetBytes());
  reader.SetFactory(&target);
  // The cast gives null both for a failed read and for an object of another type, so the assertion
  // below covers both.
  auto* p = dynamic_cast<QORPoint*>(codec->Read(reader));
  auto* l = dynamic_cast<QORLine*>(codec->Read(reader));
  auto* c = dynamic_cast<QORNurbsCurve*>(codec->Read(reader));
  ASSERT_TRUE(p && l && c);
  EXPECT_EQ(target.GetNumberOfObjects(), 3);
  EXPECT_EQ(p->GetCoordinates(), point->GetCoordinates());
  EXPECT_EQ(l->EvalPoint(0.3), line->EvalPoint(0.3));
  // The samples run from 0 to 0.125 * 16 = 2, the whole knot range, and meet the inner knot 0.5 at
  // k = 4. Equality is exact, with no tolerance.
  for (int k = 0; k <= 16; ++k) EXPECT_EQ(c->EvalPoint(0.125 * k), curve->EvalPoint(0.125 * k));
  EXPECT_EQ(codec->Read(reader), nullptr);  // the end

  std::vector<std::uint8_t> cut = stream.GetBytes();
  // Five bytes off the end damage only the last block, so the point and the line before it still
  // read.
  cut.resize(cut.size() - 5);
  QORHYXStream truncated(cut);
  truncated.SetFactory(&target);
  codec->Read(truncated), codec->Read(truncated);
  const std::size_t before = truncated.Tell();
  EXPECT_EQ(codec->Read(truncated), nullptr);
  EXPECT_EQ(truncated.Tell(), before);
}

}  // namespace
