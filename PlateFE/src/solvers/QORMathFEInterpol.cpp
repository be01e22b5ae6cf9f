// Interpolation as a deformation: the line L through the end values, written as the
// curve t -> (L(t), t, 0), is deformed by the beam so that its first coordinate meets
// y_i at t = x_i (pinpoints y_i - L(x_i) on the deformation); the first coordinate of the
// result is the function. Closing solves again with one more pair of first-derivative
// pinpoints, equal at both ends.
#include "QORMathFEInterpol.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "PlateFE/src/solvers/QORBeamSegment.h"
#include "QORMathBeamFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateCurvPPCArray.h"
#include "math/QORMathFunctionX.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

constexpr int kDegree = 5;
constexpr int kEnergyOrder = 3;
constexpr double kNormalization = 50.0;
constexpr double kValueTolerance = 1e-9;
constexpr double kSlopeTolerance = 1e-7;
// End slopes closer than this already close the data C1.
constexpr double kClosedSlopeGap = 1e-6;
// The line's slope is taken over a parameter range of at least this width.
constexpr double kSmallestWidth = 1e-12;
// Interior parameters become knots of this multiplicity: C2 at the data.
constexpr int kInteriorMultiplicity = 3;
constexpr int kKnotVectorRefused = 555;

using Curve = std::unique_ptr<QORMathNurbsMultiForm>;
using Function = std::unique_ptr<QORMathFunctionX>;
using Pinpoints = QORHolder<QORIMathPlateCurvPPCArray>;

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

bool MapsSecondCoordinate(const QORSoftwareConfiguration* iConfig) {
  return GetHYXLevel(iConfig, "Bid") < QORHYXVersionLevel_MarshMallow_Mapping1;
}

bool HasLevel11Settings(const QORSoftwareConfiguration* iConfig) {
  return GetHYXLevel(iConfig, "Bid") >= QORHYXVersionLevel_MarshMallow_Level11;
}

// The first coordinate of the curve, handed over; the two others are dropped.
Function FirstCoordinate(const QORMathNurbsMultiForm& iCurve) {
  QORMathFunctionX *x = nullptr, *y = nullptr, *z = nullptr;
  iCurve.GetGlobalEquation(0, x, y, z);
  delete y;
  delete z;
  return Function(x);
}

}  // namespace

QORMathFEInterpol::QORMathFEInterpol(QORSoftwareConfiguration* iConfig, int iNbValues,
                                     const double* iParameters, const double* iValues,
                                     unsigned char iClosed, const QORTolerance& iTolerance)
    : _Config(iConfig),
      _Parameters(iParameters),
      _Values(iValues),
      _NbValues(iNbValues),
      _Closed(iClosed),
      _Tolerance(iTolerance) {}

QORMathFEInterpol::QORMathFEInterpol(const QORMathFEInterpol& iOther)
    : _Config(iOther._Config),
      _Parameters(iOther._Parameters),
      _Values(iOther._Values),
      _NbValues(iOther._NbValues),
      _Closed(iOther._Closed),
      _Tolerance(iOther._Tolerance) {}

QORMathFEInterpol::~QORMathFEInterpol() = default;

QORMathFunctionX* QORMathFEInterpol::GetFunction() const {
  return _Function.release();
}

int QORMathFEInterpol::SetOption(QORMathBeamFE* iBeam) const {
  if (!iBeam) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  iBeam->SetCodeLevel(6);
  iBeam->SetDefineInit(true);
  iBeam->SetIterationsOfSteps(5, 0, 9, 0);
  iBeam->SetEnergyCoefficient(1, 1.0);
  if (HasLevel11Settings(_Config)) {
    iBeam->SetIterationsOfSteps(15, 0, 9, 0);
    iBeam->SetQTargetMode(true);
    iBeam->SetCodeLevel(8);
  }
  return kSuccess;
}

struct QORMathFEInterpol::Interpolation {
  const QORMathFEInterpol& owner;  // for its beam settings
  QORSoftwareConfiguration* config;
  int n;
  const double* x;
  const double* y;
  const QORTolerance& tolerance;

  QORMathPoint First() const { return {y[0], x[0], 0.0}; }
  QORMathPoint Last() const { return {y[n - 1], x[n - 1], 0.0}; }

  // The slope of the line through the end values; a zero width is taken as the smallest
  // one.
  double LineSlope() const {
    double dx = x[n - 1] - x[0];
    if (std::abs(dx) < kSmallestWidth) dx = std::copysign(kSmallestWidth, dx);
    return (y[n - 1] - y[0]) / dx;
  }
  double Line(double iX) const { return y[0] + (iX - x[0]) * LineSlope(); }

  // One pinpoint per value on the deformation of the line.
  Pinpoints ValuePinpoints() const {
    Pinpoints array = Pinpoints::Adopt(CreateCurvePPCArray(n, 3));
    if (!array) return array;
    const bool mapped = MapsSecondCoordinate(config);
    for (int i = 0; i < n; ++i) {
      const double value[3] = {y[i] - Line(x[i]), mapped ? x[i] : 0.0, 0.0};
      array->SetPinpointConstraint(i, {3, x[i], 0, kValueTolerance, value});
    }
    return array;
  }

