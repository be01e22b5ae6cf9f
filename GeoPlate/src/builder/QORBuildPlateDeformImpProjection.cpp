// The builder's constraints in the parameter space of the surface to deform: the
// projection of the curves and of the points, the UV boxes, the re-projections.
#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORInitialSurfaceHelpers.h"
#include "GeoPlate/src/builder/QORLazyPointSurfaceDistance.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/constraints/QORPeriodicPCurves.h"
#include "GeoPlate/src/constraints/QORPointConstraint.h"
#include "QORCContactLocation.h"
#include "QORCreateTryDistance.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "operators/QORDistanceMin.h"
#include "operators/QORExactUVBox.h"
#include "operators/QORMapX.h"
#include "operators/QORProjection.h"
#include "system/QORError.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
using qorinitsurf::FoldedAngle;
// A positive code: ProjectConstraints returns it for a strict refusal, and also when the points or
// the inner curves leave nothing usable.
constexpr int kRefused = 2;                   // a refusal of the projection pass
constexpr int kNbPairs = 11;                  // sampled parameter pairs of a projection
constexpr double kValidEndShare = 0.01;       // of the curve's range, at each end
constexpr double kBorderAngleDegrees = 30.0;  // a point seen lower is near the border
// A share of the box's own extent, added on both sides: a box running from 0 to 2 in u becomes
// -0.2 to 2.2.
constexpr double kMarkingBoxMargin = 0.1;
// kNoDistance has to stay below kNoBest. A lone piece is never measured and keeps 1e9, which still
// beats the starting best of 1e10, so it gets chosen.
constexpr double kNoDistance = 1e9, kNoBest = 1e10;  // of the pieces of a projection
constexpr double kFar = 1e30;
// The bounds are inverted on purpose: the first point given to Extend replaces both the low and
// the high value, so no first-point case is needed.
constexpr double kEmptyLow = 1e200, kEmptyHigh = -1e200;
constexpr double kDerivativeStep = 1e-5;  // of the PCurve's range
// Two kinds of curve on a surface whose parameter map is not asked (they carry their own).
constexpr std::uint32_t kMaplessPCurveKinds[2] = {0x3730004, 0x3710004};

// MakeProjectionMap asks the projection itself, not the QORMapX, for the sample parameters of
// these two kinds.
bool IsMapless(const QORPCurve* iPCurve) {
  return iPCurve->IsATypeOf(kMaplessPCurveKinds[0]) || iPCurve->IsATypeOf(kMaplessPCurveKinds[1]);
}

QORUVBox EmptyBox() {
  return {kEmptyLow, kEmptyHigh, kEmptyLow, kEmptyHigh};
}

void Extend(QORUVBox& ioBox, double u, double v) {
  ioBox.uMin = std::min(ioBox.uMin, u), ioBox.uMax = std::max(ioBox.uMax, u);
  ioBox.vMin = std::min(ioBox.vMin, v), ioBox.vMax = std::max(ioBox.vMax, v);
}

// Extends by two opposite corners, so iOther must be ordered. An inverted box would push its huge
// sentinels into ioBox, which is why the callers test IsEmpty first.
void Extend(QORUVBox& ioBox, const QORUVBox& iOther) {
  Extend(ioBox, iOther.uMin, iOther.vMin);
  Extend(ioBox, iOther.uMax, iOther.vMax);
}

// The margin is relative and applied per direction: with 0.1, a box of 0 to 4 by 0 to 1 becomes
// -0.4 to 4.4 by -0.1 to 1.1. Both increments are computed before a bound moves. A direction of
// zero width stays at zero width.
void Widen(QORUVBox& ioBox, double iMargin) {
  const double du = iMargin * (ioBox.uMax - ioBox.uMin), dv = iMargin * (ioBox.vMax - ioBox.vMin);
  ioBox.uMin -= du, ioBox.uMax += du, ioBox.vMin -= dv, ioBox.vMax += dv;
}

// The chosen piece of a projection and what ProjectConstraint reads of it.
struct Piece {
  // Pieces are numbered from 1, so 0 means that none has been chosen yet.
  int index = 0;
  // (tStart, sStart) and (tEnd, sEnd) are matching pairs, t on the curve and s on the piece.
  // Neither range need be increasing; sStart above sEnd means the piece runs against the curve.
  double tStart = 0.0, tEnd = 0.0, sStart = 0.0, sEnd = 0.0;
};
}  // namespace

