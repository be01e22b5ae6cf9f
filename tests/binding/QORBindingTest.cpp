// The registration, the interfaces over an operator, the builders and the tie, seen from
// inside the library: a filling that records what reaches it stands behind the
// interfaces, so that every forwarded call and every deletion can be observed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "QORFillingDebugOptions.h"
#include "QORGeoFilling.h"
#include "QORIJYXGeoFillingImpl.h"
#include "QORIJYXPowerCurveSmoothImpl.h"
#include "QORIKYXGeoFillingImpl.h"
#include "QORMathBeamFE.h"
#include "QORSurfacicGeoFactory.h"
#include "binding/QORDictionary.h"
#include "binding/QORICreateInstance.h"
#include "binding/QORIJYXSurfacicGeoOpeItfBldr.h"
#include "frame/src/binding/AIXGEOPLATEExt.h"
#include "frame/src/binding/QORSurfacicGeoOpeItfBldrImpl.h"
#include "frame/src/binding/TIEQORICreateInstanceQORSurfacicGeoFactoryCreate.h"
#include "geometry/QORGeoFactory.h"

namespace {

// A filling that writes each call it receives, with its arguments, and answers with
// values drawn from them.
class RecordingFilling final : public QORGeoFilling {
 public:
  // iFactory and oDeleted are kept as pointers, so both must outlive the filling; the destructor
  // still writes through oDeleted.
  RecordingFilling(QORGeoFactory* iFactory, bool* oDeleted)
      : QORGeoFilling(iFactory), _Deleted(oDeleted) {}
  // The flag lies outside the object, so a test can read it after the filling is gone.
  ~RecordingFilling() override { *_Deleted = true; }

  // Holds the latest call alone, since Note overwrites it; a test must read it before making the
  // next call.
  std::string last;

  int Run() override { return Note("Run", 7); }
  int AddConstraint(const QORPoint*, double iTol) override {
    // std::to_string writes a double with six decimals, so 0.01 is recorded as 0.010000; the
    // expected texts in FillingTable rely on this form.
    return Note("AddPoint " + std::to_string(iTol), 11);
  }
  int AddConstraint(const QORPCurve*, const QORCrvLimits&, short iOrder, unsigned char iBound,
                    double iTolG0, double iTolG1, double iTolG2) override {
    // iBound is promoted to int by std::to_string, so a bound of 1 is written as the digit 1 and
    // not as a raw character.
    return Note("AddPCurve " + std::to_string(iOrder) + " " + std::to_string(iBound) + " " +
                    std::to_string(iTolG0) + " " + std::to_string(iTolG1) + " " +
                    std::to_string(iTolG2),
                12);
  }
  int AddConstraint(const QORCurve*, const QORCrvLimits&, unsigned char iBound,
                    double iTol) override {
    return Note("AddCurve " + std::to_string(iBound) + " " + std::to_string(iTol), 13);
  }
  void SetMaxNumberOfSpans(int n) override { Note("Spans " + std::to_string(n)); }
  void SetContinuity(int c) override { Note("Continuity " + std::to_string(c)); }
  void SetLevel(int l) override { Note("Level " + std::to_string(l)); }
  void SetC2CuttingsForNotClosedBoundaries() override { Note("C2Cuttings"); }
  int IsInitialPlaneAcceptable(QORPlane*& oPlane, double& oA, double& oB) override {
    oPlane = nullptr, oA = 1.5, oB = 2.5;
    return Note("Plane", 1);
  }
  int Link(int i, const QORPCurve*) override { return Note("Link " + std::to_string(i), 0); }
  int GetNumberOfIncompatibilities() override { return Note("Incompatibilities", 3); }
  void BeginningIncompatibility() override { Note("Beginning"); }
  unsigned char GetNextIncompatibility(int& o1, int& o2, double& oP1, double& oP2,
                                       FillingIncompatibilityType& oType, double& oV) override {
    o1 = 1, o2 = 2, oP1 = 0.25, oP2 = 0.75, oType = G1G1, oV = 4.5;
    return static_cast<unsigned char>(Note("Next", 1));
  }
  // The comma operator records the call, drops Note's answer and returns null, so the row can
  // check both the text and the null result.
  QORNurbsSurface* GetSurface() override { return Note("Surface"), nullptr; }
  QORPCurve* GetPCurve(int i) override { return Note("PCurve " + std::to_string(i)), nullptr; }
  QORPointOnSurface* GetPointOnSurface(int i) override {
    return Note("PointOnSurface " + std::to_string(i)), nullptr;
  }
  // The index is added to the answer: index 2 gives 12 where the overload without an index gives
  // 10, so forwarding to the wrong overload shows in the value as well as in the text.
  double GetG0MaxDeviation(int i) override { return Note("G0 " + std::to_string(i), 10 + i); }
  double GetG0MaxDeviation() override { return Note("G0", 10); }
  double GetG1MaxDeviation(int i) override { return Note("G1 " + std::to_string(i), 20 + i); }
  double GetG1MaxDeviation() override { return Note("G1", 20); }
  double GetG2MaxDeviation(int i) override { return Note("G2 " + std::to_string(i), 30 + i); }
  double GetG2MaxDeviation() override { return Note("G2", 30); }
  void SetOrientation(unsigned char o) override { Note("Orientation " + std::to_string(o)); }
  // A negative answer shows that the sign survives the interface.
  int G2ConstraintsLoaded() override { return Note("G2Loaded", -1); }

