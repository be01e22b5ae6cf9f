// The samples of the curve constraints before each load, and the thinning of all
// samples and points in (u, v).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORLazyPointSurfaceDistance.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "QORCContactLocation.h"
#include "QORFillingDebugOptions.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORTolerance.h"
#include "operators/QORMassProperties1D.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
// Sample counts: per active constraint without and with the FE plate, and their caps.
constexpr int kMinSamples = 3, kMinSamplesFE = 10;
// With the FE plate the total is capped at 1000, or 10 per active constraint if that is more;
// without it, at 80 or 3 per active constraint.
constexpr int kFEFactor = 10, kCapFE = 1000, kCap = 80, kCapPerConstraintFE = 10,
              kCapPerConstraint = 3;
constexpr double kRoundUp = 0.99;  // a fractional part above this rounds the count up
// Weights of a constraint's share of the samples by the highest order it imposes.
constexpr double kWeightG0 = 1.2, kWeightG1 = 1.0, kWeightG1Linear = 1.2, kWeightG2 = 0.7,
                 kWeightNone = 1.0;
constexpr int kMinArcTable = 5;                          // entries of the arc-length table
constexpr double kArcLengthShare = 1e-3;                 // of the resolution: a PCurve long enough
constexpr double kFineStep = 1e-6, kFineStepCut = 1e-4;  // relative minimal steps
constexpr double kFar = 1e30;

// 27.995 gives 28 while 27.9 gives 27, so a share that falls just short of a whole number through
// rounding error still reaches it.
int RoundedCount(double x) {
  const double whole = std::floor(x);
  return static_cast<int>(whole) + (x - whole > kRoundUp ? 1 : 0);
}

// The drop (1), keep (2) or no (0) crossing-zone kind at a sample.
int ZoneKind(const QORCurveConstraint& iConstraint, bool iInPCurveParams, double t, double c) {
  // The bounds are stored both in PCurve and in contact parameters; the count, the bounds and the
  // tested parameter must come from the same set.
  const int drops = iInPCurveParams ? iConstraint.GetNbDropZoneBounds()
                                    : iConstraint.GetNbDropZoneContactBounds();
  const int keeps = iInPCurveParams ? iConstraint.GetNbKeepZoneBounds()
                                    : iConstraint.GetNbKeepZoneContactBounds();
  const double x = iInPCurveParams ? t : c;
  // Bounds are numbered from 1 and read in pairs (1,2), (3,4), so a last bound without a partner
  // is ignored. Both comparisons are strict: a sample exactly on a bound lies outside the zone.
  auto inside = [&](int count, auto bound) {
    for (int k = 1; k + 1 <= count; k += 2)
      if (bound(k) < x && x < bound(k + 1)) return true;
    return false;
  };
  // Drop zones are tested first, so a sample lying in both a drop and a keep zone is dropped.
  if (inside(drops, [&](int k) {
        return iInPCurveParams ? iConstraint.GetDropZoneBound(k)
                               : iConstraint.GetDropZoneContactBound(k);
      }))
    return 1;
  if (inside(keeps, [&](int k) {
        return iInPCurveParams ? iConstraint.GetKeepZoneBound(k)
                               : iConstraint.GetKeepZoneContactBound(k);
      }))
    return 2;
  return 0;
}

// The fraction of the range at sample j of n: clustered toward both ends, uniform on
// the half of a constraint that asks it.
double SampleFraction(const QORCurveConstraint& iConstraint, int j, int n) {
  // The ends are returned exactly, free of cosine rounding, and a single sample returns here
  // before the divisions by n - 1.
  if (j == 1) return 0.0;
  if (j == n) return 1.0;
  // End 1 governs the samples up to n / 2 and end 0 those after it.
  const bool uniform =
      (iConstraint.IsUniformAtEnd(1) && j <= n / 2) || (iConstraint.IsUniformAtEnd(0) && j > n / 2);
  if (uniform) return static_cast<double>(j - 1) / (n - 1);
  // With n = 5 the fractions are 0, 0.146, 0.5, 0.854 and 1, where uniform spacing would put the
  // second sample at 0.25.
  return (1.0 - std::cos((j - 1) * std::numbers::pi / (n - 1))) / 2.0;
}

