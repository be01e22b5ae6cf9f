// Loading the curve constraints into the plate solvers: every sample becomes pinpoint,
// linear-scalar or linear-XYZ arrays on the surface to deform, the targets being
// differences to it. On the way the loader measures whether the surface to deform already
// satisfies the constraints (null deformations) or only needs a translation.
#include <algorithm>
#include <cmath>
#include <utility>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/utilities/GeoGToCConstraint.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "QORCContactLocation.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateG1Constraints.h"
#include "engines/QORMathPlateG2Constraints.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathCurvature.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORMathSupportNormal.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Contacts and constraints give their angular tolerances in degrees while the conversions want
// radians; 0.5 degrees becomes about 0.0087.
constexpr double kDegree = M_PI / 180.0;
// The FE tolerances of a sample start here: G0, two derivatives, three of a linear-XYZ.
constexpr double kDefaultFETolerance = 0.0001;
// Levels that change the loading.
constexpr int kFineG0Level = 2;
// Both bounds are exclusive: level 6 still gives mode 0, levels 7 to 9 give mode 1, and level 10
// or more gives mode 2.
constexpr int kLevelMode1 = 6, kLevelMode2 = 9;
constexpr int kRadiusLevel = 10;
// Phase-3 factor of the G0 tolerances.
constexpr double kPhase3G0Factor = 0.9;
// Radius bound of the curvature test: 1e10 lengths.
constexpr double kLargeRadius = 1e10;
constexpr double kSingularTangent = 1e-6;
// A PCurve sample farther than this (times the scale) from the stored (u, v) is reported.
constexpr double kUVCoherence = 1e-6;

QORMathPoint ContactPoint(QORICContact* iContact, double iT) {
  double p[3] = {};
  iContact->D0(iT, p);
  return {p[0], p[1], p[2]};
}

using PPCHolder = QORHolder<QORIMathPlatePPCArray>;

// The constraint takes over the array's reference when it adds it; a refused array, or one
// left when a throw ends the sample, is released.
void AddPinpoints(QORCurveConstraint& ioC, PPCHolder iArray, const double* iTolerances,
                  int iLevel) {
  // A zero return means the constraint has taken the array, so release() gives up the holder's
  // claim without dropping the reference. On any other return the holder still owns the array and
  // drops it when it goes out of scope.
  if (iArray && !ioC.AddPPCArray(iArray.get(), iTolerances, iLevel)) iArray.release();
}

QORMathVector AsVector(const double iXYZ[3]) {
  return {iXYZ[0], iXYZ[1], iXYZ[2]};
}

// The contact's point and first derivatives of its support; on a pole of the support
// the vanishing one is turned along the mixed derivative, so that the frame alone gives
// the limit of the support's normal.
void ContactD1(QORICContact* iContact, double iT, QORMathPoint& oPoint, QORMathPlateD1& oD1) {
  // The mixed derivative has to come with the frame: without it the limit step below would have
  // nothing to turn a vanishing Du or Dv along.
  const QORTargetFrame frame = QORContactTarget(iContact, iT);
  oPoint = frame.point;
  oD1.Du = frame.Du, oD1.Dv = frame.Dv;
  QORMathLimitFrame(oD1.Du, oD1.Dv, frame.Duv);
}

// The contact's point and derivatives; contacts give uu, vv, uv.
void ContactD2(QORICContact* iContact, double iT, QORMathPoint& oPoint, QORMathPlateD1& oD1,
               QORMathPlateD2& oD2) {
  double p[3] = {}, du[3] = {}, dv[3] = {}, duu[3] = {}, dvv[3] = {}, duv[3] = {};
  // The argument order here is uu, vv, uv, whereas the surface's EvalSecondDeriv takes uu, uv, vv.
  // Swapping the last two compiles without complaint and would exchange a pure derivative with the
  // mixed one.
  iContact->D2(iT, p, du, dv, duu, dvv, duv);
  oPoint = QORMathPoint(p[0], p[1], p[2]);
  oD1.Du = AsVector(du), oD1.Dv = AsVector(dv);
  oD2.Duu = AsVector(duu), oD2.Duv = AsVector(duv), oD2.Dvv = AsVector(dvv);
}

// "  Erreur Transverse file <source> line <n>".
void TransverseError(const char* iSource, int iLine) {
  QORHYXOutput::GetOut() << "  Erreur Transverse file " << iSource << " line " << iLine << "\n";
}

// The support's normal by the supports' rule, null where it has none: the angle to a
// null vector is 0, so no such sample marks the surface to deform as incompatible.
QORMathVector TargetNormal(const QORMathPlateD1& iD1, const QORMathVector& iDuv) {
  QORMathVector n;
  return QORMathSupportNormal(iD1.Du, iD1.Dv, iDuv, n) ? n : QORMathVector();
}

// Packs separate derivatives into the frame that the measure across the boundary takes. The
// frame's point is not filled in, so a user of the result must rely on the derivatives alone.
QORTargetFrame AsFrame(const QORMathPlateD1& iD1, const QORMathPlateD2& iD2) {
  QORTargetFrame frame;
  frame.Du = iD1.Du, frame.Dv = iD1.Dv;
  frame.Duu = iD2.Duu, frame.Dvv = iD2.Dvv, frame.Duv = iD2.Duv;
  return frame;
}
}  // namespace

// What one call of LoadCurve shares between its constraints and samples.
struct QORBuildPlateDeformImp::CurveLoad {
  // Slot 0 holds the G0 tolerance, the slots from 1 on those of the derivatives, and the slots
  // from 3 on those of a linear-XYZ array. The array lives for the whole call, so a slot that one
  // sample does not rewrite keeps the value left by an earlier sample.
  double tolCF[6] = {};
  bool withFE = false;
  const QORMathFunctionXY* fx = nullptr;
  const QORMathFunctionXY* fy = nullptr;
  const QORMathFunctionXY* fz = nullptr;
  // Multiplies the reference radius below level 10, and so sets how small a curvature still counts
  // as flat.
  double radiusFactor = 0.01;
  int levelMode = 0;
  unsigned char fine = 0;
  // True until the first G0 sample of the call has given the reference displacement. It is not
  // reset between constraints, since a pure translation must be the same for all of them.
  bool firstDisplacement = true;
  GeoGToCConstraint conversion;
  int pass = 1;
  // Of the constraint being loaded.
  QORCurveConstraint* c = nullptr;
  QORICContact* contact = nullptr;
  // tol0F is the contact's G0 tolerance times the caller's factor and tol0S a tenth of that
  // tolerance. With a tolerance of 0.01 and a factor of 1 they are 0.01 and 0.001. tol1F stays in
  // degrees because it is compared with angles in degrees.
  double tol0F = 0.0, tol0S = 0.0, tol1F = 0.0, tol2F = 0.0;
  // Asks that a G1 condition also take the point and second derivatives of the surface to deform,
  // and keeps G2 samples out of the linear-scalar form.
  bool secondOrder = false;
  // Curvature floor of the test across the boundary, the inverse of a radius. It stays 0 unless
  // the first incompatibility option is on and the second is off.
  double k0 = 0.0;
  double crossingAngle = 0.0;
  // Position of sample 1 of the current constraint, against which the last sample is compared to
  // recognise a closed curve.
  QORMathPoint firstPoint;
};

// Takes over the caller's reference and gives back one that the caller owns. In direct loading
// that is the same array; otherwise it is a new one, expressed through the coordinate functions
// and the translation origin.
QORIMathPlatePPCArray* QORBuildPlateDeformImp::Expressed(CurveLoad& ioLoad,
                                                         QORIMathPlatePPCArray* iArray) {
  if (_myDirectLoading || !iArray) return iArray;
  // Adopting the original before the translation releases it on return, and also when the
  // translation throws.
  const PPCHolder original = PPCHolder::Adopt(iArray);
  return TranslateConstraint(ioLoad.fx, ioLoad.fy, ioLoad.fz, _myTranslationOrigin, iArray);
}

// Same ownership contract as the pinpoint version: the argument must not be used after the call,
// as it may already be released. The original is dropped by hand once the translated array exists.
QORIMathPlateLScalarCArray* QORBuildPlateDeformImp::Expressed(CurveLoad& ioLoad,
                                                              QORIMathPlateLScalarCArray* iArray) {
  if (_myDirectLoading || !iArray) return iArray;
  QORIMathPlateLScalarCArray* moved =
      TranslateConstraint(ioLoad.fx, ioLoad.fy, ioLoad.fz, _myTranslationOrigin, iArray);
  iArray->Release();
  return moved;
}

