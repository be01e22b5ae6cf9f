// Extension of a NURBS surface beyond its free sides: the band of poles along the kept
// sides stays, the band extrapolator computes the rest, and the sides that were not kept
// get new curves on the new surface, pieces of one smooth curve in its parameter plane.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "PlateFE/src/solvers/QORMathExtrapFromBand.h"
#include "QORSurfGeoErrorMessg.h"
#include "QORSurfacicGeoUtilities.h"
#include "geometry/QORCloneManager.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathPoint.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "operators/QORCrvQuinticInterpolation.h"
#include "operators/QORDistanceMin.h"
#include "system/QORCX_NHYX.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORList.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

constexpr int kNbSides = 4;
// An input side whose unit tangent has a component below this runs against its direction.
constexpr double kAgainstDirection = -0.9;
// Cuts of the boundary curve below the version level ExtendPCCM_Level1.
constexpr double kOldCuts[2] = {4.0, 8.0};
constexpr int kImposedDerivatives = 3;

// What the extrapolator hands back for the new boundary, owned here.
struct BoundaryData {
  std::unique_ptr<QORMathSetOfPointsND> points;  // (u, v)
  std::unique_ptr<QORMathSetOfPointsND> first;
  std::unique_ptr<QORMathSetOfPointsND> second;
  std::unique_ptr<QORMathSetOfPointsND> space;  // the two-side case only
  std::unique_ptr<double[]> params;
  int sides[3] = {0, 0, 0};

  int Take(QORMathExtrapFromBand& ioExtrap) {
    QORMathSetOfPointsND *a = nullptr, *b = nullptr, *g = nullptr, *d = nullptr;
    double* p = nullptr;
    const int status = ioExtrap.GetBoundaryData(a, b, g, d, p, sides);
    points.reset(a), first.reset(b), second.reset(g), space.reset(d), params.reset(p);
    return status;
  }
  int Count() const { return points ? points->GetNumberOfPoints() : 0; }
};

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

}  // namespace

// A copy of iCurve lying on iSurface, in the factory.
static QORPCurve* ClonePCurveOnSurface(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                       QORPCurve* iCurve, QORSurface* iSurface) {
  QORCloneManager clones(iFactory, 1, iConfig);
  clones.Add(iCurve);
  clones.Run();
  auto* image = static_cast<QORPCurve*>(clones.ReadImage(iCurve));
  if (image) image->SetSupport(iSurface);
  return image;
}

// Moves the (u, v) of the inner points of the boundary onto the nearest points of the new
// surface to the input surface's points there, so that the new sides follow the old
// border. The two ends stay. @return the number of points left where they were.
static int ReprojectInteriorPoints(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                   const QORMathSetOfPointsND* iSpace, QORMathSetOfPointsND* ioUV,
                                   QORSurface* iSurface) {
  if (!iFactory || !iConfig || !iSpace || !ioUV || !iSurface)
    return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  std::unique_ptr<QORDistanceMinPtSur> distance(
      QORCreateDistanceMinLim(iFactory, iConfig, QORMathPoint(0.0, 0.0, 0.0), iSurface,
                              iSurface->GetLimits(), 0, QORSkillRunByCaller));
  int failed = 0;
  for (int k = 1; k + 1 < ioUV->GetNumberOfPoints(); ++k) {
    distance->SetPoint(iSpace->GetPoint(k));
    distance->Run();
    if (!distance->IsFound()) {
      ++failed;
      continue;
    }
    ioUV->SetCoordAtPoint(k, 0, distance->GetSurParam().GetParamU());
    ioUV->SetCoordAtPoint(k, 1, distance->GetSurParam().GetParamV());
  }
  return failed;
}