// A table of PCurve parameters at evenly spaced arc lengths, for interpolation.
struct ArcTable {
  std::vector<double> lengths, params;
};
}  // namespace

// ---------------------------------------------------------------------------------------
// Counts
// ---------------------------------------------------------------------------------------

void QORBuildPlateDeformImp::ComputeNbPointsPerConstraint(int iMinPerConstraint, int iTotal,
                                                          unsigned char iWithG2) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const int active = _myNbCurves - _myNbInactive;
  int total = _myNbPointsPerConstraint * active;
  int floorCount = kMinSamples;
  const bool progressive = _ProgressiveLoad && iTotal == 0;
  if (_myPlateFE) {
    // For 8 active constraints at 20 points, 160 becomes 1600 and is cut to 1000; for 150
    // constraints, 30000 is cut to 1500, since 10 per constraint then exceeds the fixed cap.
    total *= kFEFactor;
    floorCount = kMinSamplesFE;
    if (total > kCapFE) {
      if (_myVerbose) out << "NTPoint = " << total;
      total = std::max(kCapPerConstraintFE * active, kCapFE);
      if (_myVerbose) out << " => " << total << QORendl;
    }
  } else if (total > kCap) {
    total = std::max(kCapPerConstraint * active, kCap);
  }
  // A total given by the caller replaces the computed one and is not capped.
  const double share = iTotal >= 1 ? iTotal : total;
  // A constraint without a contact still adds its length here although the loop below skips it, so
  // its part of the total is not handed to the others.
  double length = 0.0;
  for (QORCurveConstraint* constraint : _myCurveConstraints)
    if (constraint && !constraint->IsIgnored()) length += std::fabs(constraint->GetCurveLength());

  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || constraint->IsIgnored() || !constraint->GetContact()) continue;
    int order = -1;
    // The highest available order wins even if a lower one is missing; G2 is asked for only when
    // the caller wants it.
    for (int k = 0; k <= (iWithG2 ? 2 : 1); ++k) {
      unsigned char available = 0;
      IsContactOrderAvailable(constraint->GetContact(), static_cast<short>(k), &available);
      if (available) order = k;
    }
    // The weights are not normalised, so the counts need not add up to the share: of 80 points on
    // two curves of equal length, a G0 curve gets 48 and a G2 curve 28.
    const double weight = order == 0   ? kWeightG0
                          : order == 1 ? (_myLinearScalar ? kWeightG1Linear : kWeightG1)
                          : order == 2 ? kWeightG2
                                       : kWeightNone;
    // Curves of no length at all share nothing: the minimum alone applies.
    double x =
        length > 0.0 ? std::fabs(constraint->GetCurveLength()) * share * weight / length : 0.0;
    int n = RoundedCount(x);
    if (iMinPerConstraint > 0) n = std::max(n, iMinPerConstraint);
    if (_myUseRatioTable && _InitialDeviationShares) {
      // The table is indexed from 0 by the constraint's position, so skipped constraints keep
      // their entry.
      const double s = _InitialDeviationShares[static_cast<std::size_t>(i - 1)];
      if (s > 0.0) {
        // The deviation share counts for one third and the length share for two: s = 0.5, share =
        // 80 and x = 20 give 80 / 3, hence 26 points.
        x = (s * share + 2.0 * x) / 3.0;
        n = RoundedCount(x);
      }
    }
    n = std::max(n, floorCount);
    // Two progressive levels need 4m + 1 samples, so that the four-sample cycle of SampleLoadLevel
    // starts and ends on level 0: n = 11 gives even = 10 and 21 samples.
    if (progressive && _myProgressiveLevels == 2) {
      const int even = std::max(n, floorCount) / 2 * 2;
      n = std::max(2 * even + 1, 5);
    } else if (progressive && _myProgressiveLevels == 1 && !_ProgressiveLoadOption) {
      // An odd count puts both ends on level 0 when levels alternate: 10 becomes 11 and 11 stays.
      // With _ProgressiveLoadOption the parity does not matter, as SampleLoadLevel forces the ends
      // to 0.
      n = std::max(n / 2 * 2 + 1, 3);
    }
    constraint->SetNbPoints(n);
  }
  // The deviation shares serve one call: the next goes by length alone unless the flag is set
  // again.
  _myUseRatioTable = 0;
}

