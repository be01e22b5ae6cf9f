// Record and replay of the curve smoothing: a record replays in another factory and
// validates, a changed reference fails where it changed, and a record cut anywhere is
// refused or read with its defaults. Also the replay factory and the configuration
// record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PlateFE/src/smoothing/QORPowerCurveSmoothImp.h"
#include "PlateFE/src/smoothing/QORPowerCurveSmoothOutput.h"
#include "QORPowerCurveSmooth.h"
#include "QORSurfacicGeoFactory.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "operators/QORExtHYXReplay.h"
#include "support/QORTestSupport.h"
#include "system/QORHYXOutput.h"
#include "system/QORHYXStream.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The dump test looks for the literal "- points : 30", and object counts and kShare are computed
// from this value, so a change here needs that text changed too.
constexpr int kPoints = 30;

// Items 7 to 12 of the input record: two doubles, two longs, two booleans.
constexpr std::size_t kSettingsBytes = 8 + 8 + 4 + 4 + 1 + 1;
// The output record's items after the mean deviation's: percent and two points.
constexpr std::size_t kAfterMaxTangencyBytes = 8 + 8 + 24 + 24;

// The tangents are optional so that records with and without tangent lines can be built. The first
// is a fixed vector, which the dump test looks for as (0, 1, 0.2). The last is the chord between
// the final two points, so neither has unit length.
std::unique_ptr<QORMathSetOfPointsNDTwoTangents> Helix(bool iFirst, bool iLast) {
  auto set = std::make_unique<QORMathSetOfPointsNDTwoTangents>(3, kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double t = 0.15 * i;
    // The sine term shifts the height by at most 0.003, below the 0.01 tolerance that SmoothOver
    // sets. The points thus leave the exact helix, yet a curve within tolerance exists.
    set->SetPoint(i, {10.0 * std::cos(t), 10.0 * std::sin(t), 1.5 * t + 0.003 * std::sin(2.1 * i)});
  }
  if (iFirst) set->SetFirstTangent({0.0, 1.0, 0.2});
  if (iLast) set->SetLastTangent(set->GetPoint(kPoints - 1) - set->GetPoint(kPoints - 2));
  return set;
}

// Tolerance 0.01, degree 5 and 40 arcs are the values the dump test expects after a replay.
// Callers declare the factory and the points before the operator, so both outlive it.
std::unique_ptr<QORPowerCurveSmooth> SmoothOver(QORGeoFactory& iFactory,
                                                QORMathSetOfPointsND* iPoints) {
  return std::unique_ptr<QORPowerCurveSmooth>(
      CreatePowerCurveSmoothOp(&iFactory, iPoints, 0.01, 5, 40, nullptr));
}

// A report channel written to a string.
struct Report {
  Report() { channel.Connect(&text); }
  std::string Text() const { return text.str(); }
  int Count(const char* iWhat) const {
    int count = 0;
    const std::string s = Text();
    // The search restarts one character after each hit. The markers counted in these tests cannot
    // overlap themselves, so each one counts once.
    for (std::size_t at = s.find(iWhat); at != std::string::npos; at = s.find(iWhat, at + 1))
      ++count;
    return count;
  }
  // Declared before the channel, which is given its address: members are destroyed in reverse
  // order, so the text outlives the channel.
  std::ostringstream text;
  QORHYXOutput channel;
};

// A run recorded in its own factory: its input and output records.
struct Recording {
  // The factory, points and operator end with this constructor and just the bytes remain, so a
  // replay has to rebuild everything from the record. The run is checked with EXPECT because the
  // fatal ASSERT macros cannot be used in a constructor.
  Recording() {
    QORGeoFactory factory;
    auto points = Helix(true, true);
    auto op = SmoothOver(factory, points.get());
    // First end not free, last end free: the dump must show "no" for 0 and "yes" for 1, which also
    // catches swapped ends.
    op->SetFreeExtremities(0, 1);
    // Differs from 0.5, the value read when the record lacks this item, so a setting lost on the
    // way shows in the dump.
    op->SetTangencyTolerance(0.2);
    QORHYXStream in, out;
    // The input is written before the run and the output after it, since WriteOutput writes
    // nothing until there is a result.
    op->WriteInput(in);
    EXPECT_EQ(op->Run(), kSuccess);
    op->WriteOutput(out);
    input = in.GetBytes();
    output = out.GetBytes();
  }
  Bytes input, output;
};