// Loads the active curve constraints one after the other: thresholds first, then the samples, then
// the gathered arrays into the solver. Returns 1 when the radius stop ended the loading early and
// 0 otherwise; constraints loaded before a stop remain in the solver.
int QORBuildPlateDeformImp::LoadCurve(int iPass, int iOrderMax) {
  QOR_REQUIRE_NOT_NULL(_Factory);
  QOR_REQUIRE_NAMED(_myPlateFE || _myPlate, "(_myPlateFE || _myPlate)");
  QOR_REQUIRE_MADE(_mySurfInit != nullptr, "NULL!=_mySurfInit");
  if (_myVerbose > 1) QORHYXOutput::GetOut() << "--- LoadCurve: OrderMax = " << iOrderMax << "\n";
  const QORTolerance& tol = *Tolerance();
  // The resolution is only raised here, never lowered, so a larger value set earlier survives. It
  // later serves as the lower bound of the reference radius.
  _myResolution = std::max(_myResolution, tol.GetResolution());
  CurveLoad load;
  load.pass = iPass;
  load.withFE = _myPlateFE != nullptr;
  std::fill(std::begin(load.tolCF), std::end(load.tolCF), kDefaultFETolerance);
  // An epsilon of 0.001 gives 100 and one of 0.05 gives 0.01. The larger factor lengthens the
  // reference radius and thereby lowers the curvature floor.
  load.radiusFactor = tol.GetEpsilon() < 0.01 ? 100.0 : 0.01;
  load.levelMode = _level > kLevelMode2 ? 2 : _level > kLevelMode1 ? 1 : 0;
  // The finer conversion is asked only when a finite-element plate is present, and then by either
  // its code level or the loading level.
  load.fine = load.withFE && (GetFECodeLevel() > 2 || _level > 1) ? 1 : 0;
  if (!_myDirectLoading) {
    // The three functions are borrowed from the surface to deform and are given back after the
    // loop. Samples translate their arrays through them, so they must stay valid until the last
    // constraint is done.
    _mySurfInit->TakeCoordinateFunctions(load.fx, load.fy, load.fz);
    QOR_REQUIRE_MADE(load.fx != nullptr, "NULL!=Fx");
    QOR_REQUIRE_MADE(load.fy != nullptr, "NULL!=Fy");
    QOR_REQUIRE_MADE(load.fz != nullptr, "NULL!=Fz");
  }
  // From the second pass at level 0, the linear-scalar conditions are converted on the
  // plate function of the previous pass.
  if (_level == 0 && _myLinearScalar && iPass > 1) load.conversion.SetPlateFunction(_myGToCSolver);
  int stopped = 0;
  // The constraint list counts from 1. Null entries and constraints without a contact are reported
  // and passed over, and do not end the loading.
  for (int i = 1; i <= _myCurveConstraints.Size() && !stopped; ++i) {
    QORCurveConstraint* c = _myCurveConstraints[i];
    if (!c) {
      staticWarningPtrNULL(QOR_HERE);
      continue;
    }
    if (c->IsIgnored()) continue;
    if (!c->GetContact()) {
      staticWarningPtrNULL(QOR_HERE);
      continue;
    }
    if (!PrepareConstraintLoad(load, c)) {
      // Leaving by break rather than by return lets the coordinate functions be given back and the
      // conversion be reset below.
      stopped = 1;
      break;
    }
    // Samples count from 1 too. They only fill the constraint's own arrays; the solver receives
    // these in one go once the last sample is done.
    for (int j = 1; j <= c->GetNbSamples(); ++j) LoadSample(load, j);
    if (_myPlateFE)
      c->LoadInPlateFE(_myPlateFE);
    else
      c->LoadInPlateSolver(_myPlate);
  }
  // Pairs with the borrowing above and must stay under the same condition.
  if (!_myDirectLoading) _mySurfInit->GiveBackCoordinateFunctions();
  load.conversion.Reset();
  return stopped;
}

// The constraint's thresholds. @return false on the radius stop, which ends the loading.
bool QORBuildPlateDeformImp::PrepareConstraintLoad(CurveLoad& ioLoad, QORCurveConstraint* iC) {
  ioLoad.c = iC;
  ioLoad.contact = iC->GetContact();
  iC->_PercentMode = static_cast<short>(_myPercentFlag);
  // The thresholds that judge the initial surface are read once, at the start of the curve, and
  // hold for all its samples. The tolerances handed to the solver are read again at each sample's
  // own parameter.
  const double t0 = iC->GetStartParam();
  double tolG0 = 0.0, tolG1 = 0.0, tolG2 = 0.0;
  ioLoad.contact->GetToleranceG0(t0, &tolG0);
  ioLoad.contact->GetToleranceG1(t0, &tolG1);
  ioLoad.contact->GetToleranceG2(t0, &tolG2);
  ioLoad.tol0F = tolG0 * _myToleranceFactor;
  ioLoad.tol0S = tolG0 * 0.1;
  ioLoad.tol1F = tolG1 * _myToleranceFactor;
  ioLoad.tol2F = tolG2 * _myToleranceFactor;
  // A projected PCurve asks for the second-order form only when the surface to deform is not a
  // plane. The contact kind tested next asks for it in both cases.
  ioLoad.secondOrder = _mySurfNotPlane ? iC->IsPCurveProjected() != 0 : false;
  if (ioLoad.contact->IsAKindOf("QORCContactImp3dWithNormal")) ioLoad.secondOrder = true;
  if (_IncompatibilityZoneFlag1 && !_IncompatibilityZoneFlag2) {
    const QORTolerance& tol = *Tolerance();
    // Starting value passed in for the reference length; a non-zero return tells that the
    // constraint has no length to give.
    double radius = kLargeRadius / tol.GetScaleFactor();
    const short none = iC->GetReferenceLength(radius);
    unsigned char g2 = 0;
    IsContactOrderAvailable(ioLoad.contact, 2, &g2);
    // Without a reference length there is no curvature floor to judge G2 by, so the loading stops.
    // A contact that has no G2 goes on with the radius as the call left it.
    if (g2 && none) {
      SurfGeoErrorMessg(" radius Max ", kFailure, QOR_HERE);
      return false;
    }
    // For a radius of 50 and a factor of 0.01 the result is 0.5, hence a floor k0 of 2; a factor
    // of 100 gives 5000 and a floor of 0.0002. From level 10 the radius is used unscaled.
    if (_level < kRadiusLevel) radius = std::max(radius, _myResolution) * ioLoad.radiusFactor;
    // Keeps the radius from falling under epsilon before it is inverted, which bounds k0 by 1 /
    // epsilon.
    radius = std::max(radius, tol.GetEpsilon());
    ioLoad.k0 = 1.0 / radius;
  }
  ioLoad.crossingAngle = iC->_MaxCrossingAngle * kDegree;
  return true;
}

// The G0 tolerance of a sample, as the initial-surface phase being loaded wants it.
void QORBuildPlateDeformImp::ApplyPhaseToG0(double& ioTolerance) const {
  // Level 0 keeps the tolerance untouched. Above it, mode 1 scales the tolerance, mode 2 replaces
  // it whatever it was, and mode 3 turns 0.01 into 0.009; other modes change nothing.
  if (_level <= 0) return;
  switch (_myToleranceMode) {
    case 1:
      ioTolerance *= _myPhaseG0Factor;
      break;
    case 2:
      ioTolerance = _myPhaseG0Value;
      break;
    case 3:
      ioTolerance *= kPhase3G0Factor;
      break;
    default:
      break;
  }
}