 private:
  // Stores the text and hands back iAnswer, so an override can record and answer in one
  // expression; the void operations leave the default 0 unused.
  int Note(std::string iCall, int iAnswer = 0) {
    last = std::move(iCall);
    return iAnswer;
  }
  bool* _Deleted;
};

// A filling that is also a topological operator, answering with itself or with another.
class TopologicalFilling final : public QORGeoFilling, public QORIJYXTopOperator {
 public:
  // A null iAnswer makes the filling answer with its own QORIJYXTopOperator part; otherwise it
  // answers with the object given, which it does not own.
  TopologicalFilling(QORGeoFactory* iFactory, QORIJYXTopOperator* iAnswer)
      : QORGeoFilling(iFactory), _Answer(iAnswer ? iAnswer : this) {}
  QORIJYXTopOperator* IsTopological() override { return _Answer; }
  // From here on the operations are stubs that make the class concrete; the test that uses it
  // calls IsTopological alone.
  int Run() override { return 0; }
  int AddConstraint(const QORPoint*, double) override { return 0; }
  int AddConstraint(const QORPCurve*, const QORCrvLimits&, short, unsigned char, double, double,
                    double) override {
    return 0;
  }
  int AddConstraint(const QORCurve*, const QORCrvLimits&, unsigned char, double) override {
    return 0;
  }
  void SetMaxNumberOfSpans(int) override {}
  void SetContinuity(int) override {}
  void SetLevel(int) override {}
  void SetC2CuttingsForNotClosedBoundaries() override {}
  int IsInitialPlaneAcceptable(QORPlane*&, double&, double&) override { return 0; }
  int Link(int, const QORPCurve*) override { return 0; }
  int GetNumberOfIncompatibilities() override { return 0; }
  void BeginningIncompatibility() override {}
  unsigned char GetNextIncompatibility(int&, int&, double&, double&, FillingIncompatibilityType&,
                                       double&) override {
    return 0;
  }
  QORNurbsSurface* GetSurface() override { return nullptr; }
  QORPCurve* GetPCurve(int) override { return nullptr; }
  QORPointOnSurface* GetPointOnSurface(int) override { return nullptr; }
  double GetG0MaxDeviation(int) override { return 0; }
  double GetG0MaxDeviation() override { return 0; }
  double GetG1MaxDeviation(int) override { return 0; }
  double GetG1MaxDeviation() override { return 0; }
  double GetG2MaxDeviation(int) override { return 0; }
  double GetG2MaxDeviation() override { return 0; }
  void SetOrientation(unsigned char) override {}
  int G2ConstraintsLoaded() override { return 0; }

