// The initial-plane test of a run: the boundaries chained and checked, then the initial
// surface computed from the constraints or, for a lone cloud, from its own (u, v).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORInitialSurfaceHelpers.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORCContactLocation.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPlane.h"
#include "math/QORMathNxNFullMatrix.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
using qorinitsurf::PointAt;
constexpr int kSeveralClosed = 3;
constexpr int kNoInitialSurface = 999;
constexpr int kGivenSurface = -1, kProjectionTooSmall = 2;
constexpr double kClosedOnItself = 1e-6;  // of the resolution: the ends of a closed boundary
constexpr double kBig = 1e25;
constexpr double kCloudMargin = 0.01;  // of the smaller side of the (u, v) box
constexpr double kMarginResolutions = 100.0;
constexpr double kAnisotropyFloor = 1e-5, kAnisotropyCap = 1e5;
constexpr double kIsotropicLow = 0.909, kIsotropicHigh = 1.1;
constexpr double kFilterDensity = 100.0;  // points per unit of the normalised box
constexpr double kFilterSlack = 0.01;
constexpr double kOldFilterStep = 0.1;
constexpr double kAnisotropyClamp = 1e6;

void Extend(QORUVBox& ioBox, double iU, double iV) {
  ioBox.uMin = std::min(ioBox.uMin, iU), ioBox.uMax = std::max(ioBox.uMax, iU);
  ioBox.vMin = std::min(ioBox.vMin, iV), ioBox.vMax = std::max(ioBox.vMax, iV);
}

