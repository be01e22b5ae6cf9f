#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "system/QORFile.h"

namespace {

std::string ReadAll(const std::filesystem::path& iPath) {
  std::ifstream in(iPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class QORFileTest : public testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(_Path); }
  const std::filesystem::path _Path = std::filesystem::temp_directory_path() /
                                      ("QORFileTest_" + std::to_string(::getpid()) + ".txt");
};

TEST_F(QORFileTest, WritesBytesExactly) {
  const std::string text("ppc->Ord : 0  0\n\r\n\0end", 22);
  QORFileHandle handle = 0;
  ASSERT_EQ(QORFileOpen(_Path.c_str(), "w", &handle), 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(QORFileWrite(handle, text.data(), 11), 11u);
  EXPECT_EQ(QORFileWrite(handle, text.data() + 11, text.size() - 11), text.size() - 11);
  EXPECT_EQ(QORFileClose(handle), 0);
  EXPECT_EQ(ReadAll(_Path), text);

  // "w" starts the file anew; "a" appends.
  ASSERT_EQ(QORFileOpen(_Path.c_str(), "w", &handle), 0);
  QORFileWrite(handle, "x", 1);
  QORFileClose(handle);
  ASSERT_EQ(QORFileOpen(_Path.c_str(), "a", &handle), 0);
  QORFileWrite(handle, "y", 1);
  QORFileClose(handle);
  EXPECT_EQ(ReadAll(_Path), "xy");
}

TEST_F(QORFileTest, RefusalsGiveNoHandle) {
  QORFileHandle handle = 77;
  EXPECT_EQ(QORFileOpen("/nonexistent-folder/file.txt", "w", &handle), 1);
  EXPECT_EQ(handle, 0u);
  handle = 77;
  EXPECT_EQ(QORFileOpen(_Path.c_str(), "r", &handle), 1);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(QORFileOpen(nullptr, "w", &handle), 1);
  EXPECT_EQ(QORFileWrite(0, "abc", 3), 0u);
  EXPECT_EQ(QORFileClose(0), 1);

  ASSERT_EQ(QORFileOpen(_Path.c_str(), "w", &handle), 0);
  EXPECT_EQ(QORFileClose(handle), 0);
  EXPECT_EQ(QORFileWrite(handle, "abc", 3), 0u);  // closed
  EXPECT_EQ(QORFileClose(handle), 1);
}

}  // namespace