// ---------------------------------------------------------------------------------------
// Curves
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::ProjectAndStore(QORCurveConstraint* ioConstraint, QORSurface* iSurf,
                                            bool iStoreOnFailure) {
  QORCContactLocation* location = ioConstraint->GetLocation();
  QORCurve* curve = nullptr;
  QORCrvLimits limits;
  location->GetCurve(&curve, &limits);
  // The constraint owns its sampled pairs and its map. They are deleted and nulled before the
  // projection, so a run that fails cannot leave samples that belong to the previous PCurve.
  delete ioConstraint->GetMapXPoints();
  ioConstraint->SetMapXPoints(nullptr);
  delete ioConstraint->GetMapX();
  ioConstraint->SetMapX(nullptr);
  QORPCurve* pcurve = nullptr;
  QORCrvLimits pcurveLimits;
  int sameSense = 1;
  QORMathSetOfPoints* pairs = nullptr;
  QORMapX* map = nullptr;
  const int result =
      ProjectConstraint(iSurf, curve, limits, pcurve, pcurveLimits, sameSense, pairs, map);
  // On a positive result the location is left as it was, unless iStoreOnFailure is set.
  // ProjectConstraint fails only before it picks a piece, so what is then stored is a null PCurve
  // with null pairs and a null map, and nothing leaks when storing is skipped.
  if (result <= 0 || iStoreOnFailure) {
    location->SetPCurve(pcurve, &pcurveLimits);
    ioConstraint->SetSameSense(static_cast<unsigned char>(sameSense));
    ioConstraint->SetPCurveProjected(1);
    ioConstraint->SetMapXPoints(pairs);
    // Both lengths go back to zero with the new PCurve, since a value kept from the one before
    // would no longer describe it.
    ioConstraint->SetCurveLength(0.0);
    ioConstraint->SetPCurveLength(0.0);
    ioConstraint->SetMapX(map);
  }
  return result;
}

// Each run projects afresh. A PCurve that an earlier projection made belongs to the builder,
// and its location would otherwise keep it for this run, on a surface that may have
// changed: it is removed from the factory and the location forgets it, where a clear mark
// alone would leave it in the factory and in use.
void QORBuildPlateDeformImp::ClearCurveProjections() {
  for (QORCurveConstraint* c : _myCurveConstraints) {
    if (!c) continue;
    // The projected mark decides ownership, so it is read here, before it is cleared below. A
    // PCurve given by the caller has no mark and stays in its location.
    if (c->IsPCurveProjected() && c->GetLocation() && _Factory) {
      QORPCurve* pcurve = nullptr;
      QORCrvLimits limits;
      c->GetLocation()->GetPCurve(&pcurve, &limits);
      if (pcurve) _Factory->Remove(pcurve);
      c->GetLocation()->SetPCurve(nullptr, &limits);
    }
    // These resets apply to constraints with a caller's PCurve too: their samples, middle points
    // and zones also go before the next run.
    c->SetPCurveProjected(0);
    c->SetChainSense(0);
    c->ClearDiscretisation();
    c->ClearMidPoints();
    c->ClearZones();
  }
}

namespace {
// The parameter map of the chosen piece and its 11 sampled pairs (t on the curve, s on
// the piece); the pairs stay null when a sample fails, the map is kept.
void MakeProjectionMap(const QORProjection& iProjection, int iPiece, const QORCurve* iCurve,
                       const QORPCurve* iPCurve, int iSameSense, double tStart, double tEnd,
                       double sStart, double sEnd, QORMathSetOfPoints*& ioPairs, QORMapX*& ioMap) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  // Whatever the arguments hold is deleted first. ProjectConstraint calls this again when a closer
  // piece turns up, and the pairs and map of the piece it replaces go here; the pointers must
  // therefore be null or owned on entry.
  delete ioPairs;
  ioPairs = nullptr;
  delete ioMap;
  ioMap = nullptr;
  try {
    // A failure here is only traced. ioMap stays null and the samples below fall back on
    // GetCorrespondingParam.
    ioMap = iProjection.CreateMapX(iPiece);
  } catch (QORError& error) {
    out << " probleme dans le calcul de MapX" << QORendl;
    error.Flush();
  }
  // Held by a unique_ptr because the loop has early returns; a partly filled set is then freed and
  // ioPairs stays null.
  auto pairs = std::make_unique<QORMathSetOfPoints>(kNbPairs);
  // Orders the allowed s range whatever the sense: with sStart = 5, sEnd = 2 and iSameSense = 0,
  // the range is 2 to 5.
  const double sLow = iSameSense ? sStart : sEnd, sHigh = iSameSense ? sEnd : sStart;
  for (int k = 0; k < kNbPairs; ++k) {
    const int last = kNbPairs - 1;
    // The last t is tEnd itself, free of rounding. At both ends s comes from the known end pairs,
    // so just the nine inner samples are looked up. With t from 0 to 10, k = 3 gives t = 3.
    double t = k == last ? tEnd : tStart + (tEnd - tStart) * k / last;
    double s = k == 0 ? sStart : sEnd;
    if (k != 0 && k != last) {
      if (ioMap && iPCurve && !IsMapless(iPCurve)) {
        QORCrvParam found;
        ioMap->GetEquivalentParam(iCurve, iCurve->GetParam(t), found, 1);
        s = found.GetParam();
      } else {
        try {
          s = iProjection.GetCorrespondingParam(iPiece, t);
        } catch (QORError& error) {
          out << " probleme dans le calcul du Mapping " << QORendl;
          error.Flush();
          return;  // no pairs
        }
      }
      // The bounds are tested without slack. One inner sample outside them discards the whole set,
      // while the map built above stays with the caller.
      if (s < sLow || s > sHigh) {
        out << " probleme dans le calcul du Mapping : solution hors limite" << QORendl;
        return;
      }
    }
    pairs->SetPoint(QORMathPoint(t, s, 0.0), k);
  }
  // From here the caller owns the set and must store or delete it.
  ioPairs = pairs.release();
}
}  // namespace