// Brings every pole of the boundary curve into the parameter box of the extended form.
static int ClampPolesToBox(QORMathNurbsMultiForm* ioCurve, const QORMathNurbsBipar* iForm) {
  if (!ioCurve || !iForm || ioCurve->GetNumberOfControlPoints() < 1)
    return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  double box[2][2];
  iForm->GetLimitsU(box[0][0], box[0][1]);
  iForm->GetLimitsV(box[1][0], box[1][1]);
  for (int i = 1; i <= ioCurve->GetNumberOfControlPoints(); ++i) {
    const QORMathPoint before = ioCurve->GetOneControlPoint(i);
    QORMathPoint after = before;
    for (int c = 0; c < 2; ++c) after[c] = std::clamp(after[c], box[c][0], box[c][1]);
    if (after[0] == before[0] && after[1] == before[1]) continue;
    ioCurve->SetOneControlPoint(i, after);
    const double moved = std::hypot(after[0] - before[0], after[1] - before[1]);
    Trace() << " P" << i << " est recadre distance 2d =" << moved << QORendl;
  }
  return kSuccess;
}

// The quintic curve through the boundary points, with both ends' derivatives imposed.
static std::unique_ptr<QORMathNurbsMultiForm> InterpolateBoundary(QORGeoFactory* iFactory,
                                                                  QORSoftwareConfiguration* iConfig,
                                                                  const BoundaryData& iData) {
  const int n = iData.Count();
  if (n < 2 || !iData.params) return nullptr;
  std::vector<int> conditions(n, 0);
  conditions.front() = conditions.back() = kImposedDerivatives;
  try {
    std::unique_ptr<QORCrvQuinticInterpolation> interpolation(QORCreateCrvQuinticInterpolation(
        iFactory, iConfig, *iData.points, iData.params.get(), iData.first.get(), iData.second.get(),
        conditions.data(), 1));
    if (!interpolation || interpolation->Run() != kSuccess) return nullptr;
    const QORMathNurbsMultiForm* result = interpolation->GetResult(2, 1);
    return result ? std::make_unique<QORMathNurbsMultiForm>(*result) : nullptr;
  } catch (const QORError&) {
    return nullptr;
  }
}

// Cuts the boundary curve into one piece per side that was not kept.
static std::vector<std::unique_ptr<QORMathNurbsMultiForm>> CutBoundary(
    const QORMathNurbsMultiForm& iCurve, const BoundaryData& iData, bool iTwoSides,
    QORSoftwareConfiguration* iConfig) {
  const int nbCuts = iTwoSides ? 1 : 2;
  double cuts[2] = {kOldCuts[0], kOldCuts[1]};
  if (GetHYXLevel(iConfig, "Bid") >= QORHYXVersionLevel_ExtendPCCM_Level1) {
    const double p0 = iData.params[0], p1 = iData.params[iData.Count() - 1];
    if (iTwoSides) {
      cuts[0] = 0.5 * (p0 + p1);
    } else {
      cuts[0] = (2.0 * p0 + p1) / 3.0;
      cuts[1] = (p0 + 2.0 * p1) / 3.0;
    }
  }
  return iCurve.Explode(cuts, nbCuts);
}

// Puts each piece on the new surface at the list index of its side, running as the input
// curve of that side runs.
static void PlacePieces(QORGeoFactory* iFactory, QORSurface* iNewSurface,
                        std::vector<std::unique_ptr<QORMathNurbsMultiForm>>& ioPieces,
                        const BoundaryData& iData, const int* iSideOf,
                        QORList<QORPCurve*>& iInSides, QORList<QORPCurve*>& ioOutSides) {
  for (std::size_t j = 0; j < ioPieces.size() && j < 3; ++j) {
    const int code = iData.sides[j];
    int k = 0;
    for (int i = 1; i <= kNbSides; ++i)
      if (iSideOf[i] == std::abs(code)) k = i;
    if (k == 0) continue;
    int sign = code > 0 ? 1 : -1;
    if (QORPCurve* input = k <= iInSides.Size() ? iInSides[k] : nullptr) {
      QORMathPoint2D uv;
      QORMathVector2D d1, d2;
      input->EvalUVAt(input->GetLimits().GetLow().GetParam(), 1, uv, &d1, &d2);
      d1.Normalize();
      if (d1[0] < kAgainstDirection) sign = -sign;
      if (d1[1] < kAgainstDirection) sign = -sign;
    }
    if (sign < 0) ioPieces[j]->Invert();
    ioOutSides[k] = ioPieces[j]->ConvertToPNurbs(iFactory, iNewSurface);
  }
}