 private:
  QORIJYXTopOperator* _Answer;
};

// A topological operator's interface is the interface itself; an answer that is not the
// operator is a missing object and gives null.
TEST(FillingInterfaces, IsTopologicalAnswersWithTheInterfaceItself) {
  // Declared first and so destroyed last, after the fillings and interfaces that were built on it.
  QORGeoFactory factory;
  TopologicalFilling itself(&factory, nullptr);
  // The filling is a local object, so the interface has to leave it alone: deleting it through the
  // interface would be undefined behaviour.
  QORIJYXGeoFillingImpl itf(itself, QORHYXItf_LeavesOperator);
  QORIJYXGeoFilling& asFilling = itf;
  // The expected pointer is the interface's own QORIJYXTopOperator part, not the filling's. The
  // cast is needed because a base part may lie at another address than the whole object.
  EXPECT_EQ(asFilling.IsTopological(), static_cast<QORIJYXTopOperator*>(&itf));
  // This filling answers with a valid operator that is a different object, so the null expected
  // below comes from the comparison of identities and not from a null answer.
  TopologicalFilling other(&factory, &itself);
  QORIJYXGeoFillingImpl otherItf(other, QORHYXItf_LeavesOperator);
  EXPECT_EQ(static_cast<QORIJYXGeoFilling&>(otherItf).IsTopological(), nullptr);
}

// The order of members matters: factory and deleted must exist before filling's initializer takes
// their addresses. There is no destructor that frees filling, so a test has to delete it through
// an owning interface or a smart pointer, and do so while this struct is still alive.
struct Wrapped {
  QORGeoFactory factory;
  bool deleted = false;
  RecordingFilling* filling = new RecordingFilling(&factory, &deleted);
};

// One check of the table: a call through the interface, what the filling must have
// received, and what the interface must give back.
template <class Itf>
struct Forwarding {
  const char* received;
  // A plain function pointer, so the lambdas in the table cannot capture anything. Results are
  // brought to double to share one column: a null check becomes 1 and a void call is followed by
  // 0.0.
  double (*call)(Itf&);
  double answer;
};

// Written once over Itf, so that both interfaces are held to the same rows, texts and answers.
template <class Itf>
std::vector<Forwarding<Itf>> FillingTable() {
  // Static because the lambdas capture nothing; a static local can be named inside them without a
  // capture, an automatic one could not be passed by reference.
  static const QORCrvLimits limits;
  return {
      {"Run", [](Itf& f) -> double { return f.Run(); }, 7},
      {"AddPoint 0.010000",
       [](Itf& f) -> double {
         // The typed null states which kind of constraint is meant. A null is enough here, since
         // the recording filling ignores the pointer.
         return f.AddConstraint(static_cast<const QORPoint*>(nullptr), 0.01);
       },
       11},
      {"AddPCurve 2 1 0.010000 0.500000 0.050000",
       [](Itf& f) -> double {
         // The arguments all differ, so two of the same type exchanged on the way would change the
         // recorded text.
         return f.AddConstraint(static_cast<const QORPCurve*>(nullptr), limits, 2, 1, 0.01, 0.5,
                                0.05);
       },
       12},
      {"AddCurve 1 0.020000",
       [](Itf& f) -> double {
         return f.AddConstraint(static_cast<const QORCurve*>(nullptr), limits, 1, 0.02);
       },
       13},
      {"Spans 64", [](Itf& f) { return f.SetMaxNumberOfSpans(64), 0.0; }, 0},
      {"Continuity 1", [](Itf& f) { return f.SetContinuity(1), 0.0; }, 0},
      {"Level 4", [](Itf& f) { return f.SetLevel(4), 0.0; }, 0},
      {"C2Cuttings", [](Itf& f) { return f.SetC2CuttingsForNotClosedBoundaries(), 0.0; }, 0},
      {"Plane",
       [](Itf& f) -> double {
         QORPlane* plane = nullptr;
         double a = 0, b = 0;
         const int code = f.IsInitialPlaneAcceptable(plane, a, b);
         // The factor 10 tells the two outputs apart: exchanged, they would give 1 + 2.5 + 15 =
         // 18.5 instead of 27.5.
         return code + a + 10 * b;  // 1 + 1.5 + 25
       },
       27.5},
      {"Link 3", [](Itf& f) -> double { return f.Link(3, nullptr); }, 0},
      {"Incompatibilities", [](Itf& f) -> double { return f.GetNumberOfIncompatibilities(); }, 3},
      {"Beginning", [](Itf& f) { return f.BeginningIncompatibility(), 0.0; }, 0},
      {"Next",
       [](Itf& f) -> double {
         int i1 = 0, i2 = 0;
         double p1 = 0, p2 = 0, v = 0;
         FillingIncompatibilityType type = G0G0;
         const int more = f.GetNextIncompatibility(i1, i2, p1, p2, type, v);
         // The weights keep the integer outputs apart: with i1 and i2 exchanged their share would
         // be 20 + 100 = 120 instead of 10 + 200 = 210.
         return more + i1 * 10 + i2 * 100 + p1 + p2 + v + 1000 * type;  // 1+10+200+1+4.5+2000
       },
       2216.5},
      {"Surface", [](Itf& f) -> double { return f.GetSurface() == nullptr; }, 1},
      {"PCurve 2", [](Itf& f) -> double { return f.GetPCurve(2) == nullptr; }, 1},
      {"PointOnSurface 1", [](Itf& f) -> double { return f.GetPointOnSurface(1) == nullptr; }, 1},
      {"G0 2", [](Itf& f) { return f.GetG0MaxDeviation(2); }, 12},
      {"G0", [](Itf& f) { return f.GetG0MaxDeviation(); }, 10},
      {"G1 2", [](Itf& f) { return f.GetG1MaxDeviation(2); }, 22},
      {"G1", [](Itf& f) { return f.GetG1MaxDeviation(); }, 20},
      {"G2 2", [](Itf& f) { return f.GetG2MaxDeviation(2); }, 32},
      {"G2", [](Itf& f) { return f.GetG2MaxDeviation(); }, 30},
      {"Orientation 1", [](Itf& f) { return f.SetOrientation(1), 0.0; }, 0},
      {"G2Loaded", [](Itf& f) -> double { return f.G2ConstraintsLoaded(); }, -1},
  };
}

// Empty on purpose: the fixture just carries the implementation type, which the tests see as
// TypeParam.
template <class Impl>
class FillingInterface : public testing::Test {};
using FillingImpls = testing::Types<QORIJYXGeoFillingImpl, QORIKYXGeoFillingImpl>;
// Runs each TYPED_TEST of this fixture once for QORIJYXGeoFillingImpl and once for
// QORIKYXGeoFillingImpl.
TYPED_TEST_SUITE(FillingInterface, FillingImpls);

// Maps an implementation to the interface it is used through. A type other than
// QORIJYXGeoFillingImpl falls to QORIKYXGeoFilling, so a third implementation in FillingImpls
// would need a branch here.
template <class Impl>
using ItfOf = std::conditional_t<std::is_same_v<Impl, QORIJYXGeoFillingImpl>, QORIJYXGeoFilling,
                                 QORIKYXGeoFilling>;

TYPED_TEST(FillingInterface, ForwardsEveryFillingOperationUnchanged) {
  Wrapped w;
  using Itf = ItfOf<TypeParam>;
  // A new interface starts with one reference, held by the test; the single Release at the end
  // therefore reaches 0 and deletes the filling too.
  Itf* itf = new TypeParam(*w.filling, QORHYXItf_OwnsOperator);
  for (const auto& row : FillingTable<Itf>()) {
    // Without this, a call that never reached the filling would leave the text of the row before
    // and blur the failure.
    w.filling->last.clear();
    EXPECT_DOUBLE_EQ(row.call(*itf), row.answer) << row.received;
    EXPECT_EQ(w.filling->last, row.received);
  }
  EXPECT_EQ(itf->Release(), 0u);
  // The flag belongs to w and not to the filling, so it can be read although w.filling now
  // dangles.
  EXPECT_TRUE(w.deleted);
}

TYPED_TEST(FillingInterface, ForwardsTheOperatorBase) {
  Wrapped w;
  ItfOf<TypeParam>* itf = new TypeParam(*w.filling, QORHYXItf_OwnsOperator);
  EXPECT_EQ(itf->GetFactory(), &w.factory);
  // Must stay alive until the Release at the end of the test, because the filling refers to it
  // from the next line on.
  QORGeoFactory other;
  itf->DefineFactory(&other);
  EXPECT_EQ(w.filling->GetFactory(), &other);
  itf->SetOperatorId("Filling of the test");
  EXPECT_EQ(*itf->GetOperatorId(), "Filling of the test");
  EXPECT_EQ(itf->GetSessionIdentifier(), w.filling->GetSessionIdentifier());
  // Set through the interface and then read on both sides, so a mode kept in the interface but not
  // passed on would be noticed.
  itf->SetWarningMode(QORHYXWarning_Report);
  EXPECT_EQ(w.filling->GetWarningMode(), QORHYXWarning_Report);
  EXPECT_EQ(itf->GetWarningMode(), QORHYXWarning_Report);
  // Two different values, one of them negative, show that neither the order nor the sign is lost.
  itf->SetResultStatus(3, -4);
  short a = 0, b = 0;
  itf->GetResultStatus(a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -4);
  auto interrupt = [](int, int) -> unsigned char { return 0; };
  itf->EnableInterrupt(interrupt);
  // The unary plus turns the captureless lambda into a function pointer, which is what the filling
  // returns and what can be compared.
  EXPECT_EQ(w.filling->GetInterruptFunction(), +interrupt);
  EXPECT_EQ(itf->GetSoftwareConfiguration(), w.filling->GetSoftwareConfiguration());
  // RecordingFilling is not a topological operator, so the answer is null; TopologicalFilling
  // covers the other case.
  EXPECT_EQ(itf->IsTopological(), nullptr);
  EXPECT_EQ(itf->GetNumberOfReplay(), 0);
  EXPECT_EQ(itf->DumpObjects(0, nullptr, nullptr), 0);
  // The extensible part is made only when asked for.
  EXPECT_EQ(itf->GetExtensible(0), nullptr);
  // Asking with 0 must not create the part as a side effect, which is checked on the filling
  // itself.
  EXPECT_EQ(w.filling->GetExtensible(), nullptr);
  QORExtGeoOperator* part = itf->GetExtensible(1);
  ASSERT_NE(part, nullptr);
  // The part refers to the filling behind the interface, not to the interface.
  EXPECT_EQ(part->GetOperator(), w.filling);
  // Now that the part exists, asking with 0 finds it, and it is the same object as before.
  EXPECT_EQ(itf->GetExtensible(0), part);
  itf->Release();
}

TYPED_TEST(FillingInterface, TheLastReleaseDeletesAnOwnedOperatorOnly) {
  {
    Wrapped w;
    ItfOf<TypeParam>* itf = new TypeParam(*w.filling, QORHYXItf_OwnsOperator);
    // The count goes 1, 2, 1, 0: AddRef and Release return the new value, and the filling must
    // survive until the last step.
    EXPECT_EQ(itf->AddRef(), 2u);
    EXPECT_EQ(itf->Release(), 1u);
    EXPECT_FALSE(w.deleted);
    EXPECT_EQ(itf->Release(), 0u);
    EXPECT_TRUE(w.deleted);
  }
  {
    Wrapped w;
    // Declared after w, so it is destroyed first: the filling's destructor writes to w.deleted
    // while w still exists.
    std::unique_ptr<RecordingFilling> kept(w.filling);
    ItfOf<TypeParam>* itf = new TypeParam(*w.filling, QORHYXItf_LeavesOperator);
    EXPECT_EQ(itf->Release(), 0u);
    // Read while kept still holds the filling, so a true value here could come from the interface
    // alone.
    EXPECT_FALSE(w.deleted);
  }
}

// QueryInterface leads from one interface to the other over the same filling; the
// filling lives until the last interface of either kind goes.
TEST(FillingInterfaces, QueryLeadsToTheSameOperator) {
  Wrapped w;
  QORIJYXGeoFilling* j = new QORIJYXGeoFillingImpl(*w.filling, QORHYXItf_OwnsOperator);
  void* out = nullptr;
  ASSERT_EQ(j->QueryInterface(IID_QORIJYXGeoFilling, &out), kQueryOk);
  EXPECT_EQ(out, j);
  ASSERT_EQ(j->QueryInterface(IID_QORIJYXOperator, &out), kQueryOk);
  // The pointer handed out has to be that of the interface asked for. A base part may have another
  // address than j, hence the cast before the comparison.
  EXPECT_EQ(out, static_cast<QORIJYXOperator*>(j));
  EXPECT_EQ(j->Release(), 2u);  // the two queries took references
  // One reference from new and two from the queries make 3; after two releases the one from new
  // remains.
  EXPECT_EQ(j->Release(), 1u);

  ASSERT_EQ(j->QueryInterface(IID_QORIKYXGeoFilling, &out), kQueryOk);
  // A void pointer must be cast to the very type its identifier stands for; a cast to a related
  // class would skip the address adjustment.
  auto* k = static_cast<QORIKYXGeoFilling*>(out);
  EXPECT_EQ(k->GetSessionIdentifier(), w.filling->GetSessionIdentifier());
  k->SetLevel(5);
  EXPECT_EQ(w.filling->last, "Level 5");
  // Asked again, the same second interface comes back; from it, the first one.
  ASSERT_EQ(j->QueryInterface(IID_QORIKYXGeoFilling, &out), kQueryOk);
  EXPECT_EQ(out, k);
  // Gives back the reference of the repeated query; k keeps the one from the first.
  k->Release();
  ASSERT_EQ(k->QueryInterface(IID_QORIJYXGeoFilling, &out), kQueryOk);
  EXPECT_EQ(out, j);
  // Gives back the reference that the query through k took on j.
  j->Release();

  // j reaches 0 although k is still held, so each interface counts its own references; j must not
  // be used after this line.
  EXPECT_EQ(j->Release(), 0u);
  EXPECT_FALSE(w.deleted);
  // 10 is the recording filling's own answer, so k still reaches a live filling after the first
  // interface was given up.
  EXPECT_DOUBLE_EQ(k->GetG0MaxDeviation(), 10.0);
  EXPECT_EQ(k->Release(), 0u);
  EXPECT_TRUE(w.deleted);
}

TEST(FillingInterfaces, QueryRefusesWhatTheOperatorDoesNotServe) {
  Wrapped w;
  QORIJYXGeoFilling* j = new QORIJYXGeoFillingImpl(*w.filling, QORHYXItf_OwnsOperator);
  // These identifiers are known to the library but belong to other objects, so being registered is
  // not enough for a filling to serve them.
  for (const _GUID* iid :
       {&IID_QORIJYXPowerCurveSmooth, &IID_QORICreateInstance, &IID_QORIJYXSurfacicGeoOpeItfBldr}) {
    // Starts non-null, so the null found afterwards proves that a refusal writes to the place
    // given.
    void* out = j;
    EXPECT_EQ(j->QueryInterface(*iid, &out), kQueryNoInterface);
    EXPECT_EQ(out, nullptr);
  }
  const _GUID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  void* out = j;
  EXPECT_EQ(j->QueryInterface(unknown, &out), kQueryNoInterface);
  EXPECT_EQ(out, nullptr);
  // Even an identifier that is served gets a refusal when there is no place to store the pointer.
  EXPECT_EQ(j->QueryInterface(IID_QORIJYXGeoFilling, nullptr), kQueryNoInterface);
  // Reaching 0 at the first Release shows that none of the refused queries left a reference
  // behind.
  EXPECT_EQ(j->Release(), 0u);
  EXPECT_TRUE(w.deleted);
}

// The makers refuse an operator of another class.
TEST(FillingInterfaces, MakersCheckTheOperatorsClass) {
  QORGeoFactory factory;
  bool deleted = false;
  RecordingFilling filling(&factory, &deleted);
  const QORHYXItfMetaClass& meta = QORIJYXGeoFillingImpl::QORIJYXGeoFilling_MetaClass();
  // Ownership is offered for a filling that lives on the stack: a maker that refuses must not
  // delete it, which the check of deleted at the end confirms.
  EXPECT_EQ(QORIJYXPowerCurveSmoothImpl::_ItfMetaClass.MakeRoot(filling, QORHYXItf_OwnsOperator),
            nullptr);
  QORHYXVirtualItf* root = meta.MakeRoot(filling, QORHYXItf_LeavesOperator);
  ASSERT_NE(root, nullptr);
  // The root stands over a filling, while this class needs a QORPowerCurveSmooth. The Release
  // below still returns 0, so the refused link keeps no reference to the root.
  EXPECT_EQ(QORIJYXPowerCurveSmoothImpl::MakeLinkedItf(*root), nullptr);
  EXPECT_EQ(root->Release(), 0u);
  EXPECT_FALSE(deleted);
}

// What the library registered while it was loaded.
TEST(Registration, FourEntriesAndThreeInterfaceMetaClasses) {
  // The totals cover the whole library: a new registration has to change these numbers and the
  // tables below.
  EXPECT_EQ(QORDictionarySize(), 4u);
  EXPECT_EQ(QORHYXItfMetaClass::Count(), 3u);
  struct Entry {
    const char* lateType;
    const _GUID* iid;
    const QORMetaObject& meta;
    QORClassKind kind;
  };
  // Two rows share the late type QORHYXObjectBuilder, so an entry is found by late type and
  // identifier together, not by the name alone.
  const Entry entries[] = {
      {"AIXGEOPLATE", &IID_QORIHYXDomainBinder, AIXGEOPLATEExt::MetaObject(),
       QORClassKind::Extension},
      {"QORSurfacicGeoFactory", &IID_QORICreateInstance, QORSurfacicGeoFactoryCreate::MetaObject(),
       QORClassKind::Component},
      {"QORHYXObjectBuilder", &IID_QORIJYXSurfacicGeoOpeItfBldr,
       QORIJYXSurfacicGeoOpeItfBldrImpl::MetaObject(), QORClassKind::Extension},
      {"QORHYXObjectBuilder", &IID_QORIKYXSurfacicGeoOpeItfBldr,
       QORIKYXSurfacicGeoOpeItfBldrImpl::MetaObject(), QORClassKind::Extension},
  };
  for (const Entry& e : entries) {
    const QORDictionaryEntry* found = QORLookUpDictionary(e.lateType, *e.iid);
    ASSERT_NE(found, nullptr) << e.lateType;
    // Compares addresses: the entry must point to the very meta object that the class returns, not
    // to an equal one.
    EXPECT_EQ(found->classMeta, &e.meta);
    EXPECT_EQ(e.meta.GetKind(), e.kind);
    EXPECT_STREQ(e.meta.GetFramework(), "Morvane");
    EXPECT_STREQ(e.meta.GetLateType(), e.lateType);
    EXPECT_GT(e.meta.GetSize(), 0u);
    EXPECT_TRUE(found->interfaceMeta->Implements(*e.iid));
  }
  // The three arrays run in parallel: index i names one interface, its identifier and the operator
  // class it needs. The first two interfaces share QORGeoFilling.
  const QORHYXItfMetaClass* metas[] = {&QORIJYXGeoFillingImpl::_ItfMetaClass,
                                       &QORIKYXGeoFillingImpl::_ItfMetaClass,
                                       &QORIJYXPowerCurveSmoothImpl::_ItfMetaClass};
  const _GUID* iids[] = {&IID_QORIJYXGeoFilling, &IID_QORIKYXGeoFilling,
                         &IID_QORIJYXPowerCurveSmooth};
  const QORHYXVirtualMetaClass* operators[] = {&QORGeoFilling::ClassMetaClass(),
                                               &QORGeoFilling::ClassMetaClass(),
                                               &QORPowerCurveSmooth::ClassMetaClass()};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(metas[i]->GetIID(), *iids[i]);
    EXPECT_EQ(metas[i]->GetParent(), &QORIJYXOperatorImpl::QORIJYXOperator_MetaClass());
    EXPECT_EQ(&metas[i]->GetOperatorMetaClass(), operators[i]);
    // The identifier of the parent is accepted too, which is why a filling interface can be
    // queried for QORIJYXOperator.
    EXPECT_TRUE(metas[i]->Implements(IID_QORIJYXOperator));
  }
  EXPECT_EQ(&QORIJYXGeoFillingImpl::QORIJYXGeoFilling_MetaClass(),
            &QORIJYXGeoFillingImpl::_ItfMetaClass);
}

