#include "binding/QORIJYXOperator.h"

const QORHYXItfMetaClass& QORIJYXOperatorImpl::QORIJYXOperator_MetaClass() {
  static const QORHYXItfMetaClass meta(IID_QORIJYXOperator, QORHYXOperator::ClassMetaClass());
  return meta;
}
