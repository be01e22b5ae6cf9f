/*
 * Exercises surfaces whose evaluation comes from outside data, the streaming of such data, and the
 * managers that copy or move linked geometry. Objects live in a factory but are also held by those
 * that refer to them, so several tests remove an object and then use it through its holder. Images
 * are looked up by their original after Run, and the checks confirm that links lead to the new
 * objects while the input keeps its values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/QORCloneManager.h"
#include "geometry/QORForeignSurface.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPoint.h"
#include "geometry/QORSweepSurface.h"
#include "math/QORMathGrid.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORDistanceMin.h"
#include "support/QORTestForeignSphere.h"
#include "system/QORHYXStream.h"

namespace {

using qortest::ForeignSphereData;

TEST(ForeignSurface, ServesEvaluationAndDistanceThroughItsData) {
  QORGeoFactory factory;
  QORForeignSurface* sphere =
      factory.CreateForeignSurface(std::make_unique<ForeignSphereData>(5.0, QORMathPoint(1, 0, 0)));
  EXPECT_EQ(sphere->GetData()->GetParamReference(), sphere);
  EXPECT_TRUE(sphere->IsAKindOf("QORSurface"));
  // The point stands 9 above the centre of a sphere of radius 5, so the distance is 4, with the
  // foot at a pole.
  std::unique_ptr<QORDistanceMinPtSur> op(QORCreateDistanceMin(
      &factory, nullptr, QORMathPoint(1, 0, 9), sphere, 0, QORSkillRunAtCreation));
  EXPECT_TRUE(op->IsValid());
  EXPECT_NEAR(op->GetDistance(), 4.0, 1e-12);
  QORMathVector n;
  ASSERT_TRUE(sphere->EvalNormal({0.3, 1.2}, n));
  EXPECT_NEAR(n.GetZ(), std::sin(1.2), 1e-14);
  factory.Remove(sphere);
  // The operator is still in scope here, so the count shows that it does not keep the surface
  // alive.
  EXPECT_EQ(factory.GetNumberOfLiveObjects(), 0);
}

// The attribute travels with its class name, its links and its own record, and comes
// back as an attribute of its registered class.
TEST(StreamAttribute, SavesAndLoadsItsRecordAndLinks) {
  QORGeoFactory factory;
  ForeignSphereData data(2.5, QORMathPoint(1, 2, 3));
  QORPoint* marker = factory.CreateCartesianPoint({7, 8, 9});
  data.AddLink(marker);
  factory.Remove(marker);  // the link still holds it
  EXPECT_EQ(factory.GetNumberOfLiveObjects(), 1);
  QORHYXStream stream;
  ASSERT_TRUE(data.Save(stream));
  QORGeoFactory target;
  QORHYXStream reader(stream.GetBytes());
  // The reader gets a factory of its own, so the linked point has to be rebuilt from the stream
  // and cannot be the marker still living in the first factory.
  reader.SetFactory(&target);
  std::unique_ptr<QORHYXStreamAttribute> loaded(QORHYXStreamAttribute::Load(reader));
  auto* sphere = dynamic_cast<ForeignSphereData*>(loaded.get());
  ASSERT_NE(sphere, nullptr);
  // Exact equality is meant: the numbers must pass through the stream without rounding.
  EXPECT_EQ(sphere->Radius(), 2.5);
  EXPECT_EQ(sphere->Centre(), QORMathPoint(1, 2, 3));
  ASSERT_EQ(sphere->GetLinks().size(), 1u);
  EXPECT_EQ(dynamic_cast<QORPoint*>(sphere->GetLinks()[0])->GetCoordinates(),
            QORMathPoint(7, 8, 9));
  EXPECT_TRUE(sphere->GetAttributeDef()->IsAKindOf(QORForeignSurfaceData::_UAID.GetDef()));
  // A stream with no bytes yields null, not an exception, so callers of Load have to test the
  // result.
  QORHYXStream empty;
  EXPECT_EQ(QORHYXStreamAttribute::Load(empty), nullptr);
}

TEST(CloneManagers, CopyDeeplyAndMoveCopiesNotTheInput) {
  QORGeoFactory factory;
  QORMathGridOfPoints grid(2, 2);
  // Points are stored with j running fastest, at index 2 * i + j. Only the corner i = j = 1 is
  // raised, to 0.5, which gives a twisted bilinear patch.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) grid.GetPoints()[2 * i + j] = {1.0 * i, 1.0 * j, 0.5 * i * j};
  QORNurbsSurface* surface =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory)->CreateNurbsSurface(
          QORKnotVector(1), QORKnotVector(1), 0, grid, nullptr);
  QORPLine* line = factory.CreatePLine(surface, {0.1, 0.2}, {0.9, 0.7}, {3.0, 5.0});
  QORForeignSurface* foreign = factory.CreateForeignSurface(std::make_unique<ForeignSphereData>());

  QORCloneManager clones(&factory, 1);
  // The line goes in before the surface it lies on; its image must still refer to the one copy of
  // that surface, not to a second one.
  clones.Add(line), clones.Add(surface), clones.Add(foreign);
  ASSERT_EQ(clones.Run(), 0);
  auto* surfaceCopy = dynamic_cast<QORNurbsSurface*>(clones.ReadImage(surface));
  auto* lineCopy = dynamic_cast<QORPLine*>(clones.ReadImage(line));
  ASSERT_TRUE(surfaceCopy && lineCopy && clones.ReadImage(foreign));
  EXPECT_NE(surfaceCopy, surface);
  EXPECT_EQ(lineCopy->GetSupport(), surfaceCopy);
  EXPECT_EQ(lineCopy->GetLimits(), line->GetLimits());
  EXPECT_EQ(lineCopy->GetSurParam(QORCrvParam(4.0)), line->GetSurParam(QORCrvParam(4.0)));
  // Control points count from 1 here, so (2, 2) is the grid's corner (1, 1). Changing it in the
  // copy and finding the original at (1, 1, 0.5) proves that no data is shared.
  surfaceCopy->SetControlPoint(2, 2, {5, 5, 5});
  EXPECT_EQ(surface->GetControlPoint(2, 2), QORMathPoint(1, 1, 0.5));

  const QORMathTransformation shift(QORMathVector(0, 0, 10));
  QORTransfoManager moves(shift, 50, &factory);
  EXPECT_FALSE(moves.IsIdentity());
  moves.Add(surface), moves.Add(foreign), moves.Add(line);
  ASSERT_EQ(moves.Run(), 0);
  auto* moved = dynamic_cast<QORNurbsSurface*>(moves.ReadImage(surface));
  ASSERT_NE(moved, nullptr);
  // At the middle of the patch the height is 0.5 · 0.25 = 0.125, so the moved surface must give
  // 10.125.
  EXPECT_NEAR(moved->EvalPoint({0.5, 0.5}).GetZ(), surface->EvalPoint({0.5, 0.5}).GetZ() + 10,
              1e-14);
  auto* movedSphere = dynamic_cast<QORForeignSurface*>(moves.ReadImage(foreign));
  EXPECT_NEAR(movedSphere->EvalPoint({0, 0}).GetZ(), 10.0, 1e-14);
  EXPECT_NEAR(foreign->EvalPoint({0, 0}).GetZ(), 0.0, 1e-14);
  EXPECT_EQ(dynamic_cast<QORPCurve*>(moves.ReadImage(line))->GetSupport(), moved);
}

// A sweep answers to its name, gives its NURBS surface, evaluates as it does, and its
// images are sweeps over a copied or moved NURBS surface, with or without a factory.
TEST(SweepSurface, GivesItsNurbsSurfaceAndIsCopiedAndMovedOverIt) {
  QORGeoFactory factory;
  QORMathGridOfPoints grid(2, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) grid.GetPoints()[2 * i + j] = {1.0 * i, 1.0 * j, 0.5 * i * j};
  QORNurbsSurface* nurbs =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory)->CreateNurbsSurface(
          QORKnotVector(1), QORKnotVector(1), 0, grid, nullptr);
  auto* sweep = factory.Create<QORSweepSurface>(nurbs);
  EXPECT_TRUE(sweep->IsAKindOf("QORSweepSurface") && sweep->IsAKindOf("QORSurface"));
  // A sweep does not pass for a NURBS surface by type; code that wants one must ask for it through
  // GetNurbsSurface.
  EXPECT_FALSE(sweep->IsAKindOf("QORNurbsSurfaceType"));
  EXPECT_EQ(sweep->GetNurbsSurface(), nurbs);
  EXPECT_EQ(sweep->EvalPoint({0.3, 0.8}), nurbs->EvalPoint({0.3, 0.8}));
  EXPECT_EQ(sweep->GetKnotVectorU(), nurbs->GetKnotVectorU());
  EXPECT_THROW(QORSweepSurface(nullptr), QORMathInputError);

  QORCloneManager clones(&factory, 1);
  // Only the sweep is added, so the manager has to reach the NURBS surface beneath it and copy
  // that too.
  clones.Add(sweep);
  ASSERT_EQ(clones.Run(), 0);
  auto* copy = dynamic_cast<QORSweepSurface*>(clones.ReadImage(sweep));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetNurbsSurface(), nurbs);
  EXPECT_EQ(copy->EvalPoint({0.3, 0.8}), sweep->EvalPoint({0.3, 0.8}));

  const QORMathTransformation shift(QORMathVector(0, 0, 10));
  // The cast is needed because both items of the braced list must have the same type for the loop
  // to compile.
  for (QORGeoFactory* home : {&factory, static_cast<QORGeoFactory*>(nullptr)}) {
    QORTransfoManager moves(shift, 50, home);
    moves.Add(sweep);
    ASSERT_EQ(moves.Run(), 0);
    auto* moved = dynamic_cast<QORSweepSurface*>(moves.ReadImage(sweep));
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->EvalPoint({0.5, 0.5}).GetZ(), sweep->EvalPoint({0.5, 0.5}).GetZ() + 10,
                1e-14);
    // Without a factory nobody else holds the image, so the test gives it up itself; with one, the
    // factory keeps it.
    if (!home) moved->Release();
  }
  factory.Remove(nurbs);  // the sweep still holds it
  EXPECT_NEAR(sweep->EvalPoint({1, 1}).GetZ(), 0.5, 1e-15);
}

}  // namespace