// Decides whether sample j is loaded at all, then in which form. The G0 array is built first and
// kept waiting, so that the derivative conditions of the same sample can be joined to it and enter
// the solver as one array.
void QORBuildPlateDeformImp::LoadSample(CurveLoad& ioLoad, int j) {
  QORCurveConstraint* c = ioLoad.c;
  QORICContact* contact = ioLoad.contact;
  const double t = c->_ContactParams[j];
  const bool g0 = c->GetG0Flag(j) != 0;
  // The sample's flags are capped by the highest order of the current loading: tangency needs
  // order 1 or more, curvature needs exactly 2.
  const bool g1 = c->GetG1Flag(j) != 0 && _myMaxOrder >= 1;
  const bool g2 = c->GetG2Flag(j) != 0 && _myMaxOrder == 2;
  const QORMathPoint point = ContactPoint(contact, t);
  // Recorded before the tests that may skip the sample, so the closing test on the last sample has
  // its reference even when sample 1 itself is not loaded.
  if (j == 1) ioLoad.firstPoint = point;
  // A closed curve's last sample repeats its first.
  if (j == c->GetNbSamples() && j > 1 && point.DistanceTo(ioLoad.firstPoint) < ioLoad.tol0S) return;
  // Samples of zone kind 1, those marked by IsPasMini and those without a projection have no
  // condition to give and are left out silently.
  if (c->GetZoneKind(j) == 1 || c->IsPasMini(j) || !c->IsProjected(j)) return;
  QORSurParam* uvParam = c->GetSampleUV(j);
  if (!uvParam) {
    staticWarningPtrNULL(QOR_HERE);
    return;
  }
  const QORSurParam uv = *uvParam;
  // The load levels are stored from 0 while samples count from 1. A list shorter than the samples
  // gives level 0 to the rest.
  const int level = j - 1 < static_cast<int>(c->_LoadLevels.size()) ? c->_LoadLevels[j - 1] : 0;

  PPCHolder waiting;
  if (g0) {
    // A null return drops the whole sample, derivatives included.
    waiting = PPCHolder::Adopt(LoadG0(ioLoad, t, uv, point));
    if (!waiting) return;
    // In linear-scalar mode, or when the sample has G0 alone, the point is added at once. The
    // exchange leaves the holder null, so the branches below then add only derivatives, or
    // nothing, and the point cannot be loaded twice.
    if (_myLinearScalar || (!g1 && !g2))
      AddPinpoints(*c, std::exchange(waiting, nullptr), ioLoad.withFE ? ioLoad.tolCF : nullptr,
                   level);
  }
  const bool pinpointForm = LoadsPinpointForm(ioLoad.pass);
  // A sample with both flags goes to the G2 branch alone, since that load carries the tangency as
  // well.
  if (g1 && !g2)
    LoadG1(ioLoad, j, t, uv, std::move(waiting), pinpointForm, level);
  else if (g2)
    LoadG2(ioLoad, j, t, uv, std::move(waiting), pinpointForm, level);
  else
    AddPinpoints(*c, std::move(waiting), ioLoad.withFE ? ioLoad.tolCF : nullptr, level);
}

// Builds the one-pinpoint array of a sample and updates the measures of the initial surface. The
// caller owns the result, which is null when no array could be created.
QORIMathPlatePPCArray* QORBuildPlateDeformImp::LoadG0(CurveLoad& ioLoad, double iT,
                                                      const QORSurParam& iUV,
                                                      const QORMathPoint& iPoint) {
  QORCurveConstraint* c = ioLoad.c;
  if (ioLoad.withFE) ioLoad.tolCF[0] = c->GetToleranceG0(iT);
  QORMathPoint s;
  // An initial contact describes the surface to deform along the curve and is read at the curve's
  // parameter; otherwise the surface is evaluated at the sample's (u, v).
  if (QORICContact* initial = c->GetInitialContact())
    s = ContactPoint(initial, iT);
  else
    s = _mySurfInit->EvalPoint(iUV);
  // The plate is asked for a displacement, not a position: a target (1, 2, 5) over a surface point
  // (1, 2, 3) gives (0, 0, 2).
  const QORMathVector d = iPoint - s;
  _myMaxDisplacement = std::max(_myMaxDisplacement, d.Norm());
  // From level 2 the test uses the contact's tolerance times the factor; below it, the stricter
  // tenth of the tolerance.
  const double threshold = _level >= kFineG0Level ? ioLoad.tol0F : ioLoad.tol0S;
  if (d.Norm() > threshold) _myInitG0Ok = 0;
  // The first displacement becomes the reference, so its own difference below is 0 and cannot
  // clear the translation flag.
  if (ioLoad.firstDisplacement) {
    _myRefDisplacement = d;
    ioLoad.firstDisplacement = false;
  }
  // When all displacements are (0, 0, 2) the surface fails G0 but this flag survives, and a
  // translation alone is enough. One sample at (0, 0, 3) clears it if the threshold is below 1.
  if ((d - _myRefDisplacement).Norm() > threshold) _mySameDisplacement = 0;
  PPCHolder array = PPCHolder::Adopt(CreatePPCArray(1));
  if (!array) {
    staticWarningPtrNULL(QOR_HERE);
    return nullptr;
  }
  // The last two arguments are the derivative orders in u and v; 0 and 0 constrain the value
  // itself.
  array->SetPinpointConstraint(
      0, QORMathPlatePinpointConstraint(QORMathPoint2D(iUV.GetParamU(), iUV.GetParamV()), d, 0, 0));
  // Applied after the measures, so the phase changes only what the finite-element plate is given
  // and not the judgement on the initial surface.
  if (ioLoad.withFE) ApplyPhaseToG0(ioLoad.tolCF[0]);
  return Expressed(ioLoad, array.release());
}

// Derivative conditions go to the solvers as pinpoint derivatives, except in linear-scalar
// mode, where level 0 keeps the linear-scalar form for its first pass only.
bool QORBuildPlateDeformImp::LoadsPinpointForm(int iPass) const {
  return _level == 0 ? !_myLinearScalar || iPass > 1 : _level > 0 && !_myLinearScalar;
}

// The G1 tolerance of a sample, in radians when it is an angle, as the phase wants it.
double QORBuildPlateDeformImp::PhaseG1Tolerance(double iTolerance) const {
  // At level 0 any non-zero mode divides by 100, so 0.01 becomes 0.0001. Above it, modes 1 and 2
  // ignore the sample's tolerance and return their own stored value, while other modes return it
  // unchanged.
  if (_level == 0) return _myToleranceMode ? iTolerance / 100.0 : iTolerance;
  if (_myToleranceMode == 1) return _myPhaseG1Value[0];
  if (_myToleranceMode == 2) return _myPhaseG1Value[1];
  return iTolerance;
}

// Takes over both arrays, either of which may be null, and adds what there is. iCount is the
// number of pinpoints a complete join would have, the point included: 3 for G1 and 6 for G2.
void QORBuildPlateDeformImp::AddMerged(CurveLoad& ioLoad, PPCHolder iWaiting,
                                       QORIMathPlatePPCArray* iDerivatives, int iCount,
                                       int iLevel) {
  const double* tolerances = ioLoad.withFE ? ioLoad.tolCF : nullptr;
  if (!iDerivatives) {
    AddPinpoints(*ioLoad.c, std::move(iWaiting), tolerances, iLevel);
    return;
  }
  // Without a point the first pinpoint is a derivative, so the tolerances must start at slot 1 and
  // not at the G0 slot.
  if (!iWaiting) {
    AddPinpoints(*ioLoad.c, PPCHolder::Adopt(iDerivatives),
                 ioLoad.withFE ? ioLoad.tolCF + 1 : nullptr, iLevel);
    return;
  }
  // The conversion may give fewer derivatives than its order calls for (a G2 condition
  // whose curvature part cannot be carried keeps its G1 part): the point is joined to what
  // it gave, for a join to a missing derivative would drop the point with it.
  int derivatives = iCount - 1;
  // The count is preset to the full number and then replaced by the array's own. A G2 join expects
  // 6; if the conversion gave two derivatives, min(6, 1 + 2) joins 3 pinpoints.
  iDerivatives->GetNumberOfPinpointConstraints(derivatives);
  QORGeoPlateUtilities::JoinPPCArrays(ioLoad.c, std::min(iCount, 1 + derivatives),
                                      iWaiting.release(), iDerivatives, tolerances, iLevel);
}

// The conversion's array: the conversion keeps a reference of its own and hands the
// creator's over, so the array outlives the conversion's next use.
QORIMathPlatePPCArray* QORBuildPlateDeformImp::TakeConversionArray(CurveLoad& ioLoad) {
  // Must be called right after a condition is set on the conversion, before the next one replaces
  // the array and its tolerances. The caller owns the result; null means the conversion gave
  // nothing.
  QORIMathPlatePPCArray* array = ioLoad.conversion.GetPPCArray();
  if (!array) return nullptr;
  if (ioLoad.withFE) ioLoad.conversion.GetTolerances(ioLoad.tolCF + 1);
  return Expressed(ioLoad, array);
}

