// Record and replay of the curve smoothing. The input record:
//   short version (0), long N, N geometric objects (a point per input point, then a line
//   per imposed end tangent, for a viewer of the record), short point-set kind (1 with
//   two tangents), the point set, the configuration, tolerance, tangency tolerance
//   (doubles), degree, maximum number of arcs (longs), free first and last ends
//   (booleans).
// The output record is QORPowerCurveSmoothOutput.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "PlateFE/src/smoothing/QORPowerCurveSmoothImp.h"
#include "PlateFE/src/smoothing/QORPowerCurveSmoothOutput.h"
#include "QORSurfGeoErrorMessg.h"
#include "QORSurfacicGeoFactory.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORPoint.h"
#include "math/QORMathSetOfPointsND.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORMassProperties1D.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORHYXStream.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

constexpr std::int16_t kInputVersion = 0;
constexpr std::int16_t kPlainSet = 0;
// The kind is stored in the record and picks the reader in ReadPointSet, so renumbering these
// values would make existing records load through the wrong reader.
constexpr std::int16_t kTwoTangentSet = 1;
// A point set of a record is one that any reader level can read.
constexpr int kAnyReaderLevel = 999;
// A tangent is drawn this many model units long.
constexpr double kTangentDrawLength = 5.0;

// Debug colours: the kernel keeps one integer, 0x00RRGGBB, of components 0 to 15 here.
constexpr int Colour(int iRed, int iGreen, int iBlue) {
  // Each component keeps its own byte: Colour(15, 0, 0) is 15 << 16 = 0x0F0000, and Colour(15, 15,
  // 15) is 0x0F0F0F. A component above 255 would spill into its neighbour.
  return (iRed << 16) | (iGreen << 8) | iBlue;
}
constexpr int kInputColour = Colour(0, 0, 15);
constexpr int kTangentColour = Colour(15, 0, 0);
constexpr int kReferenceColour = Colour(15, 15, 15);
constexpr int kWorstInputColour = Colour(0, 15, 0);
constexpr int kWorstResultColour = Colour(15, 0, 0);

// The defaults of the items of an input record that the stream cannot give.
struct InputSettings {
  double tolerance = 0.1;
  // This default applies only when the item cannot be read. A recorded -1 is read back as -1 and
  // leaves the operator on its own default of 0.005 degrees.
  double tangencyTolerance = 0.5;
  std::int32_t degree = 0;
  std::int32_t nbMaxOfArcs = 0;
  bool freeStart = false;
  bool freeEnd = false;
};

// The N objects of an input record, read one at a time so that a count that the stream
// cannot hold allocates nothing. All or none: a short block leaves nothing behind.
bool ReadReplayObjects(QORHYXStream& ioStream, std::int32_t iCount,
                       std::vector<QORGeoObject*>& oObjects) {
  for (std::int32_t i = 0; i < iCount; ++i) {
    QORGeoObject* object = nullptr;
    if (ioStream.ReadGeometryK9(&object, 1) != 1) {
      // Objects read before the failure may already sit in a factory, so they are discarded one by
      // one. The rollback empties the whole vector, which is why the caller must pass an empty
      // one.
      for (QORGeoObject* read : oObjects) QORDiscardRecordObject(read);
      oObjects.clear();
      return false;
    }
    oObjects.push_back(object);
  }
  return true;
}

// The kind must be the one WriteInput stored just ahead of the set. A null result makes the loader
// give up.
std::unique_ptr<QORMathSetOfPointsND> ReadPointSet(QORHYXStream& ioStream, std::int16_t iKind) {
  if (iKind == kTwoTangentSet)
    if (auto set = QORMathSetOfPointsNDTwoTangents::UnStream(ioStream)) return set;
  return QORMathSetOfPointsND::UnStream(ioStream);
}

// A reference curve read without a factory belongs to no one else.
void ReleaseReference(const QORPowerCurveSmoothOutput& iReference) {
  // A curve that has a factory is left in it, so the reference stays there in its reference colour
  // after a validation or a dump.
  if (iReference.curve && !iReference.curve->GetFactory()) iReference.curve->Release();
}

// Without a factory the default tolerance stands in. The error state is looked at before the
// reference is handed out, so a tolerance in error is reported before its epsilon scales a
// comparison.
const QORTolerance& ToleranceOf(const QORGeoFactory* iFactory) {
  const QORTolerance* tolerance = iFactory ? &iFactory->GetTolerance() : QORGetDefaultTolerance();
  if (tolerance->GetErrorState() != 0) QORToleranceError(tolerance);
  return *tolerance;
}

