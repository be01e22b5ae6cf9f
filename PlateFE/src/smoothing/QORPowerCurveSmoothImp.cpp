/*
 * Fits a smooth curve to a sequence of points by deforming a constant curve, placed at their
 * centroid, with a beam finite element solver. The constructor reads the points and end tangents,
 * computes default parameters and configures the beam. RunOperator then turns points and tangents
 * into constraints, solves, converts the solution to a NURBS curve and measures its distance to
 * the points. Parameters and free ends are read when the constraints are built, so they must be
 * set before the run. The curve belongs to this object until GetResult hands it over; otherwise it
 * is removed from the factory.
 */
#include "PlateFE/src/smoothing/QORPowerCurveSmoothImp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "PlateFE/src/solvers/QORBeamSegment.h"
#include "QORMathBeamFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateCurvPPCArray.h"
#include "engines/QORMathPlateG2Constraints.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORMathConstants.h"
#include "math/QORMathSetOfPointsND.h"
#include "math/QORTolerance.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "operators/QORDistanceMin.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

// The beam's energy order; a lower degree takes its own degree as order, and one arc.
constexpr int kEnergyOrder = 3;
constexpr double kNormalization = 5.0;
// A held end is met to this distance; a free one to the operator's tolerance.
constexpr double kHeldEndTolerance = 1e-5;
// Differs from kFailure so that a caller can tell a fit without complete measures from a fit that
// failed.
constexpr int kMeasureFailed = 100;
constexpr int kBannerWidth = 69;

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

void PrintBanner(const char* iTitle) {
  const std::string line(kBannerWidth, '=');
  Trace() << line << QORendl << iTitle << QORendl << line << QORendl;
}

double Radians(double iDegrees) {
  return iDegrees * QORPI / 180.0;
}

// The angle between two directions whose sense does not matter, in degrees (0 to 90).
double UnsignedAngle(const QORMathVector& iA, const QORMathVector& iB) {
  // AngleTo is used in degrees here: 170 degrees between two vectors means 10 between the lines
  // that carry them.
  const double angle = iA.AngleTo(iB);
  return angle > 90.0 ? 180.0 - angle : angle;
}

}  // namespace

QORPowerCurveSmooth::QORPowerCurveSmooth(QORGeoFactory* iFactory)
    : QORHYXOperator(iFactory, nullptr) {}

QORPowerCurveSmooth::~QORPowerCurveSmooth() = default;

const QORHYXVirtualMetaClass& QORPowerCurveSmooth::ClassMetaClass() {
  static const QORHYXVirtualMetaClass meta("QORPowerCurveSmooth", &QORHYXOperator::ClassMetaClass(),
                                           sizeof(QORPowerCurveSmooth));
  return meta;
}

const QORHYXVirtualMetaClass& QORPowerCurveSmooth::GetMetaClass() const {
  return ClassMetaClass();
}

QORPowerCurveSmooth* CreatePowerCurveSmoothOp(QORGeoFactory* iFactory,
                                              QORMathSetOfPointsND* iPoints, double iTolerance,
                                              int iDegree, int iNbMaxOfArcs,
                                              QORSoftwareConfiguration* iConfig) {
  return QORCallInFrame(static_cast<QORPowerCurveSmooth*>(nullptr), [&]() -> QORPowerCurveSmooth* {
    return new QORPowerCurveSmoothImp(iFactory, iPoints, iTolerance, iDegree, iNbMaxOfArcs,
                                      iConfig);
  });
}

