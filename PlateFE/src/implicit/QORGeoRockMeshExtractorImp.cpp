/*
 * Builds the implicit field of chosen rocks from boreholes and refines it until it agrees with
 * them. Boreholes, rock names and settings are gathered first; Run then selects contacts,
 * generates inside and outside points, fits a new kernel extractor and checks the result against
 * the boreholes. Samples found on the wrong side join the data and the fit is repeated, up to
 * _NbMaxIter times. Since each fit replaces the kernel extractor, settings are kept in this class
 * and applied again by SetUpKernel. Extract and GetImplicitFunction work only after a successful
 * Run, at the level 0 given to the contacts.
 */
#include "PlateFE/src/implicit/QORGeoRockMeshExtractorImp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>

#include "PlateFE/src/implicit/QORGeoBorehole.h"
#include "PlateFE/src/implicit/QORImplicitKernel.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathImplicit3DFunc.h"
#include "engines/QORMathIsoMeshExtractor.h"
#include "engines/QORMathMarshExternSolElem.h"
#include "math/QORMathTransformation.h"
#include "math/QORTolerance.h"
#include "system/QORCX_NHYX.h"
#include "system/QORDebug.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {

constexpr int kMaxIterations = 11;         // refinements at most, whatever the environment
constexpr double kTinyAnisotropy = 1e-15;  // below it a divisor of the ratios is none
constexpr int kDebugPrecision = 12;
constexpr int kInvalidBorehole = 111;

int gDebugFileCount = 0;  // the debug files of the process are numbered from 1

}  // namespace

QORGeoRockMeshExtractor::~QORGeoRockMeshExtractor() = default;

QORGeoRockMeshExtractor* QORGeoRockMeshExtractor::GeoRockMeshExtractor(const QORTolerance* iTol) {
  return QORCallInFrame(
      static_cast<QORGeoRockMeshExtractor*>(nullptr),
      [iTol]() -> QORGeoRockMeshExtractor* { return new QORGeoRockMeshExtractorImp(iTol); });
}

// Reads the tolerance and then the environment, so a later call to a setter overrides the latter.
// A null tolerance is replaced by the default one for _MinimalLength only; _Tolerance stays null,
// and the other methods test for that.
QORGeoRockMeshExtractorImp::QORGeoRockMeshExtractorImp(const QORTolerance* iTol)
    : _Tolerance(iTol) {
  const QORTolerance* tolerance = iTol ? iTol : QORGetDefaultTolerance();
  _MinimalLength = 0.1 * tolerance->GetResolution();
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (QORMathDebug::_isSetEnv("QORImplicit_DistanceWithAnisotropy")) {
    out << "QORImplicit_DistanceWithAnisotropy" << QORendl;
    _DistanceWithAnisotropy = true;
  }
  if (QORMathDebug::_isSetEnv("QORImplicit_RatioForSpacingDistance")) {
    const double r = QORMathDebug::_doubleGetEnv("QORImplicit_RatioForSpacingDistance", 1.0);
    // Only a ratio strictly between 0 and 1 is taken. Another value is still printed below but
    // leaves the ratio unchanged.
    if (r > 0.0 && r < 1.0) _RatioForSpacingDistance = r;
    out << "Ratio = QORImplicit_RatioForSpacingDistance = " << r << QORendl;
  }
  if (QORMathDebug::_isSetEnv("QORImplicit_NbMaxIter")) {
    // A negative count becomes 0, which turns refinement off. The printed value is the one before
    // the upper limit: 50 is printed as 50 and stored as 11.
    const int n = std::max(0, QORMathDebug::_integerGetEnv("QORImplicit_NbMaxIter"));
    out << "NbMaxIter = QORImplicit_NbMaxIter = " << n << QORendl;
    _NbMaxIter = std::min(n, kMaxIterations);
  }
}