TEST(Registration, TheDomainExtensionNamesItsDomain) {
  void* out = nullptr;
  const QORDictionaryEntry* entry = QORLookUpDictionary("AIXGEOPLATE", IID_QORIHYXDomainBinder);
  ASSERT_NE(entry, nullptr);
  // The first argument is the outer object, null for a standalone one; the result comes with one
  // reference, as the count below shows.
  ASSERT_EQ(entry->creator(nullptr, &out), kQueryOk);
  auto* binder = static_cast<QORIHYXDomainBinder*>(out);
  EXPECT_STREQ(binder->GetDomainName(), "AIXGEOPLATE");
  EXPECT_STREQ(binder->IsA(), "AIXGEOPLATEExt");
  EXPECT_TRUE(binder->IsAKindOf("QORIHYXDomainBinder"));
  EXPECT_TRUE(binder->IsAKindOf("QORBaseUnknown"));
  EXPECT_FALSE(binder->IsAKindOf("QORIJYXSurfacicGeoOpeItfBldr"));
  EXPECT_EQ(binder->GetMetaObject(), &AIXGEOPLATEExt::MetaObject());
  EXPECT_EQ(binder->GetRefCount(), 1u);
  binder->Release();
  // A creator refuses an outer object and a null place.
  int outer = 0;
  // A non-null start again, to show that the refusal clears the place.
  out = &outer;
  // The outer object is a mere int, so the refusal has to follow from the pointer being non-null
  // and not from what it points to.
  EXPECT_EQ(entry->creator(&outer, &out), kCreateNoAggregation);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(entry->creator(nullptr, nullptr), kCreateFailed);
}

