/*
 * Exercises the recorder's static switches, names and Save against a temporary folder. Fake
 * objects known only by their address go through a codec that writes each one's index as a long,
 * so a saved record can be read back and compared number by number. The recorder's settings and
 * the codec pointer are shared by the whole process, so the fixture sets the folder before each
 * test and resets everything after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/QORTestSupport.h"
#include "system/QORCX_NHYX.h"
#include "system/QORHYXOutput.h"
#include "system/QORHYXStream.h"

namespace {

// Stand-ins for geometric objects: the recorder only hands them to the codec, which here
// writes their index in kObjects without looking into them.
int kStandIns[3] = {};
const QORGeoObject* StandIn(int i) {
  return reinterpret_cast<const QORGeoObject*>(&kStandIns[i]);
}

class IndexCodec : public QORHYXStreamGeometryCodec {
 public:
  // Finds the object by address and writes its index. The false for a refused or unknown object is
  // what lets a test make Save fail partway through a list.
  bool Write(QORHYXStream& ioStream, const QORGeoObject& iObject) const override {
    for (int i = 0; i < 3; ++i)
      if (&iObject == StandIn(i)) {
        if (i == refused) return false;
        ioStream.WriteLong(i, "");
        return true;
      }
    return false;
  }
  QORGeoObject* Read(QORHYXStream&) const override { return nullptr; }
  // The default of -1 equals no index, so nothing is refused until a test sets it.
  int refused = -1;
};

class GeometryRecorder : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(_Folder);
    QORCX_NHYX::SetRecordDirectory(_Folder.c_str());
  }
  // Runs after the test body, when a codec declared there is already destroyed; clearing the
  // pointer keeps later code from reaching it.
  void TearDown() override {
    QORCX_NHYX::SwitchAllOff();
    QORCX_NHYX::SetRecordDirectory(nullptr);
    QORCX_NHYX::SetPrefixeName(nullptr);
    QORCX_NHYX::SetExtraName(nullptr);
    QORHYXStream::SetGeometryCodec(nullptr);
    std::filesystem::remove_all(_Folder);
  }
  static std::size_t FileCount(const std::filesystem::path& iFolder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(iFolder), {}));
  }
  // The process id keeps test runs going on at the same time from sharing, or removing, each
  // other's folder.
  const std::filesystem::path _Folder =
      std::filesystem::temp_directory_path() / ("QORCX_NHYXTest_" + std::to_string(::getpid()));
};

TEST_F(GeometryRecorder, OffUntilTheHostSwitchesATagOn) {
  EXPECT_EQ(QORCX_NHYX::GetDebug("QORGeoFilling", "", 0), nullptr);
  QORCX_NHYX::SwitchOn("QORGeoFilling");
  ASSERT_NE(QORCX_NHYX::GetDebug("QORGeoFilling", "", 0), nullptr);
  EXPECT_STREQ(QORCX_NHYX::GetDebug("QORGeoFilling", "other", 3), "QORGeoFilling");
  EXPECT_EQ(QORCX_NHYX::GetDebug("Bid", "", 0), nullptr);
  EXPECT_EQ(QORCX_NHYX::GetDebug(nullptr, "", 0), nullptr);
  QORCX_NHYX::SwitchOff("QORGeoFilling");
  EXPECT_EQ(QORCX_NHYX::GetDebug("QORGeoFilling", "", 0), nullptr);
}

TEST_F(GeometryRecorder, NamesComeFromTheHost) {
  QORCX_NHYX::SetRecordDirectory(nullptr);
  EXPECT_EQ(QORCX_NHYX::GetRecordDirectory(), ".");
  EXPECT_EQ(QORCX_NHYX::GetPrefixeName(), "");
  EXPECT_EQ(QORCX_NHYX::GetExtraName(), "");
  QORCX_NHYX::SetRecordDirectory("/tmp/records");
  QORCX_NHYX::SetPrefixeName("run7_");
  QORCX_NHYX::SetExtraName("case2_");
  EXPECT_EQ(QORCX_NHYX::GetRecordDirectory(), "/tmp/records");
  EXPECT_EQ(QORCX_NHYX::GetPrefixeName(), "run7_");
  EXPECT_EQ(QORCX_NHYX::GetExtraName(), "case2_");
}

TEST_F(GeometryRecorder, SavesTheListAsOneRecordInTheChosenFolder) {
  IndexCodec codec;
  QORHYXStream::SetGeometryCodec(&codec);
  QORCX_NHYX::SetPrefixeName("p_");
  QORCX_NHYX::SetExtraName("x_");
  // The null ends the list. Indices 2 then 0 are out of numeric order, so reading them back also
  // shows that the order of the list is kept.
  const QORGeoObject* objects[] = {StandIn(2), StandIn(0), nullptr};
  QORHYXOutput dump;
  qortest::TraceCapture lines(dump);
  ASSERT_EQ(QORCX_NHYX::Save(objects, "QORGeoFilling", &dump, 1), 0);

  const std::filesystem::path path = QORCX_NHYX::GetLastRecordPath();
  EXPECT_EQ(path.parent_path(), _Folder);
  const std::string name = path.filename().string();
  // rfind with position 0 matches only at the start, so the rest of the name is left open.
  EXPECT_EQ(name.rfind("p_x_QORGeoFilling_", 0), 0u) << name;
  EXPECT_EQ(lines.Text(), "Record saved in " + path.string() + "\n");

  std::ifstream in(path, std::ios::binary);
  QORHYXStream record(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
  std::int32_t count = 0, first = -1, second = -1;
  ASSERT_TRUE(record.ReadLong(count, ""));
  ASSERT_TRUE(record.ReadLong(first, ""));
  ASSERT_TRUE(record.ReadLong(second, ""));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
  // Nothing follows the count and the two indices: the closing null is neither counted nor
  // written.
  EXPECT_EQ(record.GetBytesLeft(), 0u);

  // Each record gets a file of its own; an empty tag names it "Record".
  ASSERT_EQ(QORCX_NHYX::Save(objects), 0);
  EXPECT_NE(QORCX_NHYX::GetLastRecordPath(), path.string());
  EXPECT_EQ(std::filesystem::path(QORCX_NHYX::GetLastRecordPath())
                .filename()
                .string()
                .rfind("p_x_Record_", 0),
            0u);
  EXPECT_EQ(FileCount(_Folder), 2u);
}

TEST_F(GeometryRecorder, NothingIsWrittenWhenObjectsCannotTravel) {
  const QORGeoObject* objects[] = {StandIn(0), StandIn(1), nullptr};
  EXPECT_EQ(QORCX_NHYX::Save(objects, "QORGeoFilling"), 666);  // no codec yet
  IndexCodec codec;
  // Object 0 is written before object 1 is refused, so this covers a failure after part of the
  // record exists; the file count below shows that none of it reaches the folder.
  codec.refused = 1;
  QORHYXStream::SetGeometryCodec(&codec);
  EXPECT_EQ(QORCX_NHYX::Save(objects, "QORGeoFilling"), 666);
  const QORGeoObject* none[] = {nullptr};
  EXPECT_EQ(QORCX_NHYX::Save(none), 1);
  EXPECT_EQ(QORCX_NHYX::Save(nullptr), 1);
  EXPECT_EQ(FileCount(_Folder), 0u);

  // This folder is never created. With the codec accepting every object again, the folder is the
  // only obstacle left, and the answer is 1 instead of 666.
  QORCX_NHYX::SetRecordDirectory((_Folder / "missing").c_str());
  codec.refused = -1;
  EXPECT_EQ(QORCX_NHYX::Save(objects, "QORGeoFilling"), 1);
}

}  // namespace
