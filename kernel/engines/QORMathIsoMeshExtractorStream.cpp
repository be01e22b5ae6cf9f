// The record of an iso-mesh extractor: its data, options and kernel, and whether it had
// run; the reader fits again.
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engines/QORMathIsoMeshExtractor.h"
#include "engines/QORMathIsoMeshExtractorState.h"
#include "engines/QORMathMarshExternSolElem.h"

#include "system/QORMathStream.h"

namespace {

constexpr const char* kRecordTag = "QORMathIsoMeshExtractor";
constexpr int kMaxElementDegree = 64;  // a larger degree is not a record of ours

}  // namespace

// The options a record holds, as read and before their setters judge them.
struct QORMathIsoMeshExtractor::RecordOptions {
  Options values;
  std::int32_t order = 0, closure = 0, optionI = 0, optionJ = 0, optionK = 0;
  std::int16_t optionD = 0;
  bool boxSet = false;
  double box[6] = {};
};

namespace {

using ElementHold =
    std::unique_ptr<QORMathMarshExternSolElem, void (*)(QORMathMarshExternSolElem*)>;

void ReleaseElement(QORMathMarshExternSolElem* iElement) {
  iElement->Release();
}

// The element's knots, its polynomial coefficients arc by arc, then its shifts, in the
// order of the record.
template <class Element, class Visit>
void ForEachElementDouble(Element& iElement, int iDegree, int iArcs, Visit&& iVisit) {
  for (int i = 0; i <= iArcs; ++i) iVisit(iElement.Knots()[i]);
  for (int i = 0; i < (iDegree + 1) * iArcs; ++i) iVisit(iElement.CoefPol()[i]);
  for (int i = 0; i < iArcs; ++i) iVisit(iElement.ShiftPol()[i]);
}

// A piecewise-polynomial element: its shape, refused when no writer of ours could have
// made it or when the bytes left cannot hold its arcs, then its numbers. Null when refused.
ElementHold ReadElement(QORMathStream& s) {
  ElementHold none(nullptr, &ReleaseElement);
  std::int32_t degree = -1, arcs = 0, minOrder = 0, type = 0;
  if (!s.ReadLong(degree, "") || !s.ReadLong(arcs, "") || !s.ReadLong(minOrder, "") ||
      !s.ReadLong(type, "") || degree < 0 || degree > kMaxElementDegree || arcs < 1 || type < 0 ||
      type >= QORMathMarshExternSolElem::kTypeEnergyCount)
    return none;
  // arcs + 1 knots, (degree + 1)·arcs coefficients and arcs shifts.
  const std::size_t doubles = static_cast<std::size_t>(arcs) * (degree + 3) + 1;
  if (doubles > s.GetBytesLeft() / sizeof(double)) return none;
  QORMathMarshExternSolElem* element = CreateQORMathMarshExternSolElemPWP(degree, arcs, minOrder);
  element->AddRef();
  ElementHold hold(element, &ReleaseElement);
  element->SetTypeEnergy(static_cast<QORMathMarshExternSolElem::TypeEnergy>(type));
  bool ok = true;
  ForEachElementDouble(*element, degree, arcs, [&](double& d) { ok = ok && s.ReadDouble(d, ""); });
  return ok ? std::move(hold) : std::move(none);
}

}  // namespace

std::array<double*, 13> QORMathIsoMeshExtractor::RecordedDoubles(Options& ioOptions) {
  Options& o = ioOptions;
  return {&o.thresholdLength, &o.characteristicLength,
          &o.anisotropyA,     &o.anisotropyB,
          &o.anglesDeg[0],    &o.anglesDeg[1],
          &o.anglesDeg[2],    &o.anisotropyX,
          &o.optionA,         &o.optionA2,
          &o.optionA3,        &o.optionB,
          &o.optionC};
}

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
  for (const double* d : RecordedDoubles(o)) ioStream.WriteDouble(*d, "");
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
    ForEachElementDouble(*e, e->GetDegree(), e->GetNbArcs(),
                         [&](double d) { ioStream.WriteDouble(d, ""); });
  }
  ioStream.WriteBoolean(_Field != nullptr, "");
  return 0;
}