// Judges the tangency of the surface to deform, then loads the condition either as a linear-scalar
// array or as two pinpoint derivatives joined to the waiting point.
void QORBuildPlateDeformImp::LoadG1(CurveLoad& ioLoad, int j, double iT, const QORSurParam& iUV,
                                    PPCHolder iWaiting, bool iPinpointForm, int iLevel) {
  QORCurveConstraint* c = ioLoad.c;
  QORICContact* contact = ioLoad.contact;
  const double r = Tolerance()->GetScaleFactor();
  double tol1 = c->GetToleranceG1(iT);
  unsigned char b1 = 0;
  contact->GetIsBound(1, &b1);
  // On a bound contact the tolerance is an angle in degrees. Otherwise it measures a difference of
  // derivatives and must not be converted.
  if (b1) tol1 *= kDegree;
  tol1 = PhaseG1Tolerance(tol1);
  QORMathPoint p;
  QORMathPlateD1 target, initial;
  ContactD1(contact, iT, p, target);
  _mySurfInit->EvalFirstDeriv(iUV, initial.Du, initial.Dv);
  const QORMathPoint2D uv(iUV.GetParamU(), iUV.GetParamV());
  if (!b1 || _level < 2) {
    // Derivatives are compared as vectors, against the strict G0 tolerance divided by the scale
    // factor. This is stricter than tangency: two tangent surfaces with different parametrizations
    // fail it.
    if ((initial.Du - target.Du).Norm() > ioLoad.tol0S / r ||
        (initial.Dv - target.Dv).Norm() > ioLoad.tol0S / r)
      _myInitG1Ok = 0;
  } else {
    // Comparing normals ignores the parametrization, which is what a bound tangency asks from
    // level 2 on. Both the angle and tol1F are in degrees. If the surface has no normal here the
    // flag is left as it was.
    QORMathVector n;
    if (_mySurfInit->EvalNormal(iUV, n) &&
        QORFoldedAngleDegrees(n, TargetNormal(target, QORMathVector())) > ioLoad.tol1F)
      _myInitG1Ok = 0;
  }
  // A nearly null derivative would leave the conversion without a usable tangent plane, so both
  // are replaced by the surface's own tangent plane. This comes after the measures, which
  // therefore judge the raw derivatives.
  if (b1 && (initial.Du.Norm() < ioLoad.tol0S / r || initial.Dv.Norm() < ioLoad.tol0S / r)) {
    QORHYXOutput::GetOut() << " Impact detection  des  singularites sur surfInit"
                           << "\n";
    _mySurfInit->EvalTangentPlane(iUV, initial.Du, initial.Dv);
  }
  if (!iPinpointForm) {
    QORIMathPlateLScalarCArray* lsc = CreateFreeGToCCArray(
        uv, initial, target, tol1, ioLoad.withFE ? ioLoad.tolCF + 1 : nullptr, 1.0, 0);
    lsc = Expressed(ioLoad, lsc);
    // The point keeps its own pinpoint array in this form, as the tangency travels in a separate
    // linear-scalar one. A null holder, when LoadSample has already added the point, does nothing.
    AddPinpoints(*c, std::move(iWaiting), ioLoad.withFE ? ioLoad.tolCF : nullptr, iLevel);
    if (lsc) {
      // A non-zero return means the constraint refused the array, and its reference is then
      // dropped here.
      if (c->AddLSCArray(lsc, ioLoad.withFE ? ioLoad.tolCF + 1 : nullptr)) lsc->Release();
      c->AddLSCParam(iT);
    }
    return;
  }
  ioLoad.conversion.SetIsBound(b1);
  // The derivative along the curve has to be registered before SetG1 is called. It is done for
  // zone kind 0 alone.
  if (c->GetZoneKind(j) == 0) RegisterTransverse(ioLoad, j, iT);
  int failed = 0;
  // With second derivatives the conversion also needs both points, the surface's and the target's.
  // Level 0 always takes the simpler first-order form below.
  if (ioLoad.secondOrder && _level > 0) {
    QORMathPlateD2 initial2;
    _mySurfInit->EvalSecondDeriv(iUV, initial2.Duu, initial2.Duv, initial2.Dvv);
    failed = ioLoad.conversion.SetG1(uv, _mySurfInit->EvalPoint(iUV), initial, initial2, p, target,
                                     tol1, ioLoad.fine);
    if (failed) {
      // An array the failed conversion made is nobody's.
      if (QORIMathPlatePPCArray* left = ioLoad.conversion.GetPPCArray()) left->Release();
      // Returning here drops the waiting point too, released by its holder, so a failed
      // second-order conversion leaves nothing of the sample in the constraint.
      return;
    }
  } else {
    ioLoad.conversion.SetG1(uv, initial, target, tol1, ioLoad.fine);
  }
  QORIMathPlatePPCArray* derivatives = TakeConversionArray(ioLoad);
  // Three pinpoints make a full G1 sample: the point and the derivatives in u and v.
  AddMerged(ioLoad, std::move(iWaiting), derivatives, 3, iLevel);
}

// The derivative of the curve across which tangency is asked, for the conversion to agree
// with along the curve.
void QORBuildPlateDeformImp::RegisterTransverse(CurveLoad& ioLoad, int j, double iT) {
  QORCurveConstraint* c = ioLoad.c;
  if (c->IsPCurveProjected() || !c->GetLocation()) return;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  c->GetLocation()->GetPCurve(&pcurve, &limits);
  if (!pcurve) return;
  // The PCurve has a parameter of its own, stored for each sample; the contact's parameter iT is
  // not valid on it.
  const double s = c->_PCurveParams[j];
  QORMathPoint2D uv;
  QORMathVector2D duv;
  pcurve->EvalUVAt(s, 1, uv, &duv, nullptr);
  QORMathVector tangent = pcurve->EvalFirstDeriv(s);
  QORMathVector along;
  ioLoad.contact->D0Derivative(1, iT, &along);
  // Above level 0 the contact's derivative is scaled by the first derivative of the parameter map,
  // which accounts for the PCurve and the contact not being run through at the same rate.
  if (_level > 0) along = along * MapXDerivative(1, PositionOf(c), iT, c->IsSameSense());
  unsigned char bound = 0;
  ioLoad.contact->GetIsBound(1, &bound);
  // This message and the coherence check below are diagnostics: they depend on the verbosity and
  // change nothing in what is registered.
  if (_myVerbose && along.Norm() < kSingularTangent && !bound)
    QORHYXOutput::GetOut() << "Attention Contact Singulier !"
                           << "\n";
  if (_myVerbose > 1) {
    if (const QORSurParam* sample = c->GetSampleUV(j)) {
      // Distance in the parameter plane between the PCurve and the stored sample. At a scale
      // factor of 1, a gap of 1e-5 is reported and one of 1e-7 is not.
      const double gap =
          std::hypot(uv.GetX() - sample->GetParamU(), uv.GetY() - sample->GetParamV());
      if (gap > Tolerance()->GetScaleFactor() * kUVCoherence)
        QORHYXOutput::GetOut() << "Incoherence 2d = " << gap << "\n";
    }
  }
  ioLoad.conversion.AddC0Derivative(duv, tangent, along);
}

// Position counted from 1, as the parameter map expects it, or 0 when the constraint is not in the
// list. It is a linear search, repeated for each sample that needs the map.
int QORBuildPlateDeformImp::PositionOf(const QORCurveConstraint* iC) const {
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i)
    if (_myCurveConstraints[i] == iC) return i;
  return 0;
}

// One G2 sample of a curve constraint: its tolerances and the derivatives of the target and
// of the surface to deform there.
struct QORBuildPlateDeformImp::G2Sample {
  double t = 0.0;
  QORMathPoint2D uv;
  // tol1 is in radians. tol2 comes from the constraint and goes to the conversions; tol2C is the
  // contact's own value and serves only as the reference of the measure across the boundary.
  double tol1 = 0.0, tol2 = 0.0, tol2C = 0.0;
  QORMathPlateD1 target, initial;
  QORMathPlateD2 target2, initial2;
  unsigned char bound = 0;
};

// Gathers in one place what the G2 branches need, so that the measure and the loading work on the
// same derivatives.
QORBuildPlateDeformImp::G2Sample QORBuildPlateDeformImp::ReadG2Sample(CurveLoad& ioLoad, double iT,
                                                                      const QORSurParam& iUV) {
  QORCurveConstraint* c = ioLoad.c;
  G2Sample s;
  s.t = iT;
  s.uv = QORMathPoint2D(iUV.GetParamU(), iUV.GetParamV());
  // Always converted from degrees and not passed through the phase rule, unlike the tolerance of a
  // sample that has G1 alone.
  s.tol1 = c->GetToleranceG1(iT) * kDegree;
  s.tol2 = c->GetToleranceG2(iT, nullptr);
  ioLoad.contact->GetToleranceG2(iT, &s.tol2C);
  QORMathPoint p;
  ContactD2(ioLoad.contact, iT, p, s.target, s.target2);
  // The initial contact stands in for the surface to deform, as it does for G0, so that
  // displacement and derivatives come from one source.
  if (QORICContact* initialContact = c->GetInitialContact()) {
    QORMathPoint q;
    ContactD2(initialContact, iT, q, s.initial, s.initial2);
  } else {
    _mySurfInit->EvalFirstDeriv(iUV, s.initial.Du, s.initial.Dv);
    _mySurfInit->EvalSecondDeriv(iUV, s.initial2.Duu, s.initial2.Duv, s.initial2.Dvv);
  }
  ioLoad.contact->GetIsBound(2, &s.bound);
  return s;
}

