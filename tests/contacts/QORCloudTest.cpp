// Clouds of points, their normalisation, and the adapters that present a cloud or one
// point as a set of points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORContactCreators.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPContact.h"
#include "QORIPowerCldPolygon.h"
#include "QORPContactLocation.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPoint.h"
#include "math/QORMathPoint.h"

namespace {

// Builds small clouds from flat coordinate lists and checks what can be read back, first on the
// cloud itself and then through the adapters wrapped around it. Calls report through a status, 0
// for success and 1 for refusal, and often write a preset into the output even when they refuse,
// so the tests check both. Adapters over a cloud keep no separate state for what is tested here:
// flags and parameters set through them are read back from the cloud. Objects from the creators
// are adopted by holders, which own the reference they are given.
QORHolder<QORIPowerCldPolygon> Cloud(const std::vector<double>& xyz, double tol = 0.01) {
  return QORHolder<QORIPowerCldPolygon>::Adopt(static_cast<QORIPowerCldPolygon*>(
      CreatePowerCloudOfPoints(static_cast<int>(xyz.size() / 3), xyz.data(), tol)));
}

TEST(Cloud, InvalidCloudAndIndicesFail) {
  auto empty = Cloud({});
  EXPECT_EQ(empty->IsValid(), 0);
  EXPECT_EQ(empty->GetNumberOfPoints(), 0);
  double x, y, z, tol;
  EXPECT_EQ(empty->GetPoint(0, x, y, z), 1);
  EXPECT_EQ(x, 1e25);
  auto cloud = Cloud({0, 0, 0, 2, 4, 6});
  ASSERT_EQ(cloud->IsValid(), 1);
  // The cloud has points 0 and 1, so -1 and 2 are the nearest indices outside the range on either
  // side.
  for (int index : {-1, 2}) {
    // Starting at 9, a value neither 0 nor 1, proves that the refused call really writes 0 into
    // the flag.
    unsigned char flag = 9;
    double u, v;
    EXPECT_EQ(cloud->GetPoint(index, x, y, z), 1);
    EXPECT_EQ(cloud->ToleranceG0(index, tol), 1);
    EXPECT_EQ(tol, 1e10);
    EXPECT_EQ(cloud->GetIsFiltered(index, flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(cloud->GetUV(index, u, v, flag), 1);
    EXPECT_EQ(cloud->SetUV(index, 0, 0), 1);
    EXPECT_EQ(cloud->SetIsNotFree(index, 1), 1);
    // These two return the answer itself and have no status, so a bad index reads as a free point
    // without tangents.
    EXPECT_EQ(cloud->IsFree(index), 1);
    EXPECT_EQ(cloud->IsG1(index), 0);
  }
  // A null kernel cloud gives no object at all, whereas an empty coordinate list gives an object
  // whose IsValid is 0.
  EXPECT_EQ(CreatePowerCloudOfPoints(nullptr, 0.01), nullptr);
}

TEST(Cloud, FlagsFreedomAndParameters) {
  auto cloud =
      Cloud({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cloud->IsFree(i), 1);
  // The setter has the opposite sense to the getter: passing 1 here makes IsFree return 0. The
  // loop after it checks that the neighbours keep their state.
  cloud->SetIsNotFree(3, 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cloud->IsFree(i), i == 3 ? 0 : 1) << i;
  cloud->SetIsNotFree(3, 0);
  EXPECT_EQ(cloud->IsFree(3), 1);
  // Bits of the ninth point live in a second byte.
  unsigned char flag = 0;
  cloud->SetIsFiltered(8, 1);
  cloud->GetIsFiltered(8, flag);
  EXPECT_EQ(flag, 1);
  // Point 8 has the same place in its byte as point 0 (8 mod 8 = 0), so a lookup that lost the
  // byte number would show the flag here.
  cloud->GetIsFiltered(0, flag);
  EXPECT_EQ(flag, 0);
  cloud->GetIsFilterable(8, flag);
  EXPECT_EQ(flag, 1);
  cloud->SetIsOutOfTolerance(7, 1);
  cloud->GetIsOutOfTolerance(7, flag);
  EXPECT_EQ(flag, 1);

  double u = 0, v = 0;
  unsigned char defined = 9;
  // A valid point without parameters is not an error: the status is 0, and only the defined flag
  // tells that u, here 1e25, must not be used.
  EXPECT_EQ(cloud->GetUV(2, u, v, defined), 0);
  EXPECT_EQ(defined, 0);
  EXPECT_EQ(u, 1e25);
  cloud->SetUV(2, 0.5, 0.25);
  cloud->GetUV(2, u, v, defined);
  EXPECT_EQ(defined, 1);
  EXPECT_EQ(v, 0.25);
  cloud->ResetUV();
  cloud->GetUV(2, u, v, defined);
  EXPECT_EQ(defined, 0);
  EXPECT_EQ(u, 1e25);

  QORMathVector a, b;
  // Tangents are absent until SetD1 gives them, and D1 reports that with status 1. They belong to
  // a single point: setting them on 4 leaves 5 without.
  EXPECT_EQ(cloud->D1(4, a, b), 1);
  EXPECT_EQ(cloud->SetD1(4, {1, 0, 0}, {0, 2, 0}), 0);
  EXPECT_EQ(cloud->IsG1(4), 1);
  EXPECT_EQ(cloud->IsG1(5), 0);
  double tol = 0;
  // Unlike ToleranceG0, this call does not refuse a bad index; -7 still yields 0.5 with status 0.
  EXPECT_EQ(cloud->ToleranceG1(-7, tol), 0);
  EXPECT_EQ(tol, 0.5);
}

// The box runs from (0, 0, 0) to (2, 4, 6), so its centre is (1, 2, 3) and its half-diagonal is
// sqrt(1 + 4 + 9) = sqrt(14). The expected scale is therefore 1 / sqrt(14), about 0.267.
TEST(Cloud, NormalisationCentresAndScalesTheBox) {
  auto cloud = Cloud({0, 0, 0, 2, 4, 6}, 0.01);
  cloud->SetD1(1, {1, 0, 0}, {0, 1, 0});
  const double k = 1.0, s = 1.0 / std::sqrt(14.0);
  for (int pass = 0; pass < 2; ++pass) {  // twice in a row: the same transform
    // The second pass must start from the raw coordinates. Measured on points already normalised,
    // the box would be centred with half-diagonal 1, giving scale 1 and no translation.
    ASSERT_EQ(cloud->Normalize3D(k), 0);
    double scale, tx, ty, tz;
    ASSERT_EQ(cloud->GetTransfo(scale, tx, ty, tz), 0);
    EXPECT_NEAR(scale, s, 1e-15);
    // The translation is in raw units and comes before the scale: x of point 1 becomes (2 - 1) * s
    // = s.
    EXPECT_EQ(tx, -1.0);
    EXPECT_EQ(ty, -2.0);
    EXPECT_EQ(tz, -3.0);
    double x, y, z;
    cloud->GetPoint(1, x, y, z);
    EXPECT_NEAR(x, s, 1e-15);
    EXPECT_NEAR(y, 2 * s, 1e-15);
    EXPECT_NEAR(z, 3 * s, 1e-15);
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), k, 1e-15);  // half-diagonal k
    double tol;
    cloud->ToleranceG0(1, tol);
    EXPECT_NEAR(tol, 0.01 * s, 1e-17);
    // Distances over tolerances do not change.
    double x0, y0, z0;
    cloud->GetPoint(0, x0, y0, z0);
    // The raw points are sqrt(4 + 16 + 36) = sqrt(56) apart. Scaling the distance and the
    // tolerance by the same s leaves their ratio at about 748.
    EXPECT_NEAR(std::sqrt(56.0) / 0.01, std::hypot(x - x0, y - y0, z - z0) / tol, 1e-9);
    QORMathVector a, b;
    cloud->D1(1, a, b);
    // Tangents are scaled along with the positions, so the unit vector given to SetD1 comes back
    // with length s.
    EXPECT_NEAR(a.Norm(), s, 1e-15);
  }
  // Raw coordinates are stored while normalised.
  cloud->SetPoint(0, 1, 2, 3);
  double x, y, z;
  cloud->GetPoint(0, x, y, z);
  // The point (1, 2, 3) is the old centre, so it reads as 0. The transform in force is kept,
  // although the box of the points has changed.
  EXPECT_NEAR(x, 0.0, 1e-15);
  cloud->DesactivateNormalize3D();
  cloud->GetPoint(1, x, y, z);
  EXPECT_EQ(z, 6.0);
  double scale, tx, ty, tz;
  // With normalisation off the status is 1, yet the scale is still written as 1.
  EXPECT_EQ(cloud->GetTransfo(scale, tx, ty, tz), 1);
  EXPECT_EQ(scale, 1.0);
}

TEST(Cloud, CoincidentPointsHaveNoScale) {
  // The box has no diagonal to divide by, so every requested size is refused, not just zero, and
  // the points keep their raw coordinates.
  for (double size : {0.0, 1.0, 1e-3}) {
    auto cloud = Cloud({1, 1, 1, 1, 1, 1});
    EXPECT_EQ(cloud->Normalize3D(size), 1) << size;
    double scale, tx, ty, tz;
    EXPECT_EQ(cloud->GetTransfo(scale, tx, ty, tz), 1);
    double x, y, z;
    cloud->GetPoint(0, x, y, z);
    EXPECT_EQ(x, 1.0);
  }
}

TEST(Cloud, FromAKernelCloud) {
  QORGeoFactory factory;
  const QORMathPoint points[] = {{1, 2, 3}, {4, 5, 6}};
  auto cloud = QORHolder<QORIPowerCldPolygon>::Adopt(static_cast<QORIPowerCldPolygon*>(
      CreatePowerCloudOfPoints(factory.CreateCloudOfPoints(points), 0.5)));
  ASSERT_EQ(cloud->IsValid(), 1);
  EXPECT_EQ(cloud->GetNumberOfPoints(), 2);
  QORMathPoint p;
  cloud->GetPoint(1, &p);
  EXPECT_EQ(p, points[1]);
  EXPECT_TRUE(cloud->IsAKindOf("QORPowerCloudOfPoints"));
  EXPECT_TRUE(cloud->IsAKindOf("QORIPowerCldPolygon"));
  EXPECT_FALSE(cloud->IsAKindOf("QORCldPolygonContact"));
}

TEST(CloudContact, PresentsTheCloud) {
  auto cloud = Cloud({0, 0, 0, 1, 0, 0, 2, 0, 0}, 0.02);
  cloud->SetD1(2, {1, 0, 0}, {0, 1, 0});
  auto contact = QORHolder<QORICldContact>::Adopt(CreateContact(cloud.get(), 0.8));
  struct Case {
    int point;
    short order;
    unsigned char available;
  };
  // The status is 0 in each case; the answer is in the flag. Order 1 is available only at point 2,
  // which was given tangents, order 2 not even there, and zero or negative orders need just the
  // position.
  for (const Case& c :
       {Case{2, 1, 1}, Case{2, 2, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{0, -3, 1}}) {
    unsigned char available = 9;
    EXPECT_EQ(contact->IsOrderAvailable(c.point, c.order, &available), 0);
    EXPECT_EQ(available, c.available) << c.point << " " << c.order;
  }
  double tol = 0;
  EXPECT_EQ(contact->GetToleranceG2(0, &tol), 0);
  // The G2 tolerance is -1 with a successful status, so the status alone does not show that a
  // usable value came back.
  EXPECT_EQ(tol, -1.0);
  EXPECT_EQ(contact->GetToleranceG0(1, &tol), 0);
  EXPECT_EQ(tol, 0.02);
  QORMathPoint p;
  QORMathVector a, b, c, d, e;
  EXPECT_EQ(contact->D2(2, &p, &a, &b, &c, &d, &e), 1);
  EXPECT_EQ(contact->D1(0, &p, &a, &b), 1);
  EXPECT_EQ(contact->D1(2, &p, &a, &b), 0);
  EXPECT_EQ(p, QORMathPoint(2, 0, 0));
  EXPECT_EQ(contact->GetNumberOfPoints(), 3);
  EXPECT_EQ(contact->GetRatioObjective(), 0.8);
  // The filterable flag cannot be changed through the adapter, while the filtered flag set next
  // goes through to the cloud.
  EXPECT_EQ(contact->SetIsFilterable(0, 1), 1);
  contact->SetIsFiltered(1, 1);
  unsigned char flag = 0;
  cloud->GetIsFiltered(1, flag);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(contact->IsAKindOf("QORICldContact"));
  EXPECT_TRUE(contact->IsAKindOf("QORCldPolygonContact"));
  EXPECT_FALSE(contact->IsAKindOf("QORCldSinglePointContact"));
}

TEST(CloudContact, OnePointAsASet) {
  auto point = QORHolder<QORIPContact>::Adopt(CreateContact(QORMathPoint(1, 2, 3), 0.05));
  auto contact = QORHolder<QORICldContact>::Adopt(CreateCldContact(point.get()));
  EXPECT_EQ(contact->GetNumberOfPoints(), 1);
  EXPECT_EQ(contact->GetRatioObjective(), 1.0);
  EXPECT_EQ(contact->IsFree(0), 0);
  double tol = 0;
  EXPECT_EQ(contact->GetToleranceG0(0, &tol), 0);
  EXPECT_EQ(tol, 0.05);
  // Point 1 does not exist: the presets stay.
  struct Case {
    // A pointer to member lets one loop run the three getters, which differ only in their preset.
    short (QORICldContact::*get)(int, double*);
    double preset;
  };
  for (const Case& c :
       {Case{&QORICldContact::GetToleranceG0, 0.001}, Case{&QORICldContact::GetToleranceG1, 0.5},
        Case{&QORICldContact::GetToleranceG2, 0.001}}) {
    EXPECT_EQ(((*contact).*c.get)(1, &tol), 1);
    EXPECT_EQ(tol, c.preset);
  }
  // The index is ignored by this setter: 5 still marks the only point, as reading index 0 shows.
  contact->SetIsFiltered(5, 1);
  unsigned char flag = 0;
  contact->GetIsFiltered(0, &flag);
  EXPECT_EQ(flag, 1);
  auto* single = static_cast<QORCldSinglePointContact*>(contact.get());
  EXPECT_EQ(single->GetMode(), 0);
  // Replacing the wrapped contact by itself keeps it alive.
  const auto refs = point->GetRefCount();
  single->SetPointContact(single->GetPointContact());
  // An equal count means the swap neither leaked a reference nor dropped one too many.
  EXPECT_EQ(point->GetRefCount(), refs);
}

TEST(CloudLocation, OnePointLocationAndTheCloudsLocation) {
  auto location = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
  auto held = QORHolder<QORCldSinglePointLocation>::Adopt(new QORCldSinglePointLocation(nullptr));
  QORCldSinglePointLocation& single = *held;
  single.SetPointLocation(location.get());
  double u = 7, v = 7, x, y, z;
  unsigned char defined = 9;
  EXPECT_EQ(single.SetUV(1, 0.5, 0.5), 1);
  EXPECT_EQ(single.GetUV(1, u, v, defined), 1);
  // The refused call overwrites the 7 with 0, where the cloud would write 1e25.
  EXPECT_EQ(u, 0.0);
  // SetPoint does not check the index, unlike SetUV above: a write to 1 lands on the single point
  // and is read back at 0.
  EXPECT_EQ(single.SetPoint(1, 4, 5, 6), 0);
  EXPECT_EQ(single.GetPoint(0, x, y, z, defined), 0);
  EXPECT_EQ(defined, 1);
  EXPECT_EQ(z, 6.0);
  single.SetUV(0, 0.5, 0.25);
  single.GetUV(0, u, v, defined);
  EXPECT_EQ(defined, 1);
  EXPECT_EQ(v, 0.25);
  single.ResetUV();
  EXPECT_EQ(single.GetUV(0, u, v, defined), 0);
  EXPECT_EQ(defined, 0);
  EXPECT_EQ(u, 0.0);
  // The location already held, set again through the getter, survives.
  const auto refs = location->GetRefCount();
  single.SetPointLocation(single.GetPointLocation());
  EXPECT_EQ(location->GetRefCount(), refs);
  single.SetPointLocation(nullptr);
  // Setting null gives up the one reference that the adapter held.
  EXPECT_EQ(location->GetRefCount(), refs - 1);

  auto cloud = Cloud({0, 0, 0, 1, 1, 1});
  auto onCloud = QORHolder<QORICldLocation>::Adopt(CreateCldLocation(cloud.get(), 1));
  EXPECT_EQ(onCloud->GetPoint(1, x, y, z, defined), 0);
  EXPECT_EQ(defined, 1);
  EXPECT_EQ(onCloud->GetPoint(2, x, y, z, defined), 1);
  EXPECT_EQ(defined, 0);
  EXPECT_EQ(x, 1e25);
  // Parameters set on the location are stored in the cloud, so the cloud returns them directly.
  onCloud->SetUV(1, 0.1, 0.2);
  cloud->GetUV(1, u, v, defined);
  EXPECT_EQ(u, 0.1);
  auto* polygon = static_cast<QORCldPolygonContactLocation*>(onCloud.get());
  // The adapter refers to the very cloud it was given, not to a copy.
  EXPECT_EQ(polygon->GetPolygon(), cloud.get());
  EXPECT_EQ(polygon->GetNumberOfPoints(), 2);
  EXPECT_TRUE(onCloud->IsAKindOf("QORICldLocation"));
  EXPECT_TRUE(onCloud->IsAKindOf("QORCldPolygonContactLocation"));
}

}  // namespace