QORGeoRockMeshExtractorImp::~QORGeoRockMeshExtractorImp() {
  _Extractor.reset();
  // The list holds plain pointers to boreholes created in AddBorehole, and RemoveAll only empties
  // the list, so each one is deleted here first.
  for (QORGeoBorehole* b : _Boreholes) delete b;
  _Boreholes.RemoveAll();
  _InverseAnisotropy.reset();
  _HandedOut.clear();
}

double QORGeoRockMeshExtractorImp::LengthEpsilon() const {
  return _Tolerance ? _Tolerance->GetLengthEpsilon() : 1e-15;
}

int QORGeoRockMeshExtractorImp::SetAnisotropy(double iA, double iB, double iAngle1, double iAngle2,
                                              double iAngle3, double iX) {
  _AnisotropyA = iA, _AnisotropyB = iB;
  // The ratio is what the kernel extractor receives, next to iB: iA = 4 and iB = 2 give 0.5. When
  // iA is too small to divide by, the ratio keeps its earlier value, though iA itself is stored
  // for GetAnisotropy.
  if (iA > kTinyAnisotropy) _AnisotropyRatio = iB / iA;
  _AnisotropyAngles = {iAngle1, iAngle2, iAngle3};
  _AnisotropyX = iX;
  _ParameterAnisotropy = true;
  return 0;
}

// An anisotropy given explicitly beforehand takes precedence: the maximum is stored, but the
// automatic mode stays off.
int QORGeoRockMeshExtractorImp::SetAutoAnisotropy(double iMaxAnisotropy) {
  _MaxAnisotropy = iMaxAnisotropy;
  if (!_ParameterAnisotropy) _AutoAnisotropy = true;
  return 0;
}

// Like the setters that follow, it stores the value with a flag telling that it was given.
// SetUpKernel passes on only flagged values, so the kernel extractor keeps its own default for the
// others, and a change made after Run counts from the next Run.
int QORGeoRockMeshExtractorImp::SetValueTolerance(double iTolerance) {
  _ValueTolerance = iTolerance, _ValueToleranceSet = true;
  return 0;
}

int QORGeoRockMeshExtractorImp::SetClosureMode(int iMode) {
  if (iMode != 0 && iMode != 1) return SurfGeoErrorMessg("Bad Closure Mode", 1, QOR_HERE);
  _ClosureMode = iMode == 1 ? -1 : 0;  // the kernel caps the region above the level: rock
  _ClosureModeSet = true;
  return 0;
}

// The option can be switched on but not off: false leaves an earlier true in place.
int QORGeoRockMeshExtractorImp::ActivateOptionF(bool iOn) {
  if (iOn) _OptionF = true;
  return 0;
}
int QORGeoRockMeshExtractorImp::ActivateOptionG(bool iOn) {
  if (iOn) _OptionG = true;
  return 0;
}
// Without a successful Run there is no field to mesh: the refusal is the code of a
// missing kernel extractor, never a success.
int QORGeoRockMeshExtractorImp::Extract() {
  if (!_Extractor || !_RunSucceeded) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // The surface is taken at 0, the value AssembleAndCreate gives to the closed contacts; outside
  // points added by refinement lie below it.
  return QORCallInFrame(kNotAvailable, [this] { return _Extractor->Extract(0.0); });
}
int QORGeoRockMeshExtractorImp::SetThresholdLength(double iLength) {
  _ThresholdLength = iLength, _ThresholdLengthSet = true;
  return 0;
}
// Acts at once on the current kernel extractor and is also stored, because the next fit creates a
// new extractor that SetUpKernel must configure again.
void QORGeoRockMeshExtractorImp::SetOptionI(int iValue) {
  _OptionI = iValue;
  if (_Extractor) _Extractor->SetOptionI(iValue);
}
int QORGeoRockMeshExtractorImp::GetOptionI() {
  return _Extractor ? _Extractor->GetOptionI() : _OptionI;
}
int QORGeoRockMeshExtractorImp::SetBox(const QORMathBox& iBox) {
  _Box = iBox, _BoxSet = true;
  return 0;
}
int QORGeoRockMeshExtractorImp::SetMixedKernel(double iRange) {
  _MixedRange = iRange, _MixedKernelSet = true;
  return 0;
}
int QORGeoRockMeshExtractorImp::SetKernelOrder(int iOrder) {
  if (iOrder != 2 && iOrder != 3) return SurfGeoErrorMessg(" Bad input order", 100, QOR_HERE);
  _KernelOrder = iOrder;
  return 0;
}
int QORGeoRockMeshExtractorImp::GetSizeAndCenter(double& oSize, QORMathPoint& oCenter) {
  return _Extractor ? _Extractor->GetSizeAndCenter(oSize, oCenter) : kNotAvailable;
}

