// The incompatibilities at the crossing nodes: every pair of constraints of a node
// compared, and a node of three and more with an inner curve examined as a whole.
#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/constraints/QORControlIncompatibility.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORFillingIncompatibility.h"
#include "QORGeoPlateUtilities.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "operators/QORBuildAveragePlane.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// The misfit search around a node spans this many steps, shared by its constraints.
constexpr int kNodeSteps = 5;
// The radius of the search: this many G0 tolerances per degree of a tangent out of the
// best plane.
constexpr double kRadiusPerDegree = 100.0;

// The misfit rounded to four decimals through five: ⌊(⌊e × 10⁵⌋ + 5) / 10⌋ × 10⁻⁴.
double RoundedZoneTolerance(double iError) {
  // The first floor drops everything past the fifth decimal, then adding 5 and flooring again
  // rounds half up at the fourth. A misfit of 0.012387 gives 1238, then 1243, then 124, so 0.0124.
  // A misfit below 0.00005 comes out as 0.
  const double e = std::floor(iError * 100000.0);
  return std::floor((e + 5.0) * 0.1) * 0.0001;
}
}  // namespace

// Runs the whole check on up-to-date nodes: pairs first, then the inner nodes, then the totals
// handed to the builder. If the initial surface is missing or the nodes cannot be updated, it
// returns before touching ioRecords, so the records of the previous run survive.
int QORBuildPlateDeformControl::ComputeIncompatibilities(const QORCurveConstraintList& iList,
                                                         QORIncompatibilityList& ioRecords) {
  _InitSurface = _Builder->GetInitialSurface();
  if (!_InitSurface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_NodesUpToDate && UpdateNodes(iList) != kSuccess) return kFailure;
  QORControlIncompatibility analysis(_Level, _Resolution, _Builder->GetMaxContactOrder(),
                                     _Tolerance);
  if (_LocalToleranceZones) analysis.SetDirectSpans();
  _NbG0G0Incompatibilities = _NbG1G1Incompatibilities = 0;
  _NbG2G2Incompatibilities = _NbG0G1Incompatibilities = 0;
  analysis.SetOptions(_KessanCheckerMode, _RawCurvatureDeviation, _RelativeG2Tolerance);
  // The list owns its records, so a pointer kept from an earlier run is dangling after this loop.
  for (QORFillingIncompatibility* record : ioRecords) delete record;
  ioRecords.RemoveAll();

  for (const auto& node : _Nodes) {
    const int n = node->Size();
    // Starting i2 after i1 takes each pair once and never a constraint with itself: three
    // constraints give (1,2), (1,3) and (2,3), and a node with one gives none.
    for (int i1 = 1; i1 <= n; ++i1)
      for (int i2 = i1 + 1; i2 <= n; ++i2)
        CheckNodePair(node.get(), i1, i2, analysis, iList, ioRecords);
    if (n >= 3 && node->_NbOthers > 0) CheckInnerNode(node.get(), iList);
  }
  _Builder->SetNbIncompatibilities(ioRecords.Size());
  _Builder->SetNbG0G0Incompatibilities(_NbG0G0Incompatibilities);
  _Builder->SetNbG1G1Incompatibilities(_NbG1G1Incompatibilities);
  _Builder->SetNbG0G1Incompatibilities(_NbG0G1Incompatibilities);
  return kSuccess;
}

// i1 and i2 are 1-based positions within the node, and _Indices turns them into the constraint
// indices used with iList.
int QORBuildPlateDeformControl::CheckNodePair(QORPlateConstraintNode* iNode, int i1, int i2,
                                              QORControlIncompatibility& ioAnalysis,
                                              const QORCurveConstraintList& iList,
                                              QORIncompatibilityList& ioRecords) {
  if (!iNode) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int index1 = iNode->_Indices[i1], index2 = iNode->_Indices[i2];
  QORCurveConstraint* c1 = ConstraintAt(iList, index1);
  QORCurveConstraint* c2 = ConstraintAt(iList, index2);
  if (!c1 || !c2) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The three calls depend on this order, and the short-circuit stops at the first nonzero status,
  // before any record is collected or any angle updated.
  if (ioAnalysis.SetConstraints(c1, index1, iNode->_Params[i1], iNode->_OtherValues[i1], c2, index2,
                                iNode->_Params[i2], iNode->_OtherValues[i2]) != 0 ||
      ioAnalysis.Evaluate() != 0 || ioAnalysis.ComputeIncompatibilities() != 0)
    return kFailure;
  QORIncompatibilityList records;
  ioAnalysis.GetIncompatibilities(records);
  // The record pointers are handed on to ioRecords, which frees them at the start of the next run,
  // so they must not be deleted here.
  for (QORFillingIncompatibility* record : records) {
    ApplyIncompatibility(*iNode, record, iList);
    ioRecords.Append(record);
  }
  double a1 = 0.0, a2 = 0.0;
  ioAnalysis.GetAngles(a1, a2);
  // One constraint can take part in several pairs and nodes, so the maximum keeps its largest
  // angle whatever the order of the pairs.
  c1->_MaxCrossingAngle = std::max(c1->_MaxCrossingAngle, a1);
  c2->_MaxCrossingAngle = std::max(c2->_MaxCrossingAngle, a2);
  return kSuccess;
}