int NumberOfArcs(const QORCurve& iCurve) {
  // Knots are counted without their multiplicities, so 5 knots bound 4 arcs. The knot vector is
  // dereferenced unchecked: callers must first have rejected a curve without one, as
  // ReadReference, ValidateOutput and DumpOutput do.
  return iCurve.GetKnotVector()->GetNumberOfKnots() - 1;
}

double Length(const QORCurve& iCurve, QORSoftwareConfiguration* iConfig) {
  return QORMassProperties1D(iConfig, &iCurve).GetLength();
}

}  // namespace

QORExtHYXReplay* QORPowerCurveSmoothImp::IsRecordable(short& oRecordable, short& oSecond) {
  oRecordable = 1;
  oSecond = 1;
  // The nothrow form gives null when memory runs out, and both shorts are already 1 by then, so
  // the caller has to test the pointer itself.
  return new (std::nothrow) QORSurfacicGeoFactory;
}

// ---- Input record -----------------------------------------------------------------------

void QORPowerCurveSmoothImp::ClearReplayObjects() {
  // The list holds plain pointers to objects made by the factory, so emptying it deletes none of
  // them.
  _PCSReplayObjects.clear();
}

// Rebuilds the list from scratch, so a second recording does not add to the first one's list. A
// point that cannot be made fails the whole build, whereas a line that cannot be made is skipped;
// the number of objects is therefore known only afterwards.
int QORPowerCurveSmoothImp::BuildReplayObjects() {
  ClearReplayObjects();
  if (!_Factory || !_PCSPoints) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_PCSNbPoints < 2) return SurfGeoErrorMessg("ERR_NotEnoughPointsTag", kFailure, QOR_HERE);
  // The two extra places are for the tangent lines: 10 points with both end tangents give 12
  // objects.
  _PCSReplayObjects.reserve(static_cast<std::size_t>(_PCSNbPoints) + 2);
  for (int i = 0; i < _PCSNbPoints; ++i) {
    QORPoint* point = nullptr;
    try {
      point = _Factory->CreateCartesianPoint(_PCSPoints->GetPoint(i));
    } catch (const QORError&) {
      point = nullptr;
    }
    if (!point) return staticErrorPtrNULL(QOR_HERE, kFailure);
    point->SetColor(kInputColour);
    _PCSReplayObjects.push_back(point);
  }
  for (auto [tangent, index] :
       {std::pair{&_PCSFirstTangent, 0}, std::pair{&_PCSLastTangent, _PCSNbPoints - 1}}) {
    if (!IsGiven(*tangent)) continue;
    const QORMathPoint origin = _PCSPoints->GetPoint(index);
    try {
      // The unit direction is used, not the given vector, so each line has the same length
      // whatever the norm of its tangent: a tangent given as (0, 0, 40) is drawn from its end
      // point to 5 units above it.
      QORLine* line = _Factory->CreateLine(origin, origin + kTangentDrawLength * tangent->unit);
      line->SetColor(kTangentColour);
      _PCSReplayObjects.push_back(line);
    } catch (const QORError&) {
      // a tangent that cannot be drawn is left out of the record
    }
  }
  return kSuccess;
}

// Every check, and the building of the objects, comes before the first write, so a refused
// recording puts nothing on the stream. From there on the order of the writes is the format, and
// LoadCurveSmooth must read the items in the same order.
void QORPowerCurveSmoothImp::WriteInput(QORHYXStream& ioStream) {
  if (!_PCSPoints || !_PCSConfig) return QORHYXnull();
  if (!_PCSPoints->IsStreamable(kAnyReaderLevel)) {
    SurfGeoErrorMessg(" Error  data is not streamable ", kFailure, nullptr, -1);
    return;
  }
  if (_PCSNbPoints < 2) {
    SurfGeoErrorMessg(" NbPoints<2", kFailure, nullptr, -1);
    return;
  }
  if (BuildReplayObjects() != kSuccess || _PCSReplayObjects.empty()) return QORHYXnull();
  // The count is taken from the list and not from the number of points, because it also covers the
  // tangent lines that could be made.
  const auto count = static_cast<std::int32_t>(_PCSReplayObjects.size());
  ioStream.WriteShort(kInputVersion, "");
  ioStream.WriteLong(count, "");
  // A vector of pointers to non-const objects cannot be passed where pointers to const ones are
  // expected, hence this copy of the pointers; the objects are not copied.
  std::vector<const QORGeoObject*> objects(_PCSReplayObjects.begin(), _PCSReplayObjects.end());
  ioStream.WriteGeometryK9(objects.data(), count);
  const bool twoTangents = _PCSPoints->IsAKindOf("QORMathSetOfPointsNDTwoTangents");
  ioStream.WriteShort(twoTangents ? kTwoTangentSet : kPlainSet, "");
  _PCSPoints->Stream(ioStream);
  QORExtHYXReplay::StreamConfig(ioStream, _PCSConfig.get());
  ioStream.WriteDouble(_PCSTolerance, "");
  ioStream.WriteDouble(_PCSTangencyTolerance, "");
  ioStream.WriteLong(_PCSDegree, "");
  ioStream.WriteLong(_PCSNbMaxOfArcs, "");
  ioStream.WriteBoolean(_PCSFreeStart, "");
  ioStream.WriteBoolean(_PCSFreeEnd, "");
}

