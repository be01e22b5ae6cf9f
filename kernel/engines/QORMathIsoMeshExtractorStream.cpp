// The record of an iso-mesh extractor: its data, options and kernel, and whether it had
// run; the reader fits again.
#include <cstdint>
#include <memory>
#include <new>

#include "engines/QORMathIsoMeshExtractor.h"
#include "engines/QORMathIsoMeshExtractorState.h"
#include "engines/QORMathMarshExternSolElem.h"

#include "system/QORMathStream.h"

namespace {

constexpr const char* kRecordTag = "QORMathIsoMeshExtractor";
constexpr int kMaxElementDegree = 64;  // a larger degree is not a record of ours

}  // namespace

int QORMathIsoMeshExtractor::Stream(QORMathStream& ioStream, unsigned char) {
  Options& o = *_Options;
  ioStream.WriteString(kRecordTag, "");
  ioStream.WriteShort(kRecordVersion, "");
  ioStream.WriteLong(static_cast<std::int32_t>(_Points.size()), "");
  for (std::size_t i = 0; i < _Points.size(); ++i) {
    ioStream.WriteDouble(_Points[i].GetX(), "");
    ioStream.WriteDouble(_Points[i].GetY(), "");
    ioStream.WriteDouble(_Points[i].GetZ(), "");
    ioStream.WriteDouble(_Values[i], "");
  }
  ioStream.WriteLong(o.order, "");
  ioStream.WriteDouble(o.valueTolerance, "");
  ioStream.WriteBoolean(!o.box.IsEmpty(), "");
  for (const QORMathPoint& corner : {o.box.GetLow(), o.box.GetHigh()})
    for (int a = 0; a < 3; ++a) ioStream.WriteDouble(corner[a], "");
  ioStream.WriteLong(o.closure, "");
  for (double d : {o.thresholdLength, o.characteristicLength, o.anisotropyA, o.anisotropyB,
                   o.anglesDeg[0], o.anglesDeg[1], o.anglesDeg[2], o.anisotropyX, o.optionA,
                   o.optionA2, o.optionA3, o.optionB, o.optionC})
    ioStream.WriteDouble(d, "");
  ioStream.WriteShort(o.optionD, "");
  for (int i : {o.optionI, o.optionJ, o.optionK}) ioStream.WriteLong(i, "");
  ioStream.WriteBoolean(o.optionF, "");
  ioStream.WriteBoolean(o.optionG, "");

  const Kernel& k = *_Kernel;
  ioStream.WriteBoolean(k.installed, "");
  ioStream.WriteBoolean(k.element != nullptr, "");
  ioStream.WriteDouble(k.cf, "");
  ioStream.WriteDouble(k.parameter, "");
  if (const QORMathMarshExternSolElem* e = k.element) {
    ioStream.WriteLong(e->GetDegree(), "");
    ioStream.WriteLong(e->GetNbArcs(), "");
    ioStream.WriteLong(e->GetMinEnergyOrder(), "");
    ioStream.WriteLong(e->GetTypeEnergy(), "");
    const int arcs = e->GetNbArcs();
    for (int i = 0; i <= arcs; ++i) ioStream.WriteDouble(e->Knots()[i], "");
    for (int i = 0; i < (e->GetDegree() + 1) * arcs; ++i) ioStream.WriteDouble(e->CoefPol()[i], "");
    for (int i = 0; i < arcs; ++i) ioStream.WriteDouble(e->ShiftPol()[i], "");
  }
  ioStream.WriteBoolean(_Field != nullptr, "");
  return 0;
}

