// Tests on sets of points: coincident (u, v) points, a self-crossing contour, the least
// angle of vectors to a normal.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "QORGeoPlateUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "math/QORMathLine.h"
#include "math/QORMathPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "system/QORDebug.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
constexpr double kBoxWidening = 0.005;          // of the extent, on each side
constexpr int kMinCells = 10, kMaxCells = 100;  // per side of the bucket grid
constexpr double kRightAngle = 90.0;
constexpr double kFarAway = 1e60;

bool Verbose() {
  return QORHYXDebugAvailable() && QORMathDebug::_integerGetEnv("ZRW_Algos_Verbose") != 0;
}

// The bucket grid: m × m cells over the widened box, numbered 1 to m² row by row.
struct Grid {
  int m;
  double uLow, vLow, wu, wv;
  // Column 3 of row 2 in a grid of 10 is cell 1 · 10 + 3 = 13.
  int Cell(double u, double v) const { return (Index(v, vLow, wv) - 1) * m + Index(u, uLow, wu); }
  int Index(double x, double low, double width) const {
    if (!(width > 0.0)) return 1;  // a box of no extent: one column (or row)
    // A point outside the box goes to the nearest border cell instead of out of the tables.
    return std::clamp(static_cast<int>(std::floor((x - low) / width)) + 1, 1, m);
  }
};

// Of two coincident points with label 0, only the lower index finds the other: 4 finds 7 but 7
// does not find 4, so one of the pair is left without a partner. A point with a positive label
// ignores those of its own label and accepts others whatever their index.
bool IsPartner(int i, int j, const double* iU, const double* iV, const int* iLabels, double tolU,
               double tolV) {
  if (j == i) return false;
  if (iLabels[i] == 0 && j < i) return false;
  if (iLabels[i] > 0 && iLabels[j] == iLabels[i]) return false;
  return std::fabs(iU[i] - iU[j]) <= tolU && std::fabs(iV[i] - iV[j]) <= tolV;
}
}  // namespace

// Sorts the points into grid cells so that each is compared only with those in nearby cells.
// Points whose flag is non-zero on entry are not tested, yet still serve as partners for others; a
// tested point ends with 0 if it has a partner and 1 if not.
int QORGeoPlateUtilities::MarkCoincidentPoints(int iCount, const double* iU, const double* iV,
                                               double uMin, double uMax, double vMin, double vMax,
                                               const int* iLabels, unsigned char* ioFlags,
                                               double tolU, double tolV) {
  const bool verbose = Verbose();
  if (!iU || !iV || !iLabels || !ioFlags) return kFailure;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const double du = kBoxWidening * (uMax - uMin), dv = kBoxWidening * (vMax - vMin);
  const double uLow = uMin - du, uHigh = uMax + du, vLow = vMin - dv, vHigh = vMax + dv;
  if (verbose) {
    out << " Nombre de points = " << iCount << "\n";
    out << "Boite " << uLow << " / " << uHigh << " / " << vLow << " / " << vHigh << "\n";
  }
  // The square root of the count, within bounds: 2500 points give 50 cells per side, 30 points
  // give 10.
  const int m = std::clamp(static_cast<int>(std::floor(std::sqrt(static_cast<double>(iCount)))),
                           kMinCells, kMaxCells);
  const Grid grid{m, uLow, vLow, (uHigh - uLow) / m, (vHigh - vLow) / m};
  const int n = std::max(iCount, 0);

  // Points sorted by cell, then by index; each cell's first position and count.
  std::vector<std::pair<int, int>> byCell(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) byCell[i] = {grid.Cell(iU[i], iV[i]), i};
  std::sort(byCell.begin(), byCell.end());
  // Cells count from 1, hence the extra entry; index 0 stays empty.
  std::vector<int> first(static_cast<std::size_t>(m) * m + 1, 0), count(first.size(), 0);
  // Running backwards leaves in first the lowest position of each cell.
  for (int k = n - 1; k >= 0; --k) {
    first[byCell[k].first] = k;
    ++count[byCell[k].first];
  }

  // The neighbours are taken on the cell number, so at the left and right borders they
  // include cells of the other border: more candidates, never fewer.
  const int offsets[9] = {-m - 1, -m, -m + 1, -1, 0, 1, m - 1, m, m + 1};
  // Looking one cell each way finds the partners as long as tolU and tolV do not exceed the width
  // and height of a cell.
  for (int i = 0; i < n; ++i) {
    if (ioFlags[i] != 0) continue;
    const int c = grid.Cell(iU[i], iV[i]);
    bool found = false;
    for (int offset : offsets) {
      const int cell = c + offset;
      if (cell < 1 || cell > m * m) continue;
      for (int k = first[cell]; k < first[cell] + count[cell] && !found; ++k)
        found = IsPartner(i, byCell[k].second, iU, iV, iLabels, tolU, tolV);
      if (found) break;
    }
    ioFlags[i] = found ? 0 : 1;
  }
  if (verbose) {
    const auto coincident = std::count(ioFlags, ioFlags + n, static_cast<unsigned char>(0));
    out << " Nombre de points confondus comptes = " << static_cast<int>(coincident) << "\n";
  }
  return kSuccess;
}