QORPowerCurveSmoothImp::QORPowerCurveSmoothImp(QORGeoFactory* iFactory,
                                               QORMathSetOfPointsND* iPoints, double iTolerance,
                                               int iDegree, int iNbMaxOfArcs,
                                               QORSoftwareConfiguration* iConfig)
    : QORPowerCurveSmooth(iFactory),
      _PCSPoints(iPoints),
      _PCSTolerance(iTolerance),
      _PCSDegree(iDegree),
      _PCSNbMaxOfArcs(iNbMaxOfArcs),
      _PCSConfig(
          iConfig ? QORHolder<QORSoftwareConfiguration>::Share(iConfig)
                  : QORHolder<QORSoftwareConfiguration>::Adopt(QORCreateSoftwareConfiguration())) {
  InitInput();  // a refused input keeps the counts it could read; Run refuses it
  // The count is clamped first because a negative value cast to size_t would ask for a huge
  // vector. The vector must have its size before the chord parameters are computed, since that
  // method takes its number of points from it.
  _PCSParameters.assign(static_cast<std::size_t>(std::max(_PCSNbPoints, 0)), 0.0);
  ComputeChordParameters();
  _PCSDegree = std::max(_PCSDegree, 1);
  // Degree 2 gives energy order 2 and a single arc whatever the caller asked for; degree 5 gives
  // order 3 and keeps the caller's maximum.
  int energyOrder = kEnergyOrder;
  if (_PCSDegree < kEnergyOrder) {
    energyOrder = _PCSDegree;
    _PCSNbMaxOfArcs = 1;
  }
  _PCSBeam.reset(CreateBeamFE(_PCSDegree, energyOrder));
  // Without a beam the object still exists, but RunOperator refuses to run.
  if (!_PCSBeam) return;
  _PCSBeam->SetCodeLevel(-1);
  _PCSBeam->SetDefineInit(false);
  _PCSBeam->SetEnergyCoefficient(1, 1.0);
  _PCSBeam->SetIterationsOfSteps(5, 12, 12, 0);
  _PCSBeam->SetMaxNumberOfArcs(_PCSNbMaxOfArcs);
  _PCSBeam->SetMinimalContinuity(2);
}

QORPowerCurveSmoothImp::~QORPowerCurveSmoothImp() {
  // Does nothing once GetResult has been called, because the pointer is then null and the curve is
  // the caller's.
  ForgetResult();
}

const QORTolerance& QORPowerCurveSmoothImp::Tolerance() const {
  // The fallback keeps the tolerance tests usable without a factory, including those made during
  // construction.
  return _Factory ? _Factory->GetTolerance() : *QORGetDefaultTolerance();
}

bool QORPowerCurveSmoothImp::IsGiven(const Tangent& iTangent) const {
  // A norm of 0, the state InitInput starts from, means that no tangent is imposed at that end.
  return iTangent.norm > Tolerance().GetEpsilon();
}

// ---- Input ------------------------------------------------------------------------------

int QORPowerCurveSmoothImp::InitInput() {
  if (!_PCSPoints) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _PCSDimension = _PCSPoints->GetDimension();
  _PCSNbPoints = _PCSPoints->GetNumberOfPoints();
  if (_PCSNbPoints < 2) return SurfGeoErrorMessg("ERR_NotEnoughPointsTag", kFailure, QOR_HERE);
  _PCSFirstTangent = {};
  _PCSLastTangent = {};
  // A plain set of points carries no tangents and is complete at this stage. This test by class
  // name is also what makes the cast below valid.
  if (!_PCSPoints->IsAKindOf("QORMathSetOfPointsNDTwoTangents")) return kSuccess;
  const auto* set = static_cast<const QORMathSetOfPointsNDTwoTangents*>(_PCSPoints);
  // At most three components are taken, those beyond the dimension are 0.
  const int components = std::clamp(_PCSDimension, 0, 3);
  for (auto [given, tangent] : {std::pair{set->GetFirstTangent(), &_PCSFirstTangent},
                                std::pair{set->GetLastTangent(), &_PCSLastTangent}}) {
    // An exactly null vector means no tangent at that end, whereas one that becomes null after the
    // cut to the dimension gives kFailure. In dimension 2, (0, 0, 1) is not null as given, but its
    // two kept components are.
    if (given == QORMathVector()) continue;
    QORMathVector direction;
    for (int c = 0; c < components; ++c) direction[c] = given[c];
    const double norm = direction.Norm();
    if (norm < Tolerance().GetEpsilon())
      return SurfGeoErrorMessg(" Pb Imposition de tgt nulle:", kFailure, QOR_HERE);
    // The unit vector goes to the constraint; the norm only tells whether the tangent is given and
    // finite.
    tangent->unit = direction / norm;
    tangent->norm = norm;
  }
  return kSuccess;
}