QORSurface* QORSurfacicGeoUtilities::ExtendSurf(QORGeoFactory* iFactory,
                                                QORSoftwareConfiguration* iConfig,
                                                QORSurface* iSurface, QORList<QORPCurve*>& iInSides,
                                                QORList<QORPCurve*>& oOutSides, int iFirst,
                                                int iSecond, int iDepth) {
  oOutSides.RemoveAll();
  if (!iFactory || !iConfig || !iSurface || iFirst < 1 || iFirst > kNbSides || iSecond < 0 ||
      iSecond > kNbSides)
    return nullptr;
  auto inSide = [&](int i) { return i >= 1 && i <= iInSides.Size() ? iInSides[i] : nullptr; };

  if (QORCX_NHYX::GetDebug("ExtendSurf", "", 0)) {
    std::vector<const QORGeoObject*> objects{iSurface};
    for (int i = 1; i <= iInSides.Size(); ++i)
      if (inSide(i)) objects.push_back(inSide(i));
    objects.push_back(nullptr);
    QORCX_NHYX::Save(objects.data(), "", nullptr, 1);
  }

  QORSurParam low = iSurface->GetLimits().GetLow();
  QORSurParam high = iSurface->GetLimits().GetHigh();
  int sideOf[kNbSides + 1] = {0, 0, 0, 0, 0};
  for (int i = 1; i <= kNbSides; ++i) {
    sideOf[i] = GetIsoId(inSide(i), low, high);
    oOutSides.Append(nullptr);
  }
  const int firstSide = sideOf[iFirst];
  const int secondSide = iSecond ? sideOf[iSecond] : 0;
  if (!iSurface->IsAKindOf("QORNurbsSurface")) return nullptr;

  const QORTolerance& tolerance = iFactory->GetTolerance();
  auto form = std::make_unique<QORDmxNurbsBipar>(iConfig, static_cast<QORNurbsSurface*>(iSurface),
                                                 nullptr, &tolerance);
  std::unique_ptr<QORMathExtrapFromBand> extrap(CreateExtrapFromBand(form.get(), iConfig));
  if (!extrap) return nullptr;
  if (firstSide) extrap->AddRowConstraint(firstSide, iDepth);
  if (secondSide) extrap->AddRowConstraint(secondSide, iDepth);
  if (!firstSide && !secondSide) return nullptr;
  if (extrap->Run() != kSuccess) return nullptr;

  std::unique_ptr<QORMathNurbsBipar> extended(extrap->GetResult());
  if (!extended) return nullptr;
  if (iSecond == 0) {
    // One kept side: a knot in the middle of each range gives the new sides room to bend.
    double a = 0.0, b = 0.0;
    extended->GetLimitsU(a, b);
    extended->KnotInsertionU(0.5 * (a + b), extended->GetDegreeU() - 2);
    extended->GetLimitsV(a, b);
    extended->KnotInsertionV(0.5 * (a + b), extended->GetDegreeV() - 2);
  }
  QORNurbsSurface* newSurface = extended->ConvertToNurbsSurface(iFactory, 0);
  if (!newSurface) return nullptr;
  BoundaryData data;
  if (data.Take(*extrap) != kSuccess) {
    iFactory->Remove(newSurface);
    return nullptr;
  }
  extrap.reset();

  if (data.space)
    ReprojectInteriorPoints(iFactory, iConfig, data.space.get(), data.points.get(), newSurface);
  for (int index : {iFirst, iSecond})
    if (index && sideOf[index] && inSide(index))
      oOutSides[index] = ClonePCurveOnSurface(iFactory, iConfig, inSide(index), newSurface);

  // Two pieces only when the extrapolator had two bands and so gave two side codes.
  const bool twoSides = firstSide != 0 && secondSide != 0;
  std::unique_ptr<QORMathNurbsMultiForm> boundary = InterpolateBoundary(iFactory, iConfig, data);
  if (!boundary) return newSurface;
  if (twoSides) ClampPolesToBox(boundary.get(), extended.get());
  auto pieces = CutBoundary(*boundary, data, twoSides, iConfig);
  PlacePieces(iFactory, newSurface, pieces, data, sideOf, iInSides, oOutSides);
  return newSurface;
}
