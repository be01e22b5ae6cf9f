#include "support/QORTestSupport.h"

namespace qortest {

TraceCapture::TraceCapture(QORHYXOutput& ioChannel) : _Channel(ioChannel) { _Channel.Connect(&_Text); }

TraceCapture::~TraceCapture() { _Channel.Connect(nullptr); }

}  // namespace qortest