// The smoothing is recorded once, at the first call, and the tests share the result. It is const:
// a test that wants other bytes changes its own copy.
const Recording& Recorded() {
  static const Recording recording;
  return recording;
}

// The bytes are taken by value, so each stream has its own copy and reads from the start. The
// factory is where objects read from the record are made, and it must outlive the stream's use.
QORHYXStream StreamOf(Bytes iBytes, QORGeoFactory& iFactory) {
  QORHYXStream stream(std::move(iBytes));
  stream.SetFactory(&iFactory);
  return stream;
}

// Gives null when the loader refuses the record; tests of damaged records rely on that. The stream
// ends with this call, while the operator is used long after.
std::unique_ptr<QORHYXOperator> Load(const Bytes& iBytes, QORGeoFactory& iFactory) {
  QORHYXStream stream = StreamOf(iBytes, iFactory);
  return std::unique_ptr<QORHYXOperator>(QORLoadQORPowerCurveSmooth(stream));
}

// The recorded run replayed in iFactory.
std::unique_ptr<QORHYXOperator> Replayed(QORGeoFactory& iFactory) {
  auto op = Load(Recorded().input, iFactory);
  EXPECT_NE(op, nullptr);
  // ASSERT cannot be used in a function that returns a value, so a failed load is reported above,
  // the run is skipped, and the callers assert on the null they get back.
  if (op) {
    EXPECT_EQ(op->Run(), kSuccess);
  }
  return op;
}

TEST(Replay, ARecordReplaysInANewFactoryAndValidates) {
  QORGeoFactory factory;
  auto op = Replayed(factory);
  ASSERT_NE(op, nullptr);
  // The record's points and its two tangent lines, then the result.
  EXPECT_EQ(factory.GetNumberOfObjects(), kPoints + 2 + 1);
  // Read after the object count was checked, because this stream works with the same factory and
  // its curve would add to the count.
  QORHYXStream reference = StreamOf(Recorded().output, factory);
  Report report;
  EXPECT_TRUE(op->ValidateOutput(reference, report.channel, 0));
  // One passing line for each of the eight labels that the ChangedReference cases make fail.
  EXPECT_EQ(report.Count(" [ ok ]"), 8) << report.Text();
  EXPECT_EQ(report.Count("[ KO ]"), 0);

  Report dump;
  op->Dump(dump.channel);
  for (const char* line :
       {"Operator : QORPowerCurveSmooth", "- points : 30", "- Tolerance : 0.01", "- Degree : 5",
        "- NbMaxOfArcs : 40", "- Free Extremity 0 : no", "- Free Extremity 1 : yes",
        "- Tangency 0 : (0, 1, 0.2) ==> Norm: ", "- Tangency Tolerance : 0.2"})
    EXPECT_NE(dump.Text().find(line), std::string::npos) << line << "\n" << dump.Text();

  Report summary;
  // The validation has already read through the first reference stream, so the dump needs a new
  // one.
  QORHYXStream again = StreamOf(Recorded().output, factory);
  static_cast<QORPowerCurveSmooth*>(op.get())->DumpOutput(again, summary.channel, 0);
  op->DumpOutput(summary.channel);
  // Both dumps write to the same report, one titled Reference and one Run. The searched text is
  // the part their titles share, hence two hits.
  EXPECT_EQ(summary.Count("   SUMMARY   "), 2);
  EXPECT_NE(summary.Text().find("  Reference   SUMMARY   "), std::string::npos);
  EXPECT_NE(summary.Text().find("  Run   SUMMARY   "), std::string::npos);
}

// The recorded output with one item changed.
struct Change {
  const char* label;  // where validation must fail; null: it must pass
  // A plain function pointer, so the lambdas below cannot capture anything. The factory is passed
  // in for the changes that need a new curve.
  void (*apply)(QORPowerCurveSmoothOutput&, QORGeoFactory&);
};