namespace {
// The orders a relaxation zone frees at t: a G0 zone (ends included) all of them, a G1
// zone (ends excluded) G1 and G2, a G2 zone G2.
void RelaxOrders(const QORCurveConstraint& iConstraint, double t, int iNbG2Zones,
                 unsigned char ioOrders[3]) {
  // Flags are only cleared here, so overlapping zones add up and the order of the three loops does
  // not affect the result.
  double a, b;
  for (int k = 1; k <= iConstraint.GetNbG0RelaxZones(); ++k) {
    iConstraint.GetG0RelaxZone(k, a, b);
    if (a <= t && t <= b) ioOrders[0] = ioOrders[1] = ioOrders[2] = 0;
  }
  for (int k = 1; k <= iConstraint.GetNbG1RelaxZones(); ++k) {
    iConstraint.GetG1RelaxZone(k, a, b);
    if (a < t && t < b) ioOrders[1] = ioOrders[2] = 0;
  }
  // The count comes from the caller, which passes 0 at level 0 so that G2 zones have no effect
  // there.
  for (int k = 1; k <= iNbG2Zones; ++k) {
    iConstraint.GetG2RelaxZone(k, a, b);
    if (a < t && t < b) ioOrders[2] = 0;
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------------------

void QORBuildPlateDeformImp::Discretise() {
  QOR_REQUIRE_MADE(_mySurfInit != nullptr, "NULL!=_mySurfInit");
  QORHYXOutput& out = QORHYXOutput::GetOut();
  // Positions start at 1, so 0 means that no singular contact was found; the search stops at the
  // first one.
  int singular = 0;
  if (_SingularContactMode) {
    for (int i = 1; i <= _myCurveConstraints.Size() && singular == 0; ++i) {
      QORCurveConstraint* constraint = _myCurveConstraints[i];
      if (constraint && constraint->GetContact() &&
          constraint->GetContact()->IsAKindOf("QORHealingSingularContact"))
        singular = i;
    }
    if (_myVerbose) out << "Contrainte singuliere " << singular << QORendl;
  }
  // One distance object on the initial surface is shared by the samples of all constraints, so
  // this surface must not be replaced during the loop.
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, _mySurfInit, _mySurfInit->GetLimits());
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || constraint->IsIgnored()) continue;
    DiscretiseConstraint(i, *constraint, singular, distance);
  }
}

// What the sampling of one constraint shares from one sample to the next.
struct QORBuildPlateDeformImp::ConstraintSampling {
  QORCContactLocation* location = nullptr;
  QORICContact* contact = nullptr;
  unsigned char procedural = 0;
  QORPCurve* pcurve = nullptr;
  // The range is in PCurve parameters, or in contact parameters for a procedural location, which
  // has no PCurve.
  double lo = 0.0, hi = 0.0;
  double length = 0.0;
  bool byArcLength = false;
  int n = 0;
  int g2Zones = 0;
  bool levels = false;
  const QORMassProperties1D* mass = nullptr;  // the constraint's table of the PCurve
  ArcTable table;
  // When set, parameters are interpolated in the table; otherwise each interior arc-length sample
  // is inverted from the previous one.
  bool tableFirst = false;
  double previousT = 0.0, previousLength = 0.0;  // exact samples go on from the last one
};

