#pragma once
#include <cstddef>

#include "system/QORExport.h"

/// Plain files for debug output, reached through integer handles; 0 is no file.
using QORFileHandle = unsigned int;

/// Opens the file iName for writing: mode "w" creates it anew, "a" appends ("b" may
/// follow either; bytes are never translated).
/// @return 0 with *oHandle set; 1 with *oHandle = 0 when the file cannot be opened or
/// the mode is not a write mode.
QOR_KERNEL_API int QORFileOpen(const char* iName, const char* iMode, QORFileHandle* oHandle);

/// Writes the iLength bytes of iBuffer exactly as they are.
/// @return the number of bytes written; 0 for handle 0 or a closed file.
QOR_KERNEL_API std::size_t QORFileWrite(QORFileHandle iHandle, const void* iBuffer,
                                        std::size_t iLength);

/// Closes the file; the handle is no longer valid afterwards.
/// @return 0; 1 for an unknown handle or a failed flush.
QOR_KERNEL_API int QORFileClose(QORFileHandle iHandle);