// Changes a local form built from the record's curve and makes a new curve from it in the factory,
// instead of editing the recorded one. The cast requires the record to hold a NURBS curve, and the
// caller must have checked that it is not null.
QORNurbsCurve* WithForm(QORPowerCurveSmoothOutput& ioRecord, QORGeoFactory& iFactory,
                        void (*iChange)(QORMathNurbsMultiForm&)) {
  QORMathNurbsMultiForm form(static_cast<QORNurbsCurve*>(ioRecord.curve)->GetForm());
  iChange(form);
  return iFactory.Create<QORNurbsCurve>(form);
}

class ChangedReference : public testing::TestWithParam<Change> {};

// The recorded output is read into a structure, changed in one item and written again, so
// validation sees a well-formed record whose only difference is that item.
TEST_P(ChangedReference, FailsAtTheChangedItem) {
  QORGeoFactory factory;
  auto op = Replayed(factory);
  ASSERT_NE(op, nullptr);
  QORHYXStream recorded = StreamOf(Recorded().output, factory);
  QORPowerCurveSmoothOutput record = QORPowerCurveSmoothOutput::Read(recorded);
  ASSERT_NE(record.curve, nullptr);
  GetParam().apply(record, factory);
  QORHYXStream changed;
  ASSERT_TRUE(record.Write(changed));
  // This stream was not made by StreamOf, so it needs its factory set before validation reads the
  // curve from it.
  changed.SetFactory(&factory);
  Report report;
  const bool valid = op->ValidateOutput(changed, report.channel, 0);
  if (!GetParam().label) {
    EXPECT_TRUE(valid) << report.Text();
    return;
  }
  EXPECT_FALSE(valid);
  // One failed line is expected for the curve changes too: moving a pole alters the length but not
  // the arc count, and the inserted knot does the reverse.
  EXPECT_EQ(report.Count("[ KO ]"), 1) << report.Text();
  const std::string text = report.Text();
  const std::size_t ko = text.find("[ KO ]");
  // Searches backwards from the failure mark to the start of its own line, passing over the lines
  // of comparisons that succeeded earlier.
  const std::size_t line = text.rfind(" checkiing ", ko);
  // 11 is the length of " checkiing " with both spaces. The spelling is that of the report and
  // must match it.
  EXPECT_EQ(text.compare(line, 11 + std::strlen(GetParam().label),
                         std::string(" checkiing ") + GetParam().label),
            0)
      << text;
}

// The share of one point in percent, 100 / 30 = 3.33. Lowering the percentage by half a share
// (1.67) must pass and by one and a half (5.0) must fail, so the allowed difference lies between
// the two.
constexpr double kShare = 100.0 / kPoints;

INSTANTIATE_TEST_SUITE_P(
    Items, ChangedReference,
    testing::Values(
        Change{"MaxDev", [](auto& r, auto&) { r.maxDeviation += 1e-6; }},
        Change{"MaxTangencyDeviation", [](auto& r, auto&) { r.maxTangencyDeviation += 1e-6; }},
        Change{"MaxMeanDev", [](auto& r, auto&) { r.meanDeviation *= 1.0001; }},
        Change{"PercentOks", [](auto& r, auto&) { r.percentOk -= 1.5 * kShare; }},
        Change{nullptr, [](auto& r, auto&) { r.percentOk -= 0.5 * kShare; }},
        Change{"Length",
               [](auto& r, auto& f) {
                 // Poles alone are changed here. The knots stay, and with them the number of arcs,
                 // so the length is what differs.
                 r.curve = WithForm(
                     r, f, [](QORMathNurbsMultiForm& form) { form.GetControlPoints()[5] += 1e-3; });
               }},
        Change{"NumberOfArcs",
               [](auto& r, auto& f) {
                 r.curve = WithForm(r, f, [](QORMathNurbsMultiForm& form) {
                   double a = 0.0, b = 0.0;
                   // The knot is placed as a fraction of the curve's own limits, so it falls
                   // inside them whatever they are: with limits 0 and 1 it goes in at 0.377. On an
                   // existing knot it would raise the multiplicity and add no arc.
                   form.GetLimits(a, b);
                   form.KnotInsertion(a + 0.377 * (b - a), 1);  // the same curve, one arc more
                 });
               }},
        Change{"MaxDevPtLocOnInput", [](auto& r, auto&) { r.worstInput[0] += 1e-6; }},
        Change{"MaxDevPtLocOnResult", [](auto& r, auto&) { r.worstResult[2] -= 1e-6; }}),
    [](const auto& info) {
      // GoogleTest needs a non-empty, unique name of letters and digits for each case. A string
      // cannot be built from a null label, so the passing case gets its own name.
      return std::string(info.param.label ? info.param.label : "WithinOnePointsShare");
    });

