/*
 * Wraps a kernel extractor that builds an implicit field from points and values, and guards the
 * order in which it is used. Settings go straight to the kernel extractor, except the kernel's
 * type, range, parameter and order, which are kept here and applied when Run starts. Run sets up
 * the kernel and computes the field; Extract, ExtractIsoThickness, GetOutput and
 * GetImplicitFunction refuse until a Run has succeeded. A record can be written and read back,
 * after which Run is needed again. Calls that may raise an error go through an error frame, which
 * turns it into a plain answer.
 */
#include "PlateFE/src/implicit/QORGeoIsoMeshExtractorImp.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "PlateFE/src/implicit/QORImplicitKernel.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathIsoMeshExtractor.h"
#include "engines/QORMathMarshExternSolElem.h"
#include "system/QORCX_NHYX.h"
#include "system/QORDebug.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORMathStream.h"
#include "system/QORStatus.h"

namespace {

constexpr int kDebugPrecision = 12;

int gDebugFileCount = 0;  // the debug files of the process are numbered from 1

}  // namespace

QORGeoIsoMeshExtractor::~QORGeoIsoMeshExtractor() = default;

// The kernel extractor is created inside the frame along with its wrapper, so an error in either
// ends as a null result. The caller owns the object returned.
QORGeoIsoMeshExtractor* QORGeoIsoMeshExtractor::GeoIsoMeshExtractor(QORMathPoint* iPoints,
                                                                    double* iValues, int iNb,
                                                                    const QORTolerance* iTol) {
  return QORCallInFrame(
      static_cast<QORGeoIsoMeshExtractor*>(nullptr), [&]() -> QORGeoIsoMeshExtractor* {
        return new QORGeoIsoMeshExtractorImp(
            iTol, QORMathIsoMeshExtractor::MathIsoMeshExtractor(iPoints, iValues, iNb));
      });
}

QORGeoIsoMeshExtractor* QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(QORMathStream& ioStream) {
  const std::size_t start = ioStream.Tell();
  std::string tag;
  if (!ioStream.ReadString(tag, "")) return nullptr;
  if (tag != QORGeoIsoMeshExtractorImp::kRecordTag) return nullptr;
  // The tag was read only to recognise the record. Reset and Advance bring the stream back to
  // where the record starts, because Read expects to meet the tag itself.
  ioStream.Reset();
  ioStream.Advance(start);
  return QORCallInFrame(
      static_cast<QORGeoIsoMeshExtractor*>(nullptr), [&ioStream]() -> QORGeoIsoMeshExtractor* {
        // Built empty, without tolerance or kernel extractor; Read fills in the latter. The
        // unique_ptr frees the object if Read throws, and ownership passes to the caller only at
        // release.
        auto extractor = std::make_unique<QORGeoIsoMeshExtractorImp>(nullptr, nullptr);
        extractor->Read(ioStream);
        return extractor.release();
      });
}

QORGeoIsoMeshExtractorImp::QORGeoIsoMeshExtractorImp(const QORTolerance* iTol,
                                                     QORMathIsoMeshExtractor* iExtractor)
    : _Tolerance(iTol), _Extractor(iExtractor) {}

// The tolerance is borrowed, so its pointer is cleared and not deleted, while _Extractor is freed
// by its unique_ptr. The destructor has to stand in this file, where QORMathIsoMeshExtractor and
// QORHYXOutput are complete types.
QORGeoIsoMeshExtractorImp::~QORGeoIsoMeshExtractorImp() {
  _Tolerance = nullptr;
}

// Takes the parts in the order Stream writes them: tag, version, then the kernel extractor's own
// record. On a foreign tag the stream returns to its starting position, so that another reader can
// try it; on a bad version it stays after what was read.
int QORGeoIsoMeshExtractorImp::Read(QORMathStream& ioStream) {
  const std::size_t start = ioStream.Tell();
  std::string tag;
  if (!ioStream.ReadString(tag, "")) return 100;
  if (tag != kRecordTag) {
    ioStream.Reset();
    ioStream.Advance(start);
    return 100;
  }
  std::int16_t version = -1;
  if (!ioStream.ReadShort(version, "") || version != kRecordVersion) return 200;
  // A field computed before the read does not belong to the extractor about to be loaded, so
  // extraction stays refused until the next Run.
  _RunSucceeded = false;
  _Extractor.reset(QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(ioStream));
  return 0;
}