// Each parameter is the length of the polyline up to its point: (0,0), (3,4), (3,10) give 0, 5,
// 11. Two equal consecutive points get the same parameter.
int QORPowerCurveSmoothImp::ComputeChordParameters() {
  if (!_PCSPoints) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_PCSParameters.empty()) return kSuccess;
  _PCSParameters[0] = 0.0;
  QORMathPoint previous = _PCSPoints->GetPoint(0);
  for (std::size_t i = 1; i < _PCSParameters.size(); ++i) {
    const QORMathPoint point = _PCSPoints->GetPoint(static_cast<int>(i));
    _PCSParameters[i] = _PCSParameters[i - 1] + previous.DistanceTo(point);
    previous = point;
  }
  return kSuccess;
}

// A zero argument leaves that end as it was, so an end once freed stays free.
void QORPowerCurveSmoothImp::SetFreeExtremities(unsigned char iFirst, unsigned char iLast) {
  if (iFirst) _PCSFreeStart = true;
  if (iLast) _PCSFreeEnd = true;
}

// Replaces the chord parameters by the caller's, which must hold one value per point. A null array
// or an empty set keeps the present ones without any message.
void QORPowerCurveSmoothImp::SetParameters(const double* iParameters) {
  if (!iParameters || _PCSParameters.empty() || _PCSNbPoints < 1) return;
  std::copy(iParameters, iParameters + _PCSParameters.size(), _PCSParameters.begin());
}

// ---- Run --------------------------------------------------------------------------------

int QORPowerCurveSmoothImp::RunOperator() {
  PrintBanner(" QORPowerCurveSmoothImp : Run");
  if (!_Factory || !_PCSPoints || !_PCSBeam) return staticErrorPtrNULL(QOR_HERE, kFailure);
  try {
    if (const int refused = InitRunPoint(); refused != kSuccess)
      return SurfGeoErrorMessg(" Error  InitRunPoint ", refused, nullptr, -1);
    const int status = _PCSBeam->Run();
    if (status == kFailure) return SurfGeoErrorMessg(" Error  de  BeameFe ", kFailure, nullptr, -1);
    // A missed tolerance is not a failure: the curve is still converted and measured, and the
    // returned code is that of the measure. The deviations then tell how far the curve is from the
    // points.
    if (status == kToleranceMissed)
      PrintBanner("QORPowerCurveSmoothImp : La tolerance n est pas tenue");
    _PCSBeam->Dump(1);
    // The measure evaluates _PCSResult, so the conversion has to succeed first.
    if (const int made = MakeResult(); made != kSuccess) return made;
    return MeasureDeviations();
  } catch (QORError& error) {
    // Whatever the kernel refused on the way leaves no result.
    SurfGeoErrorMessg(error.what(), kFailure, QOR_HERE);
    error.Flush();
    return kFailure;
  } catch (const std::bad_alloc&) {
    return SurfGeoErrorMessg(" memoire insuffisante ", kFailure, QOR_HERE);
  }
}

