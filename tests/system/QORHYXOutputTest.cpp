#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/QORTestSupport.h"
#include "system/QORHYXOutput.h"

namespace {

// Debug files are opened as (2, name, 0) and written with a chosen precision.
TEST(QORHYXOutput, WritesAFileWithTheChosenPrecision) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("QORHYXOutputTest_" + std::to_string(::getpid()) + ".txt");
  {
    QORHYXOutput file(2, path.c_str(), 0);
    ASSERT_TRUE(file.IsConnected());
    file.SetPrecision(12);
    file << " Mixed kernel Range = " << 1.0 / 3.0 << QORendl;
    file.SetPrecision(4);
    file << 2.0 / 3.0 << ' ' << 7 << QORendl;
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            " Mixed kernel Range = 0.333333333333\n0.6667 7\n");
  std::filesystem::remove(path);

  QORHYXOutput missing(2, "/nonexistent-folder/x.txt", 0);
  EXPECT_FALSE(missing.IsConnected());
  missing << "ignored" << 1.0 << QORendl;  // an unconnected output swallows everything
}

TEST(QORHYXOutput, StatisticsAreSeparateFromTheTrace) {
  ASSERT_NE(&QORHYXOutput::GetOut(), &QORHYXOutput::GetStatistics());
  qortest::TraceCapture trace;
  qortest::TraceCapture statistics(QORHYXOutput::GetStatistics());
  QORHYXOutput::GetOut() << "trace" << QORendl;
  QORHYXOutput::GetStatistics() << "stat" << QORendl;
  EXPECT_EQ(trace.Text(), "trace\n");
  EXPECT_EQ(statistics.Text(), "stat\n");
}

TEST(TraceCapture, PutsTheEarlierConnectionBack) {
  std::ostringstream host;
  QORHYXOutput channel;
  channel.Connect(&host);
  {
    qortest::TraceCapture capture(channel);
    channel << "captured";
  }
  channel << "host";
  EXPECT_EQ(host.str(), "host");
}

}  // namespace