// Measures the sample first, since the result also tells whether it can be loaded: in full, as its
// point alone, or not at all. In the last case the holder releases the waiting point.
void QORBuildPlateDeformImp::LoadG2(CurveLoad& ioLoad, int, double iT, const QORSurParam& iUV,
                                    PPCHolder iWaiting, bool iPinpointForm, int iLevel) {
  const G2Sample s = ReadG2Sample(ioLoad, iT, iUV);
  switch (MeasureInitialG2(ioLoad, iT, s.initial, s.initial2, s.target, s.target2, s.bound != 0,
                           s.tol2C)) {
    case InitialG2::kG0Only:
      AddMerged(ioLoad, std::move(iWaiting), nullptr, 0, iLevel);
      return;
    case InitialG2::kDropped:
      return;
    case InitialG2::kTested:
      break;
  }
  // Clears the G1 flag, not the G2 one, and takes place before loading without affecting the form
  // chosen below.
  if (_IncompatibilityZoneFlag1 || _level >= kFineG0Level) TestInclinedTarget(ioLoad, iUV, s);
  // The linear-scalar form is refused to second-order constraints, which go on to the conversion
  // or, with the first incompatibility option, to the transverse form.
  if (!iPinpointForm && !ioLoad.secondOrder)
    LoadG2LinearScalar(ioLoad, s, std::move(iWaiting), iLevel);
  else if (!_IncompatibilityZoneFlag1)
    LoadG2Converted(ioLoad, s, std::move(iWaiting), iLevel);
  else
    LoadG2Transverse(ioLoad, s, std::move(iWaiting), iLevel);
}

// A planar boundary asking G2 to inclined planes is not satisfied by the flat surface: the
// curvature test alone would pass it.
void QORBuildPlateDeformImp::TestInclinedTarget(const CurveLoad& iLoad, const QORSurParam& iUV,
                                                const G2Sample& iS) {
  // For a flat surface and a target plane tilted by 30 degrees both curvatures are 0 and the G2
  // test passes, but the normals differ by 30 degrees and the G1 flag is cleared.
  QORMathVector n;
  if (_mySurfInit->EvalNormal(iUV, n) &&
      QORFoldedAngleDegrees(n, TargetNormal(iS.target, iS.target2.Duv)) > iLoad.tol1F)
    _myInitG1Ok = 0;
}

// The free form: pinpoint values and linear-scalar derivatives; without them the sample's
// G0 alone.
void QORBuildPlateDeformImp::LoadG2LinearScalar(CurveLoad& ioLoad, const G2Sample& iS,
                                                PPCHolder iWaiting, int iLevel) {
  QORIMathPlatePPCArray* ppc = nullptr;
  QORIMathPlateLScalarCArray* lsc = nullptr;
  CreateFreeGToCCArray(iS.uv, iS.initial, iS.target, iS.initial2, iS.target2, ppc, lsc, 1.0, 0);
  // The two arrays describe one condition and are useless apart. If either is missing, the other
  // is released and the sample falls back to its point.
  if (!ppc || !lsc) {
    if (ppc) ppc->Release();
    if (lsc) lsc->Release();
    AddMerged(ioLoad, std::move(iWaiting), nullptr, 0, iLevel);
    return;
  }
  // From here each array changes owner: Expressed consumes it, then the join takes the pinpoints
  // and the constraint the linear-scalar array, unless it refuses it.
  QORIMathPlatePPCArray* derivatives = Expressed(ioLoad, ppc);
  AddMerged(ioLoad, std::move(iWaiting), derivatives, 3, iLevel);
  lsc = Expressed(ioLoad, lsc);
  if (ioLoad.c->AddLSCArray(lsc, ioLoad.withFE ? ioLoad.tolCF + 1 : nullptr)) lsc->Release();
  ioLoad.c->AddLSCParam(iS.t);
}

// The conversion to pinpoint derivatives: G1 and G2 on a bound, C2 inside.
void QORBuildPlateDeformImp::LoadG2Converted(CurveLoad& ioLoad, const G2Sample& iS,
                                             PPCHolder iWaiting, int iLevel) {
  // Must precede the condition, as it tells the conversion how to read the tolerances. A bound
  // contact asks for geometric continuity, the other case for equality of the derivatives
  // themselves.
  ioLoad.conversion.SetIsBound(iS.bound);
  if (iS.bound)
    ioLoad.conversion.SetG1(iS.uv, iS.initial, iS.target, iS.initial2, iS.target2, iS.tol1, iS.tol2,
                            ioLoad.fine);
  else
    ioLoad.conversion.SetC2(iS.uv, iS.initial, iS.target, iS.initial2, iS.target2, iS.tol1,
                            iS.tol2);
  QORIMathPlatePPCArray* derivatives = TakeConversionArray(ioLoad);
  // Six pinpoints make a full G2 sample: the point, two first derivatives and three second ones. A
  // shorter array is still joined with what it holds.
  AddMerged(ioLoad, std::move(iWaiting), derivatives, 6, iLevel);
}

// Curvature across the boundary only: the transverse constraints. The punctual surface
// cannot carry them.
void QORBuildPlateDeformImp::LoadG2Transverse(CurveLoad& ioLoad, const G2Sample& iS,
                                              PPCHolder iWaiting, int iLevel) {
  if (!_myDirectLoading) {
    if (_myVerbose)
      QORHYXOutput::GetOut() << " ***Surf Pounctuel avec G2 non traiter "
                             << "\n";
    // Nothing of the sample is loaded in this case, not even its point, which the holder releases.
    return;
  }
  QORMathVector across;
  // Where the support has no normal or the curve no tangent, there is no direction across to
  // constrain, and the point is loaded alone.
  if (!TransverseDirection(ioLoad, iS.t, iS.target, iS.target2.Duv, across)) {
    AddMerged(ioLoad, std::move(iWaiting), nullptr, 0, iLevel);
    return;
  }
  QORIMathPlatePPCArray* ppc = nullptr;
  QORIMathPlateLXYZCArray* lxyz = nullptr;
  // A non-zero return is a failure, but an array may have been made all the same. Each is
  // therefore tested and released on its own before falling back to the point.
  if (CreateTransverseConstraints(iS.uv, iS.initial, iS.target, iS.initial2, iS.target2, across,
                                  iS.tol1, iS.tol2, ioLoad.withFE ? ioLoad.tolCF : nullptr,
                                  ioLoad.crossingAngle, ioLoad.levelMode, ppc, lxyz) ||
      !ppc || !lxyz) {
    if (ppc) ppc->Release();
    if (lxyz) lxyz->Release();
    if (_myVerbose) TransverseError(QOR_HERE);
    AddMerged(ioLoad, std::move(iWaiting), nullptr, 0, iLevel);
    return;
  }
  AddMerged(ioLoad, std::move(iWaiting), ppc, 3, iLevel);
  // The linear-XYZ tolerances start at slot 3, after the point's and those of the two derivatives
  // joined just above.
  if (ioLoad.c->AddLXYZArray(lxyz, ioLoad.withFE ? ioLoad.tolCF + 3 : nullptr)) lxyz->Release();
}

// The direction tangent to the target and across the curve: n × d, d the curve's tangent.
bool QORBuildPlateDeformImp::TransverseDirection(CurveLoad& ioLoad, double iT,
                                                 const QORMathPlateD1& iTarget,
                                                 const QORMathVector& iTargetDuv,
                                                 QORMathVector& oAcross) {
  // With n = (0, 0, 1) and d = (1, 0, 0) the result is (0, 1, 0). Returns false when the normal,
  // the tangent or their product is too small to define a direction, and oAcross must then not be
  // used.
  QORMathVector d;
  ioLoad.contact->D0Derivative(1, iT, &d);
  QORMathVector n;
  if (!QORMathSupportNormal(iTarget.Du, iTarget.Dv, iTargetDuv, n) ||
      d.Norm() <= Tolerance()->GetEpsilon())
    return false;
  // With n made unit, the length of the result depends on the curve's tangent alone and not on the
  // size of the support's derivatives.
  n = n * (1.0 / n.Norm());
  oAcross = n.Cross(d);
  return oAcross.Norm() > Tolerance()->GetEpsilon();
}