// One comparison of a validation: a difference up to the allowed one passes; a value
// that is not a number never does (|a - b| > tol alone would pass it).
TEST(ReplayCompare, PassesWithinTheAllowedDifferenceAndNeverOnNotANumber) {
  const double nan = std::nan("");
  const struct {
    const char* label;
    double a, b, allowed;
    bool differ;
  } cases[] = {
      {"MaxDev", 1.0, 1.0 + 1e-9, 1e-8, false},
      {"Length", 2.0, 2.5, 0.5, false},  // exactly the allowed difference
      {"NumberOfArcs", 3.0, 4.0, 0.0, true},
      {"MaxMeanDev", nan, 1.0, 1e-8, true},
      {"MaxDev", 1.0, nan, 1e-8, true},
      {nullptr, 1.0, 1.0, 1.0, true},  // no label: different, and nothing printed
  };
  for (const auto& c : cases) {
    Report report;
    // CompareValue returns true when the values differ, the opposite sense to ValidateOutput,
    // which returns true when they agree.
    EXPECT_EQ(QORPowerCurveSmoothImp::CompareValue(report.channel, c.label, c.a, c.b, c.allowed),
              c.differ)
        << (c.label ? c.label : "no label");
    if (!c.label) {
      EXPECT_EQ(report.Text(), "");
      continue;
    }
    const std::string text = report.Text();
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text.
    EXPECT_EQ(text.rfind(std::string(" checkiing ") + c.label + " delta : ", 0), 0u) << text;
    // The passing mark has two spaces before its bracket and the failing one a single space.
    // Counting " [ ok ]" elsewhere works with either spacing.
    const std::string verdict = c.differ ? " .......... [ KO ]\n" : " ..........  [ ok ]\n";
    // Without this check a shorter text would make the subtraction below wrap round to a huge
    // position, and substr would throw.
    ASSERT_GE(text.size(), verdict.size());
    EXPECT_EQ(text.substr(text.size() - verdict.size()), verdict) << text;
  }
}

// The settings are the last 26 bytes of the record. A cut before them must be refused; a cut
// within them loads, and the items that are missing take their defaults.
TEST(Replay, AnInputRecordCutAnywhereIsRefusedOrReadWithItsDefaults) {
  const Bytes& whole = Recorded().input;
  int loaded = 0;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    QORGeoFactory factory;
    auto op = Load(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), factory);
    if (!op) continue;
    ++loaded;
    ASSERT_GE(cut, whole.size() - kSettingsBytes) << cut;
    Report dump;
    op->Dump(dump.channel);
    // Cut exactly before the settings, none of them is present, so every value in the dump is a
    // default.
    if (cut == whole.size() - kSettingsBytes) {
      for (const char* line :
           {"- Tolerance : 0.1", "- Degree : 1", "- NbMaxOfArcs : 1", "- Free Extremity 0 : no",
            "- Free Extremity 1 : no", "- Tangency Tolerance : 0.5"})
        EXPECT_NE(dump.Text().find(line), std::string::npos) << line << "\n" << dump.Text();
    }
    // Settings such as degree 1 with a single arc may not reach the tolerance, so failure is
    // accepted as well. The run just has to end with one of the two codes.
    const int code = op->Run();
    EXPECT_TRUE(code == kSuccess || code == kFailure) << cut;
  }
  // Cuts from size - 26 to size - 1 load, which makes 26. The whole record is not among the cuts.
  EXPECT_EQ(loaded, static_cast<int>(kSettingsBytes));
}

