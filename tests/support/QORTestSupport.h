#pragma once
#include <sstream>
#include <string>

#include "system/QORHYXOutput.h"

namespace qortest {

/// Connects a channel to a string for the life of the object, and puts the earlier
/// connection back afterwards: `TraceCapture trace; ...; EXPECT_EQ(trace.Text(), "...");`
class TraceCapture {
 public:
  explicit TraceCapture(QORHYXOutput& ioChannel = QORHYXOutput::GetOut());
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::string Text() const { return _Text.str(); }
  void Clear() { _Text.str({}); }

 private:
  QORHYXOutput& _Channel;
  std::ostream* _Previous;
  std::ostringstream _Text;
};

}  // namespace qortest