// Projects the curve on the surface, keeps the piece nearest to the curve and removes the others
// from the factory. oPairs and oMap must come in null or owned, as MakeProjectionMap deletes them.
// A piece that covers only part of the curve still returns kSuccess; that shortfall is recorded in
// _myValidProjection alone.
int QORBuildPlateDeformImp::ProjectConstraint(QORSurface* iSurf, QORCurve* iCurve,
                                              const QORCrvLimits& iLimits, QORPCurve*& oPCurve,
                                              QORCrvLimits& oPCurveLimits, int& oSameSense,
                                              QORMathSetOfPoints*& oPairs, QORMapX*& oMap) {
  // Set before the early returns, so that a failed call still hands back a null PCurve and a
  // defined sense.
  oPCurve = nullptr;
  oSameSense = 1;
  const bool newLimits =
      GetHYXLevel(_myConfig, "GeoPlate") >= QORHYXVersionLevel_GeoPlate_NewLimitsProj;
  if (!iSurf || !iCurve || !_Factory) return kFailure;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  std::unique_ptr<QORProjection> projection;
  // The projection's refusal of its input (limits, a point of no number) leaves the curve
  // unprojected. Any other error comes from evaluating the geometry, the caller's curve or
  // its support among it, and is not ours to hide: it ends the run.
  try {
    projection.reset(QORCreateProjection(_Factory, _myConfig, iCurve, &iLimits, iSurf,
                                         &iSurf->GetLimits(), nullptr, QORSkillRunAtCreation));
  } catch (QORMathInputError& error) {
    out << "********** Exception in CreateProjection !" << QORendl;
    error.Flush();
    return kFailure;
  }
  if (!projection) return kFailure;
  const int n = projection->GetNumberOfPieces();
  if (n == 0) {
    out << "********** Pas de Projection !" << QORendl;
    return kFailure;
  }
  const double lo = iLimits.GetLow().GetParam(), hi = iLimits.GetHigh().GetParam();
  Piece chosen;
  bool valid = true;
  double best = kNoBest;
  for (int i = 1; i <= n; ++i) {
    // The piece is now in our hands: it must end either as oPCurve or removed from the factory.
    QORPCurve* piece = projection->GetPiece(i);
    double d = kNoDistance;
    // The distance only serves to rank pieces, so a single piece is spared the computation.
    if (n > 1) {
      std::unique_ptr<QORDistanceMinCrvCrv> distance(
          QORCreateTryDistance(_Factory, _myConfig, iCurve, piece, QORSkillRunByCaller));
      if (distance) {
        // From that version level on, the distance is taken between the limited curve and the
        // limited piece; below it, no limits are set on the operator.
        if (newLimits) distance->SetLimits(iLimits, piece->GetLimits());
        distance->Run();
        d = distance->GetDistance();
      }
    }
    // Written as a negation so that a distance that is not a number is rejected as well. Ties keep
    // the earlier piece: with distances 0.5, 0.2 and 0.2, piece 2 replaces piece 1 and piece 3 is
    // removed.
    if (!(d < best)) {
      _Factory->Remove(piece);
      continue;
    }
    best = d;
    if (oPCurve) _Factory->Remove(oPCurve);
    oPCurve = piece;
    oPCurveLimits = piece->GetLimits();
    chosen.index = i;
    // The end pairs give both the sense and the part of the curve that was covered.
    projection->GetEndPairs(i, chosen.tStart, chosen.sStart, chosen.tEnd, chosen.sEnd);
    oSameSense = chosen.sStart <= chosen.sEnd ? 1 : 0;
    const double tol = kValidEndShare * (hi - lo);
    // The covered part must reach both ends of the requested range within one percent of it. For a
    // range of 0 to 10 the slack is 0.1: a piece over 0.05 to 9.95 is valid, one that begins at
    // 0.2 is not. The minimum and maximum are needed because t may decrease along the piece. The
    // verdict of the last chosen piece is the one that counts.
    valid = std::fabs(std::min(chosen.tStart, chosen.tEnd) - lo) <= tol &&
            std::fabs(std::max(chosen.tStart, chosen.tEnd) - hi) <= tol;
    if (!valid && _myVerbose) {
      out << "Courbe initiale : initdeb = " << lo << ", initfin = " << hi << QORendl;
      out << "Partie projetee : limdeb = " << std::min(chosen.tStart, chosen.tEnd)
          << ", limfin = " << std::max(chosen.tStart, chosen.tEnd) << QORendl;
    }
    // Above level 0 the map follows the best piece so far, and is rebuilt when a closer one
    // replaces it.
    if (_level != 0)
      MakeProjectionMap(*projection, chosen.index, iCurve, oPCurve, oSameSense, chosen.tStart,
                        chosen.tEnd, chosen.sStart, chosen.sEnd, oPairs, oMap);
  }
  // One partial projection turns the flag off for the whole pass. It stays off until
  // ProjectConstraints or ChangeInitialSurfaceUnframed sets it to 1 again.
  _myValidProjection = _myValidProjection && valid ? 1 : 0;
  if (!valid && _myVerbose) out << "la projection n'est pas valide" << QORendl;
  // At level 0 the map is made only for an unbroken projection. With several pieces the pairs and
  // the map stay null, yet the PCurve is still returned.
  if (_level == 0) {
    if (n == 1)
      MakeProjectionMap(*projection, chosen.index, iCurve, oPCurve, oSameSense, chosen.tStart,
                        chosen.tEnd, chosen.sStart, chosen.sEnd, oPairs, oMap);
    else if (_myVerbose)
      out << " Calcul du Mapping impossible" << QORendl;
  }
  return kSuccess;
}