QORBuildPlateDeformImp::InitialG2 QORBuildPlateDeformImp::MeasureInitialG2(
    CurveLoad& ioLoad, double iT, const QORMathPlateD1& iS, const QORMathPlateD2& iS2,
    const QORMathPlateD1& iTarget, const QORMathPlateD2& iTarget2, bool iBound, double iTol2C) {
  // With the first incompatibility option only the curvature across the boundary counts, and that
  // path alone can return something other than kTested.
  if (_IncompatibilityZoneFlag1)
    return MeasureInitialG2Across(ioLoad, iT, AsFrame(iTarget, iTarget2), iTol2C);
  double e = 0.0;
  if (iBound) {
    // Mean and Gaussian curvature do not depend on the parametrization, so two supports of the
    // same shape agree here even when their derivatives differ.
    const auto curvatures = [](const QORMathPlateD1& d1, const QORMathPlateD2& d2) {
      return std::pair(MeanCurvature(d1.Du, d1.Dv, d2.Duu, d2.Duv, d2.Dvv),
                       GaussianCurvature(d1.Du, d1.Dv, d2.Duu, d2.Duv, d2.Dvv));
    };
    const auto [hc, kc] = curvatures(iTarget, iTarget2);
    const auto [hs, ks] = curvatures(iS, iS2);
    e = QORMeanGaussianDeviation(hc, kc, hs, ks, true);
  } else {
    // Off a bound the derivatives themselves must agree, and the worst of the three differences
    // counts.
    e = std::max({(iTarget2.Duu - iS2.Duu).Norm(), (iTarget2.Duv - iS2.Duv).Norm(),
                  (iTarget2.Dvv - iS2.Dvv).Norm()});
  }
  if (_level < kFineG0Level) {
    const double r = Tolerance()->GetScaleFactor();
    // A first derivative is a length over a parameter and a second one a length over its square,
    // hence the powers of the scale. With tol0S at 0.001 and a scale of 10 the limits are 0.0001
    // and 0.00001.
    const double d1 = ioLoad.tol0S / r, d2 = ioLoad.tol0S / (r * r);
    if ((iTarget.Du - iS.Du).Norm() > d1 || (iTarget.Dv - iS.Dv).Norm() > d1 ||
        (iTarget2.Duu - iS2.Duu).Norm() > d2 || (iTarget2.Duv - iS2.Duv).Norm() > d2 ||
        (iTarget2.Dvv - iS2.Dvv).Norm() > d2)
      _myInitG2Ok = 0;
  } else if (e > ioLoad.tol2F) {
    _myInitG2Ok = 0;
  }
  return InitialG2::kTested;
}

// The normal curvatures across the boundary, at the (u, v) of the location's PCurve that
// matches t: the target's from its derivatives, the surface's from its local analysis.
// Below the floor k0 a curvature counts as flat and the reference is relative, unless the
// second incompatibility option asks the contact's own G2 tolerance.
QORBuildPlateDeformImp::InitialG2 QORBuildPlateDeformImp::MeasureInitialG2Across(
    CurveLoad& ioLoad, double iT, const QORTargetFrame& iTarget, double iTol2C) {
  QORCurveConstraint* c = ioLoad.c;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  if (c->GetLocation()) c->GetLocation()->GetPCurve(&pcurve, &limits);
  if (!pcurve) {
    TransverseError(QOR_HERE);
    return InitialG2::kG0Only;
  }
  // Goes from the contact's parameter to the PCurve's, taking into account whether the two run in
  // the same sense.
  const double s = mapx(1, PositionOf(c), iT, c->IsSameSense(), 0);
  QORMathPoint2D uv;
  pcurve->EvalUVAt(s, 0, uv, nullptr, nullptr);
  QORMathVector n = iTarget.Normal().value_or(QORMathVector());
  // A null normal is left as it is, to avoid a division by zero; the direction across is then null
  // as well.
  if (n.Norm() > Tolerance()->GetEpsilon()) n = n * (1.0 / n.Norm());
  const QORMathVector across = n.Cross(pcurve->EvalFirstDeriv(s));
  const QORPointDeviation at(*_mySurfInit, QORSurParam(uv.GetX(), uv.GetY()));
  QORTransverseRule rule;
  rule.relative = !_IncompatibilityZoneFlag2;
  rule.floor = ioLoad.k0;
  rule.relativeTolerance = _myIncompatibilityOption;
  const QORTransverseDeviation g2 = at.G2Across(Tolerance(), iTarget, n, across, rule);
  switch (g2.status) {
    case QORTransverseDeviation::Status::kTargetFailed:
      if (_myVerbose)
        QORHYXOutput::GetOut() << " Error AnaObj.ProjectVector( DirTrans , X, Y) "
                               << "\n";
      // The curvature could not be measured, so the caller leaves the whole sample out, point
      // included, and the G2 flag keeps its value.
      return InitialG2::kDropped;
    case QORTransverseDeviation::Status::kProjectionFailed:
      if (_myVerbose)
        QORHYXOutput::GetOut() << " Error AnaS.ProjectVector( DirTrans , X, Y) "
                               << "\n";
      return InitialG2::kDropped;
    case QORTransverseDeviation::Status::kMeasured:
      break;
  }
  // In relative mode the reference comes out of the measure itself; otherwise it is the contact's
  // own G2 tolerance. Both are multiplied by the same factor before the comparison.
  const double reference = rule.relative ? g2.reference : iTol2C;
  if (g2.deviation > reference * _myToleranceFactor) _myInitG2Ok = 0;
  return InitialG2::kTested;
}

// ---- points and clouds

namespace {
constexpr double kPointG1Tolerance = 0.001;
constexpr double kLinearScalarAngle = 0.5;
constexpr double kDefaultPointG1Degrees = 0.5;

// Whether point k of the constraint is to be loaded, and its (u, v).
bool PointToLoad(QORICldConstraint& iC, QORICldLocation& iLoc, int k, double& oU, double& oV) {
  // A query that fails counts as a refusal, as does a point excluded, filtered or without (u, v).
  // oU and oV are meaningful only when the result is true.
  unsigned char excluded = 0, filtered = 0, defined = 0;
  if (iC.GetIsExcluded(k, &excluded) || excluded) return false;
  if (iC.GetIsFiltered(k, &filtered) || filtered) return false;
  iLoc.GetUV(k, oU, oV, defined);
  return defined != 0;
}
}  // namespace

// One G0 displacement of a point: the measures of the null deformation and translation.
void QORBuildPlateDeformImp::MeasurePointDisplacement(const QORMathVector& iD, double iThreshold,
                                                      bool& ioFirst) {
  // A point gives the reference displacement only when no curve is active. With active curves the
  // reference is already theirs, and points must match it for the translation to hold.
  if (_myNbCurves == _myNbInactive && ioFirst) {
    _myRefDisplacement = iD;
    ioFirst = false;
  }
  if ((iD - _myRefDisplacement).Norm() > iThreshold) _mySameDisplacement = 0;
  if (iD.Norm() > iThreshold) _myInitG0Ok = 0;
  _myMaxDisplacement = std::max(_myMaxDisplacement, iD.Norm());
}

// What the loading of the clouds shares from one point to the next.
struct QORBuildPlateDeformImp::CloudLoad {
  CurveLoad load;
  // Non-zero for a reload: the arrays of the first load stay in place and only receive new values.
  unsigned char keep = 0;
  // Slot 0 is the point's. A conversion writes from slot 1 for G1 and from slot 3 for G2, so five
  // derivative tolerances fill slots 3 to 7, the last of the array.
  double tolC0[8] = {};
  double e = 0.0, r = 0.0;
  bool first = true;
  // Threshold of the G0 measures. It starts as the resolution and, with a finite-element plate
  // from level 10, follows the G0 tolerance of the point being loaded.
  double h = 0.0;
  QORICldConstraint* c = nullptr;
  QORICldContact* contact = nullptr;
  QORICldContact* second = nullptr;
  // Counts arrays and not points, from 1: a point that loads G0 and G1 separately uses two
  // positions.
  int held = 1;  // next held array, for a reload of the same samples
};

// The derivatives at a point, shared by its G1 and G2 loads.
struct QORBuildPlateDeformImp::CloudPointFrame {
  QORMathPoint tp;
  QORMathPlateD1 target, initial;
  QORMathPlateD2 target2, initial2;
};

