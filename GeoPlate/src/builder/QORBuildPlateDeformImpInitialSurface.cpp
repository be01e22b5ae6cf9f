// The initial plane of a run without a given surface: sampled on the constraints and
// fitted by inertia, by flux, by the normals of the supports or by the tangents.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORInitialSurfaceHelpers.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/contacts/QORCContactImp2d.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "QORCContactLocation.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "operators/QORBuildAveragePlane.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
using qorinitsurf::LocationIsBound;
using qorinitsurf::PointAt;
constexpr int kSamplesPerConstraint = 20;  // points of a constraint for the plane
constexpr int kDenseTangents = 50;         // tangents per constraint with plane sampling
constexpr double kPlaneMargin = 0.4;       // of the smaller side of the points' box
constexpr double kPlaneMarginInactive = 0.05;
constexpr double kMarginResolutions = 100.0;
constexpr int kNormalsPerConstraint = 5, kNormalsSingleConstraint = 10;
// Codes of the plane from the normals.
constexpr int kNormalPlane = 3, kNormalsSteep = 4, kNormalsNotInHalfSpace = 5,
              kNormalChainUndetermined = 6;
constexpr int kMissing = 999;
constexpr double kSteepNormalsDegrees = 69.0, kHalfSpaceDegrees = 89.9;
constexpr double kRightAngleSlack = 0.01;  // degrees: a chaining of normals undetermined
constexpr double kFlipDegrees = 90.01;
constexpr double kNormalFitUnused = 0.01;  // taken by the fit of the normals, not used
constexpr double kTangentSeenDegrees = 50.0, kTangentTryDegrees = 10.0,
                 kTangentCompareDegrees = 30.0;
constexpr double kTangentStep = 0.1;  // radians per rotation of the tangent fit
constexpr double kTurningTangentDegrees = 3.0;
constexpr double kCrossingResolutions = 100.0;

void PutPoint(QORMathSetOfPoints& ioSet, int& ioIndex, const QORMathPoint& iPoint) {
  if (ioIndex >= ioSet.GetNumberOfPoints()) ioSet.SetNumberOfPoints(ioIndex + 1);
  ioSet.SetPoint(iPoint, ioIndex++);
}

void PutVector(QORMathSetOfVectors& ioSet, int& ioIndex, const QORMathVector& iVector) {
  if (ioIndex >= ioSet.GetNumberOfVectors()) ioSet.SetNumberOfVectors(ioIndex + 1);
  ioSet.SetVector(iVector, ioIndex++);
}

bool IsRightAngle(double iDegrees) {
  return std::fabs(iDegrees - 90.0) < kRightAngleSlack;
}

// A constraint that gives the plane of the normals its points (and its normals on a support).
bool IsSampledForNormals(const QORCurveConstraint* iConstraint) {
  return iConstraint && !iConstraint->IsIgnored() && iConstraint->GetLocation() &&
         iConstraint->GetContact();
}

// k points of the contact from t0, a step d / k apart.
void AppendContactPoints(QORMathSetOfPoints& ioSet, int& ioIndex, QORICContact& iContact, double t0,
                         double d, int k) {
  for (int j = 0; j < k; ++j) PutPoint(ioSet, ioIndex, PointAt(iContact, t0 + j * d / k));
}

bool IsOnSupport(const QORCurveConstraint& iConstraint) {
  return iConstraint._IsBound == 1;
}

