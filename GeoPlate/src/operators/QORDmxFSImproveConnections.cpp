#include "GeoPlate/src/operators/QORDmxFSImproveConnections.h"

#include <cmath>
#include <memory>
#include <new>

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORDmxFSImproveConnections.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QOROptionPlateFE.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "operators/QORDistanceMin.h"
#include "operators/QOREdgeCurve.h"
#include "operators/QORProjection.h"
#include "system/QORBaseUnknown.h"
#include "system/QORError.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// A projected curve whose chord is shorter than this share of the border's is a piece of
// the border only: the side it stands for is not covered.
constexpr double kLeastChordRatio = 0.98;
// Plate coefficients from which the normalisation of the plate is softened.
constexpr double kStrongPlate = 50.0, kStrongPlateNormalisation = 2.5;
constexpr double kFirmPlate = 10.0, kFirmPlateNormalisation = 5.0;
constexpr int kCodeLevel = 12;
constexpr int kG2 = 2;
constexpr int kG2PlateDegree = 4;
// Spans added along the supports for the second run.
constexpr int kRetrySpans = 2;
constexpr int kImproved = 1, kNotImproved = 0;

QORHYXOutput& Out() {
  return QORHYXOutput::GetOut();
}

double Chord2(const QORCurve& iCurve, const QORCrvLimits& iLimits) {
  const QORMathPoint a = iCurve.EvalPoint(iLimits.GetStartParam().GetParam());
  const QORMathPoint b = iCurve.EvalPoint(iLimits.GetEndParam().GetParam());
  return (b - a).SquareNorm();
}

// The limits a projection may use on S: the knot range of a NURBS, else its limits.
QORSurLimits ProjectionLimits(const QORSurface& iSurface) {
  if (const auto* nurbs = dynamic_cast<const QORNurbsSurface*>(&iSurface))
    return nurbs->GetMaxLimits();
  return iSurface.GetLimits();
}

double Middle(double iLow, double iHigh) {
  return 0.5 * (iLow + iHigh);
}

// A contact with a map between two curves needs them to make one edge: without it no order
// is available, and its constraint would hold the fillet to nothing while the builder counts
// it as met.
bool MapsItsCurves(QORICContact& iContact) {
  unsigned char available = 0;
  return iContact.IsOrderAvailable(0, &available) == kSuccess && available != 0;
}
}  // namespace

QORDmxImproveFilletSurfaces* QORCreateDmxFSImproveFilletSurfaces(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig) {
  return QORCallInFrame(static_cast<QORDmxImproveFilletSurfaces*>(nullptr),
                        [&]() -> QORDmxImproveFilletSurfaces* {
                          return new QORDmxFSImproveConnections(iFactory, iConfig);
                        });
}

QORDmxFSImproveConnections::QORDmxFSImproveConnections(QORGeoFactory* iFactory,
                                                       QORSoftwareConfiguration* iConfig)
    : _Factory(iFactory), _Config(iConfig) {}

QORDmxFSImproveConnections::~QORDmxFSImproveConnections() {
  _Factory = nullptr;
  _Config = nullptr;
  if (_Builder) RemoveDeform(_Builder);
}

void QORDmxFSImproveConnections::SetInputs(QORSurface* iSupport0, QORSurface* iSupport1,
                                           QORSurface* iFillet, int iD, QORGeoObject* iPrevious,
                                           int iPreviousContinuity, QORPCurve* iNext,
                                           int iNextContinuity) {
  _Supports[0] = iSupport0;
  _Supports[1] = iSupport1;
  _FilletSurface = iFillet;
  _D = iD;
  _Previous = iPrevious;
  _PreviousContinuity = iPreviousContinuity;
  _NextCurve = iNext;
  _NextContinuity = iNextContinuity;
  if (iPrevious) _PreviousEndParam.reset();
}

void QORDmxFSImproveConnections::SetContinuities(int iSupport0, int iSupport1, int iPrevious) {
  _Continuities[0] = iSupport0;
  _Continuities[1] = iSupport1;
  _Continuities[2] = iPrevious;
}

