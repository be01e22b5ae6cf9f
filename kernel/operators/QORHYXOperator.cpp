/*
 * Provides the common base of the operators: construction draws a session number and takes a
 * reference on the configuration, which the destructor gives back. Run hands over to RunOperator,
 * where a derived class puts its work. The remaining methods give neutral answers, such as not
 * topological, not recordable and nothing to write.
 */
#include "operators/QORHYXOperator.h"

#include <new>

#include "geometry/QORGeoFactory.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
unsigned int NextSessionIdentifier() {
  // The increment comes before the return, so the first operator gets 1.
  static unsigned int last = 0;
  return ++last;
}
}  // namespace

// The factory's removal of an operator lives with the operators: deleting one needs its
// type, which the geometry below it must not include.
void QORGeoFactory::Remove(QORHYXOperator* iOperator) {
  delete iOperator;
}

QORExtGeoOperator::~QORExtGeoOperator() = default;

QORIJYXTopOperator::~QORIJYXTopOperator() = default;

QORHYXOperator::QORHYXOperator(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration)
    : _Factory(iFactory),
      _Configuration(iConfiguration),
      _SessionIdentifier(NextSessionIdentifier()) {
  QORSoftwareConfigurationAddRef(_Configuration);
}

// A literal nullptr would fit both pointer constructors equally well; this exact match settles the
// call as no configuration.
QORHYXOperator::QORHYXOperator(QORGeoFactory* iFactory, std::nullptr_t)
    : QORHYXOperator(iFactory, static_cast<QORSoftwareConfiguration*>(nullptr)) {}

// The extensible given here is kept by address and never enters _OwnedExtensible, so this class
// does not delete it.
QORHYXOperator::QORHYXOperator(QORGeoFactory* iFactory, QORExtGeoOperator* iExtensible)
    : _Factory(iFactory), _Extensible(iExtensible), _SessionIdentifier(NextSessionIdentifier()) {}

QORHYXOperator::~QORHYXOperator() {
  QORSoftwareConfigurationRelease(_Configuration);
}

const QORHYXVirtualMetaClass& QORHYXOperator::ClassMetaClass() {
  static const QORHYXVirtualMetaClass meta("QORHYXOperator", &QORHYXVirtual::ClassMetaClass(),
                                           sizeof(QORHYXOperator));
  return meta;
}

const QORHYXVirtualMetaClass& QORHYXOperator::GetMetaClass() const {
  return ClassMetaClass();
}

int QORHYXOperator::Run() {
  return RunOperator();
}

// An operator that does not override this reports kNotAvailable from Run.
int QORHYXOperator::RunOperator() {
  return kNotAvailable;
}

const QORString* QORHYXOperator::GetOperatorId() {
  return &_OperatorId;
}

QORSoftwareConfiguration* QORHYXOperator::GetSoftwareConfiguration() const {
  return _Configuration;
}

QORIJYXTopOperator* QORHYXOperator::IsTopological() {
  return nullptr;
}

// The extensible is made on first need and then reused. A failed allocation returns null, and the
// next call tries again.
QORExtGeoOperator* QORHYXOperator::RequireExtensible() {
  if (!_Extensible) {
    _OwnedExtensible.reset(new (std::nothrow) QORExtGeoOperator(this));
    _Extensible = _OwnedExtensible.get();
  }
  return _Extensible;
}

long QORHYXOperator::DumpObjects(unsigned int, QORechAttribute*, QORechSet*) {
  return 0;
}

QORExtHYXReplay* QORHYXOperator::IsRecordable(short& oRecordable, short& oSecond) {
  oRecordable = 0;
  oSecond = 0;
  return nullptr;
}

void QORHYXOperator::WriteInput(QORHYXStream&) {}

void QORHYXOperator::WriteOutput(QORHYXStream&) {}

// Nothing is read or compared here, so the answer is true whatever the stream holds.
bool QORHYXOperator::ValidateOutput(QORHYXStream&, QORHYXOutput&, int) {
  return true;
}

void QORHYXOperator::Dump(QORHYXOutput& oOutput) {
  const QORString* id = GetOperatorId();
  // A null identifier prints as empty text after the label.
  oOutput << "Operator : " << (id ? id->c_str() : "") << QORendl;
}

void QORHYXOperator::DumpOutput(QORHYXOutput&) {}

void QORHYXOperator::DumpOutput(QORHYXStream&, QORHYXOutput&, int) {}