// Serves the ignored constraints that the projection pass did not mark itself and that have no
// PCurve yet. The positions held in _myMarkedConstraints are skipped, having been refused already.
int QORBuildPlateDeformImp::ReprojectMarkedConstraints(QORSurface* iSurf) {
  if (_myNbInactive == 0) return kSuccess;
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || !constraint->IsIgnored() || !constraint->GetLocation()) continue;
    if (_myMarkedConstraints.Locate(i)) continue;
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    constraint->GetLocation()->GetPCurve(&pcurve, &limits);
    if (pcurve) continue;
    // Stores even on failure, so the location, the pairs and the map are reset together. The first
    // non-zero result ends the loop and leaves later constraints unprojected.
    const int result = ProjectAndStore(constraint, iSurf, true);
    if (result != 0) return result;
  }
  return kSuccess;
}

// Gives back the constraints that the projection pass set aside, except those that the caller had
// made inactive, which stay ignored. Positions count from 1 and are range-checked, as the list of
// constraints may have become shorter since they were recorded.
void QORBuildPlateDeformImp::ForgetMarkedConstraints() {
  for (int position : _myMarkedConstraints) {
    if (position < 1 || position > _myCurveConstraints.Size()) continue;
    QORCurveConstraint* constraint = _myCurveConstraints[position];
    if (constraint && _myCallerInactive.count(constraint) == 0) constraint->SetIgnored(0);
  }
  _myMarkedConstraints.RemoveAll();
}

// Gives the marked positions that the caller had left active, in the order of marking and without
// repeats: marks 3, 5, 3 yield 3, 5.
std::vector<int> QORBuildPlateDeformImp::MarkedActiveConstraints() const {
  std::vector<int> positions;
  for (int position : _myMarkedConstraints) {
    if (position < 1 || position > _myCurveConstraints.Size()) continue;
    const QORCurveConstraint* constraint = _myCurveConstraints[position];
    if (!constraint || _myCallerInactive.count(constraint) != 0) continue;
    if (std::find(positions.begin(), positions.end(), position) == positions.end())
      positions.push_back(position);
  }
  return positions;
}