// Fixes the range, the spacing rule and the marks of one constraint, then appends its samples in
// order. The count must already have been set by ComputeNbPointsPerConstraint or another caller of
// SetNbPoints.
void QORBuildPlateDeformImp::DiscretiseConstraint(int i, QORCurveConstraint& ioConstraint,
                                                  int iSingular,
                                                  QORLazyPointSurfaceDistance& ioDistance) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  QORCContactLocation* location = ioConstraint.GetLocation();
  QORICContact* contact = ioConstraint.GetContact();
  QOR_REQUIRE_MADE(location && contact, "location && contact");
  ConstraintSampling s;
  s.location = location;
  s.contact = contact;
  // Without a range the constraint is left before its marks are initialised and before any sample
  // is appended.
  if (!SamplingRange(ioConstraint, s)) return;
  // The lock must come after SamplingRange, which sets the PCurve; for a procedural location the
  // pointer is null.
  QORGeoLockGuard lock(s.pcurve);  // the PCurve lends its evaluators for the whole sampling
  s.length = s.pcurve ? ioConstraint.GetPCurveLength() : 0.0;
  // On a PCurve shorter than a thousandth of the resolution, arc length cannot tell samples apart,
  // so SampleParam spaces them by parameter instead.
  s.byArcLength = s.pcurve && std::fabs(s.length) >= Tolerance()->GetResolution() * kArcLengthShare;
  s.n = ioConstraint.GetNbPoints();
  s.g2Zones = _level == 0 ? 0 : ioConstraint.GetNbG2RelaxZones();
  // The marks are set up for n samples first, because AddSample writes them by index.
  ioConstraint.InitIsProjected(s.n);
  s.levels = _ProgressiveLoad && _myPlateFE;
  // AddSample writes the load levels by index too, so their storage has to exist before the loop.
  if (s.levels) ioConstraint.InitLoadLevels();
  if (_myVerbose > 1)
    out << " Discretisation contrainte " << i << " Nb Points = " << s.n << QORendl;

  if (s.byArcLength) s.mass = ioConstraint.GetPCurveLengthTable();
  const bool useTable = s.byArcLength && _myPlateMode > 1;
  if (useTable) BuildArcTable(s);
  s.tableFirst = useTable && !_ArcLengthDiscretisation;
  s.previousT = s.lo;
  // The order must be ascending: the lists are filled by appending, and the exact inversion of arc
  // length goes on from the sample before.
  for (int j = 1; j <= s.n; ++j) AddSample(i, j, ioConstraint, iSingular, ioDistance, s);
}

bool QORBuildPlateDeformImp::SamplingRange(QORCurveConstraint& ioConstraint,
                                           ConstraintSampling& ioS) {
  ioS.location->GetIsProc(&ioS.procedural);
  if (!ioS.procedural) {
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    ioS.location->GetPCurve(&pcurve, &limits);
    QOR_REQUIRE_MADE(pcurve != nullptr, "NULL!=pcurve");
    ioS.pcurve = pcurve;
    ioS.lo = limits.GetLow().GetParam(), ioS.hi = limits.GetHigh().GetParam();
  } else if (QORICContact* initial = ioConstraint.GetInitialContact()) {
    // The range is that of the initial contact, so AddSample can use the sample parameter directly
    // as contact parameter.
    initial->GetParamLimits(&ioS.lo, &ioS.hi);
  } else {
    QORHYXOutput::GetOut()
        << "@@@ QORBuildPlateDeformImp::Discretise Erreur :Loc precedurale sans contact Initial !!"
        << QORendl;
    return false;
  }
  return true;
}

void QORBuildPlateDeformImp::BuildArcTable(ConstraintSampling& ioS) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  ArcTable& table = ioS.table;
  // The integer divisions give an odd number of entries, about a tenth of the samples and at least
  // 5: 100 samples give 11 entries, 45 give 5. The division by k - 1 below is therefore never by
  // zero.
  const int k = std::max(2 * (ioS.n / 10 / 2) + 1, kMinArcTable);
  // Lengths add up: each parameter is reached from the previous one.
  double p = ioS.lo;
  for (int j = 0; j < k; ++j) {
    const double l = j * ioS.length / (k - 1);
    // The last entry is set to the end of the range, so that errors accumulated over the steps do
    // not shift it.
    if (j > 0) p = j == k - 1 ? ioS.hi : ioS.mass->GetParamFromLength(p, l - table.lengths.back());
    table.lengths.push_back(l);
    table.params.push_back(p);
    if (_myVerbose > 2) out << " ACR Knots " << l << " " << p << QORendl;
  }
}