void QORDmxFSImproveConnections::SetTolerances(double iG0, double iG1, double iG2, double iFourth) {
  _TolG0 = iG0;
  _TolG1 = iG1;
  _TolG2 = iG2;
  _TolFourth = iFourth;
}

void QORDmxFSImproveConnections::SetPlateParameters(int iOrderU, int iOrderV, int iSpansU,
                                                    int iSpansV, int iNoRetry) {
  _Orders[0] = iOrderU;
  _Orders[1] = iOrderV;
  _Spans[0] = iSpansU;
  _Spans[1] = iSpansV;
  _NoRetry = iNoRetry;
}

void QORDmxFSImproveConnections::SetSupportTraces(QORPCurve* iTrace0, QORPCurve* iTrace1) {
  _Traces[0] = iTrace0;
  _Traces[1] = iTrace1;
}

void QORDmxFSImproveConnections::SetSurParam(const QORSurParam& iParam) {
  _PreviousEndParam = iParam;
}

// ------------------------------------------------------------------------------ the run

int QORDmxFSImproveConnections::Run() {
  if (!_Factory || !_Supports[0] || !_Supports[1]) return kNotImproved;
  // d names the pair of borders along the supports; any other value names none.
  if (_D != 1 && _D != 2)
    return SurfGeoErrorMessg(" QORDmxFSImproveConnections:: direction incorrecte ", kNotImproved,
                             QOR_HERE);
  // Tolerances or a plate coefficient that are not finite can be neither met nor used.
  for (double value : {_TolG0, _TolG1, _TolG2, _TolFourth, _PlateCoefficient})
    if (!std::isfinite(value))
      return SurfGeoErrorMessg(" QORDmxFSImproveConnections:: valeur non finie ", kNotImproved,
                               QOR_HERE);
  if (_Builder) RemoveDeform(_Builder);
  _Builder = CreateDeform(_Factory, _Config);
  if (!_Builder) return kNotImproved;  // out of memory
  _Result = nullptr;

  // Exhausted memory or a kernel error below: no improvement, and what was made goes.
  RunState run;
  return QORCallInFrame(
      kNotImproved, [&] { return RunSteps(run); },
      [&] { QORCallInFrame([&] { CleanUp(run, kNotImproved); }); });
}

int QORDmxFSImproveConnections::RunSteps(RunState& ioRun) {
  if (!SetUpBuilder(ioRun)) return kNotImproved;
  MakeBorders(ioRun);
  for (int side = 0; side < 2; ++side)
    if (!AddSupportSide(side, ioRun)) return CleanUp(ioRun, kNotImproved);
  if (_Previous && !AddPreviousConnection(ioRun)) return CleanUp(ioRun, kNotImproved);
  AddNextConnection();
  ChooseFixedBorders(ioRun);
  // One constraint alone leaves nothing to connect.
  if (ioRun.counted <= 1) return CleanUp(ioRun, kImproved);
  return CleanUp(ioRun, Improve(ioRun));
}

bool QORDmxFSImproveConnections::SetUpBuilder(RunState& ioRun) {
  const bool anyG2 = _Continuities[0] == kG2 || _Continuities[1] == kG2 || _Continuities[2] == kG2;
  if (anyG2) _Builder->SetIncompatibilityOptions(1, 0, _TolG2);
  Out() << " #################################### " << QORendl;
  Out() << " #### continuite supports : " << _Continuities[1] << QORendl;
  Out() << " #### continuite interne  : " << _Continuities[2] << QORendl;
  Out() << " #### max segments  : " << _Spans[0] << QORendl;
  if (anyG2) _Builder->SetPlateDegree(kG2PlateDegree);
  _Builder->SetDegreesAndSpansUV(2, 2, _Orders[0] - 1, _Orders[1] - 1, _Spans[0], _Spans[1]);
  _Builder->SetAutomaticAnisotropy(1);

  QOROptionPlateFE* option = _Builder->GetOptionPlateFE();
  if (!option) return false;
  _Builder->SetLevel(kCodeLevel);
  option->SetCodeLevel(kCodeLevel);
  option->SetDefineInit(1);
  ioRun.normalisation = option->NormalizationCoefficient();
  if (_PlateCoefficient >= kStrongPlate)
    option->SetNormalizationCoefficient(kStrongPlateNormalisation);
  else if (_PlateCoefficient >= kFirmPlate)
    option->SetNormalizationCoefficient(kFirmPlateNormalisation);
  Out() << "coeff plate =" << option->NormalizationCoefficient() << QORendl;
  return true;
}