TEST(Replay, AnOutputRecordCutAnywhereFailsValidation) {
  QORGeoFactory factory;
  auto op = Replayed(factory);
  ASSERT_NE(op, nullptr);
  const Bytes& whole = Recorded().output;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    QORHYXStream reference = StreamOf(part, factory);
    Report report;
    EXPECT_FALSE(op->ValidateOutput(reference, report.channel, 0)) << cut;
    // Dumping must cope with the same cut record. It needs a second stream because validation has
    // already read from the first.
    QORHYXStream again = StreamOf(part, factory);
    op->DumpOutput(again, report.channel, 0);
    // The 64 bytes removed are the mean deviation and the percentage, 8 each, and two points of
    // three doubles, 24 each. The record then ends right after the maximum tangency deviation.
    if (cut == whole.size() - kAfterMaxTangencyBytes) {
      // The mean deviation is missing: 1e25 fails after the maximum passed.
      EXPECT_EQ(report.Count(" [ ok ]"), 2) << report.Text();
      EXPECT_NE(report.Text().find(" checkiing MaxMeanDev delta : "), std::string::npos);
    }
  }
}

// The curve block of the output record: short version, then long kind, degree, periodic,
// knot count, the knots and their multiplicities, rational, pole count. A pole count
// other than the knots call for is refused, more or fewer.
TEST(Replay, ACurveWhosePolesDisagreeWithItsKnotsIsNotRead) {
  const Bytes& whole = Recorded().output;
  // A short of 2 bytes and three longs of 4 come before the knot count, which puts it at byte 14.
  constexpr std::size_t kKnotCountAt = 2 + 3 * 4;
  std::int32_t knots = 0, poles = 0;
  std::memcpy(&knots, &whole[kKnotCountAt], sizeof knots);
  // After the 4-byte knot count, each knot takes 12 bytes, a double and a long for its
  // multiplicity, and the rational flag takes 4. With two knots the pole count is at 14 + 4 + 24 +
  // 4 = 46.
  const std::size_t poleCountAt = kKnotCountAt + 4 + 12 * static_cast<std::size_t>(knots) + 4;
  std::memcpy(&poles, &whole[poleCountAt], sizeof poles);
  for (std::int32_t count : {poles - 1, poles + 1, 1}) {
    Bytes bytes = whole;
    std::memcpy(&bytes[poleCountAt], &count, sizeof count);
    QORGeoFactory factory;
    QORHYXStream stream = StreamOf(bytes, factory);
    EXPECT_EQ(QORPowerCurveSmoothOutput::Read(stream).curve, nullptr) << count;
    // A refused curve must not leave an object behind in the factory.
    EXPECT_EQ(factory.GetNumberOfObjects(), 0) << count;
  }
}

TEST(Replay, TheLoaderRefusesObjectCountsTheRecordCannotHold) {
  const Bytes& whole = Recorded().input;
  auto withCount = [&](std::int32_t iCount) {
    QORHYXStream stream;
    stream.WriteShort(0, "");
    stream.WriteLong(iCount, "");
    Bytes bytes = stream.GetBytes();
    // The first 6 bytes, a short version and a long count, are replaced by the ones written above.
    // The rest of the record is kept as it was.
    bytes.insert(bytes.end(), whole.begin() + 6, whole.end());
    return bytes;
  };
  // The record holds 32 objects, so kPoints + 3 is just one too many. The two largest values would
  // overflow a 32-bit size computed from them.
  for (std::int32_t count : {-5, 0, 1, kPoints + 3, 1 << 30, 0x7fffffff}) {
    QORGeoFactory factory;
    EXPECT_EQ(Load(withCount(count), factory), nullptr) << count;
    EXPECT_EQ(factory.GetNumberOfObjects(), 0) << count;
  }
  QORGeoFactory factory;
  // Shows that the rebuilt header is itself accepted, so the refusals above come from the count
  // and not from how the bytes were joined.
  EXPECT_NE(Load(withCount(kPoints + 2), factory), nullptr);  // the recorded count
}