// The replay factory's creator is reached through its tie.
TEST(Registration, TheTieMakesReplayFactories) {
  const QORDictionaryEntry* entry =
      QORLookUpDictionary("QORSurfacicGeoFactory", IID_QORICreateInstance);
  ASSERT_NE(entry, nullptr);
  void* out = nullptr;
  ASSERT_EQ(entry->creator(nullptr, &out), kQueryOk);
  auto* creator = static_cast<QORICreateInstance*>(out);
  // A null place also returns 0, so the code alone does not tell whether anything was made; hence
  // the separate null check on made below.
  EXPECT_EQ(creator->CreateInstance(nullptr), 0);
  void* made = nullptr;
  ASSERT_EQ(creator->CreateInstance(&made), 0);
  ASSERT_NE(made, nullptr);
  QORHolder<QORExtHYXReplay> replay =
      QORHolder<QORExtHYXReplay>::Adopt(static_cast<QORExtHYXReplay*>(made));
  EXPECT_STREQ(replay->IsA(), "QORSurfacicGeoFactory");
  EXPECT_STREQ(QORSurfacicGeoFactory::ClassId(), "QORSurfacicGeoFactory");
  EXPECT_TRUE(replay->IsAKindOf("QORExtHYXReplay"));
  char* library = nullptr;
  // The name comes back in an array that the caller owns and must free with delete[].
  replay->GetSharedlibOfOperator(nullptr, library);
  EXPECT_STREQ(library, "QORMorvane");
  delete[] library;

  void* again = nullptr;
  ASSERT_EQ(creator->QueryInterface(IID_QORICreateInstance, &again), kQueryOk);
  EXPECT_EQ(again, creator);
  // The creator's count goes from 1 to 2 with the query and back to 1 here; the refused query that
  // follows adds nothing, so the last Release gives 0.
  EXPECT_EQ(creator->Release(), 1u);
  EXPECT_EQ(creator->QueryInterface(IID_QORIHYXDomainBinder, &again), kQueryNoInterface);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(creator->Release(), 0u);

  const QORMetaClass& tie = TIEQORICreateInstanceQORSurfacicGeoFactoryCreate::MetaClass();
  EXPECT_EQ(tie.GetKind(), QORClassKind::Tie);
  EXPECT_EQ(&tie.GetComponent(), &QORSurfacicGeoFactoryCreate::MetaObject());
  // The tie bears the name of the interface it serves, while its component is the class that does
  // the work.
  EXPECT_STREQ(tie.GetName(), "QORICreateInstance");
  EXPECT_STREQ(QORSurfacicGeoFactoryCreate::ClassId(), "QORSurfacicGeoFactoryCreate");
}