bool ClosesOnItself(QORCurveConstraint& iConstraint, double iSquaredTolerance) {
  QORICContact* contact = iConstraint.GetContact();
  if (!contact) return false;
  return PointAt(*contact, iConstraint.GetStartParam())
             .SquareDistanceTo(PointAt(*contact, iConstraint.GetEndParam())) < iSquaredTolerance;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// IsInitialSurfacePlane
// ---------------------------------------------------------------------------------------

// A kernel error below is the failure to make the initial surface.
int QORBuildPlateDeformImp::IsInitialSurfacePlane() {
  return QORCallInFrame(kNoInitialSurface, [this] { return IsInitialSurfacePlaneUnframed(); });
}

int QORBuildPlateDeformImp::IsInitialSurfacePlaneUnframed() {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (_myPlate) _myPlate->Reset();
  if (!_myChecker) return staticErrorPtrNULL(QOR_HERE, kNoInitialSurface);
  if (_level < 9 && _myNbBound == 0) _myNbBound = _myNbCurves - _myNbInactive;
  if (_level > 9) ApplyLengthScale();
  // A new plane is coming: the PCurves projected on the old surface go with it, or the
  // projection would keep them and the factory would hold them on.
  ClearCurveProjections();
  const double resolution = Tolerance()->GetResolution();
  const bool chaining = _level > 8 ? _myNbBound > 1 : (_myNbCurves >= 2 && _myNbInactive == 0);
  if (chaining) {
    if (_ClosedBoundaryCheck) {
      int closed = 0;
      for (QORCurveConstraint* constraint : _myCurveConstraints) {
        unsigned char bound = 0;
        if (constraint && constraint->GetLocation()) constraint->GetLocation()->GetIsBound(&bound);
        if (bound && ClosesOnItself(*constraint, Tolerance()->GetSquaredResolution())) ++closed;
      }
      if (closed > 1) {
        out << "plusieurs bords fermes" << QORendl;
        return kSeveralClosed;
      }
    }
    _BoundariesJoined =
        _myChecker->Chainage(_myCurveConstraints, _myBoundConstraints, _myCurveIndexMap);
  }
  if (_ClosedBoundaryCheck && HasSeveralClosedBoundaries()) {
    out << "plusieurs bords fermes" << QORendl;
    return kSeveralClosed;
  }
  const bool single =
      _level > 8 ? _myNbBound == 1 : (_level >= 2 && _myNbCurves == 1 && _myNbInactive == 0);
  if (single) {
    QORCurveConstraint* boundary = nullptr;
    for (QORCurveConstraint* constraint : _myCurveConstraints)
      if (constraint && !boundary && (_level <= 8 || constraint->_IsBound == 1))
        boundary = constraint;
    _BoundariesJoined =
        boundary && boundary->GetContact() &&
                PointAt(*boundary->GetContact(), boundary->GetStartParam())
                        .DistanceTo(PointAt(*boundary->GetContact(), boundary->GetEndParam())) <
                    kClosedOnItself * resolution
            ? 1
            : 0;
  }
  if (!_BoundariesJoined) {
    out << "le trou initial est de " << _myChainingGap << QORendl;
    if (!_IntersectionSearch)
      out << "les courbes ne sont pas jointives et on ne demande pas les intersections " << QORendl;
  }
  if (_IntersectionSearch && _Statistics)
    QORHYXOutput::GetStatistics() << (_BoundariesJoined ? "courbes jointives: oui"
                                                        : "courbes jointives: non")
                                  << QORendl;

  int code = kSuccess;
  if (_myNbClds == 1 && _myNbCurves == 0 && _myCldConstraints[1] &&
      _myCldConstraints[1]->IsAKindOf("QORCldPolygonConstraint"))
    code = Parameterization();
  else if (!_mySurfInitIsGive)
    code = ComputeSurfinit();
  _myPlaneDone = 1;
  if (code != kSuccess)
    return SurfGeoErrorMessg(" IsInitialSurfacePlane ", kNoInitialSurface, QOR_HERE);
  if (_mySurfInitIsGive) {
    if (_myTotalReprojection) ReprojectAllConstraints(_mySurfInit);
    return kGivenSurface;
  }
  if (_ProjectionTooSmall) return kProjectionTooSmall;
  return _myKeepSurfInit ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// A lone cloud
// ---------------------------------------------------------------------------------------

// The parts of the lone cloud and what its points not filtered give the initial surface:
// their (u, v) box, the sum of their positions and of their parameters.
struct QORBuildPlateDeformImp::LoneCloud {
  QORICldConstraint* constraint = nullptr;
  QORICldLocation* location = nullptr;
  QORIPowerCldPolygon* polygon = nullptr;
  QORICldContact* contact = nullptr;
  QORUVBox box{kBig, -kBig, kBig, -kBig};
  QORMathPoint sum;
  double sumU = 0.0, sumV = 0.0;
  int count = 0;
};

int QORBuildPlateDeformImp::Parameterization() {
  if (!_Factory) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (_myVerbose)
    out << " =======================" << QORendl << " Parameterization       " << QORendl
        << " =======================" << QORendl;
  if (_myNbClds != 1 || _myNbCurves != 0)
    return SurfGeoErrorMessg(" donnees erronnes pour la Parameterization ", kFailure, QOR_HERE);
  if (!_mySurfInitIsGive) ReplaceSurfInit(nullptr);
  LoneCloud cloud;
  if (const std::optional<int> code = FindLoneCloud(cloud)) return *code;
  if (const std::optional<int> code = SumCloudPoints(cloud)) return *code;
  // No point to average, or (where no margin widens it) a box of no extent: no surface
  // can be made of them.
  if (!_mySurfInit && (cloud.count == 0 ||
                       (_level >= 12 && (cloud.box.Width() <= 0.0 || cloud.box.Height() <= 0.0))))
    return SurfGeoErrorMessg(" Impossible Parameterization", kFailure, QOR_HERE);
  const double n = cloud.count > 0 ? cloud.count : 1;
  const QORMathPoint centre(cloud.sum.GetX() / n, cloud.sum.GetY() / n, cloud.sum.GetZ() / n);
  const double meanU = cloud.sumU / n, meanV = cloud.sumV / n;
  if (_myVerbose) out << " UV existant " << QORendl;
  _ImposedKnotsU.clear();
  _ImposedKnotsV.clear();
  _myContinuity = 2;
  const QORUVBox box = WidenedCloudBox(cloud.box);
  if (!_mySurfInitIsGive && (_ComputeAnisotropy || _AutomaticAnisotropy)) SetCloudAnisotropy(box);
  if (!_mySurfInit) {
    if (!MakeCloudSurface(*cloud.constraint, centre, meanU, meanV, box))
      return staticErrorPtrNULL(QOR_HERE, kFailure);
    _myKeepSurfInit = 1;
    _mySurfInitIsResult = 0;
    _myPhaseParam = 1;
  }
  if (_CloudFiltering) return FilterCloudPoints();
  return kSuccess;
}

// The polygon constraint, its location, polygon and contact; the code of the refusal when
// one of them is missing or of another kind.
std::optional<int> QORBuildPlateDeformImp::FindLoneCloud(LoneCloud& oCloud) {
  oCloud.constraint = _myCldConstraints[1];
  if (!oCloud.constraint || !oCloud.constraint->IsAKindOf("QORCldPolygonConstraint"))
    return SurfGeoErrorMessg("la Parameterization  attend pour l'instant 1 QORCldPolygonConstraint",
                             kFailure, QOR_HERE);
  oCloud.location = oCloud.constraint->GetLocation();
  if (!oCloud.location || !oCloud.location->IsAKindOf("QORCldPolygonContactLocation"))
    return SurfGeoErrorMessg(" Donnnees erronnees ", kFailure, QOR_HERE);
  oCloud.polygon = static_cast<QORCldPolygonContactLocation*>(oCloud.location)->GetPolygon();
  oCloud.contact = oCloud.constraint->GetContact();
  if (!oCloud.polygon || !oCloud.contact) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return std::nullopt;
}

// The box and the sums of the points not filtered. A point without (u, v) or position ends
// the parameterisation: a cloud of points with no surface yet gets the initial surface of
// the constraints instead; the code of that end is returned.
std::optional<int> QORBuildPlateDeformImp::SumCloudPoints(LoneCloud& ioCloud) {
  for (int k = 0; k < ioCloud.polygon->GetNumberOfPoints(); ++k) {
    unsigned char filtered = 0, defined = 0;
    ioCloud.polygon->GetIsFiltered(k, filtered);
    if (filtered) continue;
    double u, v;
    QORMathPoint p;
    if (ioCloud.location->GetUV(k, u, v, defined) != 0 || !defined ||
        ioCloud.contact->D0(k, &p) != 0) {
      if (!_mySurfInit && ioCloud.polygon->IsAKindOf("QORPowerCloudOfPoints"))
        return ComputeSurfinit();
      return SurfGeoErrorMessg(" Impossible Parameterization", kFailure, QOR_HERE);
    }
    Extend(ioCloud.box, u, v);
    ioCloud.sum += QORMathVector(p.GetX(), p.GetY(), p.GetZ());
    ioCloud.sumU += u, ioCloud.sumV += v;
    ++ioCloud.count;
  }
  return std::nullopt;
}

// The box grown by a share of its smaller side (the caller's ratio when given, which marks
// the surface as given) and, below level 12, by a hundred resolutions.
QORUVBox QORBuildPlateDeformImp::WidenedCloudBox(const QORUVBox& iBox) {
  double ratio = kCloudMargin;
  if (_myRatioValue >= 0.0) {
    ratio = _myRatioValue;
    _GivenSurfaceFlag = 1;
  }
  double margin = ratio * std::min(iBox.Width(), iBox.Height());
  if (_level < 12) margin += kMarginResolutions * Tolerance()->GetResolution();
  return {iBox.uMin - margin, iBox.uMax + margin, iBox.vMin - margin, iBox.vMax + margin};
}

// The anisotropy of the box: its width over its height (above level 10 the inverse ratio
// rounded to a thousandth), bounded once the 2D filtering is in force, 1 when nearly so.
void QORBuildPlateDeformImp::SetCloudAnisotropy(const QORUVBox& iBox) {
  double a = _level > 10 ? std::floor(1000.0 * iBox.Height() / iBox.Width() + 0.5) * 0.001
                         : iBox.Width() / iBox.Height();
  if (GetHYXLevel(_myConfig, "P2S") >= QORHYXVersionLevel_P2S_2DFiltering1)
    a = a * 100000.0 <= 1.0 ? kAnisotropyFloor : std::min(a, kAnisotropyCap);
  if (kIsotropicLow < a && a < kIsotropicHigh) a = 1.0;
  if (_myVerbose) QORHYXOutput::GetOut() << "\t -- aniso  calculee    : " << a << QORendl;
  _myAnisotropy = a;
  _ComputeAnisotropy = _AutomaticAnisotropy = 0;
}

bool QORBuildPlateDeformImp::MakeCloudSurface(QORICldConstraint& iConstraint,
                                              const QORMathPoint& iCentre, double iMeanU,
                                              double iMeanV, const QORUVBox& iBox) {
  const QORSurLimits limits({iBox.uMin, iBox.vMin}, {iBox.uMax, iBox.vMax});
  QORSurface* surface = nullptr;
  try {
    if (_level == 11) {
      QORMathVector e1(1.0, 0.0, 0.0), e2(0.0, 1.0, 0.0);
      QORMathPoint origin, a, b;
      QORMathVector first, second;
      if (SolveInitSurfaceFit(&iConstraint, origin, first, second) == kSuccess) {
        first.Normalize(), second.Normalize();
        e1 = first, e2 = second;
      }
      const QORMathPoint o = iCentre - iMeanU * e1 - iMeanV * e2;
      surface = _Factory->CreatePlane(o, e1, e2, limits);
    } else {
      // The constant surface: degree 1 both ways, its four poles at the points' centre.
      const double knotsU[2] = {iBox.uMin, iBox.uMax}, knotsV[2] = {iBox.vMin, iBox.vMax};
      const int mults[2] = {2, 2};
      const QORKnotVector ku(1, 0, 2, knotsU, mults), kv(1, 0, 2, knotsV, mults);
      const QORMathPoint poles[4] = {iCentre, iCentre, iCentre, iCentre};
      surface = _Factory->Create<QORNurbsSurface>(QORDmxNurbsBipar(ku, kv, poles, nullptr));
      _SurfInitIsPunctual = 1;
    }
    surface->SetLimits(limits);
  } catch (QORError& error) {
    error.Flush();
    surface = nullptr;
  }
  ReplaceSurfInit(surface);
  return surface != nullptr;
}

int QORBuildPlateDeformImp::SolveInitSurfaceFit(QORICldConstraint* iPolygon, QORMathPoint& oOrigin,
                                                QORMathVector& oFirst, QORMathVector& oSecond) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  QORICldLocation* location = iPolygon ? iPolygon->GetLocation() : nullptr;
  QORICldContact* contact = iPolygon ? iPolygon->GetContact() : nullptr;
  if (!location || !contact) {
    out << " @@@@@@@@@@@@@ Erroro  calcul surf init " << QORendl;
    return kFailure;
  }
  // The normal equations of X(u, v) = O + u A + v B: rows (1, u, v) against x, y, z.
  double normal[3][3] = {}, rhs[3][3] = {};
  for (int k = 0; k < iPolygon->GetNumberOfPoints(); ++k) {
    double u, v;
    unsigned char defined = 0;
    QORMathPoint p;
    if (location->GetUV(k, u, v, defined) != 0 || !defined || contact->D0(k, &p) != 0) {
      out << " @@@@@@@@@@@@@ Erroro  calcul surf init " << QORendl;
      return kFailure;
    }
    const double row[3] = {1.0, u, v}, xyz[3] = {p.GetX(), p.GetY(), p.GetZ()};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        normal[r][c] += row[r] * row[c];
        rhs[c][r] += row[r] * xyz[c];
      }
  }
  QORMathNxNFullMatrix matrix(3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) matrix.SetValue(r, c, normal[r][c]);
  double solution[3][3];
  for (int c = 0; c < 3; ++c)
    if (matrix.Solve(rhs[c], solution[c]) != 0) {
      out << " @@@@@@@@@@@@@@@ Echec Solve Directe => on  fait  une  SVD " << QORendl;
      return kFailure;
    }
  oOrigin = QORMathPoint(solution[0][0], solution[1][0], solution[2][0]);
  oFirst = QORMathVector(solution[0][1], solution[1][1], solution[2][1]);
  oSecond = QORMathVector(solution[0][2], solution[1][2], solution[2][2]);
  return kSuccess;
}