// Projects whole curves, beyond the limits their constraints use, but only if two neighbouring
// constraints lie on the same curve. The results go to the Total fields and leave the PCurves of
// the locations alone.
int QORBuildPlateDeformImp::ReprojectAllConstraints(QORSurface* iSurf) {
  const int n = _myCurveConstraints.Size();
  auto curveOf = [this](int i) -> QORCurve* {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || !constraint->GetLocation()) return nullptr;
    QORCurve* curve = nullptr;
    QORCrvLimits limits;
    constraint->GetLocation()->GetCurve(&curve, &limits);
    return curve;
  };
  bool shared = false;
  for (int i = 1; i <= n && !shared; ++i) {
    QORCurve* curve = curveOf(i);
    // The constraints are taken as a closed loop: among four, the first is compared with the
    // second and the fourth.
    const int next = i == n ? 1 : i + 1, previous = i == 1 ? n : i - 1;
    shared = curve && (curve == curveOf(next) || curve == curveOf(previous));
  }
  if (!shared) return kSuccess;
  if (_myVerbose) QORHYXOutput::GetOut() << "on fait la proj totale" << QORendl;
  for (int i = 1; i <= n; ++i) {
    QORCurve* curve = curveOf(i);
    if (!curve) continue;
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    // The previous total projection belongs to the builder: its pairs are deleted and its PCurve
    // is removed from the factory before new ones are stored.
    delete constraint->GetTotalMapXPoints();
    constraint->SetTotalMapXPoints(nullptr);
    if (_Factory) _Factory->Remove(constraint->GetTotalPCurve());
    constraint->SetTotalPCurve(nullptr);
    QORPCurve* pcurve = nullptr;
    QORCrvLimits pcurveLimits;
    int sameSense = 1;
    QORMathSetOfPoints* pairs = nullptr;
    QORMapX* map = nullptr;
    // The limits are the curve's own. The return code is not looked at: a failure stores null
    // results. The call also takes part in _myValidProjection, like any other projection.
    ProjectConstraint(iSurf, curve, curve->GetLimits(), pcurve, pcurveLimits, sameSense, pairs,
                      map);
    constraint->SetTotalPCurve(pcurve);
    constraint->SetTotalMapXPoints(pairs);
    // No total map is kept on the constraint, so the one just made must be freed here.
    delete map;
  }
  return kSuccess;
}

// ---------------------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::ProjectConstraints() {
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // ProjectConstraint only ever lowers this flag, so it has to be raised at the start of the pass.
  _myValidProjection = 1;
  int result = kSuccess;
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || constraint->IsIgnored()) continue;
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    constraint->GetLocation()->GetPCurve(&pcurve, &limits);
    // A PCurve already in place is kept as it is. To have a curve projected again on another
    // surface, its location must be cleared first.
    if (pcurve) continue;
    result = ProjectAndStore(constraint, _mySurfInit, false);
    // In strict mode the first refused curve ends the pass, before later curves and the points are
    // treated. Otherwise the curve is ignored and its position recorded once, so that
    // ForgetMarkedConstraints can bring it back.
    if (result > 0) {
      if (_StrictProjection) return kRefused;
      constraint->SetIgnored(1);
      if (!_myMarkedConstraints.Locate(i)) _myMarkedConstraints.Append(i);
    }
  }
  // Comes after the loop, when the PCurves exist, and before ProjectPoints, whose search box is
  // computed from those PCurves.
  QORAlignProjectionsOnPeriod(_Factory, _myConfig, _mySurfInit, _myCurveConstraints);
  const int points = ProjectPoints();
  if (points != kSuccess) result = points;

  QORHYXOutput& out = QORHYXOutput::GetOut();
  const bool hasPoints = _myCldConstraints.Size() > 0;
  // This mode tolerates no loss: an inner curve outside the boundary box refuses the surface, and
  // so does one point lost. With 5 cloud points and one not projected, _myPointProjected is 4 and
  // the result is kRefused.
  if (_myIgnoreInvalidPoints) {
    if (CheckInnerCurvesInUVBox() != 0) return kRefused;
    if (hasPoints && (_myPointProjected != _myNbCloudPoints || _myPointSeen != _myNbCloudPoints)) {
      if (_myVerbose)
        out << " un point est hors limite ou trop proche du bord on ne donne pas de resultat "
            << QORendl;
      result = kRefused;
    }
  }
  // Applies in both modes, but only when no point remains. With 5 points of which 4 are near the
  // border, the count is 1 and the run goes on.
  if (hasPoints && _myPointSeen == 0) {
    if (_myVerbose)
      out << " tous les points sont pres du bord on  ne donne pas de resultat " << QORendl;
    result = kRefused;
  }
  if (hasPoints && _myPointProjected == 0) {
    if (_myVerbose)
      out << " tous les points sont hors limite , on ne donne pas de resultat " << QORendl;
    result = kRefused;
  }
  return result;
}

// Chooses where on the surface the points may project. It starts from the full limits and narrows
// them to a box of the constraints; if the box cannot be computed, the full limits stand.
QORSurLimits QORBuildPlateDeformImp::PointProjectionLimits() {
  QORSurLimits limits = _mySurfInit->GetLimits();
  QORUVBox box;
  if (_myIgnoreInvalidPoints) {
    if (ComputeBoundaryUVBox(box, kMarkingBoxMargin) == kSuccess)
      limits = QORSurLimits({box.uMin, box.vMin}, {box.uMax, box.vMax});
  } else if (_myNbCurves - _myNbInactive > 0 && _myCldConstraints.Size() > 0 && !_NoBorderCheck) {
    // No margin and no points in this box: a point that would project beyond the extent of the
    // active curves counts as not projected.
    if (ComputeUVBox(box, 0.0, 0) == kSuccess)
      limits = QORSurLimits({box.uMin, box.vMin}, {box.uMax, box.vMax});
  }
  return limits;
}