// Projects the closed contour to the plane and tests pairs of non-adjacent edges, stopping at the
// first crossing. oDistance is the distance from that crossing to the nearest of iOthers, and 0
// without a crossing or without others. An empty contour leaves oDistance untouched.
int QORGeoPlateUtilities::CheckContourCrossing(const QORMathPlane& iPlane,
                                               const QORMathSetOfPoints& iContour,
                                               std::span<const QORMathPoint> iOthers,
                                               double& oDistance, unsigned char& oIntersects,
                                               const QORTolerance* iTol,
                                               QORGeoFactory* iDebugFactory, int iMode) {
  oIntersects = 0;
  const int n = iContour.GetNumberOfPoints();
  if (n < 1) return kSuccess;
  const QORTolerance& tol = iTol ? *iTol : *QORGetDefaultTolerance();
  const double epsilon = tol.GetLengthEpsilon(), rho = tol.GetSquaredResolution();
  oDistance = 0.0;
  std::vector<QORMathPoint> p(static_cast<std::size_t>(n));
  // Edges that pass over each other in space therefore count as crossing.
  for (int i = 0; i < n; ++i) p[i] = iPlane.Project(iContour.GetPoint(i));
  std::vector<QORMathPoint> others;
  for (const QORMathPoint& other : iOthers) others.push_back(iPlane.Project(other));

  auto next = [n](int i) { return (i + 1) % n; };
  // rho is a squared length, so it is compared with a squared distance. Edges this short are left
  // out because they give no reliable line direction.
  auto isShort = [&](int i) { return p[i].SquareDistanceTo(p[next(i)]) < rho; };
  double best = 0.0;
  for (int i = 0; i + 2 < n && !oIntersects; ++i) {
    if (isShort(i)) continue;
    const QORMathLine edgeI(p[i], p[i + 1]);
    const int lastJ = i == 0 ? n - 2 : n - 1;  // the closing edge meets edge 0 at p0
    // Starting at i + 2 leaves out the neighbour that shares p[i + 1]. Four points give the pairs
    // (0, 2) and (1, 3); three give none, as a triangle cannot cross itself.
    for (int j = i + 2; j <= lastJ && !oIntersects; ++j) {
      if (isShort(j)) continue;
      const QORMathLine edgeJ(p[j], p[next(j)]);
      const double si = iMode != 0 ? 1.0 : edgeI.GetScale();
      const double sj = iMode != 0 ? 1.0 : edgeJ.GetScale();
      double paramJ = 0.0, paramI = 0.0;
      if (!edgeI.Intersect(edgeJ, 0.0, sj, 0.0, si, epsilon, paramJ, paramI)) continue;
      const QORMathPoint x = edgeI.EvalPoint(paramI);
      // Strictly inside both edges: a touch at a vertex is no crossing.
      if ((p[i] - x).Dot(p[i + 1] - x) >= 0.0 || (p[j] - x).Dot(p[next(j)] - x) >= 0.0) continue;
      oIntersects = 1;
      if (!others.empty()) {
        double nearest = kFarAway;
        for (const QORMathPoint& other : others)
          nearest = std::min(nearest, x.SquareDistanceTo(other));
        best = std::max(best, nearest);
      }
      if (iDebugFactory) iDebugFactory->CreateCartesianPoint(x);
    }
  }
  oDistance = std::sqrt(best);
  if (oIntersects && iDebugFactory) {
    // The projected points are drawn, not the given ones, so the drawing shows the contour as it
    // was tested.
    for (int i = 0; i < n; ++i) {
      iDebugFactory->CreateCartesianPoint(p[i]);
      iDebugFactory->CreateCartesianPoint(p[next(i)]);
      if (!isShort(i)) iDebugFactory->CreateLine(p[i], p[next(i)]);
    }
  }
  return kSuccess;
}

// Returns 1 when no vector comes closer to the normal's axis than the threshold; oAngleMin is set
// in either case.
unsigned char QORGeoPlateUtilities::CheckMinAngleToNormal(const QORMathVector& iNormal,
                                                          const QORMathSetOfVectors& iVectors,
                                                          double iThresholdDegrees,
                                                          double& oAngleMin) {
  double angle = kRightAngle;
  if (iVectors.GetNumberOfVectors() == 0) {  // nothing to see the normal: the test passes
    oAngleMin = angle;
    return 1;
  }
  for (int k = 0; k < iVectors.GetNumberOfVectors(); ++k) {
    double a = iNormal.AngleTo(iVectors.GetVector(k));
    // Folds the angle into 0 to 90 degrees, so the sense of the normal does not matter. Angles of
    // 80 and 155 become 80 and 25, and a threshold of 30 then gives 0.
    if (a > kRightAngle) a = 2.0 * kRightAngle - a;
    angle = std::min(angle, a);
  }
  if (Verbose()) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << "Normal is ( " << iNormal.GetX() << " , " << iNormal.GetY() << " , " << iNormal.GetZ()
        << " )"
        << "\n";
    out << "AngleMin is " << angle << "\n";
  }
  oAngleMin = angle;
  return iThresholdDegrees <= angle ? 1 : 0;
}