int PlaneBuilderMode(int iLevel) {
  return iLevel < 2 ? 0 : iLevel <= 8 ? 1 : 2;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// The plane surface
// ---------------------------------------------------------------------------------------

void QORBuildPlateDeformImp::ReplaceSurfInit(QORSurface* iSurface) {
  if (_mySurfInit != iSurface) RemoveOwnSurface(_mySurfInit);
  _mySurfInit = iSurface;
}

QORSurface* QORBuildPlateDeformImp::MakePlaneSurface(const QORMathPlane& iPlane,
                                                     const QORUVBox& iBox, double iMarginFactor) {
  const double margin = std::min(iBox.Width(), iBox.Height()) * iMarginFactor +
                        kMarginResolutions * Tolerance()->GetResolution();
  QORPlane* plane = nullptr;
  try {
    plane = _Factory->CreatePlane(iPlane, QORSurLimits({iBox.uMin - margin, iBox.vMin - margin},
                                                       {iBox.uMax + margin, iBox.vMax + margin}));
  } catch (QORError& error) {
    error.Flush();
  }
  ReplaceSurfInit(plane);
  if (plane) _myInitialPlane = iPlane;
  return plane;
}

// ---------------------------------------------------------------------------------------
// ComputeSurfinit
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::ComputeSurfinit() {
  QOR_REQUIRE_NOT_NULL(_Factory);
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (_myVerbose) {
    out << " =======================================" << QORendl;
    out << " Calcul de la surface d'init            " << QORendl;
    out << " =======================================" << QORendl;
  }
  if (_myNbCurves < 1 && _myNbCloudPoints < 1)
    return SurfGeoErrorMessg(" Aucunes contraintes  pour le calcul de l'init ", kFailure, QOR_HERE);
  ComputeNbPointsPerConstraint(2, kSamplesPerConstraint * (_myNbCurves - _myNbInactive),
                               _level <= 9 ? 1 : 0);
  _myPlaneRatio = kPlaneMargin;

  PlaneSurvey survey;
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!constraint || !IsOnSupport(*constraint)) continue;
    if (constraint->IsIgnored() && _level < 9) continue;
    ++survey.onSupport;
    if (!constraint->GetContact()) continue;
    unsigned char g1 = 0;
    constraint->GetContact()->IsOrderAvailable(1, &g1);
    (g1 ? survey.noG1 : survey.allG1) = false;
  }
  delete _myPlanePoints;
  _myPlanePoints = nullptr;

  bool normalRan = false;
  int normalCode = 0;
  if (_BoundariesJoined && survey.allG1) {
    normalCode = ComputePlaneWithNormal(&_myPlanePoints);
    normalRan = true;
  }
  survey.method = normalRan ? normalCode : 2;
  survey.normalRan = normalRan;
  // With nothing to fit (a missing constraint, factory or point) there is no plane to
  // verify: the code is the answer.
  if (normalRan && _level >= 2 && (normalCode == kFailure || normalCode == kMissing))
    return normalCode;
  const bool fromPoints = !normalRan || (_level <= 1 ? normalCode != kNormalPlane
                                                     : normalCode == kNormalChainUndetermined);
  if (fromPoints) {
    if (const int code = PlaneFromPoints(survey); code != kSuccess) return code;
  }
  // Samples that are no numbers give a plane the factory does not make: nothing to verify.
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
  VerifyInitialPlane(survey);
  return kSuccess;
}

// The samples of the constraints for the plane: every sample in the points, the supports'
// ones first, and apart the supports' samples and the ends for the crossing test.
struct QORBuildPlateDeformImp::PlaneSamples {
  PlaneSamples(int iVectorCapacity, int iSubsetCapacity)
      : vectors(std::max(iVectorCapacity, 0)),
        vectorSet(iVectorCapacity > 0 ? &vectors : nullptr),
        subsetCapacity(iSubsetCapacity),
        subset(iSubsetCapacity) {}
  QORMathSetOfVectors vectors;
  QORMathSetOfVectors* vectorSet;
  int subsetCapacity;
  QORMathSetOfPoints subset;
  int subsetCount = 0;
  std::vector<QORMathPoint> ends;
  int nextPoint = 0, nextVector = 0;
  int pointsBeforeFree = 0, vectorsBeforeFree = 0;
  bool freeSampled = false;
};