// The fillet's borders along the supports, side 0 then side 1: for d = 2 those of constant
// v, low then high, running opposite ways; for d = 1 those of constant u.
void QORDmxFSImproveConnections::MakeBorders(RunState& ioRun) {
  if (!_FilletSurface) return;
  double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;
  _FilletSurface->GetLimits().GetExtremities(u0, v0, u1, v1);
  if (SupportsAlongU()) {
    ioRun.borders[0] = MakeLine(_FilletSurface, {u0, v0}, {u1, v0}, ioRun);
    ioRun.borders[1] = MakeLine(_FilletSurface, {u1, v1}, {u0, v1}, ioRun);
  } else {
    ioRun.borders[0] = MakeLine(_FilletSurface, {u0, v1}, {u0, v0}, ioRun);
    ioRun.borders[1] = MakeLine(_FilletSurface, {u1, v0}, {u1, v1}, ioRun);
  }
}

// The side's constraint on its support: along the caller's trace, or along the projection
// of the fillet's border whose chord keeps the border's length.
bool QORDmxFSImproveConnections::AddSupportSide(int iSide, RunState& ioRun) {
  if (QORPCurve* trace = _Traces[iSide]) {
    ++ioRun.counted;
    const Span facing = FacingBorder(*trace, trace->GetLimits(), Facing::AlongSupports, ioRun);
    if (!facing.curve) return false;
    return AddTraceConstraint(iSide, {trace, trace->GetLimits()}, facing);
  }
  const Span& border = ioRun.borders[iSide];
  // Without a fillet there is no border to project.
  if (!border.curve) return false;
  QORSurface* support = _Supports[iSide];
  const QORSurLimits supportLimits = ProjectionLimits(*support);
  std::unique_ptr<QORProjection> projection;
  try {
    projection.reset(QORCreateProjection(_Factory, _Config, border.curve, &border.limits, support,
                                         &supportLimits, nullptr, QORSkillRunAtCreation));
  } catch (const QORError&) {
    return true;  // no projection: the side stays without constraint
  }
  const double borderChord2 = Chord2(*border.curve, border.limits);
  const double resolution = _Factory->GetResolution();
  projection->Beginning();
  bool accepted = false;
  while (QORPCurve* piece = projection->Next()) {
    // Every piece is the caller's: an accepted one serves the run and goes with it.
    if (accepted) {
      _Factory->Remove(piece);
      continue;
    }
    // The resolution is a length, compared here with a squared chord.
    if (resolution > borderChord2) {
      _Factory->Remove(piece);
      continue;
    }
    const double ratio = std::sqrt(Chord2(*piece, piece->GetLimits()) / borderChord2);
    if (ratio < kLeastChordRatio) {
      _Factory->Remove(piece);
      Out() << " QORDmxFSImproveConnections:: Projection des traces RATIO "
               "traceProjected/Trace[iTrace] : "
            << ratio << QORendl;
      continue;
    }
    accepted = true;
    ioRun.temporaries.push_back(piece);
    ++ioRun.counted;
    if (!AddTraceConstraint(iSide, {piece, piece->GetLimits()}, border)) return false;
  }
  return true;
}

bool QORDmxFSImproveConnections::AddTraceConstraint(int iSide, const Span& iTrace,
                                                    const Span& iFacing) {
  const short order = static_cast<short>(_Continuities[iSide]);
  QORCContactLocation* loc = CreateCContactLocation();
  QOR_REQUIRE_MADE(nullptr != loc, "NULL!=loc");  // out of memory
  QORICContact* contact = nullptr;
  if (_Mode == 0) {
    contact = CreateContact(iTrace.curve, &iTrace.limits, order, 1, _TolG0, _TolG1, _TolG2);
    loc->SetCurve(iTrace.curve, &iTrace.limits);
  } else {
    contact = CreateContact(_Factory, iFacing.curve, &iFacing.limits, iTrace.curve, &iTrace.limits,
                            order, 1, _TolG0, _TolG1, _TolG2, _Config);
    loc->SetPCurve(iFacing.curve, &iFacing.limits);
    if (contact && !MapsItsCurves(*contact)) return DropConstraint(loc, contact);
  }
  AddConstraint(loc, contact, 1);
  return true;
}