// The clouds' points offered to the (u, v) filter: their parameters, the filter's marks
// (1: not examined), where each comes from, and their box.
struct QORBuildPlateDeformImp::CloudUV {
  struct Source {
    QORICldConstraint* constraint;
    int index;
    bool filterable;
  };
  std::vector<double> us, vs;
  std::vector<unsigned char> flags;
  std::vector<Source> sources;
  QORUVBox box{kBig, -kBig, kBig, -kBig};
};

// Points closer in (u, v) than a step set by their density are filtered out, all but one
// of each group.
int QORBuildPlateDeformImp::FilterCloudPoints() {
  CloudUV cloud;
  if (const std::optional<int> code = GatherCloudUV(cloud)) return *code;
  const int n = static_cast<int>(cloud.us.size());
  if (n == 0) return SurfGeoErrorMessg(" Fillter ", kFailure, QOR_HERE);
  double stepU, stepV;
  FilterSteps(cloud.box, n, stepU, stepV);
  if (_myVerbose) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << " filtrage min max " << cloud.box.uMin << " " << cloud.box.uMax << " " << cloud.box.vMin
        << " " << cloud.box.vMax << QORendl;
    out << " filtrage MiniU " << stepU << " MinV " << stepV << QORendl;
  }
  const double coincidence = Tolerance()->GetCoincidenceEpsilon();
  if (coincidence > stepU || coincidence > stepV)
    return SurfGeoErrorMessg(" Fillter ", kFailure, QOR_HERE);
  std::vector<int> labels(static_cast<std::size_t>(n), 0);
  QORGeoPlateUtilities::MarkCoincidentPoints(n, cloud.us.data(), cloud.vs.data(), cloud.box.uMin,
                                             cloud.box.uMax, cloud.box.vMin, cloud.box.vMax,
                                             labels.data(), cloud.flags.data(), stepU, stepV);
  return DropCoincidentPoints(cloud);
}