int QORGeoRockMeshExtractorImp::GetTransformation(QORMathTransformation& oTransformation) {
  if (_Extractor) return _Extractor->GetTransformation(oTransformation);
  if (!HasAnisotropy()) return kNotAvailable;
  // The kernel's own anisotropy, scaling about the centre of the contacts.
  QORMathBox box;
  for (const QORMathPoint& p : _EndPoints) box.Add(p);
  oTransformation = QORMathIsoMeshExtractor::AnisotropyTransformation(
      _AnisotropyRatio, _AnisotropyB, _AnisotropyAngles, box.GetCenter());
  return kNotAvailable;
}

// Gives back the values passed to SetAnisotropy, not the ratio derived from them.
int QORGeoRockMeshExtractorImp::GetAnisotropy(double& oA, double& oB, double& oAngle1,
                                              double& oAngle2, double& oAngle3, double& oX) {
  oA = _AnisotropyA, oB = _AnisotropyB;
  oAngle1 = _AnisotropyAngles[0], oAngle2 = _AnisotropyAngles[1], oAngle3 = _AnisotropyAngles[2];
  oX = _AnisotropyX;
  return 0;
}

// Fetched again after each Run; a function handed out before stays alive until the
// extractor goes, and is named only when the function and a rock both exist.
QORMathImplicit3DFunc* QORGeoRockMeshExtractorImp::GetImplicitFunction() {
  if (!_ImplicitFunctionCurrent && _Extractor && _RunSucceeded) {
    // The holder adopts the reference it is given and then moves into _HandedOut, which keeps the
    // function alive. _ImplicitFunction is a plain pointer that Run may clear without harming a
    // function already handed to a caller.
    QORHolder<QORMathImplicit3DFunc> f =
        QORHolder<QORMathImplicit3DFunc>::Adopt(_Extractor->GetImplicitFunction());
    _ImplicitFunction = f.get();
    // Set even for a null function, so the kernel extractor is not asked again before the next
    // Run.
    _ImplicitFunctionCurrent = true;
    if (f && !_RocksToExtract.IsEmpty()) f->SetName(_RocksToExtract[1]);
    if (f) _HandedOut.push_back(std::move(f));
  }
  return _ImplicitFunction;
}

// Returns the closed contacts alone; open ends are counted and reported, as they are not real
// contacts. _EndClosed runs parallel to _EndPoints, both from index 1.
int QORGeoRockMeshExtractorImp::GetEndPoints(QORListValQORMathPoint& oPoints) {
  oPoints.RemoveAll();
  int open = 0;
  for (int i = 1; i <= _EndPoints.Size(); ++i) {
    if (_EndClosed[i])
      oPoints.Append(_EndPoints[i]);
    else
      ++open;
  }
  if (open > 0) QORHYXOutput::GetOut() << " Nb open extremites  = " << open << QORendl;
  return 0;
}
int QORGeoRockMeshExtractorImp::GetOutPoints(QORListValQORMathPoint& oPoints) {
  oPoints = _OutPoints;
  return 0;
}
int QORGeoRockMeshExtractorImp::GetInPoints(QORListValQORMathPoint& oPoints) {
  oPoints = _InPoints;
  return 0;
}
int QORGeoRockMeshExtractorImp::GetWrongPoints(QORListValQORMathPoint& oPoints) {
  oPoints = _WrongPoints;
  return 0;
}