void QORDmxFSImproveConnections::AddConstraint(QORCContactLocation* iLoc, QORICContact* iContact,
                                               unsigned char iIsBound) {
  const auto loc = QORHolder<QORCContactLocation>::Adopt(iLoc);
  const auto contact = QORHolder<QORICContact>::Adopt(iContact);
  loc->SetIsBound(&iIsBound);
  _Builder->AddCurveConstraint(loc.get(), contact.get(), nullptr);
}

bool QORDmxFSImproveConnections::DropConstraint(QORCContactLocation* iLoc, QORICContact* iContact) {
  const auto loc = QORHolder<QORCContactLocation>::Adopt(iLoc);
  const auto contact = QORHolder<QORICContact>::Adopt(iContact);
  return false;
}

// The previous connection: a surface (its border isoparametric), an edge curve (its two
// curves on surfaces) or a curve on the fillet. Q is the fillet's side of it, X the
// neighbour's.
bool QORDmxFSImproveConnections::AddPreviousConnection(RunState& ioRun) {
  ++ioRun.counted;
  Span q, x;
  auto* edge = dynamic_cast<QOREdgeCurve*>(_Previous);
  if (auto* surface = dynamic_cast<QORSurface*>(_Previous)) {
    double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;
    surface->GetLimits().GetExtremities(u0, v0, u1, v1);
    if (SupportsAlongU()) {
      const double u = _PreviousEndParam ? _PreviousEndParam->GetParamU() : u1;
      x = MakeLine(surface, {u, v0}, {u, v1}, ioRun);
    } else {
      const double v = _PreviousEndParam ? _PreviousEndParam->GetParamV() : v1;
      x = MakeLine(surface, {u0, v}, {u1, v}, ioRun);
    }
    q = FacingBorder(*x.curve, x.limits, Facing::AtConnections, ioRun);
    if (!q.curve) return false;
  } else if (edge) {
    auto* first = dynamic_cast<QORPCurve*>(edge->GetCurve(1));
    auto* second = dynamic_cast<QORPCurve*>(edge->GetCurve(2));
    if (!first || !second) {
      QORHYXnull();
      return false;
    }
    const int onFillet = second->GetSupport() == _FilletSurface ? 2 : 1;
    const QORCrvLimits& limits = edge->GetLimits();
    const auto carried = [&](int iIndex) {
      return QORCrvLimits(edge->GetCurveParam(iIndex, limits.GetStartParam().GetParam()),
                          edge->GetCurveParam(iIndex, limits.GetEndParam().GetParam()));
    };
    q = {onFillet == 2 ? second : first, carried(onFillet)};
    x = {onFillet == 2 ? first : second, carried(3 - onFillet)};
  } else if (auto* pcurve = dynamic_cast<QORPCurve*>(_Previous)) {
    q = {pcurve, pcurve->GetLimits()};
  }
  ioRun.fromPrevious = q;

  if (_PreviousContinuity == -1) {
    // The neighbour's curve is what the fillet must meet: without it nothing is imposed.
    if (!x.curve) return true;
    const short order = static_cast<short>(_Continuities[2]);
    QORCContactLocation* loc = CreateCContactLocation();
    QOR_REQUIRE_MADE(nullptr != loc, "NULL!=loc");  // out of memory
    QORICContact* contact = nullptr;
    if (_Mode == 0 && !edge) {
      contact = CreateContact(x.curve, &x.limits, order, 1, _TolG0, _TolG1, _TolG2);
      loc->SetCurve(x.curve, &x.limits);
      Out() << " PrevNext 2 !_ContactMapX " << QORendl;
    } else {
      contact = CreateContact(_Factory, q.curve, &q.limits, x.curve, &x.limits, order, 1, _TolG0,
                              _TolG1, _TolG2, _Config);
      loc->SetPCurve(q.curve, &q.limits);
      Out() << " PrevNext 1 _ContactMapX " << QORendl;
      if (contact && !MapsItsCurves(*contact)) return DropConstraint(loc, contact);
    }
    AddConstraint(loc, contact, 1);
    return true;
  }
  // The fillet keeps its own border there, up to the previous continuity.
  if (!q.curve) return true;
  QORCContactLocation* loc = CreateCContactLocation();
  QOR_REQUIRE_MADE(nullptr != loc, "NULL!=loc");  // out of memory
  QORICContact* contact = CreateContact(q.curve, &q.limits, static_cast<short>(_PreviousContinuity),
                                        1, _TolG0, _TolG1, _TolG2);
  loc->SetPCurve(q.curve, &q.limits);
  Out() << " PrevNext 3 connexion prev a fixer " << QORendl;
  AddConstraint(loc, contact, 0);
  return true;
}