// Gives a (u, v) to the points that lack one, and counts those that are lost. A point that fails
// to project lowers _myPointProjected only; one that projects but lies near a border lowers
// _myPointSeen only.
int QORBuildPlateDeformImp::ProjectPoints() {
  const QORSurLimits limits = PointProjectionLimits();
  // Both counts start full and are lowered at a loss, so filtered points, which are skipped, still
  // count as projected and seen.
  _myPointProjected = _myPointSeen = _myNbCloudPoints;
  const bool testBorder =
      _myNbCurves - _myNbInactive > 0 && !_SkipBorderAngleTest && AnyBoundCurve();
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, _mySurfInit, limits);
  QORHYXOutput& out = QORHYXOutput::GetOut();
  int result = kSuccess;
  for (int c = 1; c <= _myCldConstraints.Size(); ++c) {
    QORICldConstraint* constraint = _myCldConstraints[c];
    QORICldContact* contact = constraint ? constraint->GetContact() : nullptr;
    QORICldLocation* location = constraint ? constraint->GetLocation() : nullptr;
    if (!contact || !location) {
      result = staticErrorPtrNULL(QOR_HERE, kFailure);
      continue;
    }
    // Only a QORPointConstraint can be ignored as a whole. For other kinds point stays null, and a
    // lost point shows in the counts and in its reset mark.
    auto* point = constraint->IsAKindOf("QORPointConstraint")
                      ? static_cast<QORPointConstraint*>(constraint)
                      : nullptr;
    for (int k = 0; k < constraint->GetNumberOfPoints(); ++k) {
      unsigned char filtered = 0;
      contact->GetIsFiltered(k, &filtered);
      if (filtered) continue;
      double x, y, z, u, v, tolG0;
      unsigned char found = 0, defined = 0;
      if (location->GetPoint(k, x, y, z, found) != 0 || !found ||
          location->GetUV(k, u, v, defined) != 0 || contact->GetToleranceG0(k, &tolG0) != 0)
        return result;  // the pass over the points ends here
      const QORMathPoint p(x, y, z);
      // A (u, v) that is already defined is trusted as it stands: it is neither projected again
      // nor marked for reset, but it still goes through the border test.
      if (!defined) {
        QORDistanceMinPtSur* projection = distance.Project(p);
        if (!projection || !projection->IsValid()) {
          if (_myVerbose) out << "pb dans la projection de point" << QORendl;
          constraint->SetUVToReset(k, 0);
          if (_myIgnoreInvalidPoints && point) point->SetIgnored(1);
          --_myPointProjected;
          continue;
        }
        // Marks the (u, v) as computed by this pass, as opposed to one that was already in the
        // location.
        constraint->SetUVToReset(k, 1);
        projection->GetSurParam().GetParam(u, v);
        location->SetUV(k, u, v);
      }
      if (testBorder && IsNearBorder(p, QORSurParam(u, v))) {
        if (_myIgnoreInvalidPoints && point) point->SetIgnored(1);
        --_myPointSeen;
      }
    }
  }
  return result;
}

// Ignored constraints count here, whereas IsNearBorder passes over them. That method may therefore
// find no boundary at all even when this one answers true.
bool QORBuildPlateDeformImp::AnyBoundCurve() const {
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!constraint || !constraint->GetLocation()) continue;
    unsigned char bound = 0;
    constraint->GetLocation()->GetIsBound(&bound);
    if (bound) return true;
  }
  return false;
}

// Finds the boundary point nearest to the surface point under iPoint, then measures the angle
// between the surface normal there and the direction to iPoint. A point 10 above the surface and 2
// aside is about 11 degrees off the normal, hence near the border; one 10 aside and 2 above is
// about 79 degrees off and is not.
bool QORBuildPlateDeformImp::IsNearBorder(const QORMathPoint& iPoint, const QORSurParam& iUV) {
  const QORMathPoint s = _mySurfInit->EvalPoint(iUV);
  double best = kFar;
  QORMathPoint nearest;
  QORSurParam nearestUV;
  bool found = false;
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!constraint || constraint->IsIgnored() || !constraint->GetLocation()) continue;
    unsigned char bound = 0;
    constraint->GetLocation()->GetIsBound(&bound);
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    constraint->GetLocation()->GetPCurve(&pcurve, &limits);
    if (!bound || !pcurve) continue;
    // The search starts from s, the point on the surface, and not from iPoint, whose height would
    // otherwise weigh in the choice of the nearest boundary.
    std::unique_ptr<QORDistanceMinPtCrv> distance(
        QORCreateTryDistance(_Factory, _myConfig, s, pcurve, QORSkillRunByCaller));
    if (!distance) continue;
    // Keeps the search on the part of the PCurve that the contact uses.
    distance->SetLimits(limits);
    distance->Run();
    if (distance->GetDistance() < best) {
      best = distance->GetDistance();
      nearest = distance->GetNearestPoint();
      nearestUV = pcurve->GetSurParam(distance->GetParam());
      found = true;
    }
  }
  // Without a nearest boundary point there is nothing to be near.
  if (!found) return false;
  QORMathVector normal;
  _mySurfInit->EvalNormal(nearestUV, normal);
  return FoldedAngle(iPoint - nearest, normal) < kBorderAngleDegrees;
}