bool QORMathIsoMeshExtractor::ReadRecord(QORMathStream& s) {
  std::string tag;
  std::int16_t version = -1;
  std::int32_t count = -1;
  if (!s.ReadString(tag, "") || tag != kRecordTag) return false;
  if (!s.ReadShort(version, "") || version != kRecordVersion) return false;
  constexpr std::size_t kPointBytes = 4 * sizeof(double);
  if (!s.ReadLong(count, "") || count < 0 ||
      static_cast<std::size_t>(count) > s.GetBytesLeft() / kPointBytes)
    return false;
  _Points.resize(count);
  _Values.resize(count);
  for (std::int32_t i = 0; i < count; ++i) {
    double x = 0, y = 0, z = 0;
    if (!s.ReadDouble(x, "") || !s.ReadDouble(y, "") || !s.ReadDouble(z, "") ||
        !s.ReadDouble(_Values[i], ""))
      return false;
    _Points[i] = QORMathPoint(x, y, z);
  }
  Options o;
  std::int32_t order = 0, closure = 0, optionI = 0, optionJ = 0, optionK = 0;
  std::int16_t optionD = 0;
  bool boxSet = false;
  double box[6] = {};
  bool ok =
      s.ReadLong(order, "") && s.ReadDouble(o.valueTolerance, "") && s.ReadBoolean(boxSet, "");
  for (double& b : box) ok = ok && s.ReadDouble(b, "");
  ok = ok && s.ReadLong(closure, "");
  for (double* d : {&o.thresholdLength, &o.characteristicLength, &o.anisotropyA, &o.anisotropyB,
                    &o.anglesDeg[0], &o.anglesDeg[1], &o.anglesDeg[2], &o.anisotropyX, &o.optionA,
                    &o.optionA2, &o.optionA3, &o.optionB, &o.optionC})
    ok = ok && s.ReadDouble(*d, "");
  ok = ok && s.ReadShort(optionD, "") && s.ReadLong(optionI, "") && s.ReadLong(optionJ, "") &&
       s.ReadLong(optionK, "") && s.ReadBoolean(o.optionF, "") && s.ReadBoolean(o.optionG, "");
  if (!ok) return false;
  // Every option goes through its setter, which refuses what it would refuse from a caller.
  _Options->optionD = static_cast<unsigned char>(optionD);
  _Options->optionI = optionI, _Options->optionJ = optionJ, _Options->optionK = optionK;
  _Options->optionF = o.optionF, _Options->optionG = o.optionG;
  if (SetKernelOrder(order) || (o.valueTolerance != 0.0 && SetValueTolerance(o.valueTolerance)) ||
      (boxSet && SetBox(QORMathBox({box[0], box[1], box[2]}, {box[3], box[4], box[5]}))) ||
      SetClosureMode(closure) || SetThresholdLength(o.thresholdLength) ||
      SetCharacteristicLength(o.characteristicLength) ||
      SetAnisotropy(o.anisotropyA, o.anisotropyB, o.anglesDeg[0], o.anglesDeg[1], o.anglesDeg[2],
                    o.anisotropyX) ||
      SetOptionA(o.optionA, o.optionA2, o.optionA3) || SetOptionB(o.optionB) ||
      SetOptionC(o.optionC))
    return false;

  bool installed = false, hasElement = false, hadRun = false;
  double cf = 1.0, parameter = 0.0;
  if (!s.ReadBoolean(installed, "") || !s.ReadBoolean(hasElement, "") || !s.ReadDouble(cf, "") ||
      !s.ReadDouble(parameter, ""))
    return false;
  QORMathMarshExternSolElem* element = nullptr;
  if (hasElement) {
    std::int32_t degree = -1, arcs = 0, minOrder = 0, type = 0;
    if (!s.ReadLong(degree, "") || !s.ReadLong(arcs, "") || !s.ReadLong(minOrder, "") ||
        !s.ReadLong(type, "") || degree < 0 || degree > kMaxElementDegree || arcs < 1 || type < 0 ||
        type >= QORMathMarshExternSolElem::kTypeEnergyCount)
      return false;
    const std::size_t doubles = static_cast<std::size_t>(arcs) * (degree + 3) + 1;
    if (doubles > s.GetBytesLeft() / sizeof(double)) return false;
    element = CreateQORMathMarshExternSolElemPWP(degree, arcs, minOrder);
    element->AddRef();
    std::unique_ptr<QORMathMarshExternSolElem, void (*)(QORMathMarshExternSolElem*)> hold(
        element, [](QORMathMarshExternSolElem* e) { e->Release(); });
    element->SetTypeEnergy(static_cast<QORMathMarshExternSolElem::TypeEnergy>(type));
    for (int i = 0; i <= arcs; ++i) ok = ok && s.ReadDouble(element->Knots()[i], "");
    for (int i = 0; i < (degree + 1) * arcs; ++i)
      ok = ok && s.ReadDouble(element->CoefPol()[i], "");
    for (int i = 0; i < arcs; ++i) ok = ok && s.ReadDouble(element->ShiftPol()[i], "");
    if (!ok) return false;
    if (installed && SetKernel(element, cf, parameter)) return false;
  } else if (installed && SetKernel(nullptr, cf, parameter)) {
    return false;
  }
  if (!s.ReadBoolean(hadRun, "")) return false;
  if (hadRun) Run();
  return true;
}

QORMathIsoMeshExtractor* QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(
    QORMathStream& ioStream) {
  try {
    std::unique_ptr<QORMathIsoMeshExtractor> extractor(new QORMathIsoMeshExtractor());
    if (!extractor->ReadRecord(ioStream)) return nullptr;
    return extractor.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