int QORBuildPlateDeformImp::LoadCloudPolygons(int iPass, unsigned char iKeep, int iOther) {
  // A lone cloud goes the short way, which only the finite-element plate takes.
  if (_myNbClds == 1 && _myNbCurves == 0 && _myCldConstraints[1] &&
      _myCldConstraints[1]->IsAKindOf("QORCldPolygonConstraint") && _myPlateFE)
    return LoadPoints(iPass, iKeep, iOther);
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
  CloudLoad cl;
  cl.keep = iKeep;
  std::fill(std::begin(cl.tolC0), std::end(cl.tolC0), kDefaultFETolerance);
  cl.e = Tolerance()->GetResolution();
  cl.r = Tolerance()->GetScaleFactor();
  CurveLoad& load = cl.load;
  load.pass = iPass;
  load.withFE = _myPlateFE != nullptr;
  if (!_myDirectLoading) {
    _mySurfInit->TakeCoordinateFunctions(load.fx, load.fy, load.fz);
    if (!load.fx || !load.fy || !load.fz) {
      // The functions that were obtained must be given back before leaving, as the normal path
      // does at its end.
      _mySurfInit->GiveBackCoordinateFunctions();
      return staticErrorPtrNULL(QOR_HERE, kFailure);
    }
  }
  if (_level == 0 && _myLinearScalar && iPass > 1) load.conversion.SetPlateFunction(_myGToCSolver);
  cl.h = cl.e;
  int failed = 0;
  for (QORICldConstraint* c : _myCldConstraints) {
    if (!c) {
      staticErrorPtrNULL(QOR_HERE, kFailure);
      ++failed;
      continue;
    }
    QORICldContact* contact = c->GetContact();
    QORICldLocation* location = c->GetLocation();
    if (!contact || !location) {
      staticErrorPtrNULL(QOR_HERE, kFailure);
      continue;
    }
    cl.c = c, cl.contact = contact, cl.second = c->GetSecondContact();
    // Without the reset, a first load would add its arrays to those of an earlier one. A reload
    // must skip it, for the held arrays are its destination.
    if (!iKeep) c->ResetLoadedArrays();
    c->SetMode(static_cast<short>(_myPercentFlag));
    cl.held = 1;
    // Points count from 0, unlike the samples of a curve.
    for (int k = 0; k < c->GetNumberOfPoints(); ++k) LoadCloudPoint(cl, *location, k);
    if (!iKeep) {
      // A reload does not enter the solver again. A non-zero code marks this cloud as failed, and
      // the loop goes on with the others.
      const short code = _myPlateFE ? c->LoadInPlateFE(_myPlateFE) : c->LoadInPlateSolver(_myPlate);
      if (code) ++failed;
    }
  }
  if (!_myDirectLoading) _mySurfInit->GiveBackCoordinateFunctions();
  load.conversion.Reset();
  // Failures are returned only when they reach the number of clouds: with three clouds, one
  // failure gives 0 and three give 3.
  return failed >= _myNbClds ? failed : 0;
}

// Loads the orders a point has, each as an array of its own, where a curve sample joins them. A
// failed query of an order drops the whole point before anything is added.
void QORBuildPlateDeformImp::LoadCloudPoint(CloudLoad& ioL, QORICldLocation& iLocation, int k) {
  double u = 0.0, v = 0.0;
  if (!PointToLoad(*ioL.c, iLocation, k, u, v)) return;
  const QORSurParam uv(u, v);
  const QORMathPoint2D uv2(u, v);
  QORMathPoint p;
  ioL.contact->D0(k, &p);
  // An order is loaded only where the second contact, which gives the initial values,
  // has it too.
  const auto available = [&ioL, k](int iOrder, unsigned char& oHas) {
    // The returned value tells whether the queries succeeded, and oHas whether the order exists.
    // An order that is merely absent does not stop the point.
    if (ioL.contact->IsOrderAvailable(k, iOrder, &oHas)) return false;
    // Preset to 1 so that the first contact decides alone when there is no second one.
    unsigned char second = 1;
    if (ioL.second && ioL.second->IsOrderAvailable(k, iOrder, &second)) return false;
    oHas = oHas && second ? 1 : 0;
    return true;
  };
  unsigned char g0 = 0, g1 = 0, g2 = 0;
  if (!available(0, g0)) return;
  if (_myMaxOrder >= 1 && (!available(1, g1) || !available(2, g2))) return;
  if (g0) LoadCloudG0(ioL, k, uv, uv2, p);
  const bool pinpointForm = LoadsPinpointForm(ioL.load.pass);
  CloudPointFrame frame;
  if (g1 && !g2 && _myMaxOrder >= 1) LoadCloudG1(ioL, k, uv, uv2, pinpointForm, frame);
  if (g2 && _myMaxOrder == 2) LoadCloudG2(ioL, k, uv, uv2, pinpointForm, g1 != 0, frame);
}

// Consumes the array in both modes: a first load hands it to the constraint, a reload copies its
// values and releases it.
void QORBuildPlateDeformImp::AddCloudArray(CloudLoad& ioL, QORIMathPlatePPCArray* iArray,
                                           const double* iTolerances) {
  if (!iArray) return;
  if (!ioL.keep) {
    ioL.c->AddPPCArray(iArray, iTolerances, 0);
    return;
  }
  // A reload copies the values into the arrays held from the first load.
  QORICldConstraint::PPCList* list = ioL.c->GetPPCArrays();
  // Correct only if the reload produces its arrays in the same order as the first load, because
  // the position is the sole link between the two.
  if (list && ioL.held <= list->Size()) QORGeoPlateUtilities::CopyValues(iArray, (*list)[ioL.held]);
  ++ioL.held;
  iArray->Release();
}

void QORBuildPlateDeformImp::LoadCloudG0(CloudLoad& ioL, int k, const QORSurParam& iUV,
                                         const QORMathPoint2D& iUV2, const QORMathPoint& iP) {
  const bool withFE = ioL.load.withFE;
  double tol0 = 0.0;
  ioL.contact->GetToleranceG0(k, &tol0);
  if (withFE) {
    ioL.tolC0[0] = tol0;
    // Taken before the phase changes the tolerance below, so the measure uses the point's own
    // value.
    if (_level >= kRadiusLevel) ioL.h = ioL.tolC0[0];
  }
  QORMathPoint s;
  if (ioL.second)
    ioL.second->D0(k, &s);
  else
    s = _mySurfInit->EvalPoint(iUV);
  const QORMathVector d = iP - s;
  MeasurePointDisplacement(d, ioL.h, ioL.first);
  QORIMathPlatePPCArray* array = CreatePPCArray(1);
  if (!array) {
    SurfGeoErrorMessg(" memoire insuffisante ", kFailure, QOR_HERE);
    return;
  }
  array->SetPinpointConstraint(0, QORMathPlatePinpointConstraint(iUV2, d, 0, 0));
  array = Expressed(ioL.load, array);
  if (withFE) ApplyPhaseToG0(ioL.tolC0[0]);
  AddCloudArray(ioL, array, withFE ? ioL.tolC0 : nullptr);
}

void QORBuildPlateDeformImp::LoadCloudG1(CloudLoad& ioL, int k, const QORSurParam& iUV,
                                         const QORMathPoint2D& iUV2, bool iPinpointForm,
                                         CloudPointFrame& ioF) {
  double tol1 = 0.0;
  ioL.contact->GetToleranceG1(k, &tol1);
  tol1 *= kDegree;
  // Unlike a curve's, a point's tolerance is kept at level 0 whatever the phase.
  if (_level > 0) tol1 = PhaseG1Tolerance(tol1);
  ioL.contact->D1(k, &ioF.tp, &ioF.target.Du, &ioF.target.Dv);
  if (ioL.second)
    ioL.second->D1(k, &ioF.tp, &ioF.initial.Du, &ioF.initial.Dv);
  else
    _mySurfInit->EvalFirstDeriv(iUV, ioF.initial.Du, ioF.initial.Dv);
  if ((ioF.initial.Du - ioF.target.Du).Norm() > ioL.e / ioL.r ||
      (ioF.initial.Dv - ioF.target.Dv).Norm() > ioL.e / ioL.r)
    _myInitG1Ok = 0;
  if (!iPinpointForm) {
    QORIMathPlateLScalarCArray* lsc =
        CreateFreeGToCCArray(iUV2, ioF.initial, ioF.target, kPointG1Tolerance, nullptr, 1.0, 0);
    lsc = Expressed(ioL.load, lsc);
    if (!lsc)
      SurfGeoErrorMessg(" memoire insuffisante ", kFailure, QOR_HERE);
    else
      ioL.c->AddLSCArray(lsc, kLinearScalarAngle);
    return;
  }
  // On a plane, or at level 0, first derivatives are enough. Otherwise the curvature of the
  // surface to deform enters the conversion, with its point and second derivatives.
  if (!_mySurfNotPlane || _level == 0) {
    ioL.load.conversion.SetG1(iUV2, ioF.initial, ioF.target, tol1, 1);
  } else {
    _mySurfInit->EvalSecondDeriv(iUV, ioF.initial2.Duu, ioF.initial2.Duv, ioF.initial2.Dvv);
    ioL.load.conversion.SetG1(iUV2, _mySurfInit->EvalPoint(iUV), ioF.initial, ioF.initial2, ioF.tp,
                              ioF.target, tol1, 1);
  }
  AddConversionArray(ioL, 1);
}