// The fillet's own border at the next connection, kept up to the next continuity.
void QORDmxFSImproveConnections::AddNextConnection() {
  if (_NextContinuity == -1 || !_NextCurve) return;
  QORCContactLocation* loc = CreateCContactLocation();
  QOR_REQUIRE_MADE(nullptr != loc, "NULL!=loc");  // out of memory
  const QORCrvLimits& limits = _NextCurve->GetLimits();
  QORICContact* contact = CreateContact(_NextCurve, &limits, static_cast<short>(_NextContinuity), 1,
                                        _TolG0, _TolG1, _TolG2);
  loc->SetPCurve(_NextCurve, &limits);
  AddConstraint(loc, contact, 0);
}

// The connection borders whose poles the plate keeps: the one opposite the previous
// connection when only a next continuity is asked, or both when both are asked of a fillet
// without neighbours.
void QORDmxFSImproveConnections::ChooseFixedBorders(RunState& ioRun) {
  const Span& q = ioRun.fromPrevious;
  if (!_NextCurve && _NextContinuity != -1 && q.curve) {
    QOR_REQUIRE_AS(nullptr != _FilletSurface, "NULL!=_FilletSurface");
    double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;
    _FilletSurface->GetLimits().GetExtremities(u0, v0, u1, v1);
    const QORSurParam at = q.curve->GetSurParam(q.limits.GetLow());
    if (_D == 2) {
      ioRun.nextIndex = at.GetParamU() <= Middle(u0, u1) ? 1 : 0;
      Out() << " PrevNext 4 isopar U " << QORendl;
    } else {
      ioRun.nextIndex = at.GetParamV() <= Middle(v0, v1) ? 3 : 2;
      Out() << " PrevNext 5 isopar V " << QORendl;
    }
  }
  if (_NextContinuity != -1 && _PreviousContinuity != -1 && !_Previous && !_NextCurve) {
    ioRun.nextIndex = _D == 1 ? 2 : 0;
    ioRun.previousIndex = _D == 1 ? 3 : 1;
    Out() << " PrevNext 6 isopars " << QORendl;
  }
  Out() << " isoparNext = " << ioRun.nextIndex << QORendl;
  Out() << " isoparPrev = " << ioRun.previousIndex << QORendl;
}