double QORBuildPlateDeformImp::SampleParam(int i, int j, QORCurveConstraint& ioConstraint,
                                           ConstraintSampling& ioS) {
  const double f = SampleFraction(ioConstraint, j, ioS.n);
  // The end samples take the exact bounds and leave the running state alone, so the second sample
  // is still measured from lo at length 0.
  if (j == 1) return ioS.lo;
  if (j == ioS.n) return ioS.hi;
  if (!ioS.byArcLength) return ioS.lo + f * (ioS.hi - ioS.lo);
  // For a length of 10 and 5 clustered samples, the second lies at 1.46 and the third at 5; the
  // exact path then asks for the parameter 3.54 further on from the second.
  const double l = f * ioS.length;
  const ArcTable& table = ioS.table;
  const double t =
      ioS.tableFirst
          ? QORGeoPlateUtilities::InterpolateInTable(l, static_cast<int>(table.lengths.size()),
                                                     table.lengths.data(), table.params.data())
          : ioS.mass->GetParamFromLength(ioS.previousT, l - ioS.previousLength);
  ioS.previousT = t, ioS.previousLength = l;
  if (_myVerbose > 2) QORHYXOutput::GetOut() << " Point " << i << " " << l << " " << t << QORendl;
  return t;
}

// Appends one entry to each list of the constraint, even when the projection fails, so that index
// j denotes the same sample in all of them.
void QORBuildPlateDeformImp::AddSample(int i, int j, QORCurveConstraint& ioConstraint,
                                       int iSingular, QORLazyPointSurfaceDistance& ioDistance,
                                       ConstraintSampling& ioS) {
  const int n = ioS.n;
  // The sample counts as projected until SampleUV reports a failure below.
  ioConstraint.SetIsProjected(j, 1);
  const double t = SampleParam(i, j, ioConstraint, ioS);
  ioConstraint.AddPCurveParam(t);
  const double c = ioS.procedural ? t : mapx(2, i, t, ioConstraint.IsSameSense(), 0);
  ioConstraint.AddContactParam(c);
  unsigned char g[3] = {0, 0, 0};
  for (short k = 0; k < 3; ++k) IsContactOrderAvailable(ioS.contact, k, &g[k]);
  int zone = ZoneKind(ioConstraint, _IntersectionSearch != 0, t, c);
  // The ends of the singular contact, and those left by a dropped end, change kind.
  if (_SingularContactMode && iSingular != 0 && (j == 1 || j == n)) {
    // The order of these two steps matters: a kept end whose side is dropped first becomes a drop,
    // and on the singular constraint that drop then turns back into a keep.
    if (zone == 2 && ioConstraint.IsEndDropped(j == 1 ? 1 : 0)) zone = 1;
    if (i == iSingular && zone == 1) zone = 2;
  }
  ioConstraint.AddZoneKind(zone);
  // With the FE plate the relaxation zones free orders only if the constraint asks for it through
  // _ZonesOnFE.
  if (!_myPlateFE || ioConstraint._ZonesOnFE) RelaxOrders(ioConstraint, t, ioS.g2Zones, g);
  auto uv = std::make_unique<QORSurParam>();
  // A failed sample imposes no order, and its cleared mark makes the thinning skip it; its (u, v)
  // is still the PCurve's own point, which ProjectSample copies before trying.
  if (!SampleUV(ioConstraint, t, c, ioDistance, ioS, *uv)) {
    ioConstraint.SetIsProjected(j, 0);
    g[0] = g[1] = g[2] = 0;
  }
  if (ioS.levels) ioConstraint._LoadLevels[static_cast<std::size_t>(j - 1)] = SampleLoadLevel(j, n);
  ioConstraint.AddG0Flag(g[0]);
  ioConstraint.AddG1Flag(g[1]);
  ioConstraint.AddG2Flag(g[2]);
  if (_myVerbose > 2)
    QORHYXOutput::GetOut() << " Point 2d " << uv->GetParamU() << " " << uv->GetParamV() << QORendl;
  // The pointer is released to the constraint only here; until then the sample is freed if a step
  // above throws.
  ioConstraint.AddSampleUV(uv.release());
}

