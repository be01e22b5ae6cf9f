#pragma once
#include "binding/QORHYXVirtualItf.h"
#include "binding/QORInterfaceIds.h"
#include "operators/QORHYXOperator.h"
#include "system/QORExport.h"

/// The interface of an operator (a QORHYXOperator): what every operator interface offers
/// before its own operations.
class QOR_KERNEL_API QORIJYXOperator : public QORHYXVirtualItf {
 public:
  ~QORIJYXOperator() override;

  virtual int Run() = 0;
  virtual QORGeoFactory* GetFactory() const = 0;
  virtual const QORString* GetOperatorId() = 0;
  virtual void SetOperatorId(QORString iId) = 0;
  virtual void EnableInterrupt(unsigned char (*iFunction)(int, int)) = 0;
  virtual QORSoftwareConfiguration* GetSoftwareConfiguration() const = 0;
  /// This interface when the operator is topological; else null.
  virtual QORIJYXTopOperator* IsTopological() = 0;
  virtual void DefineFactory(QORGeoFactory* iFactory) = 0;
  virtual unsigned int GetSessionIdentifier() = 0;
  virtual void SetWarningMode(QORHYXWarning iMode) = 0;
  virtual QORHYXWarning GetWarningMode() = 0;
  virtual void GetResultStatus(short& oFirst, short& oSecond) const = 0;
  virtual void SetResultStatus(short iFirst, short iSecond) = 0;
  virtual short GetNumberOfReplay() = 0;
  /// The operator's extensible part; with iCreate, made when it has none, else null then.
  virtual QORExtGeoOperator* GetExtensible(unsigned char iCreate) const = 0;
  virtual long DumpObjects(unsigned int iMode, QORechAttribute* iAttribute, QORechSet* iSet) = 0;
};

/// The kernel's side of operator interfaces.
class QOR_KERNEL_API QORIJYXOperatorImpl {
 public:
  QORIJYXOperatorImpl() = delete;
  /// The meta-class of QORIJYXOperator, over QORHYXOperator: the interface that every
  /// operator interface extends.
  static const QORHYXItfMetaClass& QORIJYXOperator_MetaClass();
};