int QORBuildPlateDeformImp::PlaneFromPoints(PlaneSurvey& ioSurvey) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const QORTolerance& tol = *Tolerance();
  if (_myVerbose) out << " Calcul du plan a partir des points " << QORendl << QORendl;
  const int m = _myPlaneSampling >= 1 ? kDenseTangents : kSamplesPerConstraint;
  const int lessInactive = _level < 9 ? _myNbInactive : 0;
  const int vectorCapacity = _myNbCurves * m - lessInactive * m;
  const int pointCapacity =
      _myNbCloudPoints + kSamplesPerConstraint * _myNbCurves - kSamplesPerConstraint * lessInactive;
  // A count of inactive constraints larger than that of supports must not make it negative.
  const int subsetCapacity = std::max(
      0, kSamplesPerConstraint * ioSurvey.onSupport - kSamplesPerConstraint * lessInactive);
  ChoosePlaneMethod(ioSurvey);

  delete _myPlanePoints;
  _myPlanePoints = new QORMathSetOfPoints(pointCapacity);
  PlaneSamples s(vectorCapacity, subsetCapacity);
  if (const int code = SamplePlanePoints(s); code != kSuccess) return code;
  s.vectors.SetNumberOfVectors(s.nextVector);
  if (s.nextPoint != pointCapacity && _myVerbose)
    out << " ===> WQF : NTPoints( " << pointCapacity << " != Np ( " << s.nextPoint << " ) "
        << QORendl;
  // The unfilled slots of constraints that were not sampled are no points of the plane.
  _myPlanePoints->SetNumberOfPoints(s.nextPoint);
  s.subset.SetNumberOfPoints(s.subsetCount);

  std::unique_ptr<QORBuildAveragePlane> builder(
      CreateBuildAveragePlane(&tol, PlaneBuilderMode(_level)));
  QOR_REQUIRE_MADE(builder != nullptr, "NULL!=BAP");
  // The fit runs on the first 20·b points sampled, b being the curves on a support counted
  // in the survey (those set inactive only from level 9), less 20 for each inactive curve
  // below level 9, and never more points than were sampled. From level 2 the curves on a
  // support are sampled first, each with its share of the discretisation, which need not
  // be 20 points: the count follows their points only as far as those shares come to 20
  // each, so the plane is mostly that of the boundary on its supports, and clouds, points
  // and free curves, sampled after them, deform it without tilting it. At levels 0 and 1
  // the curves are sampled in their order, on a support or not, so the first points are
  // those of the first curves. With no curve on a support the count would be 0, on which
  // the plane builder makes no plane and leaves its default one, unrelated to the data:
  // every point sampled then shapes the plane instead.
  const int fitCount = subsetCapacity > 0 ? std::min(subsetCapacity, s.nextPoint) : s.nextPoint;
  builder->ComputePlaneFromPoints(*_myPlanePoints, fitCount, static_cast<short>(ioSurvey.method));
  QORMathPlane plane = builder->GetPlane();
  QORUVBox box;
  builder->GetBox(box.uMin, box.vMin, box.uMax, box.vMax);
  const QORMathVector n1 = plane.GetNormal();
  TraceNormal(n1);
  double distance = 0.0;
  const bool crossingOfInertia =
      _BoundariesJoined && _level >= 3 && ContourCrosses(plane, s, distance);
  if (crossingOfInertia && _myVerbose)
    out << "(WWWWWW) :PlaneInertie, Le Contour presente une AutoIntersection en 2D " << QORendl;
  TryPlaneOfTangents(ioSurvey, s, *builder, n1, crossingOfInertia, plane, box);

  if (_level >= 9 && _myNbInactive > 0) {
    _GivenSurfaceFlag = 1;
    _myPlaneRatio = kPlaneMarginInactive;
  }
  if (_level >= 10 && ContourCrosses(plane, s, distance) &&
      distance > kCrossingResolutions * tol.GetResolution())
    _ContourCrossing = 1;
  MakePlaneSurface(plane, box, _myPlaneRatio);
  return kSuccess;
}

// Clouds, open boundaries or constraints off a support leave only the inertia.
void QORBuildPlateDeformImp::ChoosePlaneMethod(PlaneSurvey& ioSurvey) {
  const bool allBound = _myNbCurves - _myNbInactive == _myNbBound;
  if (_level < 9 ? (_myNbClds != 0 || !_BoundariesJoined || !allBound)
                 : (_myNbClds != 0 || _myNbBound == 0 || !_BoundariesJoined))
    ioSurvey.method = 1;
  if (_myVerbose) QORHYXOutput::GetOut() << "- nopt : " << ioSurvey.method << QORendl;
}