bool QORBuildPlateDeformImp::SampleUV(QORCurveConstraint& ioConstraint, double iT,
                                      double iContactParam, QORLazyPointSurfaceDistance& ioDistance,
                                      const ConstraintSampling& iS, QORSurParam& oUV) {
  // The PCurve's point serves directly unless the constraint asks for projection, in which case it
  // becomes the seed of the search.
  if (!iS.procedural && !ioConstraint.IsPCurveProjected()) {
    oUV = iS.pcurve->GetSurParam(QORCrvParam(iT));
  } else if (!iS.procedural) {
    return ProjectSample(*iS.contact, iContactParam, iS.pcurve->GetSurParam(QORCrvParam(iT)),
                         ioDistance, oUV);
  } else {
    // A procedural location has no PCurve: only a plane gives the sample's (u, v).
    double xyz[3];
    ioConstraint.GetInitialContact()->D0(iT, xyz);
    if (_mySurfInit->IsAKindOf("QORPlane"))
      oUV = static_cast<QORPlane*>(_mySurfInit)->Projection(QORMathPoint(xyz[0], xyz[1], xyz[2]));
  }
  return true;
}

int QORBuildPlateDeformImp::SampleLoadLevel(int j, int n) const {
  // A single progressive level alternates 0, 1, 0, 1; with _ProgressiveLoadOption both ends are
  // forced to 0, so 4 samples give 0, 1, 0, 0.
  if (_myProgressiveLevels == 1)
    return (_ProgressiveLoadOption && (j == 1 || j == n)) ? 0 : (j - 1) % 2;
  // Two levels repeat 0, 2, 1, 2: every fourth sample is on level 0, those midway between on level
  // 1, and the remaining half on level 2.
  return (j - 1) % 4 == 0 ? 0 : (j - 1) % 4 == 2 ? 1 : 2;
}