// The points of every cloud that are defined and not filtered yet; the refusal's code when
// a constraint or its location is missing or a point cannot be read.
std::optional<int> QORBuildPlateDeformImp::GatherCloudUV(CloudUV& oCloud) {
  for (QORICldConstraint* constraint : _myCldConstraints) {
    if (!constraint) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORICldLocation* location = constraint->GetLocation();
    if (!location) return SurfGeoErrorMessg(" Fillter ", kFailure, QOR_HERE);
    for (int k = 0; k < constraint->GetNumberOfPoints(); ++k) {
      unsigned char filtered = 0, filterable = 0, defined = 0;
      double u, v;
      if (constraint->GetIsFiltered(k, &filtered) != 0 ||
          constraint->GetIsFilterable(k, &filterable) != 0 ||
          location->GetUV(k, u, v, defined) != 0)
        return SurfGeoErrorMessg(" Fillter ", kFailure, QOR_HERE);
      if (filtered || !defined) continue;
      oCloud.us.push_back(u), oCloud.vs.push_back(v);
      oCloud.flags.push_back(filterable ? 0 : 1);  // a point that may not go is not examined
      oCloud.sources.push_back({constraint, k, filterable != 0});
      Extend(oCloud.box, u, v);
    }
  }
  return std::nullopt;
}