// The supports' constraints first, then the clouds, then (for the tangents only) the
// constraints off a support.
int QORBuildPlateDeformImp::SamplePlanePoints(PlaneSamples& ioSamples) {
  PlaneSamples& s = ioSamples;
  const bool withSubset = _level >= 10 || _BoundariesJoined;
  if (_level >= 10) {
    for (QORCurveConstraint* constraint : _myCurveConstraints) {
      if (!constraint || !IsOnSupport(*constraint) || !constraint->GetContact()) continue;
      s.ends.push_back(PointAt(*constraint->GetContact(), constraint->GetStartParam()));
      s.ends.push_back(PointAt(*constraint->GetContact(), constraint->GetEndParam()));
    }
  }
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!constraint) continue;
    if (_level <= 1) {
      if (!constraint->IsIgnored())
        SampleConstraintForPlane(constraint, _myPlanePoints, s.nextPoint, s.vectorSet,
                                 s.nextVector);
      continue;
    }
    if (!IsOnSupport(*constraint) || (constraint->IsIgnored() && _level < 9)) continue;
    const int first = s.nextPoint;
    SampleConstraintForPlane(constraint, _myPlanePoints, s.nextPoint, s.vectorSet, s.nextVector);
    if (withSubset && _level >= 3 && s.subsetCount + kSamplesPerConstraint <= s.subsetCapacity)
      for (int k = first; k < s.nextPoint; ++k)
        s.subset.SetPoint(_myPlanePoints->GetPoint(k), s.subsetCount++);
  }
  if (const int code = AppendCloudPoints(*_myPlanePoints, s.nextPoint, kFailure, "  ", 0);
      code != kSuccess)
    return code;
  s.pointsBeforeFree = s.nextPoint;
  s.vectorsBeforeFree = s.nextVector;
  if (_level >= 2 && s.vectorSet) {
    for (QORCurveConstraint* constraint : _myCurveConstraints) {
      if (!constraint || IsOnSupport(*constraint) || constraint->IsIgnored()) continue;
      SampleConstraintForPlane(constraint, _myPlanePoints, s.nextPoint, s.vectorSet, s.nextVector);
      s.freeSampled = true;
    }
  }
  return kSuccess;
}

bool QORBuildPlateDeformImp::ContourCrosses(const QORMathPlane& iPlane,
                                            const PlaneSamples& iSamples, double& oDistance) {
  unsigned char found = 0;
  QORGeoPlateUtilities::CheckContourCrossing(iPlane, iSamples.subset, iSamples.ends, oDistance,
                                             found, Tolerance(), nullptr, _myContourMode);
  return found != 0;
}

