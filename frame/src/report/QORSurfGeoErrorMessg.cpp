/*
 * Writes error and warning lines on the trace channel. The two functions that take a code return
 * it unchanged, printed or not, so a caller can report and return in one statement.
 */
#include "QORSurfGeoErrorMessg.h"

#include "system/QORHYXOutput.h"

// Each piece is its own insertion on the trace channel, in the order of the line.

int SurfGeoErrorMessg(const char* iMessage, int iCode, const char* iFile, int iLine) {
  if (!iMessage) return iCode;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  out << "****ERROR: " << iMessage;
  if (iFile) out << " in file :" << iFile;
  // A line of 0 or less is left out; 12 gives " (l 12)".
  if (iLine > 0) out << " (l " << iLine << ")";
  out << QORendl;
  return iCode;
}

int staticErrorPtrNULL(const char* iFile, int iLine, int iCode) {
  if (!iFile) return iCode;
  QORHYXOutput::GetOut() << "*** ERROR : Ptr null found in " << iFile << " at line " << iLine
                         << QORendl;
  return iCode;
}

void staticWarningPtrNULL(const char* iFile, int iLine) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  out << "*** WARNING : Ptr null found in ";
  if (iFile) out << iFile;
  out << " at line " << iLine << QORendl;
}