// ---------------------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::ComputeUVBox(QORUVBox& oBox, double iMargin,
                                         unsigned char iWithPoints) {
  // The box gathers the solver's own box, the points on request and the active curves. oBox is
  // written only at the end, so an error return leaves the caller's value untouched.
  QORUVBox box = EmptyBox();
  if (!_myPlateFE && _myPlate) _myPlate->GetUVBox(box.uMin, box.uMax, box.vMin, box.vMax);
  if (iWithPoints) {
    for (QORICldConstraint* constraint : _myCldConstraints) {
      QORICldLocation* location = constraint ? constraint->GetLocation() : nullptr;
      if (!location) return staticErrorPtrNULL(QOR_HERE, kFailure);
      for (int k = 0; k < constraint->GetNumberOfPoints(); ++k) {
        double u, v;
        unsigned char defined = 0;
        if (location->GetUV(k, u, v, defined) != 0)
          return SurfGeoErrorMessg(" ComputeUVBox avec les points", kFailure, QOR_HERE);
        if (defined) Extend(box, u, v);
      }
    }
  }
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (constraint && constraint->IsIgnored()) continue;
    QORCContactLocation* location = constraint ? constraint->GetLocation() : nullptr;
    if (!location) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    location->GetPCurve(&pcurve, &limits);
    if (pcurve) {
      QORUVBox pbox;
      // The two computations report success differently: QORExactUVBox gives 0, GetUVBox gives
      // true.
      const bool exact = _level >= 4 || _ExactUVBox;
      const bool made =
          exact ? QORExactUVBox(pcurve, limits, pbox, 0, 0) == 0 : pcurve->GetUVBox(pbox, &limits);
      if (made && !pbox.IsEmpty()) Extend(box, pbox);
      continue;
    }
    // A curve without a PCurve is accepted only for a procedural contact, which brings in the full
    // limits of the initial surface. Otherwise the missing PCurve is an error.
    unsigned char procedural = 0;
    location->GetIsProc(&procedural);
    if (!procedural || !_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
    box = _mySurfInit->GetLimits().GetBox();
  }
  // The order matters: the margin widens the extent of the constraints, and the limits of a given
  // surface are joined afterwards, unwidened.
  Widen(box, iMargin);
  if (_GivenSurfaceFlag && _mySurfInit) Extend(box, _mySurfInit->GetLimits().GetBox());
  oBox = box;
  return kSuccess;
}

// Unlike ComputeUVBox, this takes only constraints whose _IsBound is 1, ignored ones included, and
// a missing PCurve just adds nothing.
int QORBuildPlateDeformImp::ComputeBoundaryUVBox(QORUVBox& oBox, double iMargin) {
  QORUVBox box = EmptyBox();
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    QORCContactLocation* location = constraint ? constraint->GetLocation() : nullptr;
    if (!location) return staticErrorPtrNULL(QOR_HERE, kFailure);
    if (constraint->_IsBound != 1) continue;
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    location->GetPCurve(&pcurve, &limits);
    QORUVBox pbox;
    if (pcurve && pcurve->GetUVBox(pbox, &limits) && !pbox.IsEmpty()) Extend(box, pbox);
  }
  Widen(box, iMargin);
  oBox = box;
  return kSuccess;
}

double QORBuildPlateDeformImp::ComputeUVBoxSize() {
  if (!_mySurfInit) return 0.0;
  QORUVBox box;
  ComputeUVBox(box, 0.0, 1);
  const QORMathPoint p1 = _mySurfInit->EvalPoint({box.uMin, box.vMin});
  const QORMathPoint p2 = _mySurfInit->EvalPoint({box.uMax, box.vMin});
  const QORMathPoint p3 = _mySurfInit->EvalPoint({box.uMax, box.vMax});
  const QORMathPoint p4 = _mySurfInit->EvalPoint({box.uMin, box.vMax});
  // Takes the longer of the two opposite sides in each direction, then the shorter direction. With
  // sides of 10 and 9 along u and 3 and 4 along v, the size is 4. The sides are straight distances
  // between the corner points in space.
  double size = std::min(std::max(p3.DistanceTo(p4), p1.DistanceTo(p2)),
                         std::max(p3.DistanceTo(p2), p1.DistanceTo(p4)));
  if (_level > 10) size = std::max(size, Tolerance()->GetResolution());
  return size;
}

