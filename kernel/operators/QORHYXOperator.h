#pragma once
#include <cstddef>
#include <memory>

#include "system/QORExport.h"
#include "system/QORHYXVirtual.h"
#include "system/QORList.h"

class QORGeoFactory;  // defined by the geometry layer
class QORSoftwareConfiguration;
class QORHYXStream;
class QORHYXOutput;
class QORExtHYXReplay;  // the replay-factory base
class QORHYXOperator;

/// How an operator is run: at its creation, or by its caller once configured.
enum QORSkillValue : int {
  QORSkillRunAtCreation = 0,
  QORSkillRunByCaller = 1,
};

/// Whether an operator reports its warnings.
enum QORHYXWarning : int {
  QORHYXWarning_Silent = 0,
  QORHYXWarning_Report = 1,
};

/// The extensible part of an operator: what other libraries attach to it.
class QOR_KERNEL_API QORExtGeoOperator {
 public:
  explicit QORExtGeoOperator(QORHYXOperator* iOperator) noexcept : _Operator(iOperator) {}
  virtual ~QORExtGeoOperator();
  QORExtGeoOperator(const QORExtGeoOperator&) = delete;
  QORExtGeoOperator& operator=(const QORExtGeoOperator&) = delete;

  QORHYXOperator* GetOperator() const noexcept { return _Operator; }

 private:
  QORHYXOperator* _Operator;
};

/// A topological operator's interface; an operator that is one answers IsTopological
/// with itself.
class QOR_KERNEL_API QORIJYXTopOperator {
 public:
  virtual ~QORIJYXTopOperator();
};

/// What a dump of objects is given to fill; passed on only.
class QORechAttribute;
class QORechSet;

/// The base of every operator: a factory, a software configuration, an identity, a
/// warning mode, a result status and the hooks of record and replay.
///
/// The configuration given at construction is shared (a reference is taken and dropped
/// by the destructor); an extensible part given at construction is borrowed, one made
/// by RequireExtensible is owned.
class QOR_KERNEL_API QORHYXOperator : public QORHYXVirtual {
 public:
  QORHYXOperator(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration);
  QORHYXOperator(QORGeoFactory* iFactory, std::nullptr_t);
  QORHYXOperator(QORGeoFactory* iFactory, QORExtGeoOperator* iExtensible);
  ~QORHYXOperator() override;
  QORHYXOperator(const QORHYXOperator&) = delete;
  QORHYXOperator& operator=(const QORHYXOperator&) = delete;

  static const QORHYXVirtualMetaClass& ClassMetaClass();
  const QORHYXVirtualMetaClass& GetMetaClass() const override;

  /// Runs the operator. @return its result code; by default that of RunOperator.
  virtual int Run();

  /// The operator's name; "QORHYXOperator" unless set or overridden.
  virtual const QORString* GetOperatorId();
  void SetOperatorId(QORString iId) { _OperatorId = std::move(iId); }

  /// The host's interruption test, kept for the operator's long loops; null for none.
  using InterruptFunction = unsigned char (*)(int, int);
  void EnableInterrupt(InterruptFunction iFunction) noexcept { _Interrupt = iFunction; }
  InterruptFunction GetInterruptFunction() const noexcept { return _Interrupt; }

  /// The configuration the operator runs with; may be null.
  virtual QORSoftwareConfiguration* GetSoftwareConfiguration() const;
  /// Null unless the operator is topological.
  virtual QORIJYXTopOperator* IsTopological();

  QORGeoFactory* GetFactory() const noexcept { return _Factory; }
  void DefineFactory(QORGeoFactory* iFactory) noexcept { _Factory = iFactory; }

  /// A number proper to this operator among those of the process, from 1.
  unsigned int GetSessionIdentifier() const noexcept { return _SessionIdentifier; }

  QORHYXWarning GetWarningMode() const noexcept { return _WarningMode; }
  void SetWarningMode(QORHYXWarning iMode) noexcept { _WarningMode = iMode; }

  /// Two shorts of result status, 0 at first.
  void GetResultStatus(short& oFirst, short& oSecond) const noexcept {
    oFirst = _ResultStatus[0];
    oSecond = _ResultStatus[1];
  }
  void SetResultStatus(short iFirst, short iSecond) noexcept {
    _ResultStatus[0] = iFirst;
    _ResultStatus[1] = iSecond;
  }

  /// How many times this operator has been replayed; 0 for a live run.
  short GetNumberOfReplay() const noexcept { return _NumberOfReplay; }

  /// The extensible part, null when there is none.
  QORExtGeoOperator* GetExtensible() const noexcept { return _Extensible; }
  /// The extensible part, made (and owned) when there is none.
  /// @return null only when memory is exhausted.
  QORExtGeoOperator* RequireExtensible();

  /// Dumps the objects of the operator into a set; 0 by default (nothing to dump).
  virtual long DumpObjects(unsigned int iMode, QORechAttribute* iAttribute, QORechSet* iSet);

  // Record and replay. By default an operator is not recordable and its records are empty.
  /// @return the replay factory that can rebuild the operator, null when it cannot be
  /// recorded; oRecordable and oSecond are 1 when it can, else 0.
  virtual QORExtHYXReplay* IsRecordable(short& oRecordable, short& oSecond);
  /// Writes the input record.
  virtual void WriteInput(QORHYXStream& ioStream);
  /// Writes the output record; the base writes nothing, so a subclass record starts it.
  virtual void WriteOutput(QORHYXStream& ioStream);
  /// Compares the run with the recorded output iReference, reporting on oReport.
  /// @return true when they match; true by default.
  virtual bool ValidateOutput(QORHYXStream& iReference, QORHYXOutput& oReport, int iMode);
  /// Writes the operator's inputs as text: the base writes "Operator : <id>".
  virtual void Dump(QORHYXOutput& oOutput);
  /// Writes the outputs of the run as text; the base writes nothing.
  virtual void DumpOutput(QORHYXOutput& oOutput);
  /// Writes a recorded output as text; the base reads and writes nothing.
  virtual void DumpOutput(QORHYXStream& iReference, QORHYXOutput& oOutput, int iMode);

 protected:
  /// The work of Run. @return kNotAvailable unless a subclass runs something.
  virtual int RunOperator();

  void SetNumberOfReplay(short iCount) noexcept { _NumberOfReplay = iCount; }

  QORGeoFactory* _Factory = nullptr;

 private:
  QORSoftwareConfiguration* _Configuration = nullptr;
  QORExtGeoOperator* _Extensible = nullptr;
  std::unique_ptr<QORExtGeoOperator> _OwnedExtensible;
  QORString _OperatorId = "QORHYXOperator";
  InterruptFunction _Interrupt = nullptr;
  unsigned int _SessionIdentifier = 0;
  QORHYXWarning _WarningMode = QORHYXWarning_Silent;
  short _ResultStatus[2] = {0, 0};
  short _NumberOfReplay = 0;
};