// The plane of the tangents replaces that of the inertia when some tangent stands too
// steep on the latter, and the new plane sees them better or the inertia's contour crosses.
void QORBuildPlateDeformImp::TryPlaneOfTangents(const PlaneSurvey& iSurvey, PlaneSamples& ioSamples,
                                                QORBuildAveragePlane& ioBuilder,
                                                const QORMathVector& iNormal,
                                                bool iCrossingOfInertia, QORMathPlane& ioPlane,
                                                QORUVBox& ioBox) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  PlaneSamples& s = ioSamples;
  const bool guard = _level < 6 ? iSurvey.allG1 : iSurvey.normalRan;
  double a1 = 0.0;
  const bool tooSteep =
      !guard && !_KeepInitialSurface && _myNbCurves - _myNbInactive > 0 &&
      !QORGeoPlateUtilities::CheckMinAngleToNormal(iNormal, s.vectors, kTangentSeenDegrees, a1) &&
      a1 > kTangentTryDegrees;
  if (!tooSteep) return;
  if (_myVerbose) out << "tentative par  tgt " << QORendl;
  QORMathSetOfVectors firstVectors;
  const QORMathSetOfVectors* fitVectors = &s.vectors;
  if (_level >= 2 && s.freeSampled && s.vectorsBeforeFree > 0) {
    firstVectors = QORMathSetOfVectors(s.vectorsBeforeFree, s.vectors.GetVectors());
    fitVectors = &firstVectors;
    auto* kept = new QORMathSetOfPoints(s.pointsBeforeFree, _myPlanePoints->GetPoints());
    delete _myPlanePoints;
    _myPlanePoints = kept;
  }
  ioBuilder.ComputePlaneFromTangents(*fitVectors, *_myPlanePoints, iNormal, kTangentStep, 0);
  const QORMathPlane tangentPlane = ioBuilder.GetPlane();
  double unused = 0.0;
  if (_BoundariesJoined && _level >= 3 && ContourCrosses(tangentPlane, s, unused)) {
    if (_myVerbose)
      out << "(WWWWWW) :PlaneTg, Le Contour presente une AutoIntersection en 2D " << QORendl;
    return;
  }
  double a2 = 0.0;
  QORGeoPlateUtilities::CheckMinAngleToNormal(tangentPlane.GetNormal(), s.vectors,
                                              kTangentCompareDegrees, a2);
  if (a1 >= a2 && !iCrossingOfInertia) {
    if (_myVerbose) out << " planar Tgt refuse " << QORendl;
    return;
  }
  if (_myVerbose) out << " calcul du plan par analyse des tangentes " << QORendl;
  ioPlane = tangentPlane;
  ioBuilder.GetBox(ioBox.uMin, ioBox.vMin, ioBox.uMax, ioBox.vMax);
}

// ---------------------------------------------------------------------------------------
// The plane of the normals
// ---------------------------------------------------------------------------------------

QORMathVector QORBuildPlateDeformImp::SupportNormal(QORICContact& iContact, double t) const {
  QORMathVector normal;
  if (_level >= 8 && iContact.IsAKindOf("QORCContactImp2d")) {
    double xyz[3] = {0.0, 0.0, 0.0};
    static_cast<QORCContactImp2d&>(iContact).EvalNormal(t, xyz);
    normal = QORMathVector(xyz[0], xyz[1], xyz[2]);
  } else {
    double p[3], du[3], dv[3];
    iContact.D1(t, p, du, dv);
    normal = QORMathVector(du[0], du[1], du[2]).Cross(QORMathVector(dv[0], dv[1], dv[2]));
  }
  if (normal.Norm() > Tolerance()->GetNullVectorEpsilon()) normal.Normalize();
  return normal;
}

// The samples of the plane of the normals: each support's normals, turned to one side of
// the chain, and the points of every constraint.
struct QORBuildPlateDeformImp::NormalField {
  int perConstraint = kNormalsPerConstraint;  // normals after the first of each support
  QORMathSetOfPoints points;
  QORMathSetOfVectors normals;
  int nextPoint = 0, nextNormal = 0;
  QORMathVector previous;  // the last normal stored; null before the first support
  QORMathVector first;     // the normal at the start of the constraint at position 1
  bool flip = false;       // the current support's normals are reversed
  int result = kNormalPlane;
};

int QORBuildPlateDeformImp::ComputePlaneWithNormal(QORMathSetOfPoints** oPoints) {
  if (!_Factory) return staticErrorPtrNULL(QOR_HERE, kMissing);
  if (_myVerbose) QORHYXOutput::GetOut() << " Calcul du plan avec les normales " << QORendl;
  NormalField f;
  if (_level >= 2 && _myNbCurves == 1) f.perConstraint = kNormalsSingleConstraint;
  for (QORICldConstraint* constraint : _myCldConstraints)
    if (!constraint) return staticErrorPtrNULL(QOR_HERE, kFailure);

  SampleSupportNormals(f);
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!IsSampledForNormals(constraint) || LocationIsBound(*constraint)) continue;
    const double t0 = constraint->GetStartParam(), d = constraint->GetEndParam() - t0;
    AppendContactPoints(f.points, f.nextPoint, *constraint->GetContact(), t0, d,
                        constraint->GetNbPoints());
  }
  if (const int code =
          AppendCloudPoints(f.points, f.nextPoint, kMissing, " ComputePlaneWithNormal ", kMissing);
      code != kSuccess)
    return code;
  if (!FitPlaneToNormals(f)) return staticErrorPtrNULL(QOR_HERE, kMissing);
  if (oPoints) {
    delete *oPoints;
    *oPoints = new QORMathSetOfPoints(f.points);
  }
  return f.result;
}