// The kernel's beam creator goes through the builder of the dictionary: without the
// entry, no beam.
TEST(Builders, TheKernelsBeamCreatorUsesTheDictionary) {
  const QORDictionaryEntry* entry =
      QORLookUpDictionary("QORHYXObjectBuilder", IID_QORIJYXSurfacicGeoOpeItfBldr);
  ASSERT_NE(entry, nullptr);
  // A copy, because the next call rewrites this registration; through the pointer alone the
  // creator would be lost and could not be put back.
  const QORDictionaryEntry kept = *entry;
  // Registers the same pair again with no creator. The size of 4 at the end shows that this
  // replaces the entry and does not add one.
  QORFillDictionary(*kept.classMeta, *kept.interfaceMeta, nullptr, 0);
  EXPECT_EQ(CreateBeamFE(3, 2), nullptr);
  // The dictionary is shared by the whole process, so the creator must be restored for other
  // tests. The check above is an EXPECT, which goes on after a failure, so this line is reached
  // even then.
  QORFillDictionary(*kept.classMeta, *kept.interfaceMeta, kept.creator, 1);
  std::unique_ptr<QORMathBeamFE> beam(CreateBeamFE(3, 2));
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->GetCodeLevel(), 3);
  EXPECT_EQ(QORDictionarySize(), 4u);
}

