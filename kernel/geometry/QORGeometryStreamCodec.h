#pragma once
#include "system/QORHYXStream.h"

/// The geometry layer's codec of the record streams, installed with the first factory:
/// points, lines and NURBS curves, each as one block
///   long kind (1 point, 2 line, 3 NURBS curve), then
///   point: x, y, z;  line: A, B, start, end;
///   NURBS curve: degree, periodic, knot count, knots, multiplicities, rational flag,
///   pole count, poles (x, y, z each), weights when rational, start, end.
/// A block that cannot be read whole leaves the stream where it was.
class QOR_KERNEL_API QORGeometryStreamCodec final : public QORHYXStreamGeometryCodec {
 public:
  bool Write(QORHYXStream& ioStream, const QORGeoObject& iObject) const override;
  QORGeoObject* Read(QORHYXStream& ioStream) const override;
  static const QORGeometryStreamCodec& Instance();
  /// Installs the codec unless the streams have one.
  static void Install();
};
