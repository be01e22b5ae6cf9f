#pragma once
// Fatal preconditions on pointers, reported as "AssertionFailed:NULL!=<name>"; and the
// checks of what the data made, whose failure is the operation's own.
#include "system/QORError.h"
#include "system/QORSourcePath.h"

#define QOR_REQUIRE_NAMED(condition, text) \
  ((condition) ? static_cast<void>(0)      \
               : QORFatalError("AssertionFailed:" text, QORReportPath(__FILE__), __LINE__))
#define QOR_REQUIRE_NOT_NULL(pointer) QOR_REQUIRE_NAMED((pointer) != nullptr, "NULL!=" #pointer)

/// A result that the data or the memory may fail to give (a distance operator on points
/// that are no numbers, an approximation, an allocation) is no broken precondition: its
/// absence raises a kernel error, which the error frame at the door of the exported
/// operation turns into that operation's failure code.
#define QOR_REQUIRE_MADE(condition, text) \
  ((condition) ? static_cast<void>(0)     \
               : QORError("Failed:" text).Throw(QORReportPath(__FILE__), __LINE__))