// The filter's steps over a box holding iCount points. Under the 2D filtering, about
// kFilterDensity points per cell: su sv = kFilterDensity n with sv / su the anisotropy a,
// at least one cell each way. Before it, a tenth of the box over sqrt(n), stretched by a.
void QORBuildPlateDeformImp::FilterSteps(const QORUVBox& iBox, int iCount, double& oStepU,
                                         double& oStepV) const {
  if (GetHYXLevel(_myConfig, "P2S") >= QORHYXVersionLevel_P2S_2DFiltering1) {
    const double a = std::clamp(_myAnisotropy, 1.0 / kAnisotropyClamp, kAnisotropyClamp);
    double su = std::sqrt(kFilterDensity * iCount / a), sv = su * a;
    if (a >= 1.0 && su < 1.0) su = 1.0, sv = std::min(10.0 * iCount, a);
    if (a < 1.0 && sv < 1.0) sv = 1.0, su = std::min(10.0 * iCount, 1.0 / a);
    su += kFilterSlack, sv += kFilterSlack;
    oStepU = iBox.Width() / su, oStepV = iBox.Height() / sv;
  } else {
    const double k = kOldFilterStep / std::sqrt(static_cast<double>(iCount)), a = _myAnisotropy;
    if (a >= 1.0) {
      oStepU = iBox.Width() * a * k, oStepV = iBox.Height() * k;
    } else {
      oStepU = iBox.Width() * k;
      oStepV = iBox.Height() * k / std::max(a, Tolerance()->GetEpsilon());
    }
  }
}

// Every point the filter left unmarked is filtered out of its constraint. One that may not
// go is a fault of the filter: reported, and kept.
int QORBuildPlateDeformImp::DropCoincidentPoints(const CloudUV& iCloud) {
  const int n = static_cast<int>(iCloud.us.size());
  int removed = 0, visited = 0, result = kSuccess;
  for (const CloudUV::Source& source : iCloud.sources) {
    if (iCloud.flags[static_cast<std::size_t>(visited++)] != 0) continue;
    if (!source.filterable) {
      result = SurfGeoErrorMessg(" Attention  bug , on filtre des points non filtrable ", kFailure,
                                 QOR_HERE);
      continue;
    }
    source.constraint->SetIsFiltered(source.index, 1);
    ++removed;
  }
  if (visited != n) return SurfGeoErrorMessg(" Fillter ", kFailure, QOR_HERE);
  if (_myVerbose)
    QORHYXOutput::GetOut() << " nb filtre uv  : " << removed << " / " << n
                           << " Points elimines ... " << QORendl;
  return result;
}