// The record in the order Stream writes it; an extractor that had run fits again.
bool QORMathIsoMeshExtractor::ReadRecord(QORMathStream& s) {
  std::string tag;
  std::int16_t version = -1;
  if (!s.ReadString(tag, "") || tag != kRecordTag) return false;
  if (!s.ReadShort(version, "") || version != kRecordVersion) return false;
  RecordOptions options;
  if (!ReadPoints(s) || !ReadOptions(s, options) || !ApplyOptions(options) || !ReadKernel(s))
    return false;
  bool hadRun = false;
  if (!s.ReadBoolean(hadRun, "")) return false;
  if (hadRun) Run();
  return true;
}

// A count no larger than the bytes left can hold, then x, y, z and the value of each point.
bool QORMathIsoMeshExtractor::ReadPoints(QORMathStream& s) {
  constexpr std::size_t kPointBytes = 4 * sizeof(double);
  std::int32_t count = -1;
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
  return true;
}

// The options in the order of the record, none judged yet.
bool QORMathIsoMeshExtractor::ReadOptions(QORMathStream& s, RecordOptions& oRead) {
  Options& o = oRead.values;
  bool ok = s.ReadLong(oRead.order, "") && s.ReadDouble(o.valueTolerance, "") &&
            s.ReadBoolean(oRead.boxSet, "");
  for (double& b : oRead.box) ok = ok && s.ReadDouble(b, "");
  ok = ok && s.ReadLong(oRead.closure, "");
  for (double* d : RecordedDoubles(o)) ok = ok && s.ReadDouble(*d, "");
  return ok && s.ReadShort(oRead.optionD, "") && s.ReadLong(oRead.optionI, "") &&
         s.ReadLong(oRead.optionJ, "") && s.ReadLong(oRead.optionK, "") &&
         s.ReadBoolean(o.optionF, "") && s.ReadBoolean(o.optionG, "");
}

// Every option that has a setter goes through it, which refuses what it would refuse from
// a caller; the others are taken as they stand.
bool QORMathIsoMeshExtractor::ApplyOptions(const RecordOptions& iRead) {
  const Options& o = iRead.values;
  const double* box = iRead.box;
  _Options->optionD = static_cast<unsigned char>(iRead.optionD);
  _Options->optionI = iRead.optionI, _Options->optionJ = iRead.optionJ,
  _Options->optionK = iRead.optionK;
  _Options->optionF = o.optionF, _Options->optionG = o.optionG;
  return !(
      SetKernelOrder(iRead.order) ||
      (o.valueTolerance != 0.0 && SetValueTolerance(o.valueTolerance)) ||
      (iRead.boxSet && SetBox(QORMathBox({box[0], box[1], box[2]}, {box[3], box[4], box[5]}))) ||
      SetClosureMode(iRead.closure) || SetThresholdLength(o.thresholdLength) ||
      SetCharacteristicLength(o.characteristicLength) ||
      SetAnisotropy(o.anisotropyA, o.anisotropyB, o.anglesDeg[0], o.anglesDeg[1], o.anglesDeg[2],
                    o.anisotropyX) ||
      SetOptionA(o.optionA, o.optionA2, o.optionA3) || SetOptionB(o.optionB) ||
      SetOptionC(o.optionC));
}

// The kernel as installed: an element read here is held only until SetKernel takes its
// own reference.
bool QORMathIsoMeshExtractor::ReadKernel(QORMathStream& s) {
  bool installed = false, hasElement = false;
  double cf = 1.0, parameter = 0.0;
  if (!s.ReadBoolean(installed, "") || !s.ReadBoolean(hasElement, "") || !s.ReadDouble(cf, "") ||
      !s.ReadDouble(parameter, ""))
    return false;
  ElementHold element(nullptr, &ReleaseElement);
  if (hasElement && !(element = ReadElement(s))) return false;
  return !installed || SetKernel(element.get(), cf, parameter) == 0;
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