int QORPowerCurveSmoothImp::InitRunPoint() {
  if (!_PCSPoints || !_PCSBeam) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Below two points there is no curve to fit (and, with none, no parameter to read).
  if (_PCSNbPoints < 2) return SurfGeoErrorMessg("ERR_NotEnoughPointsTag", kFailure, QOR_HERE);
  // A tolerance or a tangent that is not finite can be neither met nor measured.
  for (double value :
       {_PCSTolerance, _PCSTangencyTolerance, _PCSFirstTangent.norm, _PCSLastTangent.norm})
    if (!std::isfinite(value))
      return SurfGeoErrorMessg(" Error  non finite input ", kFailure, QOR_HERE);
  const int n = _PCSNbPoints;
  // For (0,0), (6,0), (6,6) the centroid is (4,2), and the displacements imposed below are
  // (−4,−2), (2,−2) and (2,4).
  QORMathVector sum;
  for (int i = 0; i < n; ++i) sum += QORMathVector(_PCSPoints->GetPoint(i));
  const QORMathPoint centroid(sum / static_cast<double>(n));

  // The constant curve at the centroid, over the parameters' range.
  const auto [low, high] = std::minmax(_PCSParameters.front(), _PCSParameters.back());
  // Only the first and last parameters give the range, in either order. If no segment can be made
  // from them, the run stops here.
  _PCSInitCurve = QORMakeBeamSegment(_PCSConfig.get(), Tolerance(), low, high, centroid, centroid);
  if (!_PCSInitCurve) return SurfGeoErrorMessg(" Pb parametres confondus ", kFailure, QOR_HERE);
  // Codes are added up from here on, so the remaining constraints are still attempted after a
  // refusal and the caller tests the sum against kSuccess.
  int refused = _PCSBeam->SetCurve(_PCSInitCurve.get(), kNormalization);

  // One pinpoint per point, on the deformation of the constant curve.
  for (int i = 0; i < n; ++i) {
    // The first and last points are held unless freed by SetFreeExtremities; the points between
    // them always take the operator's tolerance.
    const bool held = (i == 0 && !_PCSFreeStart) || (i == n - 1 && !_PCSFreeEnd);
    const QORMathPoint delta(_PCSPoints->GetPoint(i) - centroid);
    const auto array = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(
        CreateCurvePPCArray(_PCSParameters[i], delta, held ? kHeldEndTolerance : _PCSTolerance));
    refused += array ? _PCSBeam->AddConstraints(array.get(), 0) : 1;
  }

  const double angle = Radians(TangencyDegrees());
  // The neighbour used for the chord exists because there are at least two points; with exactly
  // two, each end is the neighbour of the other.
  if (IsGiven(_PCSFirstTangent)) refused += AddTangentConstraint(0, 1, _PCSFirstTangent, angle);
  if (IsGiven(_PCSLastTangent))
    refused += AddTangentConstraint(n - 1, n - 2, _PCSLastTangent, angle);
  return refused;
}

// The derivative at the end point iPoint along the tangent, with the length of the
// chord's derivative D = (P_b − P_a)/(t_b − t_a) towards the neighbour: the kernel gives
// the correction ±|D| u − D, to which D is added.
int QORPowerCurveSmoothImp::AddTangentConstraint(int iPoint, int iNeighbour,
                                                 const Tangent& iTangent, double iAngleRadians) {
  // Taking the lower index first makes the chord point forward along the curve at both ends, so D
  // has the same sense at the last point as at the first.
  const int a = std::min(iPoint, iNeighbour), b = std::max(iPoint, iNeighbour);
  const double dt = _PCSParameters[b] - _PCSParameters[a];
  const QORMathVector chord = _PCSPoints->GetPoint(b) - _PCSPoints->GetPoint(a);
  // Parameters that coincide, or decrease, give a zero derivative instead of a division by zero or
  // a reversed chord.
  const QORMathVector derivative =
      dt > Tolerance().GetLengthEpsilon() ? chord / dt : QORMathVector();
  const double t = _PCSParameters[iPoint];
  const auto array = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(
      CreateCurvePPCArray(t, derivative, iTangent.unit, 1, iAngleRadians));
  if (!array) return kFailure;
  const QORMathPlateCurvPinpointConstraint* correction = nullptr;
  int count = 0;
  array->GetNumberOfPinpointConstraints(count);
  if (count > 0 && array->GetPinpointConstraint(0, correction) == 0 && correction) {
    double value[3];
    correction->GetValue(value);
    // The starting curve is constant and has a zero derivative, so the deformation must supply the
    // whole derivative and not just a correction. With P = (0,0) at t = 0 and (3,4) at t = 5, D is
    // (0.6, 0.8) of length 1; for a tangent along U = (1,0) the correction (0.4, −0.8) plus D
    // gives (1, 0).
    for (int c = 0; c < 3; ++c) value[c] += derivative[c];
    array->SetPinpointConstraint(0, {3, t, 1, iAngleRadians, value});
  }
  return _PCSBeam->AddConstraints(array.get(), 0);
}

// ---- Result -----------------------------------------------------------------------------

int QORPowerCurveSmoothImp::MakeResult() {
  QORMathNurbsMultiForm* form = nullptr;
  _PCSBeam->GetResultCurve(form);
  // Takes charge of the raw pointer at once, so the form is freed on every way out, including an
  // exception in the conversion.
  const std::unique_ptr<QORMathNurbsMultiForm> curve(form);
  if (!curve) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Must come before the assignment, which would otherwise lose the only pointer held here to the
  // earlier curve while it stays in the factory.
  ForgetResult();  // a result of an earlier run that was not taken
  _PCSResult = curve->ConvertToNurbsCurve(_Factory);
  if (!_PCSResult) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return kSuccess;
}