// Projects 11 samples of every curve that is not a boundary into the widened boundary box, and
// returns 1 if one of them misses. The curves in space are sampled, so no PCurve is needed.
int QORBuildPlateDeformImp::CheckInnerCurvesInUVBox() {
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORUVBox box;
  ComputeBoundaryUVBox(box, kMarkingBoxMargin);
  const QORSurLimits limits({box.uMin, box.vMin}, {box.uMax, box.vMax});
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, _mySurfInit, limits);
  int result = kSuccess;
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!constraint || !constraint->GetLocation()) {
      staticErrorPtrNULL(QOR_HERE, kFailure);
      continue;
    }
    if (constraint->_IsBound == 1) continue;
    QORCurve* curve = nullptr;
    QORCrvLimits curveLimits;
    constraint->GetLocation()->GetCurve(&curve, &curveLimits);
    if (!curve) {
      staticErrorPtrNULL(QOR_HERE, kFailure);
      continue;
    }
    const double t0 = constraint->GetStartParam(), t1 = constraint->GetEndParam();
    for (int k = 0; k <= 10; ++k) {
      QORDistanceMinPtSur* projection = distance.Project(curve->EvalPoint(t0 + k * (t1 - t0) / 10));
      if (!projection || !projection->IsValid()) {
        // One miss settles this curve, hence the break; the outer loop goes on so that the other
        // outside curves get their mark too.
        constraint->SetOutsideInitSurface(1);
        result = 1;
        break;
      }
    }
  }
  return result;
}

double QORBuildPlateDeformImp::MapXDerivative(int iDirection, int iPosition, double iParam,
                                              unsigned char iSameSense) {
  QORCurveConstraint* constraint = _myCurveConstraints[iPosition];
  if (!constraint || !constraint->GetLocation()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  constraint->GetLocation()->GetPCurve(&pcurve, &limits);
  const double lo = limits.GetLow().GetParam(), hi = limits.GetHigh().GetParam();
  const double h = (hi - lo) * kDerivativeStep;
  auto map = [&](double t) { return mapx(iDirection, iPosition, t, iSameSense, 0); };
  if (lo >= iParam - h) return (map(iParam + h) - map(iParam)) / h;
  if (iParam + h >= hi) return (map(iParam) - map(iParam - h)) / h;
  return (map(iParam + h) - map(iParam - h)) / (2.0 * h);
}

// ---------------------------------------------------------------------------------------
// A new surface to deform
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::ChangeInitialSurface(QORSurface* iSurf, unsigned char iFlag) {
  return QORCallInFrame(
      kFailure, [this, iSurf, iFlag] { return ChangeInitialSurfaceUnframed(iSurf, iFlag); });
}

int QORBuildPlateDeformImp::ChangeInitialSurfaceUnframed(QORSurface* iSurf, unsigned char iFlag) {
  RemoveOwnSurface(_mySurfInit);
  // The in-use mark is taken off before Release, since the object may no longer exist after it.
  if (_myGivenSurface) {
    _myGivenSurface->UnmarkInUse();
    _myGivenSurface->Release();
  }
  // The flags, angles and counts found on the previous surface are dropped. This has to precede
  // SetInitialSurface, or the null assignment would lose the surface just set.
  _myKeepSurfInit = 1;
  _myPlaneDone = 0;
  _myGivenSurface = nullptr;
  _mySurfInit = nullptr;
  _myTooSmallIndex = 0;
  _ProjectionTooSmall = 0;
  _mySurfInitIsResult = 0;
  _myPhaseParam = 0;
  _GivenSurfaceFlag = 0;
  _mySurfNotPlane = 0;
  _myPointSeen = 0;
  _myAnglePoints = _myAngleNormals = 0.0;
  _myNbBound = 0;
  if (iSurf) SetInitialSurface(iSurf, iFlag);
  // ProjectConstraints skips a curve that still has a PCurve, so projections on the former surface
  // have to go before it runs.
  if (const int cleared = ClearProjections(); cleared != 0) return cleared;
  _myValidProjection = 1;
  _myPlaneDone = 1;
  if (const int projected = ProjectConstraints(); projected != 0) return projected;
  // A curve covered only in part is no error for ProjectConstraints; it shows in this flag alone,
  // which is why it is tested separately.
  if (!_myValidProjection) return SurfGeoErrorMessg(" Projection invalide", kFailure, nullptr, -1);
  return kSuccess;
}