// Runs the builder on the fillet; when a tolerance is missed, once more with two more
// spans along the supports. @return 1 when the improved surface is there.
int QORDmxFSImproveConnections::Improve(RunState& ioRun) {
  // The sides on the supports were built on the fillet's borders: the fillet is there.
  _Builder->SetInitialSurface(_FilletSurface, 0);
  if (ioRun.nextIndex != -1) {
    int fixed[4] = {0, 0, 0, 0};
    fixed[ioRun.nextIndex] = _NextContinuity + 1;
    if (ioRun.previousIndex != -1) fixed[ioRun.previousIndex] = _PreviousContinuity + 1;
    _Builder->SetFixedBoundaries(fixed);
  }
  const int code = _Builder->Run();
  Out() << " _Builder, err : " << code << QORendl;
  bool ok = _Builder->IsG0Reached() != 0;
  if (!ok) Out() << " #################################### On n'a pas le G0 " << QORendl;
  const double e0 = _Builder->GetG0MaxDeviation();
  const double e1 = _Builder->GetG1MaxDeviation();

  if (e0 >= _TolG0 || e1 >= _TolG1) {
    if (_NoRetry) {
      if (e1 >= _TolG1) return kNotImproved;
    } else {
      if (e0 >= _TolG0)
        Out() << " #################################### On n'a pas le G0 " << e0 << QORendl;
      if (e1 >= _TolG1)
        Out() << " #################################### On n'a pas le G1 " << e1 << QORendl;
      int spans[2] = {_Spans[0], _Spans[1]};
      spans[SupportsAlongU() ? 0 : 1] += kRetrySpans;
      _Builder->ChangeInitialSurface(_FilletSurface, 1);
      _Builder->SetDegreesAndSpansUV(2, 2, _Orders[0] - 1, _Orders[1] - 1, spans[0], spans[1]);
      _Builder->GetOptionPlateFE()->SetNormalizationCoefficient(ioRun.normalisation);
      _Builder->Run();
      if (_Builder->GetG1MaxDeviation() <= _TolG1) _Result = _Builder->GetSurface();
      ok = ok && _Result;
    }
  }
  if (ok) _Result = _Builder->GetSurface();
  return ok && _Result ? kImproved : kNotImproved;
}

// Every way out after the borders are made comes here: what the run made leaves the
// factory and the builder goes.
int QORDmxFSImproveConnections::CleanUp(RunState& ioRun, int iCode) {
  for (QORCurve* curve : ioRun.temporaries) _Factory->Remove(curve);
  // The builder leaves a result nobody took in the factory: an improvement that failed
  // takes it over to remove it. The fillet itself, when it was the result, is the caller's.
  if (QORSurface* left = _Builder->GetSurface(); left && left != _Result && left != _FilletSurface)
    _Factory->Remove(left);
  ioRun.temporaries.clear();
  RemoveDeform(_Builder);
  return iCode;
}

// ------------------------------------------------------------------------ facing borders

QORDmxFSImproveConnections::Span QORDmxFSImproveConnections::MakeLine(QORSurface* iSurface,
                                                                      const QORSurParam& iA,
                                                                      const QORSurParam& iB,
                                                                      RunState& ioRun) {
  QORPLine* line = _Factory->CreatePLine(iSurface, iA, iB);
  ioRun.temporaries.push_back(line);
  return {line, line->GetLimits()};
}

QORDmxFSImproveConnections::Span QORDmxFSImproveConnections::FacingBorder(
    const QORCurve& iCurve, const QORCrvLimits& iLimits, Facing iChoice, RunState& ioRun) {
  if (!_FilletSurface) return {};
  const QORSurLimits& limits = _FilletSurface->GetLimits();
  QORSurParam ends[2];
  const QORCrvParam params[2] = {iLimits.GetStartParam(), iLimits.GetEndParam()};
  for (int k = 0; k < 2; ++k) {
    const QORMathPoint point = iCurve.EvalPoint(params[k].GetParam());
    std::unique_ptr<QORDistanceMinPtSur> distance(
        QORCreateDistanceMin(_Factory, _Config, point, _FilletSurface, 0, QORSkillRunByCaller));
    try {
      distance->SetLimits(limits);
      if (distance->Run() != 0) return {};
      ends[k] = distance->GetSurParam();
    } catch (const QORError&) {
      // The end keeps its default parameter.
    }
  }
  double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;
  limits.GetExtremities(u0, v0, u1, v1);
  const bool alongConstantU = (_D == 2 && iChoice == Facing::AtConnections) ||
                              (_D == 1 && iChoice == Facing::AlongSupports);
  if (alongConstantU) {
    const double mid = Middle(u0, u1);
    const bool high = ends[0].GetParamU() > mid && ends[1].GetParamU() > mid;
    const double u = high ? u1 : u0;
    return MakeLine(_FilletSurface, {u, v0}, {u, v1}, ioRun);
  }
  const double mid = Middle(v0, v1);
  const bool high = ends[0].GetParamV() > mid && ends[1].GetParamV() > mid;
  const double v = high ? v1 : v0;
  return MakeLine(_FilletSurface, {u0, v}, {u1, v}, ioRun);
}