  // The line as a degree-5 curve with a knot of multiplicity 3 at each interior
  // parameter. Null with oCode set on refusal.
  Curve InitialCurve(int& oCode) const {
    Curve curve = QORMakeBeamSegment(config, tolerance, x[0], x[n - 1], First(), Last());
    if (!curve) {
      oCode = kKnotVectorRefused;
      return nullptr;
    }
    curve->SetDegree(kDegree);
    if (n > 2) {
      const std::vector<int> interior(static_cast<std::size_t>(n - 2), kInteriorMultiplicity);
      curve->MultipleKnotInsertion(x + 1, interior.data(), n - 2);
    }
    return curve;
  }

  // Two first-derivative pinpoints of the same value, at the two ends.
  Pinpoints EqualEndSlopes(double iSlope) const {
    Pinpoints array = Pinpoints::Adopt(CreateCurvePPCArray(2, 3));
    if (!array) return array;
    const double slope[3] = {iSlope, 0.0, 0.0};
    array->SetPinpointConstraint(0, {3, x[0], 1, kSlopeTolerance, slope});
    array->SetPinpointConstraint(1, {3, x[n - 1], 1, kSlopeTolerance, slope});
    return array;
  }

  // A beam solve of iCurve under the arrays: its result curve, null when it made none
  // (a missed tolerance or a failed solve is only printed). oCode is 1 without beam.
  Curve Solve(const QORMathNurbsMultiForm& iCurve,
              std::initializer_list<QORIMathPlateCurvPPCArray*> iArrays, bool iDump,
              int& oCode) const {
    std::unique_ptr<QORMathBeamFE> beam(CreateBeamFE(kDegree, kEnergyOrder));
    if (!beam) {
      oCode = staticErrorPtrNULL(QOR_HERE, kFailure);
      return nullptr;
    }
    owner.SetOption(beam.get());
    beam->SetCurve(&iCurve, kNormalization);
    for (QORIMathPlateCurvPPCArray* array : iArrays) beam->AddConstraints(array, 0);
    if (const int status = beam->Run(); status != kSuccess)
      Trace() << "BeamFe code d'erreur : " << status << QORendl;
    if (iDump) beam->Dump(1);
    QORMathNurbsMultiForm* result = nullptr;
    beam->GetResultCurve(result);
    return Curve(result);
  }

  // Closed data: when the end slopes d0, d1 of ioFunction differ, solves again with
  // end-slope pinpoints beside the values and keeps that result when there is one. The
  // pinpoints act on the deformation of the line, whose own slope s is added back: asking
  // it for (d0 + d1)/2 - s at both ends closes the function at the mean of its end slopes.
  // @return 0; 666 when the slope pinpoints cannot be made; 1 without beam.
  int CloseEndSlopes(const QORMathNurbsMultiForm& iCurve, QORIMathPlateCurvPPCArray* iValues,
                     Function& ioFunction) const {
    Trace() << "QORMathFEInterpol::Interpole Reprise pour avoir une fermeture C1 " << QORendl;
    const double d0 = ioFunction->EvalFirstDeriv(x[0]);
    const double d1 = ioFunction->EvalFirstDeriv(x[n - 1]);
    if (std::abs(d0 - d1) <= kClosedSlopeGap) return kSuccess;
    const Pinpoints slopes = EqualEndSlopes(0.5 * (d0 + d1) - LineSlope());
    if (!slopes) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
    int code = kSuccess;
    const Curve closed = Solve(iCurve, {iValues, slopes.get()}, true, code);
    if (closed) ioFunction = FirstCoordinate(*closed);
    return code;
  }
};

int QORMathFEInterpol::Run() {
  if (!_Parameters || !_Values) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  if (_NbValues < 1) return SurfGeoErrorMessg(" pas de valeurs ", kFailure, QOR_HERE);
  _Function.reset();
  const Interpolation data{*this, _Config, _NbValues, _Parameters, _Values, _Tolerance};
  try {
    const Pinpoints values = data.ValuePinpoints();
    if (!values) return staticErrorPtrNULL(QOR_HERE, kFailure);
    int code = kSuccess;
    const Curve curve = data.InitialCurve(code);
    if (!curve) return code;

    Curve result = data.Solve(*curve, {values.get()}, false, code);
    if (code != kSuccess) return code;
    if (!result) return SurfGeoErrorMessg(" pas de courbe resultat ", kNotAvailable, QOR_HERE);
    if (!_Closed) {  // the ends exactly on the end values
      result->SetOneControlPoint(1, data.First());
      result->SetOneControlPoint(result->GetNumberOfControlPoints(), data.Last());
    }
    Function function = FirstCoordinate(*result);
    if (_Closed) {
      code = data.CloseEndSlopes(*curve, values.get(), function);
      if (code != kSuccess) return code;
    }
    _Function = std::move(function);
    return kSuccess;
  } catch (const QORError& error) {
    // Parameters that the curve's knots refuse (repeated interior values).
    return SurfGeoErrorMessg(error.what(), kFailure, QOR_HERE);
  } catch (const std::bad_alloc&) {
    return SurfGeoErrorMessg(" memoire insuffisante ", kFailure, QOR_HERE);
  }
}