namespace {
QORHYXOperator* LoadCurveSmooth(QORHYXStream& iStream) {
  std::int16_t version = -1;
  std::int32_t count = 0;
  iStream.ReadShort(version, "");
  iStream.ReadLong(count, "");
  std::vector<QORGeoObject*> objects;
  // A count below 2 cannot come from WriteInput, which refuses fewer than two points. The test
  // also stops zero and negative counts, so front() below has an object to return.
  if (count < 2 || !ReadReplayObjects(iStream, count, objects)) {
    QORHYXnull();
    return nullptr;
  }
  // The operator is made in the factory that received the recorded objects. The objects themselves
  // serve only to find it; the coordinates to smooth come from the point set that follows.
  QORGeoFactory* factory = objects.front()->GetFactory();
  if (!factory) {
    for (QORGeoObject* object : objects) QORDiscardRecordObject(object);
    QORHYXnull();
    return nullptr;
  }
  std::int16_t kind = kPlainSet;
  iStream.ReadShort(kind, "");
  std::unique_ptr<QORMathSetOfPointsND> points = ReadPointSet(iStream, kind);
  if (!points) {
    QORHYXnull();
    return nullptr;
  }
  const auto config =
      QORHolder<QORSoftwareConfiguration>::Adopt(QORExtHYXReplay::UnStreamConfig(iStream));
  if (!config) {
    QORHYXnull();
    return nullptr;
  }
  InputSettings settings;
  iStream.ReadDouble(settings.tolerance, "");
  iStream.ReadDouble(settings.tangencyTolerance, "");
  iStream.ReadLong(settings.degree, "");
  iStream.ReadLong(settings.nbMaxOfArcs, "");
  iStream.ReadBoolean(settings.freeStart, "");
  iStream.ReadBoolean(settings.freeEnd, "");

  // The downcast is unchecked and holds only while CreatePowerCurveSmoothOp returns a
  // QORPowerCurveSmoothImp; a null result stays null through the cast and is caught below.
  auto* smooth = static_cast<QORPowerCurveSmoothImp*>(
      CreatePowerCurveSmoothOp(factory, points.get(), settings.tolerance, settings.degree,
                               settings.nbMaxOfArcs, config.get()));
  if (!smooth) {
    QORHYXnull();
    return nullptr;
  }
  smooth->SetFreeExtremities(settings.freeStart, settings.freeEnd);
  smooth->SetTangencyTolerance(settings.tangencyTolerance);
  // The operator was made over points.get(), and moving the unique_ptr keeps that address valid.
  // The move waits until the operator exists: if creation fails, the local pointer still frees the
  // set.
  smooth->TakeOwnershipOfPoints(std::move(points));
  return smooth;
}
}  // namespace

// A record that makes the kernel throw while it is read loads no operator.
QORHYXOperator* QORLoadQORPowerCurveSmooth(QORHYXStream& iStream) {
  return QORCallInFrame(static_cast<QORHYXOperator*>(nullptr),
                        [&iStream] { return LoadCurveSmooth(iStream); });
}

// ---- Output record ----------------------------------------------------------------------

QORPowerCurveSmoothOutput QORPowerCurveSmoothImp::CurrentOutput() const {
  // The record borrows the result curve instead of copying it, so it must not outlive _PCSResult.
  // Before a successful run the deviations are whatever the members hold, -1 at first, so callers
  // test the curve before they use the numbers.
  QORPowerCurveSmoothOutput record;
  record.version = QORPowerCurveSmoothOutput::kVersion;
  record.curve = _PCSResult;
  record.maxDeviation = _PCSMaxDeviation;
  record.maxTangencyDeviation = _PCSMaxTangencyDeviation;
  record.meanDeviation = _PCSMeanDeviation;
  record.percentOk = _PCSPercentOk;
  _PCSWorstInput.GetCoord(record.worstInput.data());
  _PCSWorstResult.GetCoord(record.worstResult.data());
  return record;
}

