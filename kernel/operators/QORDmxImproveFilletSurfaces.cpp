/*
 * Gives the abstract fillet-improvement operator its out-of-line destructor and its run-time class
 * record, which is built on the first request with the record of QORHYXVirtual as parent.
 */
#include "operators/QORDmxImproveFilletSurfaces.h"

QORDmxImproveFilletSurfaces::~QORDmxImproveFilletSurfaces() = default;

const QORHYXVirtualMetaClass& QORDmxImproveFilletSurfaces::ClassMetaClass() {
  static const QORHYXVirtualMetaClass meta("QORDmxImproveFilletSurfaces",
                                           &QORHYXVirtual::ClassMetaClass(),
                                           sizeof(QORDmxImproveFilletSurfaces));
  return meta;
}

const QORHYXVirtualMetaClass& QORDmxImproveFilletSurfaces::GetMetaClass() const {
  return ClassMetaClass();
}