TEST(Builders, ACloudOfNothingIsNull) {
  void* out = nullptr;
  // Calls the creator function directly, so this test does not depend on the dictionary entry.
  ASSERT_EQ(CreateBOAQORIJYXSurfacicGeoOpeItfBldrQORIJYXSurfacicGeoOpeItfBldrImpl(nullptr, &out),
            kQueryOk);
  QORHolder<QORIJYXSurfacicGeoOpeItfBldr> builder = QORHolder<QORIJYXSurfacicGeoOpeItfBldr>::Adopt(
      static_cast<QORIJYXSurfacicGeoOpeItfBldr*>(out));
  EXPECT_EQ(builder->CreatePowerCloudOfPoints(nullptr, 0.01), nullptr);
  EXPECT_STREQ(builder->IsA(), "QORIJYXSurfacicGeoOpeItfBldrImpl");
  EXPECT_TRUE(builder->IsAKindOf("QORIJYXSurfacicGeoOpeItfBldr"));
  void* other = nullptr;
  // The two builders share a late type but are separate objects: neither the name nor the
  // dictionary lets one be queried for the other.
  EXPECT_EQ(builder->QueryInterface(IID_QORIKYXSurfacicGeoOpeItfBldr, &other), kQueryNoInterface);
}

// The debug switches are read while the library is loaded: each test starts a fresh
// process with the environment it sets.
class DebugSwitchesAtLoad : public testing::Test {
 protected:
  // The order is shared with SetUp, which gives the values 1 to 5, and with the array in Check;
  // the three must change together.
  static constexpr const char* kIntegers[] = {"QORFillingPlateMode", "QORFillingCombMode",
                                              "QORFillingCleanCurve", "QORFillingHigherExponent",
                                              "QORFillingCompareEnergy"};
  void SetUp() override {
    // The default style would fork a process in which the library is already loaded and its
    // switches already read, so changes to the environment would have no effect.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the program
    int value = 1;
    // Different values reveal a switch that reads the variable of another.
    for (const char* name : kIntegers) setenv(name, std::to_string(value++).c_str(), 1);
    setenv("QORHYXReplay", "/tmp/replay", 1);
  }
  // Keeps the variables from reaching later tests and the processes they start.
  void TearDown() override {
    unsetenv("QOR_DEBUG");
    unsetenv("QORHYXReplay");
    for (const char* name : kIntegers) unsetenv(name);
  }
  // 0 when every switch holds iExpected (1 to 5 in table order, or all 0) and HYXReplay
  // holds iText (or is null).
  static int Check(bool iRead) {
    using O = QORFillingDebugOptions;
    const int values[] = {O::PlateMode, O::CombMode, O::CleanCurve, O::HigherExponent,
                          O::CompareEnergy};
    // The exit code names the switch that failed: 12, for instance, stands for index 2,
    // CleanCurve.
    for (int i = 0; i < 5; ++i)
      if (values[i] != (iRead ? i + 1 : 0)) return 10 + i;
    if (iRead != (O::HYXReplay != nullptr)) return 20;
    // The string can be built without a null check, because the line before has already returned
    // if the pointer was null while iRead is true.
    if (iRead && std::string(O::HYXReplay) != "/tmp/replay") return 21;
    return 0;
  }
};

