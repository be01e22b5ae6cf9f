#pragma once
#include "system/QORExport.h"

/// The name under which a source file reports: its module, "src" and its stem, so
/// ".../PlateFE/src/numerics/QORFESolver.cpp" reports as "PlateFE/src/QORFESolver" and
/// ".../kernel/math/QORMathPlane.cpp" as "kernel/src/QORMathPlane". The text is
/// interned: the pointer stays valid for the life of the process.
QOR_KERNEL_API const char* QORReportPath(const char* iFile);

/// The reporting place of the current statement, as (file, line) arguments.
#define QOR_HERE                                             \
  [] {                                                       \
    static const char* const path = QORReportPath(__FILE__); \
    return path;                                             \
  }(),                                                       \
      __LINE__
