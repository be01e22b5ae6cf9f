/*
 * Carries the curve and measures of a smoothing run to a stream and back. Read takes the items in
 * exactly the order in which Write puts them, so a change to one needs the same change in the
 * other.
 */
#include "PlateFE/src/smoothing/QORPowerCurveSmoothOutput.h"

#include "geometry/QORCurve.h"
#include "geometry/QORGeoFactory.h"
#include "system/QORHYXStream.h"

namespace {

void WritePoint(QORHYXStream& ioStream, const std::array<double, 3>& iPoint) {
  ioStream.WriteDouble(iPoint.data(), 3, "");
}

}  // namespace

bool QORPowerCurveSmoothOutput::Write(QORHYXStream& ioStream) const {
  ioStream.WriteShort(kVersion, "");
  const QORGeoObject* object = curve;
  // Here 0 means success, whereas ReadGeometryK9 answers the number of objects read.
  if (!curve || ioStream.WriteGeometryK9(&object, 1) != 0) return false;
  ioStream.WriteDouble(maxDeviation, "");
  ioStream.WriteDouble(maxTangencyDeviation, "");
  ioStream.WriteDouble(meanDeviation, "");
  ioStream.WriteDouble(percentOk, "");
  WritePoint(ioStream, worstInput);
  WritePoint(ioStream, worstResult);
  return true;
}

QORPowerCurveSmoothOutput QORPowerCurveSmoothOutput::Read(QORHYXStream& ioStream) {
  QORPowerCurveSmoothOutput record;
  ioStream.ReadShort(record.version, "");
  QORGeoObject* object = nullptr;
  if (ioStream.ReadGeometryK9(&object, 1) == 1) {
    // The type test must precede the static_cast, which checks nothing itself.
    if (object->IsATypeOf(QORGeoType::kCurve))
      record.curve = static_cast<QORCurve*>(object);
    else
      QORDiscardRecordObject(object);
  }
  ioStream.ReadDouble(record.maxDeviation, "");
  ioStream.ReadDouble(record.maxTangencyDeviation, "");
  ioStream.ReadDouble(record.meanDeviation, "");
  ioStream.ReadDouble(record.percentOk, "");
  // A point is read whole or left at its default.
  ioStream.ReadDouble(record.worstInput.data(), 3, "");
  ioStream.ReadDouble(record.worstResult.data(), 3, "");
  return record;
}

void QORDiscardRecordObject(QORGeoObject* iObject) {
  // An object in a factory is removed through it; only one without a factory is released directly.
  if (QORGeoFactory* factory = iObject->GetFactory())
    factory->Remove(iObject);
  else
    iObject->Release();
}