int QORBuildPlateDeformControl::CheckInnerNode(QORPlateConstraintNode* iNode,
                                               const QORCurveConstraintList& iList) {
  if (!iNode || !_InitSurface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int n = iNode->Size();
  if (n < 1) return kSuccess;
  const double tG0 = iNode->_MaxValue;
  const QORMathPoint P0 = iNode->_Points[1];
  iNode->ResetVectors();
  ComputeNodeDerivatives(iNode, iList);
  // The division rounds up, so each constraint gets at least one step: 3 constraints get 2 steps
  // each, 5 or more get 1, and local tolerance zones double that.
  const int steps = ((kNodeSteps + n - 1) / n) * (_LocalToleranceZones ? 2 : 1);

  unsigned char g1 = 1, g2 = 1;
  double R = tG0;
  QORMathVector N, U, V;
  if (n >= 3) {
    double deltaAngle = 0.0;
    g1 = CheckG1AtNode(iNode, N, U, V, deltaAngle);
    // With a deviation of 0.5 degree and a tolerance of 0.01, R is 0.5 × 100 × 0.01 = 0.5.
    R = deltaAngle * kRadiusPerDegree * tG0;
    // The second-order check works in the frame N, U, V of the tangent check, so it runs only when
    // that one passed; otherwise g2 keeps its 1 and g1 alone leads on to the point search.
    if (g1) g2 = CheckG2AtNode(iNode, N, U, V, R);
  }
  if (g1 && g2) return kSuccess;

  if (Verbose()) QORHYXOutput::GetOut() << "\t === FinalRadius  : " << R << QORendl;
  // The points of the constraints out to R around the node.
  QORMathSetOfPoints points(2 * steps * n + 3);
  int count = 0;
  points.SetPoint(P0, count++);
  for (int k = 1; k <= n; ++k) {
    QORCurveConstraint* c = ConstraintAt(iList, iNode->_Indices[k]);
    if (!c) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORICContact* contact = c->GetContact();
    if (!contact) continue;
    // Without local zones the radius is capped by the length of the constraint's parameter range.
    const double r =
        _LocalToleranceZones ? R : std::min(R, std::fabs(c->GetEndParam() - c->GetStartParam()));
    // Starting at 1 avoids sampling the node again, since P0 is already stored. With r = 0.5 and 2
    // steps the distances are 0.25 and 0.5.
    for (int j = 1; j <= steps; ++j) {
      double params[2] = {0.0, 0.0};
      QORMathPoint found[2];
      const int nb =
          QORGeoPlateUtilities::FindPointsAtDistance(QORContactCurve(contact), iNode->_Params[k],
                                                     P0, j * r / steps, params, found, _Tolerance);
      // Each distance yields at most two points, so with P0 the count stays within the 2 × steps ×
      // n + 3 places reserved.
      for (int s = 0; s < nb; ++s) points.SetPoint(found[s], count++);
    }
  }

  QORMathPoint O = P0;
  // A failed tangent check leaves no plane to rely on, so origin and axes come from the average
  // plane of the sampled points. If only the second-order check failed, P0 and the tangent frame
  // are kept.
  if (!g1) {
    QORBuildAveragePlane average(_Tolerance, 0);
    average.ComputePlaneFromPoints(points, count, 1);
    const QORMathPlane& plane = average.GetPlane();
    O = plane.GetOrigin();
    N = plane.GetNormal();
    plane.GetDirections(U, V);
  }
  const double errMax = ComputeQuadricDeviation(points, count, O, U, V);
  // A misfit within the node's own tolerance needs no relaxing, even though one of the checks
  // failed.
  if (errMax <= tG0) return kSuccess;

  const double value = RoundedZoneTolerance(errMax);
  if (_LocalToleranceZones) {
    myUpdate(iNode, iList, 2.0 * R, value);
    return kSuccess;
  }
  for (int k = 1; k <= n; ++k) {
    // Constraints with a nonzero flag at this node keep their tolerance; the others are all
    // relaxed to the same rounded value over the radius R.
    if (iNode->_Flags[k] != 0) continue;
    const int index = iNode->_Indices[k];
    RelaxAroundPoint(ConstraintAt(iList, index), index, R, iNode->_OtherValues[k], value, -1.0,
                     -1.0);
    RaiseEntry(_Builder->GetInitialG0Measures(), index, value);
  }
  return kSuccess;
}