bool QORBuildPlateDeformImp::ProjectSample(QORICContact& iContact, double iContactParam,
                                           const QORSurParam& iSeed,
                                           QORLazyPointSurfaceDistance& ioDistance,
                                           QORSurParam& oUV) {
  // The seed is copied first so that each failure path below still leaves a defined (u, v).
  oUV = iSeed;
  // A QORError is flushed and turned into a false return, so one point that cannot be projected
  // does not end the sampling of the others.
  try {
    double xyz[3];
    iContact.D0(iContactParam, xyz);
    QORDistanceMinPtSur* projection =
        ioDistance.Project(QORMathPoint(xyz[0], xyz[1], xyz[2]), &iSeed);
    if (!projection) return false;
    // From this version level on, an invalid projection is run a second time with the retry option
    // before its result is read.
    if (GetHYXLevel(_myConfig, "GeoPlate") >= QORHYXVersionLevel_GeoPlate_InvalidGetSurParam &&
        !projection->IsValid()) {
      projection->SetRetryOption(1);
      projection->Run();
    }
    oUV = projection->GetSurParam();
  } catch (QORError& error) {
    QORHYXOutput::GetOut() << " Discretise::pb de projection de point" << QORendl;
    error.Flush();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Thinning
// ---------------------------------------------------------------------------------------

double QORBuildPlateDeformImp::RelativeMinimalStep() const {
  // Degree 2 gives 1e-5 and degree 3 or more gives 10^-2.5, about 0.0032, because the divisor
  // stops growing at 2.
  const double r0 = std::pow(10.0, -10.0 / (2.0 * std::min(_myPlateDegree - 1, 2)));
  double r = r0;
  const bool fineFE = _myPlateMode == 3 && _myPlateFE;
  const bool forcedFE = QORFillingDebugOptions::PlateMode >= 2;
  if (_level != 0) {
    // Imposed knots in U call for the coarser of the two fine steps, 1e-4 instead of 1e-6.
    if (fineFE || forcedFE || (_level > 1 && _myPlateMode > 1 && _myPlateFE))
      r = !_ImposedKnotsU.empty() ? kFineStepCut : kFineStep;
  } else if (fineFE || forcedFE) {
    r = kFineStepCut;
  }
  // Above level 4 the fine steps survive only during an intersection search: mode 3 with the FE
  // plate and no imposed knots gives 1e-6 at level 3, but the degree's own step at level 5.
  if (_level > 4 && !_IntersectionSearch) r = r0;
  // _myMinimalStepFactor acts as an upper bound: it can reduce the step but not enlarge it.
  return std::min(_myMinimalStepFactor, r);
}

// The gathered points: (u, v), owner (the curve's position, 0 for points and clouds),
// flag (1 kept whatever its neighbours, 0 to examine), and where each came from.
struct QORBuildPlateDeformImp::FilterPoints {
  // Either curve or cloud is 0, which tells the two kinds apart. The index follows the owner's
  // numbering: from 1 for curve samples, from 0 for cloud points.
  struct Source {
    int curve, cloud, index;
  };
  std::vector<double> us, vs;
  std::vector<int> owners;
  std::vector<unsigned char> flags;
  std::vector<Source> sources;
  // The box starts empty: minima at 1e30 and maxima at -1e30, so that a range lying
  // wholly below zero keeps its own extent.
  QORUVBox box{kFar, -kFar, kFar, -kFar};

  // The five lists grow together, so one index describes a point throughout the filter.
  void Add(double u, double v, int owner, unsigned char keep, Source source) {
    us.push_back(u), vs.push_back(v), owners.push_back(owner), flags.push_back(keep);
    sources.push_back(source);
    box.uMin = std::min(box.uMin, u), box.uMax = std::max(box.uMax, u);
    box.vMin = std::min(box.vMin, v), box.vMax = std::max(box.vMax, v);
  }
};

// The old marks are cleared, the points gathered with their box, close points flagged, and the
// flags written back to the constraints. A failure before the last step leaves the constraints
// with cleared marks, hence nothing thinned.
int QORBuildPlateDeformImp::FilterConstraintPoints() {
  const double r = RelativeMinimalStep();
  bool relaxZones = false;
  if (const int status = ResetFilterMarks(relaxZones); status != kSuccess) return status;
  FilterPoints points;
  GatherCurveFilterPoints(points, relaxZones);
  if (const int status = GatherCloudFilterPoints(points); status != kSuccess) return status;

  // The minimal steps are fractions of the gathered extent, stretched along the
  // anisotropy; a coincidence tolerance above either step would filter nothing reliably.
  const QORUVBox& box = points.box;
  // A box of 200 by 100 with r = 1e-6 gives steps of 2e-4 and 1e-4; an anisotropy of 2 doubles the
  // U step to 4e-4, and one of 0.5 doubles the V step to 2e-4.
  double stepU = r * (box.uMax - box.uMin), stepV = r * (box.vMax - box.vMin);
  if (_myAnisotropy >= 1.0)
    stepU *= _myAnisotropy;
  else
    stepV /= _myAnisotropy;
  if (_myVerbose) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << " min max " << box.uMin << " " << box.uMax << " " << box.vMin << " " << box.vMax
        << QORendl;
    out << " PasMiniU " << stepU << " PasMinV " << stepV << QORendl;
  }
  const double coincidence = Tolerance()->GetCoincidenceEpsilon();
  // This also covers degenerate input: points on one line of constant u or v give a zero step, and
  // with no point gathered the untouched box gives negative ones.
  if (coincidence > stepU || coincidence > stepV) return kFailure;

  // The flags are updated in place. ApplyFilterMarks then takes a remaining 0 as removed, so it
  // must not run before this call.
  QORGeoPlateUtilities::MarkCoincidentPoints(
      static_cast<int>(points.us.size()), points.us.data(), points.vs.data(), box.uMin, box.uMax,
      box.vMin, box.vMax, points.owners.data(), points.flags.data(), stepU, stepV);
  ApplyFilterMarks(points);
  return kSuccess;
}

// Missing curves are skipped, but a missing cloud constraint is an error; GatherCloudFilterPoints
// relies on this when it uses the constraints without testing them.
int QORBuildPlateDeformImp::ResetFilterMarks(bool& relaxZones) {
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!constraint) continue;
    constraint->InitIsPasMini(constraint->GetNbSamples());
    // The flag accumulates over the curves, ignored ones included, so the caller must start it at
    // false. G2 zones do not count.
    relaxZones =
        relaxZones || constraint->GetNbG0RelaxZones() > 0 || constraint->GetNbG1RelaxZones() > 0;
  }
  for (QORICldConstraint* constraint : _myCldConstraints) {
    if (!constraint) return staticErrorPtrNULL(QOR_HERE, kFailure);
    for (int k = 0; k < constraint->GetNumberOfPoints(); ++k) constraint->SetIsExcluded(k, 0);
  }
  return kSuccess;
}