void QORPowerCurveSmoothImp::WriteOutput(QORHYXStream& ioStream) {
  QORHYXOperator::WriteOutput(ioStream);
  if (!_PCSResult) return QORHYXnull();
  if (!CurrentOutput().Write(ioStream)) QORHYXnull();
}

bool QORPowerCurveSmoothImp::ReadReference(QORHYXStream& iReference,
                                           QORPowerCurveSmoothOutput& oReference) const {
  oReference = QORPowerCurveSmoothOutput::Read(iReference);
  // The knot vector is required here because both the arc count and the validation read it.
  // Setting the curve to null after the release keeps the caller from using a pointer it no longer
  // holds.
  if (!oReference.curve || !oReference.curve->GetKnotVector()) {
    ReleaseReference(oReference);
    oReference.curve = nullptr;
    QORHYXnull();
    return false;
  }
  oReference.curve->SetColor(kReferenceColour);
  return true;
}

bool QORPowerCurveSmoothImp::CompareValue(QORHYXOutput& oReport, const char* iLabel, double iA,
                                          double iB, double iTolerance) {
  if (!iLabel) return true;
  const double delta = std::abs(iA - iB);
  // Written as a negated <= because each comparison with a NaN is false: delta > iTolerance would
  // let a NaN pass as equal. A delta equal to the tolerance is accepted, so with a tolerance of 0
  // equal arc counts still match.
  const bool differ = !(delta <= iTolerance);  // a value that is not a number differs
  oReport << " checkiing " << iLabel << " delta : " << delta << " .......... "
          << (differ ? "[ KO ]" : " [ ok ]") << QORendl;
  return differ;
}

// Answers true when the run matches the reference, the opposite sense of CompareValue, which
// answers true for a difference. Once the reference has been read, each exit must pass through
// ReleaseReference.
bool QORPowerCurveSmoothImp::ValidateOutput(QORHYXStream& iReference, QORHYXOutput& oReport, int) {
  if (_PCSNbPoints < 2) {
    QORHYXnull();
    return false;
  }
  QORPowerCurveSmoothOutput reference;
  if (!ReadReference(iReference, reference)) return false;
  const QORPowerCurveSmoothOutput run = CurrentOutput();
  if (!run.curve || !run.curve->GetKnotVector()) {
    ReleaseReference(reference);
    QORHYXnull();
    return false;
  }
  const double referenceLength = Length(*reference.curve, _PCSConfig.get());
  // The length tolerance grows with the curve: with a length epsilon of 0.001, a reference 200
  // long allows 0.2.
  const double eps = referenceLength * ToleranceOf(_Factory).GetLengthEpsilon();
  // One input point's share of the percentage. With 50 points it is 2, so a reference of 98 and a
  // run of 96 still agree: one point may change sides of the tolerance. The test for two points
  // above also keeps this division from a zero count.
  const double pointShare = 100.0 / _PCSNbPoints;
  const auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  };
  // The whole table is computed before the first comparison, including both lengths. The worst
  // points are compared through their distance, set against 0, so one scalar test serves all rows.
  const struct {
    const char* label;
    double reference, run, allowed;
  } comparisons[] = {
      {"MaxDev", reference.maxDeviation, run.maxDeviation, eps},
      {"MaxTangencyDeviation", reference.maxTangencyDeviation, run.maxTangencyDeviation, eps},
      {"MaxMeanDev", reference.meanDeviation, run.meanDeviation, eps},
      {"PercentOks", reference.percentOk, run.percentOk, pointShare},
      {"Length", referenceLength, Length(*run.curve, _PCSConfig.get()), eps},
      {"NumberOfArcs", static_cast<double>(NumberOfArcs(*reference.curve)),
       static_cast<double>(NumberOfArcs(*run.curve)), 0.0},
      {"MaxDevPtLocOnInput", distance(reference.worstInput, run.worstInput), 0.0, eps},
      {"MaxDevPtLocOnResult", distance(reference.worstResult, run.worstResult), 0.0, eps},
  };
  bool same = true;
  for (const auto& comparison : comparisons) {
    if (CompareValue(oReport, comparison.label, comparison.reference, comparison.run,
                     comparison.allowed)) {
      same = false;
      // The first difference ends the report, so the rows after it are not printed; the order of
      // the table decides which difference is shown.
      break;
    }
  }
  ReleaseReference(reference);
  return same;
}

// ---- Dumps ------------------------------------------------------------------------------