// The supports' normals in chain order. Consecutive supports of a joined boundary face
// the same side: a normal more than a right angle away from the last one stored turns
// its whole constraint over, and one at a right angle leaves the side undetermined.
void QORBuildPlateDeformImp::SampleSupportNormals(NormalField& ioField) {
  NormalField& f = ioField;
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!IsSampledForNormals(constraint) || !LocationIsBound(*constraint)) continue;
    QORICContact& contact = *constraint->GetContact();
    double t0 = constraint->GetStartParam(), d = constraint->GetEndParam() - t0;
    if (constraint->GetChainSense() == 1) t0 = constraint->GetEndParam(), d = -d;
    QORMathVector normal = SupportNormal(contact, t0);
    if (i > 1) {
      const double a = normal.AngleTo(f.previous);
      if (IsRightAngle(a)) WarnNormalChainUndetermined(f);
      f.flip = a >= kFlipDegrees;
      if (f.flip) normal = -normal;
    } else {
      f.first = normal;
    }
    PutVector(f.normals, f.nextNormal, normal);
    AppendContactPoints(f.points, f.nextPoint, contact, t0, d, constraint->GetNbPoints());
    for (int j = 1; j <= f.perConstraint; ++j) {
      QORMathVector n = SupportNormal(contact, t0 + j * d / f.perConstraint);
      PutVector(f.normals, f.nextNormal, f.flip ? -n : n);
    }
    f.previous = f.normals.GetVector(f.nextNormal - 1);
  }
  // The closing junction: the last support back to the first.
  if (_level >= 10 && IsRightAngle(f.previous.AngleTo(f.first))) WarnNormalChainUndetermined(f);
}

void QORBuildPlateDeformImp::WarnNormalChainUndetermined(NormalField& ioField) const {
  if (_myVerbose)
    QORHYXOutput::GetOut() << "Warning : Chainage des normales non determinee ! " << QORendl;
  ioField.result = kNormalChainUndetermined;
}

// The plane across the mean of the normals, over the box of the points. The spread of
// the field tells how far the supports face one side. @return false when the plane
// surface cannot be made.
bool QORBuildPlateDeformImp::FitPlaneToNormals(NormalField& ioField) {
  std::unique_ptr<QORBuildAveragePlane> builder(
      CreateBuildAveragePlane(Tolerance(), PlaneBuilderMode(_level)));
  QOR_REQUIRE_MADE(builder != nullptr, "NULL!=BAP");
  builder->ComputePlaneFromNormals(ioField.normals, ioField.points, kNormalFitUnused, 0);
  const QORMathPlane plane = builder->GetPlane();
  TraceNormal(plane.GetNormal());
  QORUVBox box;
  builder->GetBox(box.uMin, box.vMin, box.uMax, box.vMax);
  if (!MakePlaneSurface(plane, box, kPlaneMargin)) return false;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const double maxAngle = builder->GetMaxAngleDegrees();
  if (_myVerbose) out << " Angle Max du champ de normale " << maxAngle << QORendl;
  if (maxAngle > kHalfSpaceDegrees) {
    if (_myVerbose) out << "*** Normals are not in half space *** " << QORendl << QORendl;
    ioField.result = kNormalsNotInHalfSpace;
  } else if (maxAngle > kSteepNormalsDegrees) {
    if (_myVerbose) out << "*** MaxAngle is too big *** " << QORendl;
    ioField.result = kNormalsSteep;
  }
  return true;
}

void QORBuildPlateDeformImp::TraceNormal(const QORMathVector& iNormal) const {
  if (_myVerbose)
    QORHYXOutput::GetOut() << "Normal is ( " << iNormal.GetX() << " , " << iNormal.GetY() << " , "
                           << iNormal.GetZ() << " )" << QORendl;
}