// The conversion's pinpoints of a cloud point, with their tolerances from iFirst on.
void QORBuildPlateDeformImp::AddConversionArray(CloudLoad& ioL, int iFirst) {
  // When the conversion gives nothing the error is reported and the point keeps whatever was added
  // before, such as its G0 array.
  QORIMathPlatePPCArray* array = ioL.load.conversion.GetPPCArray();
  if (!array) {
    SurfGeoErrorMessg(" memoire insuffisante ", kFailure, QOR_HERE);
    return;
  }
  const bool withFE = ioL.load.withFE;
  if (withFE) ioL.load.conversion.GetTolerances(ioL.tolC0 + iFirst);
  AddCloudArray(ioL, Expressed(ioL.load, array), withFE ? ioL.tolC0 + iFirst : nullptr);
}

void QORBuildPlateDeformImp::LoadCloudG2(CloudLoad& ioL, int k, const QORSurParam& iUV,
                                         const QORMathPoint2D& iUV2, bool iPinpointForm, bool iG1,
                                         CloudPointFrame& ioF) {
  const bool withFE = ioL.load.withFE;
  double tol1 = 0.0, tol2 = 0.0;
  ioL.contact->GetToleranceG1(k, &tol1);
  tol1 *= kDegree;
  ioL.contact->GetToleranceG2(k, &tol2);
  ioL.contact->D2(k, &ioF.tp, &ioF.target.Du, &ioF.target.Dv, &ioF.target2.Duu, &ioF.target2.Dvv,
                  &ioF.target2.Duv);
  if (ioL.second) {
    ioL.second->D2(k, &ioF.tp, &ioF.initial.Du, &ioF.initial.Dv, &ioF.initial2.Duu,
                   &ioF.initial2.Dvv, &ioF.initial2.Duv);
  } else {
    _mySurfInit->EvalFirstDeriv(iUV, ioF.initial.Du, ioF.initial.Dv);
    _mySurfInit->EvalSecondDeriv(iUV, ioF.initial2.Duu, ioF.initial2.Duv, ioF.initial2.Dvv);
  }
  // The limits follow the scale as for curves, but start from the resolution instead of a contact
  // tolerance.
  const double d1 = ioL.e / ioL.r, d2 = ioL.e / (ioL.r * ioL.r);
  if ((ioF.initial.Du - ioF.target.Du).Norm() > d1 ||
      (ioF.initial.Dv - ioF.target.Dv).Norm() > d1 ||
      (ioF.initial2.Duu - ioF.target2.Duu).Norm() > d2 ||
      (ioF.initial2.Duv - ioF.target2.Duv).Norm() > d2 ||
      (ioF.initial2.Dvv - ioF.target2.Dvv).Norm() > d2)
    _myInitG2Ok = 0;
  if (!iPinpointForm) {
    QORIMathPlatePPCArray* ppc = nullptr;
    QORIMathPlateLScalarCArray* lsc = nullptr;
    CreateFreeGToCCArray(iUV2, ioF.initial, ioF.target, ioF.initial2, ioF.target2, ppc, lsc, 1.0,
                         0);
    // As for a curve's sample, the two arrays go together or not at all; here the fallback is an
    // error message, the point having been added by the G0 load.
    if (!ppc || !lsc) {
      if (ppc) ppc->Release();
      if (lsc) lsc->Release();
      SurfGeoErrorMessg(" memoire insuffisante ", kFailure, QOR_HERE);
    } else {
      AddCloudArray(ioL, Expressed(ioL.load, ppc), withFE ? ioL.tolC0 + 1 : nullptr);
      ioL.c->AddLSCArray(Expressed(ioL.load, lsc), kLinearScalarAngle);
    }
  } else if (iG1) {
    ioL.load.conversion.SetG1(iUV2, ioF.initial, ioF.target, ioF.initial2, ioF.target2, tol1, tol2,
                              1);
    AddConversionArray(ioL, 3);
  } else {
    // A point with G2 but without G1 reaches this branch: nothing is loaded for its derivatives
    // and the message is the only trace.
    SurfGeoErrorMessg(" Chargement C2 non Implemente !! ", kFailure, QOR_HERE);
  }
}

// The short way for a lone cloud: arrays are not translated and go straight to the finite-element
// plate. Failed queries skip the point, whereas a missing contact or location, a G0 array that
// cannot be created, or a failed load ends the function with its code.
int QORBuildPlateDeformImp::LoadPoints(int, unsigned char iKeep, int) {
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double e = Tolerance()->GetResolution();
  bool first = true;
  GeoGToCConstraint conversion;
  for (QORICldConstraint* c : _myCldConstraints) {
    if (!c || !c->GetContact() || !c->GetLocation()) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORICldContact* contact = c->GetContact();
    QORICldLocation* location = c->GetLocation();
    if (!iKeep) c->ResetLoadedArrays();
    c->SetMode(static_cast<short>(_myPercentFlag));
    for (int k = 0; k < c->GetNumberOfPoints(); ++k) {
      double u = 0.0, v = 0.0;
      if (!PointToLoad(*c, *location, k, u, v)) continue;
      QORMathPoint p;
      if (contact->D0(k, &p)) continue;
      const QORSurParam uv(u, v);
      const QORMathPoint2D uv2(u, v);
      unsigned char g0 = 0, g1 = 0, g2 = 0;
      if (contact->IsOrderAvailable(k, 0, &g0)) continue;
      if (_myMaxOrder >= 1 &&
          (contact->IsOrderAvailable(k, 1, &g1) || contact->IsOrderAvailable(k, 2, &g2)))
        continue;
      if (g0) {
        double tol0 = 0.0;
        if (contact->GetToleranceG0(k, &tol0)) continue;
        const double h = _level >= kRadiusLevel ? tol0 : e;
        const QORMathVector d = p - _mySurfInit->EvalPoint(uv);
        MeasurePointDisplacement(d, h, first);
        QORIMathPlatePPCArray* array = CreatePPCArray(1);
        if (!array) return SurfGeoErrorMessg(" memoire insuffisante ", kFailure, QOR_HERE);
        array->SetPinpointConstraint(0, QORMathPlatePinpointConstraint(uv2, d, 0, 0));
        // A free point is added with 0 as the last argument and the others with 1, while the
        // tangency arrays further down use 0.
        c->AddPPCArray(array, &tol0, contact->IsFree(k) ? 0 : 1);
      }
      if (g1) {
        // The default stands if the query succeeds without writing a value. The tolerance is kept
        // in degrees for the angle test and converted separately for the solver.
        double tol1 = kDefaultPointG1Degrees;
        if (contact->GetToleranceG1(k, &tol1)) continue;
        const double tol1Radians = tol1 * kDegree;
        QORMathPoint tp;
        QORMathPlateD1 target, initial;
        QORMathVector duu, dvv, duv;
        // The second-order query is made for the mixed derivative, needed where a first derivative
        // vanishes. If it fails, that derivative is cleared of anything partly written and the
        // first derivatives are read alone.
        if (contact->D2(k, &tp, &target.Du, &target.Dv, &duu, &dvv, &duv) != 0) {
          duv = QORMathVector();
          contact->D1(k, &tp, &target.Du, &target.Dv);
        }
        QORMathLimitFrame(target.Du, target.Dv, duv);
        _mySurfInit->EvalFirstDeriv(uv, initial.Du, initial.Dv);
        QORMathVector n;
        if (_mySurfInit->EvalNormal(uv, n) &&
            QORFoldedAngleDegrees(n, TargetNormal(target, QORMathVector())) > tol1)
          _myInitG1Ok = 0;
        // This flag, and not the linear-scalar mode, chooses the form here: unset gives a
        // linear-scalar array, set gives pinpoint derivatives through the conversion.
        if (!_mySurfInitIsGive) {
          QORIMathPlateLScalarCArray* lsc =
              CreateFreeGToCCArray(uv2, initial, target, kPointG1Tolerance, nullptr, 1.0, 0);
          if (lsc) c->AddLSCArray(lsc, tol1Radians);
        } else {
          conversion.SetG1(uv2, initial, target, tol1Radians, 1);
          if (QORIMathPlatePPCArray* array = conversion.GetPPCArray()) {
            double tolerances[5] = {};
            conversion.GetTolerances(tolerances);
            c->AddPPCArray(array, tolerances, 0);
          }
        }
      }
    }
    // The caller has already checked that this plate exists. A non-zero code is passed on at once,
    // after the conversion is reset, and later constraints are not loaded.
    if (const short code = c->LoadInPlateFE(_myPlateFE)) {
      conversion.Reset();
      return code;
    }
  }
  conversion.Reset();
  return kSuccess;
}
