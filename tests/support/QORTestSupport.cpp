/*
 * Remembers the channel's earlier stream before connecting its own text, then reconnects it on
 * destruction.
 */
#include "support/QORTestSupport.h"

namespace qortest {

TraceCapture::TraceCapture(QORHYXOutput& ioChannel)
    : _Channel(ioChannel), _Previous(ioChannel.GetStream()) {
  _Channel.Connect(&_Text);
}

TraceCapture::~TraceCapture() {
  _Channel.Connect(_Previous);
}

}  // namespace qortest