// Without a kernel extractor nothing is written, not even the tag. The kernel type, range,
// parameter and order kept in this class are no part of the record.
int QORGeoIsoMeshExtractorImp::Stream(QORMathStream& ioStream, unsigned char iFlag) {
  if (!_Extractor) return kNotAvailable;
  return QORCallInFrame(kNotAvailable, [&] {
    ioStream.WriteString(kRecordTag, "");
    ioStream.WriteShort(kRecordVersion, "");
    _Extractor->Stream(ioStream, iFlag);
    return 0;
  });
}

// A run that fails, before the kernel's run or in it, leaves no field to extract from: an
// earlier run's field is not this run's result.
int QORGeoIsoMeshExtractorImp::Run() {
  _RunSucceeded = false;
  const int code = QORCallInFrame(kNotAvailable, [this] { return RunUnframed(); });
  // Both conditions matter: the code must be 0 and a kernel extractor must exist, since the
  // extraction methods rely on this flag before they use the field.
  _RunSucceeded = code == 0 && _Extractor;
  return code;
}

// Dumps the input first, then applies the kernel and its order, and only then runs the kernel
// extractor, which needs both settings in place. The first code that is not 0 ends the run.
// DebugDump's answer is ignored: a run does not depend on its debug files.
int QORGeoIsoMeshExtractorImp::RunUnframed() {
  int result = kNotAvailable;
  DebugDump();
  // Closes the first debug file on each way out of the method, early returns and exceptions
  // included. The second file is left open because Extract and ExtractIsoThickness write to it
  // later.
  struct CloseFirstFile {
    std::unique_ptr<QORHYXOutput>& file;
    ~CloseFirstFile() { file.reset(); }
  } closing{_DebugStream};
  if (_KernelType > kDefault) {
    if (const int code = CreateKernel(); code != 0) return code;
  }
  // SetKernelOrder accepts 2 and 3 alone, so 3 is the one order passed on here.
  if (_KernelOrder != 2 && _Extractor) {
    if (const int code = _Extractor->SetKernelOrder(_KernelOrder); code != 0) return code;
  }
  if (_Extractor) result = _Extractor->Run();
  return result;
}

// Turns the stored kernel choice into a SetKernel call. The size of the data and the stored range
// give the normalisation cf, so the points must already be in the kernel extractor. A null element
// selects the asymptotic kernel with its parameter; the mixed kernel needs an element of its own
// and passes 0 as parameter.
int QORGeoIsoMeshExtractorImp::CreateKernel() {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  bool mixed = _KernelType == kMixed;
  // This variable has the last word: even a mixed kernel forced by QORImplicit_MixedKernel in
  // SetAsymptoticKernel becomes asymptotic here. The parameter used is then whatever
  // _KernelParameter holds, 0 if none was given.
  if (QORMathDebug::_isSetEnv("QORImplicit_AsymptoticKernel")) {
    mixed = false;
    out << "Force AsymptoticKernel" << QORendl;
  }
  if (!_Extractor) return kNotAvailable;
  double size = 0.0;
  QORMathPoint centre;
  if (const int code = _Extractor->GetSizeAndCenter(size, centre); code != 0) return code;
  const double cf = QORImplicitKernelCf(size, _KernelRange);
  if (!mixed) {
    out << " Load of asymptotic Kernel with Cf Normalisation = " << cf << " CParameter"
        << _KernelParameter << QORendl;
    return _Extractor->SetKernel(nullptr, cf, _KernelParameter);
  }
  out << " Creation of mixed Kernel with Cf Normalisation = " << cf << QORendl;
  QORMathMarshExternSolElem* element = QORImplicitMixedElement(_Tolerance);
  if (!element) return kNotAvailable;
  const int result = _Extractor->SetKernel(element, cf, 0.0);
  // Gives up this method's own reference to the element, whether SetKernel accepted it or not.
  element->Release();
  return result;
}