void QORBuildPlateDeformImp::GatherCurveFilterPoints(FilterPoints& points, bool relaxZones) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  // Where joined boundaries cross, the crossing end is kept: it is shared by two curves.
  const bool confusion =
      _BoundariesJoined &&
      GetHYXLevel(_myConfig, "GeoPlate") >= QORHYXVersionLevel_GeoPlate_ConfusionCurves &&
      !relaxZones;
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || constraint->IsIgnored()) continue;
    const int n = constraint->GetNbSamples();
    if (confusion && constraint->_CrossingEnd > 0) out << "confusion  prise en compte" << QORendl;
    for (int k = 1; k <= n; ++k) {
      // Samples whose projection failed in AddSample have no reliable (u, v), so they neither
      // widen the box nor remove neighbours.
      if (constraint->IsPCurveProjected() && !constraint->IsProjected(k)) continue;
      // Both zone kinds, drop and keep, exempt the sample from thinning.
      unsigned char keep = constraint->GetZoneKind(k) != 0 ? 1 : 0;
      // _CrossingEnd is 1 for the first sample and 2 for the last; other values protect neither
      // end.
      if (confusion &&
          ((constraint->_CrossingEnd == 1 && k == 1) || (constraint->_CrossingEnd == 2 && k == n)))
        keep = 1;
      if (_level > 4 && !_BoundariesJoined && (k == 1 || k == n)) keep = 1;
      const QORSurParam* uv = constraint->GetSampleUV(k);
      points.Add(uv->GetParamU(), uv->GetParamV(), i, keep, {i, 0, k});
    }
  }
}

int QORBuildPlateDeformImp::GatherCloudFilterPoints(FilterPoints& points) {
  for (int c = 1; c <= _myCldConstraints.Size(); ++c) {
    QORICldLocation* location = _myCldConstraints[c]->GetLocation();
    if (!location) return staticErrorPtrNULL(QOR_HERE, kFailure);
    bool readError = false;
    for (int k = 0; k < _myCldConstraints[c]->GetNumberOfPoints() && !readError; ++k) {
      double u, v;
      unsigned char defined = 0;
      // A non-zero return means a read error, whereas a point read without a defined (u, v) is
      // merely left out.
      readError = location->GetUV(k, u, v, defined) != 0;
      if (!readError && defined) points.Add(u, v, 0, 0, {0, c, k});
    }
    // A point that cannot be read ends the gathering; what was read is still filtered.
    if (readError) break;
  }
  return kSuccess;
}

void QORBuildPlateDeformImp::ApplyFilterMarks(const FilterPoints& points) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const int count = static_cast<int>(points.us.size());
  int removed = 0;
  // Curve positions start at 1, so entry 0 stays unused.
  std::vector<int> removedPerCurve(static_cast<std::size_t>(_myCurveConstraints.Size()) + 1, 0);
  for (int p = 0; p < count; ++p) {
    if (points.flags[p] != 0) continue;
    ++removed;
    const FilterPoints::Source& source = points.sources[p];
    if (source.curve > 0) {
      _myCurveConstraints[source.curve]->SetIsPasMini(source.index, 1);
      ++removedPerCurve[source.curve];
    } else if (_FilterCloudPoints) {
      // Without _FilterCloudPoints a close cloud point stays in use, although it is still counted
      // as removed in the trace.
      _myCldConstraints[source.cloud]->SetIsExcluded(source.index, 1);
    }
  }
  if (_myVerbose > 1) {
    for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
      QORCurveConstraint* constraint = _myCurveConstraints[i];
      if (!constraint || constraint->IsIgnored()) continue;
      out << " Filtre des points contrainte " << i << " Nb Points elimines = " << removedPerCurve[i]
          << " / " << constraint->GetNbSamples() << QORendl;
    }
  }
  if (_myVerbose && removed > 0)
    out << "Pas Minis : " << removed << " / " << count << " Points elimines ... " << QORendl;
}