void QORPowerCurveSmoothImp::Dump(QORHYXOutput& oOutput) {
  QORHYXOperator::Dump(oOutput);
  if (!_PCSPoints) return QORHYXnull();
  oOutput << "- points : " << _PCSNbPoints << QORendl;
  oOutput << "- Tolerance : " << _PCSTolerance << QORendl;
  oOutput << "- Degree : " << _PCSDegree << QORendl;
  oOutput << "- NbMaxOfArcs : " << _PCSNbMaxOfArcs << QORendl;
  oOutput << "- Free Extremity 0 : " << (_PCSFreeStart ? "yes" : "no") << QORendl;
  oOutput << "- Free Extremity 1 : " << (_PCSFreeEnd ? "yes" : "no") << QORendl;
  bool printed = false;
  for (auto [tangent, label] : {std::pair{&_PCSFirstTangent, "- Tangency 0 : "},
                                std::pair{&_PCSLastTangent, "- Tangency 1 : "}}) {
    if (!IsGiven(*tangent)) {
      oOutput << label << "none " << QORendl;
      continue;
    }
    // The tangent is kept as direction and length, so their product gives back the imposed vector:
    // unit (0, 1, 0) with norm 3 prints as (0, 3, 0).
    const QORMathVector given = tangent->norm * tangent->unit;
    oOutput << label << "(" << given.GetX() << ", " << given.GetY() << ", " << given.GetZ()
            << ") ==> Norm: " << tangent->norm << QORendl;
    printed = true;
  }
  if (printed) oOutput << "- Tangency Tolerance : " << TangencyDegrees() << QORendl;
}

void QORPowerCurveSmoothImp::DumpOutput(QORHYXOutput& oOutput) {
  QORHYXOperator::DumpOutput(oOutput);
  if (!_Factory || !_PCSResult || !_PCSResult->GetKnotVector()) return QORHYXnull();
  DumpSummary(oOutput, CurrentOutput(), "Run");
}

void QORPowerCurveSmoothImp::DumpOutput(QORHYXStream& iReference, QORHYXOutput& oOutput,
                                        int iMode) {
  QORHYXOperator::DumpOutput(iReference, oOutput, iMode);
  QORPowerCurveSmoothOutput reference;
  if (!ReadReference(iReference, reference)) return;
  DumpSummary(oOutput, reference, "Reference");
  // The release has to follow the summary, which still reads the arcs and the length from the
  // curve.
  ReleaseReference(reference);
}

// Serves both the run and a reference, but the rates divide by this operator's tolerances in
// either case. It also changes the model: two coloured points are added to the curve's factory at
// each call.
void QORPowerCurveSmoothImp::DumpSummary(QORHYXOutput& oOutput,
                                         const QORPowerCurveSmoothOutput& iMeasures,
                                         const char* iTitle) const {
  if (!iMeasures.curve || !iTitle) return QORHYXnull();
  if (QORGeoFactory* factory = iMeasures.curve->GetFactory()) {
    try {
      factory
          ->CreateCartesianPoint(QORMathPoint(iMeasures.worstInput[0], iMeasures.worstInput[1],
                                              iMeasures.worstInput[2]))
          ->SetColor(kWorstInputColour);
      factory
          ->CreateCartesianPoint(QORMathPoint(iMeasures.worstResult[0], iMeasures.worstResult[1],
                                              iMeasures.worstResult[2]))
          ->SetColor(kWorstResultColour);
    } catch (const QORError&) {
      // a point that cannot be shown does not stop the summary
    }
  }
  // An unset tolerance is -1, so the maximum yields 0.005 and the rate below does not divide by a
  // negative number.
  const double tangency = std::max(_PCSTangencyTolerance, kDefaultTangencyDegrees);
  oOutput << " --------------------------------- " << QORendl;
  oOutput << "  " << iTitle << "   SUMMARY   " << QORendl;
  oOutput << " --------------------------------- " << QORendl;
  // A rate of 1 means the deviation just reaches the tolerance: 0.05 under a tolerance of 0.1
  // prints 0.5.
  oOutput << " - Max Dev     : " << iMeasures.maxDeviation
          << "  ==> Rate : " << iMeasures.maxDeviation / _PCSTolerance << QORendl;
  oOutput << " - TangencyDev : " << iMeasures.maxTangencyDeviation
          << "  ==> Rate : " << iMeasures.maxTangencyDeviation / tangency << QORendl;
  oOutput << " - Mean Dev    : " << iMeasures.meanDeviation
          << "  ==> Rate : " << iMeasures.meanDeviation / _PCSTolerance << QORendl;
  oOutput << " - Percent ok\t : " << iMeasures.percentOk << QORendl;
  oOutput << " - Arcs        : " << NumberOfArcs(*iMeasures.curve) << QORendl;
  oOutput << " - Length      : " << Length(*iMeasures.curve, _PCSConfig.get()) << QORendl;
}