// Turns rock names into ids, builds the borehole and takes ownership of it once it is accepted.
// The selected points are marked stale at the very start, so the next Run selects them again even
// if this borehole is refused. Null arrays are allowed only when there are no points; a negative
// count gives an empty borehole.
int QORGeoRockMeshExtractorImp::AddBorehole(const QORMathPoint* iPoints,
                                            QORUnicodeString* iRockNames, int iNb,
                                            short iFirstClosed, short iLastClosed, bool iCheck) {
  _PointsSelected = false;
  // A borehole counts its points on 16 bits: a longer one would lose some.
  if (iNb > SHRT_MAX) return kInvalidBorehole;
  if (iNb > 0 && (!iPoints || !iRockNames)) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  try {
    std::vector<int> ids(std::max(iNb, 0));
    for (int i = 0; i < iNb; ++i) {
      // Locate answers 0 for an unknown name, which is then appended and takes the last position
      // as its id. Starting from an empty list, the names A, B, A give the ids 1, 2, 1. Boreholes
      // share this list, so one name has the same id in all of them.
      int id = _RockNames.Locate(iRockNames[i]);
      if (id == 0) _RockNames.Append(iRockNames[i]), id = _RockNames.Size();
      ids[i] = id;
    }
    auto* borehole = new QORGeoBorehole(iPoints, ids.data(), static_cast<short>(std::max(iNb, 0)),
                                        static_cast<unsigned short>(iFirstClosed),
                                        static_cast<unsigned short>(iLastClosed));
    // With the check on, a borehole that meets the same rock in two separate runs is refused with
    // 111. Names it introduced stay in _RockNames, which does no harm to the ids already given.
    if (iCheck && !borehole->IsValid()) {
      delete borehole;
      return kInvalidBorehole;
    }
    _Boreholes.Append(borehole);
    return 0;
  } catch (const std::bad_alloc&) {
    return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  }
}

// Adds to the rocks already requested and does not replace them. The choice of rocks affects which
// points matter, so the selection is marked stale; a null array adds nothing.
int QORGeoRockMeshExtractorImp::SetRocksToExtract(QORUnicodeString* iNames, int iNb) {
  for (int i = 0; i < iNb && iNames; ++i) _RocksToExtract.Append(iNames[i]);
  _PointsSelected = false;
  return 0;
}

int QORGeoRockMeshExtractorImp::SetRatioForSpacingDistance(double iRatio) {
  // Written as a negated test so that a value that is not a number is refused too. Both 0 and 1
  // are accepted here, unlike the ratio read from the environment.
  if (!(iRatio >= 0.0 && iRatio <= 1.0))
    return SurfGeoErrorMessg("RatioForSpacingDistance non acceptable", 100, QOR_HERE);
  _RatioForSpacingDistance = iRatio;
  return 0;
}

// The data set: closed contacts with 0, then the inside and the outside points.
int QORGeoRockMeshExtractorImp::AssembleAndCreate(const char* iPrefix) {
  // Points and values must grow together, since the kernel extractor pairs them by index. With 3
  // closed contacts, 2 inside and 4 outside points, indices 0 to 2 hold contacts, 3 and 4 inside
  // points, 5 to 8 outside points, and the total is 9.
  std::vector<QORMathPoint> points;
  std::vector<double> values;
  for (int i = 1; i <= _EndPoints.Size(); ++i)
    if (_EndClosed[i]) points.push_back(_EndPoints[i]), values.push_back(0.0);
  const int ends = static_cast<int>(points.size());
  for (int i = 1; i <= _InPoints.Size(); ++i)
    points.push_back(_InPoints[i]), values.push_back(_InValues[i]);
  for (int i = 1; i <= _OutPoints.Size(); ++i)
    points.push_back(_OutPoints[i]), values.push_back(_OutValues[i]);
  QORHYXOutput& out = QORHYXOutput::GetOut();
  out << iPrefix << " Number of extremities = " << ends
      << ", Number of InPoints = " << _InPoints.Size()
      << ", Number of OutPoints = " << _OutPoints.Size() << QORendl;
  out << iPrefix << " Number of total points = " << static_cast<int>(points.size()) << QORendl;
  // The test is on the inside points: without one, nothing in the data marks the side of the rock.
  // It comes before the extractor is replaced.
  if (_InPoints.IsEmpty()) return SurfGeoErrorMessg("There aren't EndPoints !", 100, QOR_HERE);
  _Extractor.reset(QORMathIsoMeshExtractor::MathIsoMeshExtractor(points.data(), values.data(),
                                                                 static_cast<int>(points.size())));
  if (!_Extractor) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  return 0;
}