// The points of the point and cloud constraints in position order, appended from ioNext.
int QORBuildPlateDeformImp::AppendCloudPoints(QORMathSetOfPoints& ioPoints, int& ioNext,
                                              int iMissingCode, const char* iFailureMessage,
                                              int iFailureCode) const {
  for (QORICldConstraint* constraint : _myCldConstraints) {
    QORICldContact* contact = constraint ? constraint->GetContact() : nullptr;
    if (!contact) return staticErrorPtrNULL(QOR_HERE, iMissingCode);
    for (int k = 0; k < contact->GetNumberOfPoints(); ++k) {
      QORMathPoint p;
      if (const short code = contact->D0(k, &p); code != 0)
        return SurfGeoErrorMessg(iFailureMessage, iFailureCode != 0 ? iFailureCode : code,
                                 QOR_HERE);
      PutPoint(ioPoints, ioNext, p);
    }
  }
  return kSuccess;
}

// ---------------------------------------------------------------------------------------
// One constraint's samples
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::SampleConstraintForPlane(QORCurveConstraint* iConstraint,
                                                     QORMathSetOfPoints* ioPoints, int& ioNextPoint,
                                                     QORMathSetOfVectors* ioVectors,
                                                     int& ioNextVector) {
  if (!iConstraint) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORICContact* contact = iConstraint->GetInitialContact() ? iConstraint->GetInitialContact()
                                                           : iConstraint->GetContact();
  if (!contact) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int m = _myPlaneSampling >= 1 ? kDenseTangents : kSamplesPerConstraint;
  const double t0 = iConstraint->GetStartParam(), t1 = iConstraint->GetEndParam();
  double start = t0, d = t1 - t0;
  if (iConstraint->GetChainSense() == 1) start = t1, d = -d;
  bool bothEnds = false;
  if (IsOnSupport(*iConstraint)) {
    bothEnds = !_BoundariesJoined;
  } else if (_level >= 9) {
    const double least = (_level < 10 ? 10.0 : 1.0) * Tolerance()->GetResolution();
    bothEnds = PointAt(*contact, t0).DistanceTo(PointAt(*contact, t1)) >= least;
  }
  const int last = kSamplesPerConstraint - 1;
  const double step = bothEnds ? d / last : d / kSamplesPerConstraint;
  const double tangentStep = _myPlaneSampling ? d / last : step;
  const int firstVector = ioNextVector;
  double turn = 0.0;
  QORMathPoint previousPoint;
  QORMathVector previousTangent;
  for (int j = 0; j < kSamplesPerConstraint; ++j) {
    const QORMathPoint p = PointAt(*contact, start + j * step);
    PutPoint(*ioPoints, ioNextPoint, p);
    if (ioVectors && _myPlaneSampling) {
      QORMathVector tangent;
      contact->D0Derivative(1, start + j * tangentStep, &tangent);
      PutVector(*ioVectors, ioNextVector, tangent);
      if (j >= 1) turn = std::max(turn, tangent.AngleTo(previousTangent));
      previousTangent = tangent;
    } else if (ioVectors && j >= 1) {
      PutVector(*ioVectors, ioNextVector, p - previousPoint);
    }
    previousPoint = p;
  }
  if (ioVectors && _level >= 9 && !bothEnds && !_myPlaneSampling)
    PutVector(*ioVectors, ioNextVector,
              PointAt(*contact, start + kSamplesPerConstraint * step) - previousPoint);
  if (ioVectors && _myPlaneSampling) {
    if (turn > kTurningTangentDegrees) {
      ioNextVector = firstVector;
      for (int j = 0; j < m; ++j) {
        QORMathVector tangent;
        contact->D0Derivative(1, start + j * d / (m - 1), &tangent);
        PutVector(*ioVectors, ioNextVector, tangent);
      }
    } else if (m == kDenseTangents) {
      while (ioNextVector - firstVector < m) PutVector(*ioVectors, ioNextVector, previousTangent);
    }
  }
  return kSuccess;
}
