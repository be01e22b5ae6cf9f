// Point and cloud constraints against a solver that records what it is handed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GeoPlate/src/constraints/QORCldPolygonConstraint.h"
#include "GeoPlate/src/constraints/QORPointConstraint.h"
#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "PlateFE/src/solvers/QORMathPlateFEImp.h"
#include "QORContactCreators.h"
#include "QORFillingIncompatibility.h"
#include "QORIPContact.h"
#include "QORIPowerCldPolygon.h"
#include "QORMathPlateFE.h"
#include "QORPContactLocation.h"
#include "engines/QORMathPlateSolver.h"
#include "math/QORMathGrid.h"

namespace {

struct Load {
  enum Kind { kPinpoints, kPercent, kLinearScalar } kind;
  std::vector<QORMathPlatePinpointConstraint> pinpoints;
  std::vector<double> tolerances;
  int level = -1;
  double fraction = -1.0;
  // Kept to compare identity only; the record holds no reference on the array.
  const void* array = nullptr;
};

// The real solver, its loading operations recording what they are handed.
class RecordingPlate final : public QORMathPlateFEImp {
 public:
  RecordingPlate() : QORMathPlateFEImp(3, 3, 2) {}
  void AddPinpointConstraints(QORIMathPlatePPCArray* a, const double* t, int level) override {
    loads.push_back(Record(Load::kPinpoints, a, t, level, -1.0));
  }
  void AddPercentPinpointConstraints(QORIMathPlatePPCArray* a, const double* t,
                                     const double* p) override {
    loads.push_back(Record(Load::kPercent, a, t, 0, *p));
  }
  void AddLinearScalarConstraints(QORIMathPlateLScalarCArray* a, const double* t) override {
    // The array gives the number of tolerances to copy, so t must hold at least m values. A test
    // can then tell the arrays apart by the length of their tolerances.
    int m = 0;
    a->GetNumberOfConstraints(m);
    Load load{Load::kLinearScalar, {}, std::vector<double>(t, t + m), -1, -1.0, a};
    loads.push_back(load);
  }
  // Loads of this kind leave no record and do not count in loads.size().
  void AddLinearXYZConstraints(QORIMathPlateLXYZCArray*, const double*) override {}
  void SetLSCCompacted(unsigned char on) override { compacted = on; }
  std::vector<Load> loads;
  // Stays -1 until SetLSCCompacted is called, which tells "never called" from an explicit 0 or 1.
  int compacted = -1;