// Reached from SetUpKernel when SetMixedKernel has been called, so the environment variable alone
// changes nothing. The normalisation depends on the size of the data, hence the need for an
// extractor already holding its points.
int QORGeoRockMeshExtractorImp::SetMixedKernelUp() {
  const bool forced = QORMathDebug::_isSetEnv("QORImplicit_MixedKernel");
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (forced) out << "Force MixedKernel" << QORendl;
  if (!_Extractor) return kNotAvailable;
  double size = 0.0;
  QORMathPoint centre;
  if (_Extractor->GetSizeAndCenter(size, centre) != 0) return kNotAvailable;
  const double cf = QORImplicitKernelCf(size, _MixedRange);
  out << " Creation of mixed Kernel with Cf Normalisation = " << cf << QORendl;
  // Unless forced, the mixed kernel is the kernel's asymptotic one.
  QORMathMarshExternSolElem* element = forced ? QORImplicitMixedElement(_Tolerance) : nullptr;
  const int result = _Extractor->SetKernel(element, cf, 0.0);
  // The element is null unless the mixed kernel was forced; when there is one, this method's
  // reference is given up after SetKernel, whatever its code.
  if (element) element->Release();
  return result;
}

// Applies the stored settings to a newly created kernel extractor. It must follow
// AssembleAndCreate and precede the extractor's Run, for the first fit and for each refinement, or
// that fit would use the kernel's defaults. The calls up to the value tolerance return their own
// code as soon as one fails.
int QORGeoRockMeshExtractorImp::SetUpKernel() {
  if (!_Extractor) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  QORMathIsoMeshExtractor& x = *_Extractor;
  x.SetOptionJ(0);
  x.SetOptionI(_OptionI);
  if (const int code = x.SetKernelOrder(_KernelOrder); code != 0) return code;
  if (_MixedKernelSet)
    if (const int code = SetMixedKernelUp(); code != 0) return code;
  if (HasAnisotropy())
    if (const int code = x.SetAnisotropy(_AnisotropyRatio, _AnisotropyB, _AnisotropyAngles[0],
                                         _AnisotropyAngles[1], _AnisotropyAngles[2], _AnisotropyX);
        code != 0)
      return code;
  if (_ValueToleranceSet)
    if (const int code = x.SetValueTolerance(_ValueTolerance); code != 0) return code;
  int result =
      x.SetOptionA(_Tolerance ? -100.0 * _Tolerance->GetResolution() : 0.0) + x.SetOptionB(0.2);
  // Stores the code of an optional setting and tells whether it failed. Each line below calls it
  // only if the setting was given, and leaves with that code on failure.
  const auto step = [&result](int code) { return (result = code) != 0; };
  if (_OptionCSet && step(x.SetOptionC(_OptionC))) return result;
  if (_ThresholdLengthSet && step(x.SetThresholdLength(_ThresholdLength))) return result;
  if (_ClosureModeSet && step(x.SetClosureMode(_ClosureMode))) return result;
  if (_OptionF && step(x.ActivateOptionF(true))) return result;
  if (_BoxSet && step(x.SetBox(_Box))) return result;
  if (_CharacteristicLength > 0.0) x.SetCharacteristicLength(_CharacteristicLength);
  if (_OptionG) x.ActivateOptionG(true);
  x.SetOptionD(_OptionD);
  return result;
}