TEST(Replay, TheInputRecordHoldsAPointPerInputPointAndALinePerTangent) {
  for (auto [first, last, expected] :
       {std::tuple{true, true, kPoints + 2}, std::tuple{false, true, kPoints + 1},
        std::tuple{false, false, kPoints}}) {
    QORGeoFactory factory;
    auto points = Helix(first, last);
    auto op = SmoothOver(factory, points.get());
    QORHYXStream stream;
    op->WriteInput(stream);
    // Start values that no check below accepts, so a read that leaves them unset cannot pass.
    std::int16_t version = -1;
    std::int32_t count = -1;
    // The stream just written is read directly: reading starts at the beginning, whatever has been
    // written.
    ASSERT_TRUE(stream.ReadShort(version, "") && stream.ReadLong(count, ""));
    EXPECT_EQ(version, 0);
    EXPECT_EQ(count, expected);
  }
}

// Refuses streaming whatever the argument. It is used with five points, so the check for fewer
// than two points cannot be what stops the writing.
class UnstreamableSet final : public QORMathSetOfPointsND {
 public:
  using QORMathSetOfPointsND::QORMathSetOfPointsND;
  bool IsStreamable(int) const override { return false; }
};

TEST(Replay, AnUnstreamableOrTooSmallSetWritesNothing) {
  QORGeoFactory factory;
  UnstreamableSet unstreamable(3, 5);
  QORMathSetOfPointsND single(3, 1);
  for (auto [set, message] :
       {std::pair<QORMathSetOfPointsND*, const char*>{&unstreamable,
                                                      " Error  data is not streamable "},
        std::pair<QORMathSetOfPointsND*, const char*>{&single, " NbPoints<2"}}) {
    // A new capture for each set, made before the operator, so the message found belongs to this
    // case and not to the previous one.
    qortest::TraceCapture trace;
    auto op = SmoothOver(factory, set);
    QORHYXStream stream;
    op->WriteInput(stream);
    // Nothing at all may be written, not even the version or the count.
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_NE(trace.Text().find(message), std::string::npos) << trace.Text();
  }
}

TEST(Replay, NoOutputRecordWithoutAResult) {
  QORGeoFactory factory;
  auto points = Helix(false, false);
  auto op = SmoothOver(factory, points.get());
  QORHYXStream before;
  op->WriteOutput(before);
  EXPECT_EQ(before.GetSize(), 0u);
  ASSERT_EQ(op->Run(), kSuccess);
  QORHYXStream after;
  op->WriteOutput(after);
  EXPECT_GT(after.GetSize(), 0u);
}

// ---- The replay factory and the configuration record -----------------------------------

