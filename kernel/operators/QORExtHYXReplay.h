#pragma once
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"
#include "system/QORList.h"
#include "system/QORMetaObject.h"

class QORHYXStream;
class QORSoftwareConfiguration;

/// The base of replay factories. For a recordable operator the kernel asks its replay
/// factory which operators it can rebuild and which library holds their loaders; the
/// records themselves are written and read by the operator, with the factory's help for
/// the software configuration.
///
/// Counted: the creator holds the first reference.
class QOR_KERNEL_API QORExtHYXReplay : public QORBaseUnknown {
 public:
  QORExtHYXReplay() = default;

  /// oLibrary = a new buffer (delete[] by the caller) holding the name of the library
  /// whose loader rebuilds the operator iOperatorName; null when the factory knows none.
  virtual void GetSharedlibOfOperator(const char* iOperatorName, char*& oLibrary);
  /// Appends the names of the operators this factory rebuilds to ioNames.
  /// @return 0.
  virtual long GetAvailableOperators(QORListValQORString& ioNames);

  /// The meta-object of the replay-factory base, over which factories build theirs.
  static const QORMetaObject& MetaObject();
  const QORMetaObject* GetMetaObject() const override { return &MetaObject(); }

  /// Writes the configuration's level, that the replayed run be gated as the recorded
  /// one was; a null configuration writes the process-wide level.
  static void StreamConfig(QORHYXStream& ioStream, const QORSoftwareConfiguration* iConfig);
  /// A new configuration (one reference, the caller's) forced to the recorded level;
  /// null, the read position unchanged, when the stream holds no configuration record
  /// or one of an unknown form or level.
  static QORSoftwareConfiguration* UnStreamConfig(QORHYXStream& ioStream);

 protected:
  ~QORExtHYXReplay() override;
};
