#pragma once
#include "system/QORError.h"
#include "system/QORSourcePath.h"

/// A precondition whose failure ends the process with "AssertionFailed:<text>", for the
/// checks whose text is part of the behaviour and does not read as the C++ condition.
#define QOR_REQUIRE_AS(condition, text) \
  ((condition) ? static_cast<void>(0)   \
               : QORFatalError("AssertionFailed:" text, QORReportPath(__FILE__), __LINE__))