 private:
  // Copies the pinpoints by value, so a record stays readable whatever later happens to the array.
  // A null t leaves the tolerances empty instead of being read.
  static Load Record(Load::Kind kind, QORIMathPlatePPCArray* a, const double* t, int level,
                     double fraction) {
    Load load{kind, {}, {}, level, fraction, a};
    int n = 0;
    a->GetNumberOfPinpointConstraints(n);
    for (int i = 0; i < n; ++i) {
      const QORMathPlatePinpointConstraint* p = nullptr;
      a->GetPinpointConstraint(i, p);
      load.pinpoints.push_back(*p);
      if (t) load.tolerances.push_back(t[i]);
    }
    return load;
  }
};

// All three kinds of array go into one list, so its size counts everything loaded and its order is
// the loading order.
class RecordingSolver final : public QORMathPlateSolver {
 public:
  void AddLinearScalarArray(QORIMathPlateLScalarCArray* a) override { arrays.push_back(a); }
  void AddLinearXYZArray(QORIMathPlateLXYZCArray* a) override { arrays.push_back(a); }
  void AddPinpointArray(QORIMathPlatePPCArray* a) override { arrays.push_back(a); }
  std::vector<const void*> arrays;
};

// An array of n pinpoints whose u numbers them from iFirst.
QORIMathPlatePPCArray* Pinpoints(int n, int iFirst) {
  // The caller owns the reference created here: it either passes it on to a constraint or a linear
  // array, or releases it. Pinpoints(2, 1) gives u = 1 and u = 2, which lets a test check the
  // order after grouping.
  QORIMathPlatePPCArray* a = CreatePPCArray(n);
  for (int i = 0; i < n; ++i)
    a->SetPinpointConstraint(
        i, QORMathPlatePinpointConstraint({double(iFirst + i), 0.0}, {1, 2, 3}, 0, 0));
  return a;
}

// Builds m constraints of one pinpoint each. The point constraint chooses its tolerance by this m.
QORIMathPlateLScalarCArray* LinearScalar(int m) {
  QORIMathPlateLScalarCArray* a = CreateLScalarCArray();
  for (int k = 0; k < m; ++k) {
    QORIMathPlatePPCArray* p = Pinpoints(1, k);
    a->AddConstraint(p, QORMathGridOfPoints(1, 1));
    // Drops this function's own reference once the array has been added.
    p->Release();
  }
  return a;
}

TEST(PointConstraint, LoadsAtTheContactsLevelWithItsTolerances) {
  const QORMathVector w(1, 0, 0);
  auto point = QORHolder<QORIPContact>::Adopt(
      CreateContact(QORMathPoint(1, 2, 3), w, w, w, w, w, 1, 0.01, 1, 1, 0.5, 0.001, 3));
  auto location = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
  QORIMathPlatePPCArray* a = Pinpoints(2, 0);
  QORIMathPlatePPCArray* b = Pinpoints(1, 2);
  a->AddRef();  // a reference of the test's own, to watch the constraint's go
  // Baseline taken before the constraint exists, to be found again after its destruction.
  const auto pointRefs = point->GetRefCount();
  {
    // The inner block ends the constraint's life before the reference counts are read below.
    QORPointConstraint constraint(location.get(), point.get(), nullptr);
    EXPECT_EQ(constraint.GetNumberOfPoints(), 1);
    const double ta[2] = {0.1, 0.2}, tb[1] = {0.3};
    EXPECT_EQ(constraint.AddPPCArray(a, ta, 0), 0);
    EXPECT_EQ(constraint.AddPPCArray(b, tb, 1), 0);
    // A null array is refused and adds nothing: the five loads expected below are two pinpoint
    // arrays and three linear ones.
    EXPECT_EQ(constraint.AddPPCArray(nullptr, tb, 0), 1);
    // The number of constraints in each array selects the contact's tolerance: one takes the
    // position tolerance 0.01, two the angular one, three half of 0.001.
    for (int m : {1, 2, 3}) EXPECT_EQ(constraint.AddLSCArray(LinearScalar(m), 0.0), 0);

    RecordingPlate plate;
    EXPECT_EQ(constraint.LoadInPlateFE(&plate), 0);
    ASSERT_EQ(plate.loads.size(), 5u);
    EXPECT_EQ(plate.loads[0].kind, Load::kPinpoints);
    EXPECT_EQ(plate.loads[0].level, 3);
    EXPECT_EQ(plate.loads[0].tolerances, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(plate.loads[1].tolerances, (std::vector<double>{0.3}));
    EXPECT_EQ(plate.loads[2].tolerances, (std::vector<double>{0.01}));
    // The contact's 0.5 times 0.1 is 0.05 degrees, or 8.7266e-4 radians; half of that is
    // 4.3633e-4, given once for each of the two constraints.
    const double g1 = 0.5 * (0.5 * 0.1 * M_PI / 180.0);
    EXPECT_NEAR(g1, 4.3633e-4, 1e-8);
    EXPECT_EQ(plate.loads[3].tolerances, (std::vector<double>{g1, g1}));
    EXPECT_EQ(plate.loads[4].tolerances, (std::vector<double>(3, 0.0005)));
    EXPECT_EQ(plate.compacted, -1);

    // The same constraint is loaded again without being refilled. In this mode its pinpoints go
    // through the percent call, with the whole fraction 1.0.
    constraint.SetMode(1);
    RecordingPlate percent;
    constraint.LoadInPlateFE(&percent);
    EXPECT_EQ(percent.loads[0].kind, Load::kPercent);
    EXPECT_EQ(percent.loads[0].fraction, 1.0);

    RecordingSolver solver;
    EXPECT_EQ(constraint.LoadInPlateSolver(&solver), 0);
    EXPECT_EQ(solver.arrays.size(), 5u);
    // The solver receives the very array that was added, not a copy.
    EXPECT_EQ(solver.arrays[0], a);
    EXPECT_EQ(constraint.LoadInPlateSolver(nullptr), 1);
    // One reference is the test's and one the constraint's; the loads have added none.
    EXPECT_EQ(a->GetRefCount(), 2u);
  }
  EXPECT_EQ(a->GetRefCount(), 1u);
  EXPECT_EQ(point->GetRefCount(), pointRefs);
  a->Release();
}

TEST(PointConstraint, FlagsAndRefresh) {
  auto point = QORHolder<QORIPContact>::Adopt(CreateContact(QORMathPoint(1, 2, 3), 0.01));
  auto location = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
  QORPointConstraint constraint(location.get(), point.get(), point.get());
  EXPECT_TRUE(constraint.IsAKindOf("QORPointConstraint"));
  EXPECT_TRUE(constraint.IsAKindOf("QORICldConstraint"));
  EXPECT_FALSE(constraint.IsAKindOf(nullptr));
  unsigned char flag = 9;
  // A point constraint has a single flag whatever the index: set through 4, it is read back
  // through 7.
  constraint.SetIsExcluded(4, 1);
  constraint.GetIsExcluded(7, &flag);
  EXPECT_EQ(flag, 1);
  double u, v;
  // With no slide set, the call answers 999 and u and v are not read.
  EXPECT_EQ(constraint.GetSlideUV(0, u, v), 999);
  const double uv[2] = {0.5, 0.5};
  location->Set2DPoint(uv);
  unsigned char defined = 0;
  double out[2];
  constraint.Refresh();  // (u, v) to reset is 0: the point stays
  location->Get2DPoint(out, &defined);
  EXPECT_EQ(defined, 1);
  // With the reset flag raised, Refresh undefines the location's 2D point, then the flag itself
  // reads 0, so one request resets once. The excluded flag set earlier is also clear by then.
  constraint.SetUVToReset(0, 1);
  constraint.Refresh();
  location->Get2DPoint(out, &defined);
  EXPECT_EQ(defined, 0);
  constraint.GetUVToReset(0, &flag);
  EXPECT_EQ(flag, 0);
  constraint.GetIsExcluded(0, &flag);
  EXPECT_EQ(flag, 0);
  // Setting the contact already held, through its getter, keeps it alive.
  EXPECT_EQ(constraint.SetContact(constraint.GetContact()), 0);
  EXPECT_EQ(constraint.GetContact()->GetNumberOfPoints(), 1);
  EXPECT_EQ(constraint.SetLocation(constraint.GetLocation()), 0);
  // Unlike setting a contact already held, passing null is refused with 1.
  EXPECT_EQ(constraint.SetSecondContact(nullptr), 1);
}

// A cloud of n points on the x axis at 0, 1 .. n - 1, y and z staying at the vector's zeros.
// Members are destroyed in reverse order, so the location and the contact made from the cloud let
// go before the fixture's own hold on it.
struct CloudFixture {
  QORHolder<QORIPowerCldPolygon> cloud;
  QORHolder<QORICldContact> contact;
  QORHolder<QORICldLocation> location;
  explicit CloudFixture(int n, double ratio = 0.8) {
    std::vector<double> xyz(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) xyz[3 * static_cast<std::size_t>(i)] = i;
    cloud = QORHolder<QORIPowerCldPolygon>::Adopt(
        static_cast<QORIPowerCldPolygon*>(CreatePowerCloudOfPoints(n, xyz.data(), 0.01)));
    contact = QORHolder<QORICldContact>::Adopt(CreateContact(cloud.get(), ratio));
    location = QORHolder<QORICldLocation>::Adopt(CreateCldLocation(cloud.get(), 0));
  }
};

// Arrays of 1, 2 and 1 pinpoints added with flag 0 become one array of 4, their tolerances joined
// in the same order. The array added with flag 1 stays apart and is loaded second.
TEST(CloudConstraint, GroupsThePinpointsInGatheringOrder) {
  CloudFixture f(4);
  QORCldPolygonConstraint constraint(f.location.get(), f.contact.get(), nullptr);
  const double t1[1] = {0.1}, t2[2] = {0.2, 0.3}, t3[1] = {0.4}, th[1] = {0.9};
  QORIMathPlatePPCArray* first = Pinpoints(1, 0);
  first->AddRef();
  constraint.AddPPCArray(first, t1, 0);
  constraint.AddPPCArray(Pinpoints(2, 1), t2, 0);
  constraint.AddPPCArray(Pinpoints(1, 3), t3, 0);
  constraint.AddPPCArray(Pinpoints(1, 9), th, 1);

  RecordingPlate plate;
  ASSERT_EQ(constraint.LoadInPlateFE(&plate), 0);
  ASSERT_EQ(plate.loads.size(), 2u);
  EXPECT_EQ(plate.loads[0].kind, Load::kPinpoints);
  EXPECT_EQ(plate.loads[0].level, 0);
  ASSERT_EQ(plate.loads[0].pinpoints.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plate.loads[0].pinpoints[i].GetUV()[0], double(i));
  EXPECT_EQ(plate.loads[0].tolerances, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(plate.loads[1].tolerances, (std::vector<double>{0.9}));
  // The sources are released; the list keeps the grouped array alone.
  EXPECT_EQ(first->GetRefCount(), 1u);
  first->Release();
  ASSERT_EQ(constraint.GetPPCArrays()->Size(), 1);
  EXPECT_EQ((*constraint.GetPPCArrays())[1], plate.loads[0].array);
  // Loaded once: a second load without a reset finds no tolerances.
  RecordingPlate again;
  // The first load used up the gathered tolerances, so this one returns 1 before anything reaches
  // the plate.
  EXPECT_EQ(constraint.LoadInPlateFE(&again), 1);
  EXPECT_TRUE(again.loads.empty());
}

TEST(CloudConstraint, PercentModeUsesTheRatioObjective) {
  CloudFixture f(2, 0.8);
  QORCldPolygonConstraint constraint(f.location.get(), f.contact.get(), nullptr);
  const double t[1] = {0.1};
  constraint.AddPPCArray(Pinpoints(1, 0), t, 0);
  constraint.AddPPCArray(Pinpoints(1, 1), t, 1);
  // Percent mode turns the default order round: the hard array goes first at fraction 1.0, then
  // the gathered one at the contact's ratio 0.8.
  constraint.SetMode(1);
  RecordingPlate plate;
  ASSERT_EQ(constraint.LoadInPlateFE(&plate), 0);
  ASSERT_EQ(plate.loads.size(), 2u);
  EXPECT_EQ(plate.loads[0].kind, Load::kPercent);
  EXPECT_EQ(plate.loads[0].fraction, 1.0);  // the hard points first
  EXPECT_EQ(plate.loads[1].fraction, 0.8);
}

// Loading is all or nothing. Valid gathered points are not loaded when the hard ones lack
// tolerances, and hard points with tolerances are not loaded when nothing was gathered.
TEST(CloudConstraint, TolerancesThatDoNotMatchLoadNothing) {
  struct Case {
    const char* name;
    bool gatheredTolerances, hard, hardTolerances;
  };
  for (const Case& c :
       {Case{"gathered without tolerances", false, false, false},
        Case{"hard without tolerances", true, true, false}, Case{"hard only", false, true, true}}) {
    SCOPED_TRACE(c.name);
    CloudFixture f(3);
    QORCldPolygonConstraint constraint(f.location.get(), f.contact.get(), nullptr);
    const double t[2] = {0.1, 0.2};
    // Comparing with a std::string compares the text, where two char pointers would compare
    // addresses.
    if (c.name != std::string("hard only"))
      constraint.AddPPCArray(Pinpoints(2, 0), c.gatheredTolerances ? t : nullptr, 0);
    if (c.hard) constraint.AddPPCArray(Pinpoints(2, 5), c.hardTolerances ? t : nullptr, 1);
    RecordingPlate plate;
    EXPECT_EQ(constraint.LoadInPlateFE(&plate), 1);
    EXPECT_TRUE(plate.loads.empty());
  }
}

TEST(CloudConstraint, TangencyConstraintsOfANormalisedCloud) {
  CloudFixture f(2);
  f.cloud->Normalize3D(1.0);  // points 0 and 1 on the x axis: half-diagonal 0.5, scale 2
  double scale, tx, ty, tz;
  f.cloud->GetTransfo(scale, tx, ty, tz);
  ASSERT_NEAR(scale, 2.0, 1e-15);
  QORCldPolygonConstraint constraint(f.location.get(), f.contact.get(), nullptr);
  // The point constraint above accepts three constraints in an array; this cloud constraint
  // refuses them and accepts two.
  QORIMathPlateLScalarCArray* refused = LinearScalar(3);  // a refused array stays the caller's
  EXPECT_EQ(constraint.AddLSCArray(refused, 0.01), 1);
  refused->Release();
  EXPECT_EQ(constraint.AddLSCArray(LinearScalar(2), 0.01), 0);
  const double t[1] = {0.1};
  constraint.AddPPCArray(Pinpoints(1, 0), t, 0);
  RecordingPlate plate;
  ASSERT_EQ(constraint.LoadInPlateFE(&plate), 0);
  ASSERT_EQ(plate.loads.size(), 2u);
  EXPECT_EQ(plate.compacted, 1);
  EXPECT_EQ(plate.loads[1].kind, Load::kLinearScalar);
  // The angle 0.01 is halved and its sine brought to the normalised cloud's scale: sin(0.005) * 2,
  // about 0.01, for each of the two constraints.
  EXPECT_EQ(plate.loads[1].tolerances, (std::vector<double>(2, std::sin(0.005) * scale)));
  RecordingSolver solver;
  constraint.LoadInPlateSolver(&solver);
  // The tangency array went to the plate but is not handed to the solver.
  EXPECT_EQ(solver.arrays.size(), 1u);  // the grouped pinpoints only
}

TEST(CloudConstraint, KindsIndicesAndExcludedFlags) {
  CloudFixture small(2), large(5);
  QORCldPolygonConstraint constraint(small.location.get(), small.contact.get(), nullptr);
  auto point = QORHolder<QORIPContact>::Adopt(CreateContact(QORMathPoint(), 0.01));
  auto single = QORHolder<QORICldContact>::Adopt(CreateCldContact(point.get()));
  // A contact on a single point is not a cloud: it is refused and the contact held before stays.
  EXPECT_EQ(constraint.SetContact(single.get()), 1);
  EXPECT_EQ(constraint.GetContact(), small.contact.get());
  unsigned char flag = 9;
  // Valid indices run from 0 to n - 1, so 2 is already out of range for two points.
  EXPECT_EQ(constraint.GetIsExcluded(2, &flag), 1);
  EXPECT_EQ(constraint.SetIsExcluded(1, 1), 0);
  // A larger cloud brings flags of its own size, all clear.
  EXPECT_EQ(constraint.SetContact(large.contact.get()), 0);
  EXPECT_EQ(constraint.SetIsExcluded(4, 1), 0);
  // Point 1 was excluded on the small cloud; that flag does not carry over.
  EXPECT_EQ(constraint.GetIsExcluded(1, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(constraint.GetIsExcluded(5, &flag), 1);
  EXPECT_EQ(constraint.SetContact(constraint.GetContact()), 0);
  // The count follows the new contact, although the location is still the small cloud's.
  EXPECT_EQ(constraint.GetNumberOfPoints(), 5);
  EXPECT_EQ(constraint.SetLocation(constraint.GetLocation()), 0);
  EXPECT_TRUE(constraint.IsAKindOf("QORCldPolygonConstraint"));
  EXPECT_TRUE(constraint.IsAKindOf("QORICldConstraint"));
  constraint.SetIsFiltered(3, 1);
  constraint.Refresh();
  // Read from the cloud itself: Refresh leaves no filtered mark on point 3.
  large.cloud->GetIsFiltered(3, flag);
  EXPECT_EQ(flag, 0);
}

TEST(Incompatibility, ANewRecordIsEmpty) {
  QORFillingIncompatibility record;
  EXPECT_EQ(record.GetIndex1(), 0);
  EXPECT_EQ(record.GetIndex2(), 0);
  EXPECT_EQ(record.GetParam1(), 0.0);
  EXPECT_EQ(record.GetParamRadius2(), 0.0);
  EXPECT_EQ(record.GetValue(), 0.0);
  EXPECT_EQ(record.GetType(), G0G0);
  // SetType takes the number and GetType gives the matching enumerator: 4 is G2G2.
  record.SetType(4);
  record.SetValue(0.25);
  EXPECT_EQ(record.GetType(), G2G2);
  EXPECT_EQ(record.GetValue(), 0.25);
}

}  // namespace
