#pragma once
#include <string>

#include "system/QORExport.h"

class QORGeoObject;
class QORHYXOutput;

/// The geometry recorder: debug dumps of intermediate geometry, by tag. Every tag is
/// off until the host switches it on; the records go to the folder the host chooses.
///
///   QORCX_NHYX::SetRecordDirectory("/tmp/fill");
///   QORCX_NHYX::SwitchOn("QORGeoFilling");
///
/// A dump asks `if (QORCX_NHYX::GetDebug("QORGeoFilling", "", 0))` and then Saves.
/// Process-wide state, not locked.
class QOR_KERNEL_API QORCX_NHYX {
 public:
  QORCX_NHYX() = delete;

  // The host's side.
  static void SwitchOn(const char* iTag);
  static void SwitchOff(const char* iTag);
  static void SwitchAllOff();
  static void SetRecordDirectory(const char* iDirectory);
  static void SetPrefixeName(const char* iPrefix);
  static void SetExtraName(const char* iExtra);

  // The dumps' side.
  /// The tag's name when the tag iTag is on; null when it is off. The second tag and the
  /// mode are accepted for the callers' sake and do not change the answer.
  static const char* GetDebug(const char* iTag, const char* iSubTag, int iMode);

  /// Saves the null-terminated list iObjects as one record file
  /// "<directory>/<prefix><extra><tag>_<n>.hyx" (tag "Record" when empty, n counting
  /// the records of the process from 1): a 32-bit count, then each object as a block of
  /// the stream's geometry codec. iDump, when given, receives one line naming the file.
  /// iMode is accepted for the callers' sake.
  /// @return 0 when saved; 1 for an empty list or a file that cannot be written; 666
  /// (nothing written) while no geometry codec is installed or an object refuses it.
  static int Save(const QORGeoObject* const* iObjects, const char* iTag = "",
                  QORHYXOutput* iDump = nullptr, int iMode = 1);

  /// The folder of the records; "." until the host chooses one.
  static std::string GetRecordDirectory();
  /// The start of every record name; empty at first.
  static std::string GetPrefixeName();
  /// A second part of the name, after the prefix; empty at first.
  static std::string GetExtraName();
  /// The path of the last record saved; empty before the first.
  static std::string GetLastRecordPath();
};