// Clearing the pointer makes a second call harmless, which matters because both MakeResult and the
// destructor call this.
void QORPowerCurveSmoothImp::ForgetResult() {
  if (_PCSResult && _Factory) _Factory->Remove(_PCSResult);
  _PCSResult = nullptr;
}

QORNurbsCurve* QORPowerCurveSmoothImp::GetResult() {
  // Hands the curve over and forgets it: a second call returns null, and neither the destructor
  // nor a later run removes the curve that was taken.
  return std::exchange(_PCSResult, nullptr);
}

void QORPowerCurveSmoothImp::GetMaxDeviationPoints(double oOnInput[3], double oOnResult[3]) {
  // The two points are the pair kept by MeasureDeviations, and their distance is the maximum
  // deviation.
  _PCSWorstInput.GetCoord(oOnInput);
  _PCSWorstResult.GetCoord(oOnResult);
}

// The distance of each point to the result, by the kernel's global point-curve
// distance; the end tangents' angles at the parameters found for the end points.
int QORPowerCurveSmoothImp::MeasureDeviations() {
  const int n = _PCSNbPoints;
  try {
    _PCSMeanDeviation = 0.0;
    // Starting below any distance lets the first point fill the worst pair even when it lies
    // exactly on the curve.
    _PCSMaxDeviation = -1.0;
    int wrong = 0;
    // One operator serves all points: it is created on the first one, then given each point in
    // turn and run again.
    const std::unique_ptr<QORDistanceMinPtCrv> distance(QORCreateDistanceMin(
        _Factory, _PCSConfig.get(), _PCSPoints->GetPoint(0), _PCSResult, QORSkillRunByCaller));
    double firstParam = 0.0, lastParam = 0.0;
    for (int i = 0; i < n; ++i) {
      const QORMathPoint point = _PCSPoints->GetPoint(i);
      distance->SetPoint(point);
      distance->Run();
      // The nearest point on the curve is used, not the one at the parameter imposed on the input
      // point, so sliding along the curve does not count as deviation.
      const double t = distance->GetParam().GetParam();
      const QORMathPoint nearest = _PCSResult->EvalPoint(t);
      const double d = point.DistanceTo(nearest);
      _PCSMeanDeviation += d;
      // With the strict comparison, the earliest of several equally distant points is the one
      // reported.
      if (d > _PCSMaxDeviation) {
        _PCSMaxDeviation = d;
        _PCSWorstInput = point;
        _PCSWorstResult = nearest;
      }
      // Held ends are counted against the operator's tolerance too, not against the tighter
      // distance used for their constraint.
      if (d > _PCSTolerance) ++wrong;
      if (i == 0) firstParam = t;
      if (i == n - 1) lastParam = t;
    }
    for (auto [tangent, t] :
         {std::pair{&_PCSFirstTangent, firstParam}, std::pair{&_PCSLastTangent, lastParam}}) {
      if (!IsGiven(*tangent)) continue;
      // A derivative opposite to the tangent measures as 0 degrees, in keeping with the ± sense
      // allowed by the constraint.
      const double angle = UnsignedAngle(_PCSResult->EvalFirstDeriv(t), tangent->unit);
      _PCSMaxTangencyDeviation = std::max(_PCSMaxTangencyDeviation, angle);
    }
    // The count is at least 2 here, since InitRunPoint refuses fewer points. With 4 points and 1
    // beyond the tolerance, the percentage is 3 / 4 · 100 = 75.
    _PCSMeanDeviation /= n;
    _PCSPercentOk = static_cast<double>(n - wrong) / n * 100.0;
  } catch (QORError& error) {
    SurfGeoErrorMessg("problem in max deviation ", 0, nullptr, -1);
    error.Flush();
    // The fitted curve is kept and can still be taken. The loop may have stopped part way, so the
    // deviation figures are not to be relied on with this code.
    return kMeasureFailed;
  }
  return kSuccess;
}