// Writes the settings, the data and the boreholes of the first fit when the debug switch is on.
// Refine does not call it, so one Run makes at most one file; the local stream closes it on
// return. Boreholes are labelled from BoreId_1, in the order they were added.
int QORGeoRockMeshExtractorImp::DebugDump() {
  if (!_Extractor) return kNotAvailable;
  if (!QORCX_NHYX::GetDebug("Bid", "", 0)) return 0;
  const std::string name =
      QORImplicitDebugBase("QORGeoRockMeshExtractor") + std::to_string(++gDebugFileCount) + ".txt";
  QORHYXOutput& out = QORHYXOutput::GetOut();
  out << "Stream of debug hyxm at " << name << QORendl;
  QORHYXOutput file(2, name.c_str(), 0);
  file.SetPrecision(kDebugPrecision);
  if (_MixedKernelSet)
    file << " Mixed kernel Range = " << _MixedRange << QORendl;
  else
    file << " Bi Harmonic Kernel " << QORendl;
  if (_AutoAnisotropy)
    file << " Anisotropy Mode = AUTO" << QORendl << "Max Anisotropy = " << _MaxAnisotropy
         << QORendl;
  else if (_ParameterAnisotropy)
    file << " Anisotropy Mode = PARAMETER" << QORendl;
  else
    file << " Anisotropy Mode = NONE" << QORendl;
  file << "RatioForSpacingDistance = " << _RatioForSpacingDistance << QORendl;
  file << " Number max of Iter =" << _NbMaxIter << QORendl;
  _Extractor->Dump(file, false);
  for (int b = 1; b <= _Boreholes.Size(); ++b)
    _Boreholes[b]->DumpSegments(file, "BoreId_" + std::to_string(b), _RockNames);
  file << " List of Rock To extract" << QORendl;
  for (const QORUnicodeString& rock : _RocksToExtract) out << rock << QORendl;
  return 0;
}

// The flag drops before any work and rises only for a code of 0 with an extractor in place. A run
// that fails halfway may still leave a kernel extractor behind, and the flag is what stops Extract
// from using it.
int QORGeoRockMeshExtractorImp::Run() {
  _RunSucceeded = false;
  const int code = QORCallInFrame(kNotAvailable, [this] { return RunUnframed(); });
  _RunSucceeded = code == 0 && _Extractor;
  return code;
}

int QORGeoRockMeshExtractorImp::RunUnframed() {
  // The earlier kernel extractor goes first: SelectPoints would read its anisotropy.
  _Extractor.reset();
  _ImplicitFunctionCurrent = false;
  _ImplicitFunction = nullptr;
  // Refinement appends to the inside and outside lists, so without this a second Run would start
  // from the points the first one added.
  for (auto* list : {&_InPoints, &_OutPoints, &_CandidateInPoints, &_WrongPoints})
    list->RemoveAll();
  _InValues.RemoveAll(), _OutValues.RemoveAll(), _CandidateInValues.RemoveAll();
  ComputeCharacteristicLength();
  // The selection is kept between runs until AddBorehole or SetRocksToExtract marks it stale; a
  // failure here ends the run before any fit.
  if (!_PointsSelected)
    if (const int code = SelectPoints(_MaxAnisotropy); code != 0) return code;
  if (const int code = GeneratePoints(); code != 0) return code;
  if (const int code = FitFirst(); code != 0) return code;
  _WrongPoints.RemoveAll(), _WrongCandidates.RemoveAll();
  const int wrong = CheckInterpolation();
  // The check above runs even when refinement is off, so that its findings are there for
  // GetWrongPoints; the number of misfits does not make the run fail.
  if (_NbMaxIter == 0) return 0;
  if (wrong == 0) {
    QORHYXOutput::GetOut() << " pas de raffinement necessaire" << QORendl;
    return 0;
  }
  return Refine(wrong);
}