// Does nothing unless the debug switch is on, and only then takes a new number. The first dump of
// the process writes files ending in 1.txt and Generate_1.txt; both names share the number, so the
// input and the later extractions of one run can be matched.
int QORGeoIsoMeshExtractorImp::DebugDump() {
  if (!_Extractor) return kNotAvailable;
  if (!QORCX_NHYX::GetDebug("Bid", "", 0)) return 0;
  const std::string number = std::to_string(++gDebugFileCount);
  const std::string base = QORImplicitDebugBase("QORGeoIsoMeshExtractor");
  const std::string first = base + number + ".txt", second = base + "Generate_" + number + ".txt";
  QORHYXOutput& out = QORHYXOutput::GetOut();
  out << "Stream of debug hyxm at " << first << QORendl;
  _DebugStream = std::make_unique<QORHYXOutput>(2, first.c_str(), 0);
  _DebugStream->SetPrecision(kDebugPrecision);
  QORHYXOutput& file = *_DebugStream;
  // Written before CreateKernel runs, so this heading names the kernel stored by the setters.
  if (_KernelType == kMixed)
    file << " Mixed kernel Range = " << _KernelRange;
  else if (_KernelType == kAsymptotic)
    file << " Asymptotic kernel Range = " << _KernelRange << " Parameter = " << _KernelParameter;
  else if (_KernelOrder == 3)
    file << " Tri Harmonic Kernel ";
  else
    file << " Bi Harmonic Kernel ";
  file << QORendl;
  _Extractor->Dump(file, true);
  out << "Stream of debug hyx (bis) at " << second << QORendl;
  // Replaces the stream of an earlier run, which closes that file; extractions are then logged
  // under the new number.
  _DebugStreamBis = std::make_unique<QORHYXOutput>(2, second.c_str(), 0);
  return 0;
}

int QORGeoIsoMeshExtractorImp::SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2,
                                             double iAngle3, double iX) {
  if (!_Extractor) return kNotAvailable;
  // The kernel extractor takes a ratio in place of iA: iA = 2 and iB = 6 send 3 and 6. An iA of
  // zero or less cannot serve as divisor, and the ratio is then 1.
  return _Extractor->SetAnisotropy(iA <= 0.0 ? 1.0 : iB / iA, iB, iAngle1, iAngle2, iAngle3, iX);
}

int QORGeoIsoMeshExtractorImp::SetValueTolerance(double iTolerance) {
  return _Extractor ? _Extractor->SetValueTolerance(iTolerance) : kNotAvailable;
}

int QORGeoIsoMeshExtractorImp::SetDefaultOptions(const double& iCellSize, double iSecond,
                                                 double iThird) {
  if (!_Extractor) return kNotAvailable;
  // Both options are set in any case; the answer is the sum of their codes, 0 when both give 0.
  return _Extractor->SetOptionA(iCellSize, iSecond, iThird) + _Extractor->SetOptionB(0.1);
}

int QORGeoIsoMeshExtractorImp::SetOptionB(double iValue) {
  return _Extractor ? _Extractor->SetOptionB(iValue) : kNotAvailable;
}
int QORGeoIsoMeshExtractorImp::SetOptionC(double iValue) {
  return _Extractor ? _Extractor->SetOptionC(iValue) : kNotAvailable;
}
int QORGeoIsoMeshExtractorImp::SetClosureMode(int iMode) {
  return _Extractor ? _Extractor->SetClosureMode(iMode) : kNotAvailable;
}
// The kernel extractor's call gives no code to pass on, so the answer is 0 even without an
// extractor.
int QORGeoIsoMeshExtractorImp::SetOptionD(unsigned char iValue) {
  if (_Extractor) _Extractor->SetOptionD(iValue);
  return 0;
}

// Without a kernel extractor and a successful run there is nothing to mesh: a refusal,
// never a success.
int QORGeoIsoMeshExtractorImp::Extract(double iIsoValue) {
  if (!_Extractor || !_RunSucceeded) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // This stream exists only after a run made with the debug switch on; otherwise the request goes
  // to the general output alone.
  if (_DebugStreamBis) {
    *_DebugStreamBis << "Extract isovalue : " << iIsoValue << QORendl;
    *_DebugStreamBis << "Mode closure : " << _Extractor->GetClosureMode() << QORendl;
  }
  QORHYXOutput::GetOut() << "Extract isovalue : " << iIsoValue << QORendl;
  return QORCallInFrame(kNotAvailable, [&] { return _Extractor->Extract(iIsoValue); });
}

