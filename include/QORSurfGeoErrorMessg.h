#pragma once
#include "QORMorvaneExport.h"
#include "system/QORSourcePath.h"

// The library's reports of a failed check or a missing pointer, on the trace channel.
// Each names the reporting source (module, "src", file stem) and line; QOR_HERE gives
// both. The error forms return their caller's code, so that a failing operation
// reports and returns in one statement:
//
//   return SurfGeoErrorMessg(" pas de surface ", kFailure, QOR_HERE);

/// Writes "****ERROR: <message>[ in file :<file>][ (l <line>)]" and a line end.
/// Nothing is written for a null message. A line of 0 or below is left out.
/// @return iCode.
QOR_MORVANE_API int SurfGeoErrorMessg(const char* iMessage, int iCode, const char* iFile,
                                      int iLine);

/// Writes "*** ERROR : Ptr null found in <file> at line <line>" and a line end;
/// nothing for a null file.
/// @return iCode.
QOR_MORVANE_API int staticErrorPtrNULL(const char* iFile, int iLine, int iCode);

/// Writes "*** WARNING : Ptr null found in [<file>] at line <line>" and a line end.
QOR_MORVANE_API void staticWarningPtrNULL(const char* iFile, int iLine);