TEST(ReplayFactory, NamesItsOperatorAndItsLibrary) {
  QORGeoFactory factory;
  auto points = Helix(false, false);
  auto op = SmoothOver(factory, points.get());
  // Both start at 0, so the ones checked below must have been set by the call.
  short recordable = 0, second = 0;
  auto replay = QORHolder<QORExtHYXReplay>::Adopt(op->IsRecordable(recordable, second));
  ASSERT_TRUE(replay);
  EXPECT_EQ(recordable, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(replay->IsAKindOf("QORSurfacicGeoFactory"));
  EXPECT_TRUE(replay->IsAKindOf("QORExtHYXReplay"));
  EXPECT_TRUE(replay->IsAKindOf("QORBaseUnknown"));
  // The library name is the same for a known, an unknown and a null operator name.
  for (const char* name : {"QORPowerCurveSmooth", "Other", static_cast<const char*>(nullptr)}) {
    char* library = nullptr;
    replay->GetSharedlibOfOperator(name, library);
    ASSERT_NE(library, nullptr);
    EXPECT_STREQ(library, "QORMorvane");
    // The name is handed over as a new array on each call, and the caller must free it with
    // delete[].
    delete[] library;
  }
  QORListValQORString names;
  EXPECT_EQ(replay->GetAvailableOperators(names), 0);
  // The second call adds to the list and does not replace its contents, so the operator is found
  // twice.
  EXPECT_EQ(replay->GetAvailableOperators(names), 0);
  ASSERT_EQ(names.Size(), 2);
  // This list is indexed from 1, so its two entries are 1 and 2.
  EXPECT_EQ(names[1], "QORPowerCurveSmooth");
  EXPECT_EQ(names[2], "QORPowerCurveSmooth");
}

TEST(ReplayFactory, TheCreatorMakesFactoriesAndNothingForANullPlace) {
  auto creator = QORHolder<QORBaseUnknown>::Adopt(QORSurfacicGeoFactoryCreate::CreateItself());
  ASSERT_TRUE(creator);
  EXPECT_TRUE(creator->IsAKindOf("QORSurfacicGeoFactoryCreate"));
  auto* create = static_cast<QORSurfacicGeoFactoryCreate*>(creator.get());
  // A null place gives 0 as well, the same code as success, so the return value alone does not
  // tell whether a factory was made.
  EXPECT_EQ(create->CreateInstance(nullptr), 0);
  void* made = nullptr;
  EXPECT_EQ(create->CreateInstance(&made), 0);
  ASSERT_NE(made, nullptr);
  auto replay = QORHolder<QORExtHYXReplay>::Adopt(static_cast<QORExtHYXReplay*>(made));
  EXPECT_STREQ(replay->IsA(), "QORSurfacicGeoFactory");
}

TEST(ReplayConfig, TheRecordedLevelIsForcedOnTheReplayedConfiguration) {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  ForceHYXLevelInSoftwareConfiguration(config, QORHYXVersionLevel_GeoPlate_ConfusionCurves);
  QORHYXStream stream;
  QORExtHYXReplay::StreamConfig(stream, config);
  QORExtHYXReplay::StreamConfig(stream, nullptr);  // the process-wide level
  // Released before anything is read back, so the levels checked below can come only from the
  // stream.
  QORSoftwareConfigurationRelease(config);
  auto first = QORHolder<QORSoftwareConfiguration>::Adopt(QORExtHYXReplay::UnStreamConfig(stream));
  // The two records lie one after the other and are read in the order they were written.
  auto second = QORHolder<QORSoftwareConfiguration>::Adopt(QORExtHYXReplay::UnStreamConfig(stream));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(GetHYXLevel(first.get(), ""), QORHYXVersionLevel_GeoPlate_ConfusionCurves);
  EXPECT_EQ(GetHYXLevel(second.get(), ""), QORHYXVersionLevel_Newest);
  ForceLWDHYXLevel(1);  // a later change of the process level does not move it
  EXPECT_EQ(GetHYXLevel(second.get(), ""), QORHYXVersionLevel_Newest);
  // The process-wide level is shared with the other tests and must be put back. The check before
  // it is an EXPECT, so this line is reached even when that check fails.
  ForceLWDHYXLevel(QORHYXVersionLevel_Newest);
  EXPECT_EQ(stream.GetBytesLeft(), 0u);
}

TEST(ReplayConfig, ACutOrUnknownRecordGivesNoConfigurationAndReadsNothing) {
  QORHYXStream whole;
  QORExtHYXReplay::StreamConfig(whole, nullptr);
  for (std::size_t cut = 0; cut < whole.GetSize(); ++cut) {
    QORHYXStream stream(Bytes(whole.GetBytes().begin(),
                              whole.GetBytes().begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(QORExtHYXReplay::UnStreamConfig(stream), nullptr) << cut;
    // After a refusal the stream must still stand at the start, even when part of the record could
    // be read.
    EXPECT_EQ(stream.Tell(), 0u);
  }
  // The first pair varies the form and the other two the level, below and above the accepted
  // range, so each check is tried on its own.
  for (auto [form, level] : {std::pair<std::int16_t, std::int32_t>{2, 1}, {1, -1}, {1, 999}}) {
    QORHYXStream stream;
    stream.WriteShort(form, "");
    stream.WriteLong(level, "");
    EXPECT_EQ(QORExtHYXReplay::UnStreamConfig(stream), nullptr) << form << " " << level;
    EXPECT_EQ(stream.Tell(), 0u);
  }
}

}  // namespace