int QORGeoIsoMeshExtractorImp::GetOutput(QORListValQORMathPoint& oVertices,
                                         QORRawCollint& oTriangles) {
  if (!_Extractor || !_RunSucceeded) return kNotAvailable;
  return QORCallInFrame(kNotAvailable,
                        [&] { return _Extractor->GetOutput(oVertices, oTriangles, 0); });
}

int QORGeoIsoMeshExtractorImp::ExtractIsoThickness(const double iValues[2]) {
  if (!_Extractor || !_RunSucceeded) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  if (_DebugStreamBis && iValues)
    *_DebugStreamBis << "Extract IsoThickness : " << iValues[0] << "  " << iValues[1] << QORendl;
  return QORCallInFrame(kNotAvailable, [&] { return _Extractor->ExtractIsoThickness(iValues); });
}

int QORGeoIsoMeshExtractorImp::SetThresholdLength(double iLength) {
  return _Extractor ? _Extractor->SetThresholdLength(iLength) : kNotAvailable;
}
int QORGeoIsoMeshExtractorImp::SetBox(const QORMathBox& iBox) {
  return _Extractor ? _Extractor->SetBox(iBox) : kNotAvailable;
}

// Only stores the choice. It takes effect in the next Run, where CreateKernel also needs the size
// of the data.
int QORGeoIsoMeshExtractorImp::SetMixedKernel(double iRange) {
  _KernelType = kMixed;
  _KernelRange = iRange;
  return 0;
}

int QORGeoIsoMeshExtractorImp::SetAsymptoticKernel(double iRange, double iParameter) {
  _KernelRange = iRange;
  _KernelType = kAsymptotic;
  _KernelParameter = iParameter;
  // The override changes the type alone: the range given here then serves the mixed kernel, and
  // the parameter stays stored.
  if (QORMathDebug::_isSetEnv("QORImplicit_MixedKernel")) {
    _KernelType = kMixed;
    QORHYXOutput::GetOut() << "Force MixedKernel" << QORendl;
  }
  return 0;
}

int QORGeoIsoMeshExtractorImp::SetKernelOrder(int iOrder) {
  if (iOrder != 2 && iOrder != 3) return SurfGeoErrorMessg(" Bad input order", 100, QOR_HERE);
  _KernelOrder = iOrder;
  return 0;
}

int QORGeoIsoMeshExtractorImp::ActivateOptionF(bool iOn) {
  return _Extractor ? _Extractor->ActivateOptionF(iOn) : kNotAvailable;
}
int QORGeoIsoMeshExtractorImp::ActivateOptionG(bool iOn) {
  if (_Extractor) _Extractor->ActivateOptionG(iOn);
  return 0;
}
int QORGeoIsoMeshExtractorImp::GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) {
  return _Extractor ? _Extractor->GetSizeAndCenter(oSize, oCenter) : kNotAvailable;
}
int QORGeoIsoMeshExtractorImp::GetTransformation(QORMathTransformation& oTransformation) {
  return _Extractor ? _Extractor->GetTransformation(oTransformation) : kNotAvailable;
}
QORMathImplicit3DFunc* QORGeoIsoMeshExtractorImp::GetImplicitFunction() {
  // A null answer covers both a missing extractor and a run that did not succeed, so callers must
  // test the pointer.
  return _Extractor && _RunSucceeded ? _Extractor->GetImplicitFunction() : nullptr;
}
double QORGeoIsoMeshExtractorImp::GetValueTolerance() {
  return _Extractor ? _Extractor->GetValueTolerance() : 0.0;
}
bool QORGeoIsoMeshExtractorImp::IsOptionH() {
  return _Extractor ? _Extractor->IsOptionH() : false;
}
void QORGeoIsoMeshExtractorImp::SetOptionI(int iValue) {
  if (_Extractor) _Extractor->SetOptionI(iValue);
}
int QORGeoIsoMeshExtractorImp::GetOptionI() {
  return _Extractor ? _Extractor->GetOptionI() : 0;
}