TEST_F(DebugSwitchesAtLoad, EachSwitchReadsItsVariableWhenDebuggingIsAvailable) {
  // Has to come before EXPECT_EXIT, since the new process takes over the environment as it is at
  // its start.
  setenv("QOR_DEBUG", "1", 1);
  // Check runs in the new process, and its result becomes the exit code; _Exit ends at once,
  // without running static destructors.
  EXPECT_EXIT(std::_Exit(Check(true)), testing::ExitedWithCode(0), "");
}

TEST_F(DebugSwitchesAtLoad, TheEnvironmentIsIgnoredWithoutDebugging) {
  // The five integers and the replay path from SetUp stay set, so zeros and a null show that they
  // were ignored, not that they were missing.
  unsetenv("QOR_DEBUG");
  EXPECT_EXIT(std::_Exit(Check(false)), testing::ExitedWithCode(0), "");
  // The value counts and not the mere presence: 0 switches debugging off just as an unset variable
  // does.
  setenv("QOR_DEBUG", "0", 1);
  EXPECT_EXIT(std::_Exit(Check(false)), testing::ExitedWithCode(0), "");
}

TEST_F(DebugSwitchesAtLoad, UnsetOrNonIntegerVariablesGiveZero) {
  // Replaces the numbers from SetUp in the environment that the new process inherits. Its own
  // SetUp sets them again, but by then the switches have been read.
  for (const char* name : kIntegers) setenv(name, "abc", 1);
  unsetenv("QORHYXReplay");
  // Debugging is on here, so the zeros come from text that is not a number and the null from the
  // missing variable.
  setenv("QOR_DEBUG", "1", 1);
  EXPECT_EXIT(std::_Exit(Check(false)), testing::ExitedWithCode(0), "");
}

}  // namespace