// The order is fixed: the extractor must exist before it is configured, and DebugDump comes before
// the kernel's run so that the file exists even if that run fails. Option K is set for this first
// fit and not in Refine.
int QORGeoRockMeshExtractorImp::FitFirst() {
  if (const int code = AssembleAndCreate(" ---"); code != 0) return code;
  if (const int code = SetUpKernel(); code != 0) return code;
  DebugDump();
  _Extractor->SetOptionK(1);
  return _Extractor->Run();
}

// Wrong samples become outside points at minus their distance to the rock, wrong
// candidates inside points with their own values.
void QORGeoRockMeshExtractorImp::AddWrongPoints() {
  QORHYXOutput::GetOut() << "  Nb Wrong Points Added = "
                         << _WrongPoints.Size() + _WrongCandidates.Size() << QORendl;
  // A sample 2.5 away from the rock enters with -2.5, which pushes the field below the contact
  // level there. The value is worked out at this point because only the positions of wrong samples
  // are kept.
  for (const QORMathPoint& p : _WrongPoints)
    _OutPoints.Append(p), _OutValues.Append(-DistanceToInSegments(p));
  // _WrongCandidates holds indices into the candidate lists, so point and value are both looked up
  // with the same c.
  for (int c : _WrongCandidates)
    _InPoints.Append(_CandidateInPoints[c]), _InValues.Append(_CandidateInValues[c]);
}

// Each pass adds the points found wrong and fits again. The passes end after
// _NbMaxIter, when nothing is wrong, when a fit gains no centre over the one before, or
// after a pass whose fit failed: that one keeps the previous fit.
int QORGeoRockMeshExtractorImp::Refine(int iWrong) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  int wrong = iWrong, previousCount = 0;
  bool stop = false;
  for (int k = 1; k <= _NbMaxIter && wrong > 0 && !stop; ++k) {
    out << " raffinement n." << k << QORendl;
    // The previous fit is kept until the new one has run, and put back only if that run fails. An
    // error while assembling or setting up leaves with its code, and Run then reports a failure.
    std::unique_ptr<QORMathIsoMeshExtractor> setAside = std::move(_Extractor);
    AddWrongPoints();
    const std::string prefix = " raffinement n." + std::to_string(k);
    if (const int code = AssembleAndCreate((prefix + " --").c_str()); code != 0) return code;
    if (const int code = SetUpKernel(); code != 0) return code;
    // A missing extractor counts as a failed run. Restoring the earlier fit also keeps the lines
    // below valid, as they use _Extractor without testing it; the count and the check then
    // describe the restored fit.
    if (const int run = _Extractor ? _Extractor->Run() : kNotAvailable; run > 0) {
      _Extractor = std::move(setAside);
      out << "  Refinement FAILED, Keep the last result." << QORendl;
      stop = true;
    }
    const int count = _Extractor->GetResultCount();
    // The first pass is compared with 0, not with the count of the fit made before refinement.
    // With counts of 120, 150 and 150, the third pass gains nothing and is the last; its fit is
    // kept all the same.
    if (count <= previousCount) {
      out << "  Refinement Stop ! (refinement no effective)" << QORendl;
      stop = true;
    }
    previousCount = count;
    setAside.reset();
    // Emptied before the check so that the next pass adds only the points this fit gets wrong;
    // those of earlier passes are already in the inside and outside lists.
    _WrongPoints.RemoveAll(), _WrongCandidates.RemoveAll();
    const int after = CheckInterpolation();
    out << prefix << ",   NbWrong before = " << wrong << "   NbWrong after = " << after << QORendl;
    wrong = after;
  }
  // Reaching the limit with points still wrong is not an error: the last fit kept is the result,
  // and the remaining ones can be read with GetWrongPoints.
  return 0;
}
