#pragma once
// Fatal preconditions on pointers, reported as "AssertionFailed:NULL!=<name>".
#include "system/QORError.h"
#include "system/QORSourcePath.h"

#define QOR_REQUIRE_NAMED(condition, text) \
  ((condition) ? static_cast<void>(0)      \
               : QORFatalError("AssertionFailed:" text, QORReportPath(__FILE__), __LINE__))
#define QOR_REQUIRE_NOT_NULL(pointer) QOR_REQUIRE_NAMED((pointer) != nullptr, "NULL!=" #pointer)
