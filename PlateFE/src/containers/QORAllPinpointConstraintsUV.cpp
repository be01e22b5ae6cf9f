/*
 * Lets the pinpoints of flagged arrays move in (u, v) and supplies the gradient and the linear
 * terms that such a move needs. GetSlidePPC numbers the sliding pinpoints, and BuildSlideIndex
 * groups these positions into points that share one (u, v); the other methods reach the pinpoints
 * through both tables, which are built on first use, so the slide flags must be set before.
 * SetActiveSlideFlags selects the points touched by FillMatrixSlideUV, AddActiveTerms and
 * HoldActiveWeights, while UpdateSlideUV and ComputeGradientUV ignore that selection. Stored
 * pinpoints are in user parameters and are converted whenever the bases or the deformation are
 * evaluated.
 */
#include "PlateFE/src/containers/QORAllPinpointConstraintsUV.h"

#include <algorithm>
#include <map>
#include <utility>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {

// The highest total order that DeriveeMultipleSurf evaluates.
constexpr int kMaxEvaluatedOrder = 3;

}  // namespace

QORAllPinpointConstraintsUV::QORAllPinpointConstraintsUV(int iCodeLevel)
    : QORAllPinpointConstraints(iCodeLevel) {}

QORAllPinpointConstraintsUV::~QORAllPinpointConstraintsUV() = default;

int QORAllPinpointConstraintsUV::SetSlideUV(QORIMathPlatePPCArray* iArray, unsigned char iSlide) {
  // _SlideFlags runs parallel to _PPCArrays, OnArrayAdded appending one zero per array, so the
  // index found in one is valid in the other.
  for (size_t i = 0; i < _PPCArrays.size(); ++i)
    if (_PPCArrays[i].array.get() == iArray) {
      _SlideFlags[i] = iSlide;
      return kSuccess;
    }
  QORHYXOutput::GetOut() << " PPC pas trouve !" << QORendl;
  return kFailure;
}

int QORAllPinpointConstraintsUV::SetSupportSurface(const QORMathNurbsBipar* iSurface) {
  if (!iSurface) return kNotAvailable;
  _SupportSurface = std::make_unique<QORDmxNurbsBipar>(*iSurface);
  // KnownInit compares function addresses, parameters and orders but not the surface, so an old
  // value could still match after the change.
  _InitAtStored.clear();  // values of an earlier surface
  return kSuccess;
}

// Positions follow the arrays in order, then the pinpoints within each. With arrays of 2, 3 and 1
// pinpoints of which the first and third are flagged, positions 0, 1 and 2 stand for (1, 0), (1,
// 1) and (3, 0).
int QORAllPinpointConstraintsUV::GetSlidePPC(int iPosition, int& oArray, int& oIndex) {
  if (!_SlidePairsBuilt) {
    _SlidePPCs.clear();
    for (int i = 1; i <= _NbArrays; ++i)
      if (_SlideFlags[i - 1])
        for (int j = 0; j < _PPCArrays[i - 1].count; ++j) _SlidePPCs.emplace_back(i, j);
    // From here on the numbering is fixed, even if it is empty: the tables that are indexed by
    // position, such as _SlidePoint and _HeldWeights, rely on it.
    _SlidePairsBuilt = true;
  }
  // An unknown position leaves oArray and oIndex as the caller set them.
  if (iPosition < 0 || iPosition >= static_cast<int>(_SlidePPCs.size())) return kFailure;
  oArray = _SlidePPCs[iPosition].first;
  oIndex = _SlidePPCs[iPosition].second;
  return kSuccess;
}

const QORMathPlatePinpointConstraint* QORAllPinpointConstraintsUV::StoredPPC(int iPosition,
                                                                             int& oArray,
                                                                             int& oIndex) {
  if (GetSlidePPC(iPosition, oArray, oIndex) != kSuccess) return nullptr;
  // Starts null so that an array which sets no pointer is seen by the callers as a missing
  // pinpoint.
  const QORMathPlatePinpointConstraint* ppc = nullptr;
  _PPCArrays[oArray - 1].array->GetPinpointConstraint(oIndex, ppc);
  return ppc;
}

// A sliding pinpoint whose stored (u, v) repeats exactly that of an earlier one joins that
// pinpoint's point; otherwise it starts a new point.
int QORAllPinpointConstraintsUV::BuildSlideIndex() {
  // This count must match the list that GetSlidePPC makes from the same flags, since the loops
  // below ask for each position up to it.
  _NbSlidePPC = 0;
  for (int i = 1; i <= _NbArrays; ++i)
    if (_SlideFlags[i - 1]) _NbSlidePPC += _PPCArrays[i - 1].count;
  _SlidePoint.assign(_NbSlidePPC, -1);
  // The points met so far by their exact (u, v): the ordering treats −0.0 and 0.0 as one,
  // as the comparison of parameters does.
  std::map<std::pair<double, double>, int> pointOf;
  int points = 0;
  for (int s = 0; s < _NbSlidePPC; ++s) {
    int array = 0, index = 0;
    const QORMathPlatePinpointConstraint* ppc = StoredPPC(s, array, index);
    if (!ppc) return PrintCode(kNotAvailable, nullptr);
    // The number offered is the next free one, and try_emplace keeps the existing number when the
    // pair is already known. Stored pairs (0, 0), (1, 0), (0, 0) give _SlidePoint = 0, 1, 0 and
    // two points.
    const auto [at, isNew] =
        pointOf.try_emplace({ppc->GetUV().GetX(), ppc->GetUV().GetY()}, points);
    if (isNew) ++points;
    _SlidePoint[s] = at->second;
  }
  // Positions grouped by point (a counting sort keeps them increasing within a point).
  _PointStart.assign(static_cast<size_t>(points) + 1, 0);
  // Each count goes one slot to the right, so that the running sum turns the slots into start
  // offsets. For _SlidePoint = 0, 1, 0 the counts 0, 2, 1 become 0, 2, 3, and _PointPositions ends
  // as 0, 2, 1: point 0 owns positions 0 and 2, point 1 owns position 1.
  for (const int k : _SlidePoint) ++_PointStart[k + 1];
  for (int k = 0; k < points; ++k) _PointStart[k + 1] += _PointStart[k];
  _PointPositions.resize(_NbSlidePPC);
  // A working copy of the starts, advanced as positions are placed; _PointStart itself must stay
  // intact for PointPositions.
  std::vector<int> next(_PointStart.begin(), _PointStart.end() - 1);
  for (int s = 0; s < _NbSlidePPC; ++s) _PointPositions[next[_SlidePoint[s]]++] = s;
  _NbSlideUnknowns = 2 * points;
  // All points begin active, and calling BuildSlideIndex again discards the flags given to
  // SetActiveSlideFlags.
  _ActivePoints.assign(points, 1);
  _SlideIndexBuilt = true;
  _PointMaxOrders.assign(2 * static_cast<size_t>(points), 0);
  for (int s = 0; s < _NbSlidePPC; ++s) {
    int array = 0, index = 0;
    // Needs no null test, as the first loop has already returned if one of these positions had no
    // pinpoint.
    const QORMathPlatePinpointConstraint* ppc = StoredPPC(s, array, index);
    // The two maxima are independent: pinpoints of orders (1, 0) and (0, 2) at one point give (1,
    // 2). They are stored orders, which WalkActiveTerms exchanges before use.
    int& ou = _PointMaxOrders[2 * _SlidePoint[s]];
    int& ov = _PointMaxOrders[2 * _SlidePoint[s] + 1];
    ou = std::max(ou, ppc->GetOrderU());
    ov = std::max(ov, ppc->GetOrderV());
  }
  return kSuccess;
}

int QORAllPinpointConstraintsUV::GetPointPPCs(int iPoint, std::vector<int>& oPositions) {
  // Building is tried on demand. An unknown point is not a failure here: it gives an empty list
  // and success.
  if (!_SlideIndexBuilt && BuildSlideIndex() != kSuccess) return kFailure;
  const std::span<const int> positions = PointPositions(iPoint);
  oPositions.assign(positions.begin(), positions.end());
  return kSuccess;
}

std::span<const int> QORAllPinpointConstraintsUV::PointPositions(int iPoint) const noexcept {
  // The last entry of _PointStart is an end mark and not a point, which is why iPoint + 1 must
  // also be a valid index. The same test returns an empty span while the index is not built.
  if (iPoint < 0 || iPoint + 1 >= static_cast<int>(_PointStart.size())) return {};
  // The span views _PointPositions directly, so it must not be kept across a call to
  // BuildSlideIndex.
  return {_PointPositions.data() + _PointStart[iPoint],
          static_cast<size_t>(_PointStart[iPoint + 1] - _PointStart[iPoint])};
}

void QORAllPinpointConstraintsUV::GetArrayOffset(int iArray, int& oOffset) const {
  oOffset = WeightOffset(iArray);
}

int QORAllPinpointConstraintsUV::GetNumberOfSlideUnknowns() {
  // _SlideIndexBuilt stays false after a failed first build, so the next call tries again.
  if (!_SlideIndexBuilt && BuildSlideIndex() != kSuccess) _NbSlideUnknowns = -1;
  return _NbSlideUnknowns;
}

int QORAllPinpointConstraintsUV::SetActiveSlideFlags(const unsigned char* iFlags) {
  if (!iFlags) return kNotAvailable;
  if (!_SlideIndexBuilt && BuildSlideIndex() != kSuccess) {
    _NbSlideUnknowns = -1;
    return kNotAvailable;
  }
  // The caller must supply one byte per point, that is GetNumberOfSlideUnknowns() / 2 of them; the
  // length cannot be checked from the pointer. A nonzero byte makes the point active.
  std::copy(iFlags, iFlags + _ActivePoints.size(), _ActivePoints.begin());
  return kSuccess;
}

int QORAllPinpointConstraintsUV::GetSlideParameters(int iPoint, double& oU, double& oV,
                                                    QORChangementVariables* iCV, bool iStored) {
  if (!_SlideIndexBuilt && BuildSlideIndex() != kSuccess) return kFailure;
  const std::span<const int> positions = PointPositions(iPoint);
  if (positions.empty()) return kFailure;
  int array = 0, index = 0;
  // The first pinpoint can speak for the whole point because the grouping is by equal (u, v) and
  // UpdateSlideUV gives all of them the same new pair.
  const QORMathPlatePinpointConstraint* ppc = StoredPPC(positions[0], array, index);
  if (!ppc) return kFailure;
  // The solver's (u, v) is the stored one scaled, as the conversion of the whole pinpoint
  // gives it.
  QORMathPoint2D uv = ppc->GetUV();
  // The conversion is needed only for solver parameters, so iCV may be null when the stored pair
  // is asked for.
  if (!iStored) {
    if (!iCV) return kFailure;
    iCV->ScalePoint2D(uv);
  }
  oU = uv.GetX();
  oV = uv.GetY();
  return kSuccess;
}

int QORAllPinpointConstraintsUV::DeriveeMultipleSurf(const QORMathFunctionXY* iFx,
                                                     const QORMathFunctionXY* iFy,
                                                     const QORMathFunctionXY* iFz, int iOrderU,
                                                     int iOrderV, double iU, double iV,
                                                     double oD[3]) const {
  if (!iFx || !iFy || !iFz || !oD) return PrintCode(kNotAvailable, nullptr);
  // The limit is on the total: orders (2, 1) are evaluated, (2, 2) are refused.
  if (iOrderU < 0 || iOrderV < 0 || iOrderU + iOrderV > kMaxEvaluatedOrder) {
    QORHYXOutput::GetOut() << "QORAllPinpointConstraints/DeriveeMultipleSurf: on se limite a des "
                              "contraintes au plus G2"
                           << QORendl;
    return kFailure;
  }
  // The residual of a zero target under unit scales is the derivative itself.
  static const QORChangementVariables kIdentity(1.0, 1.0, 0);
  const QORMathPlatePinpointConstraint probe({iU, iV}, {}, iOrderU, iOrderV);
  EvalResidual(&kIdentity, iFx, iFy, iFz, &probe, oD, 0);
  return kSuccess;
}

int QORAllPinpointConstraintsUV::UpdateSlideUV(int iPoint, const QORMathPoint2D& iNewUV,
                                               const QORMathFunctionXY* iInitFx,
                                               const QORMathFunctionXY* iInitFy,
                                               const QORMathFunctionXY* iInitFz,
                                               QORChangementVariables* iCV) {
  if (!iInitFx || !iInitFy || !iInitFz || !iCV) return kNotAvailable;
  double u = 0.0, v = 0.0;
  // The old user (u, v) is read before the loop, since the first pinpoint, from which it comes, is
  // overwritten in the first pass.
  if (GetSlideParameters(iPoint, u, v, iCV, true) != kSuccess) return kFailure;
  QORMathPoint2D moved = iNewUV;
  // Converts the new position from solver to user parameters, the form in which pinpoints are
  // stored. Doing it before the loop means that a failed conversion changes no pinpoint.
  if (iCV->RetourPoint2D(moved) != kSuccess) return kFailure;
  for (const int s : PointPositions(iPoint)) {
    int array = 0, index = 0;
    const QORMathPlatePinpointConstraint* ppc = StoredPPC(s, array, index);
    if (!ppc) return kFailure;
    const int ou = ppc->GetOrderU(), ov = ppc->GetOrderV();
    // The key describes Init at the old position and the next line prepares the entry for the new
    // one; both use this pinpoint's own orders, as its target is a derivative of those orders.
    const InitValue key{iInitFx, iInitFy, iInitFz, u, v, ou, ov};
    InitValue now{iInitFx, iInitFy, iInitFz, moved.GetX(), moved.GetY(), ou, ov};
    double before[3];
    if (const InitValue* known = KnownInit(s, key)) {
      std::copy_n(known->value, 3, before);
    } else if (DeriveeMultipleSurf(iInitFx, iInitFy, iInitFz, ou, ov, u, v, before) != kSuccess) {
      return kFailure;
    }
    if (DeriveeMultipleSurf(iInitFx, iInitFy, iInitFz, ou, ov, now.u, now.v, now.value) != kSuccess)
      return kFailure;
    QORMathVector target = ppc->GetTarget();
    // Keeps Init + T constant. If Init goes from 2.0 to 2.3 while the target was 0.5, the new
    // target is 0.2 and the sum remains 2.5.
    for (int c = 0; c < 3; ++c) target[c] += before[c] - now.value[c];
    // Pinpoints are written one at a time, so when this fails those handled earlier in the loop
    // already hold the new position and target.
    if (_PPCArrays[array - 1].array->SetPinpointConstraint(
            index, QORMathPlatePinpointConstraint(moved, target, ou, ov)) != kSuccess)
      return kFailure;
    // Recorded only after the array has accepted the pinpoint, so that the kept value belongs to
    // the position really stored.
    Remember(s, now);
  }
  return kSuccess;
}

// A pinpoint moved last by UpdateSlideUV is stored at the (u, v) where Init was evaluated:
// the next move starts from that value instead of evaluating Init there again.
const QORAllPinpointConstraintsUV::InitValue* QORAllPinpointConstraintsUV::KnownInit(
    int iPosition, const InitValue& iKey) const {
  if (iPosition >= static_cast<int>(_InitAtStored.size())) return nullptr;
  const InitValue& known = _InitAtStored[iPosition];
  // Exact comparison is intended: any difference in position merely leads to a new evaluation. An
  // entry not yet filled has null functions and cannot match, because UpdateSlideUV refuses null
  // functions.
  const bool same = known.fx == iKey.fx && known.fy == iKey.fy && known.fz == iKey.fz &&
                    known.u == iKey.u && known.v == iKey.v && known.orderU == iKey.orderU &&
                    known.orderV == iKey.orderV;
  return same ? &known : nullptr;
}

void QORAllPinpointConstraintsUV::Remember(int iPosition, const InitValue& iValue) {
  // Grows at once to the full number of sliding pinpoints, so that later positions need no further
  // resize.
  if (iPosition >= static_cast<int>(_InitAtStored.size()))
    _InitAtStored.resize(static_cast<std::size_t>(std::max(iPosition + 1, _NbSlidePPC)));
  _InitAtStored[iPosition] = iValue;
}

// r = ∂Delta(s) − f T', with T' = T + ∂Init(old) − ∂Init(user(s)), so that
// ∂r/∂s_u = ∂_u ∂Delta + f ∂_u[∂Init(user(s))], the second term being the next user
// derivative of Init times DerivativeFactor of the solver orders raised in u.
int QORAllPinpointConstraintsUV::ComputeGradientUV(
    double* oGradient, const QORMathFunctionXY* iInitFx, const QORMathFunctionXY* iInitFy,
    const QORMathFunctionXY* iInitFz, const QORMathFunctionXY* iDeltaFx,
    const QORMathFunctionXY* iDeltaFy, const QORMathFunctionXY* iDeltaFz,
    QORChangementVariables* iCV) {
  if (!oGradient || !iInitFx || !iInitFy || !iInitFz || !iDeltaFx || !iDeltaFy || !iDeltaFz ||
      !iCV || _CurrentWeights.empty())
    return kNotAvailable;
  const int points = GetNumberOfSlideUnknowns() / 2;
  for (int k = 0; k < points; ++k) {
    // The same place is needed in both forms: (us, vs) for Delta, which lives in solver
    // parameters, and (u, v) for Init, which lives in user parameters.
    double us = 0.0, vs = 0.0, u = 0.0, v = 0.0;
    if (GetSlideParameters(k, us, vs, iCV, false) != kSuccess ||
        GetSlideParameters(k, u, v, iCV, true) != kSuccess)
      return kFailure;
    oGradient[2 * k] = oGradient[2 * k + 1] = 0.0;
    for (const int s : PointPositions(k)) {
      int array = 0, index = 0;
      if (GetSlidePPC(s, array, index) != kSuccess) return kFailure;
      QORMathPlatePinpointConstraint ppc;
      GetPPC(_PPCArrays[array - 1].array.get(), iCV, index, ppc);
      // Weights lie in one vector over all arrays, sliding or not, so the index is the array's
      // offset plus the pinpoint's index in it, not the sliding position.
      const double w = _CurrentWeights[WeightOffset(array) + index];
      const int ou = ppc.GetOrderU(), ov = ppc.GetOrderV();
      // The gradient takes one derivative more than the constraint, which leaves a total order of
      // at most 2 for a sliding pinpoint.
      if (ou + ov + 1 > kMaxEvaluatedOrder) return kFailure;
      // The next derivatives of Delta first: the residual's lower one then comes from the
      // same evaluation of the surface.
      double delta[2][3];
      for (int dir = 0; dir < 2; ++dir)
        if (DeriveeMultipleSurf(iDeltaFx, iDeltaFy, iDeltaFz, ou + (dir == 0), ov + (dir == 1), us,
                                vs, delta[dir]) != kSuccess)
          return kFailure;
      double r[3];
      EvalResidual(iCV, iDeltaFx, iDeltaFy, iDeltaFz, &ppc, r, 0);
      for (int dir = 0; dir < 2; ++dir) {
        // The order is raised in the solver's direction first and exchanged afterwards: when the
        // conversion swaps the axes, solver orders (1, 0) call for user orders (0, 1).
        const int su = ou + (dir == 0), sv = ov + (dir == 1);
        int userU = 0, userV = 0;
        iCV->ExchangeOrders(su, sv, userU, userV);  // the exchange is its own inverse
        double init[3];
        if (DeriveeMultipleSurf(iInitFx, iInitFy, iInitFz, userU, userV, u, v, init) != kSuccess)
          return kFailure;
        const double f = iCV->DerivativeFactor(su, sv);
        // This is w r · ∂r, the ½ of the cost cancelling the 2 of the square. With w = 2, r_c =
        // 0.1, init = 3, f = 0.5 and delta = 0.2, the coordinate adds 2 · 0.1 · 1.7 = 0.34.
        for (int c = 0; c < 3; ++c)
          oGradient[2 * k + dir] += w * r[c] * (init[c] * f + delta[dir][c]);
      }
    }
  }
  return kSuccess;
}

// The bases are evaluated once per active point, at its solver (u, v) and its highest
// orders; each of its pinpoints then sees _ValUV hold the derivative of its own orders.
template <class Term>
int QORAllPinpointConstraintsUV::WalkActiveTerms(QORSingleVarBB* iUBasis, QORSingleVarBB* iVBasis,
                                                 QORChangementVariables* iCV, Term&& iTerm) {
  if (!_SlideIndexBuilt && BuildSlideIndex() != kSuccess) return kFailure;
  // Positions exist but no point flags do, so the walk could not tell which terms are wanted.
  if (_ActivePoints.empty() && _NbSlidePPC > 0) return PrintCode(kMissingTable, nullptr);
  // The tables depend on the two bases, so they are recomputed when they were made for others;
  // Eval below uses them.
  if (!HasBasisTables(iUBasis, iVBasis)) ComputeBasisTables(iUBasis, iVBasis);
  for (int k = 0; k < static_cast<int>(_ActivePoints.size()); ++k) {
    if (!_ActivePoints[k]) continue;
    double us = 0.0, vs = 0.0;
    if (GetSlideParameters(k, us, vs, iCV, false) != kSuccess) return kFailure;
    // The point's highest orders are stored (user) ones: the bases need the solver's.
    int ou = 0, ov = 0;
    iCV->ExchangeOrders(_PointMaxOrders[2 * k], _PointMaxOrders[2 * k + 1], ou, ov);
    if (!_TabUV.Eval(*iUBasis, *iVBasis, ou, ov, us, vs)) return kFailure;
    for (const int s : PointPositions(k)) {
      int array = 0, index = 0;
      GetSlidePPC(s, array, index);
      QORMathPlatePinpointConstraint ppc;
      GetPPC(_PPCArrays[array - 1].array.get(), iCV, index, ppc);
      const double f = iCV->DerivativeFactor(ppc.GetOrderU(), ppc.GetOrderV());
      // Overwrites _ValUV for each pinpoint, so iTerm must use it before returning.
      _TabUV.Derivative(ppc.GetOrderU(), ppc.GetOrderV(), _ValUV);
      // The walk does not test the weights: its callers must make sure that _CurrentWeights is
      // filled.
      iTerm(ppc, _CurrentWeights[WeightOffset(array) + index], f);
    }
  }
  return kSuccess;
}

int QORAllPinpointConstraintsUV::FillMatrixSlideUV(QORFEMatrix* ioMatrix, double* ioRhsX,
                                                   double* ioRhsY, double* ioRhsZ,
                                                   QORSingleVarBB* iUBasis, QORSingleVarBB* iVBasis,
                                                   QORChangementVariables* iCV, bool iRemove) {
  if (!ioMatrix || !ioRhsX || !ioRhsY || !ioRhsZ || !iUBasis || !iVBasis || !iCV ||
      _CurrentWeights.empty())
    return kNotAvailable;
  // The cast is unchecked, so the caller must pass a sparse tensor-product matrix.
  auto& matrix = static_cast<QORFESparsePPMatrix&>(*ioMatrix);
  const QORFEPPSink sink(matrix);
  double* rhs[3] = {ioRhsX, ioRhsY, ioRhsZ};
  const int nu = iUBasis->GetNumberOfVertices();
  const double sign = iRemove ? -1.0 : 1.0;
  return WalkActiveTerms(iUBasis, iVBasis, iCV,
                         [&](const QORMathPlatePinpointConstraint& iPPC, double iWeight, double f) {
                           // Removal adds the same terms with the opposite sign. It cancels an
                           // earlier addition only if weights, flags, positions and targets are
                           // unchanged, so it has to come before UpdateSlideUV moves a point.
                           const double w = sign * iWeight;
                           // The U index runs fastest: with nu = 4, the entry a = 1, b = 2 goes to
                           // place 9 of each second member.
                           for (const QORFEEntry& e : _ValUV.entries)
                             for (int c = 0; c < 3; ++c)
                               rhs[c][e.b * nu + e.a] += w * e.value * f * iPPC.GetTarget()[c];
                           QORFEAddOuterProduct(sink, _ValUV, w);
                         });
}

void QORAllPinpointConstraintsUV::HoldActiveWeights(bool iHold) {
  // Holding twice without a release would replace the saved weights of the active points by zeros.
  // The active flags must also stay the same until the release, since a point activated in between
  // would get 0 back.
  if (iHold) _HeldWeights.assign(static_cast<std::size_t>(_NbSlidePPC), 0.0);
  // A release without a hold has nothing to give back and leaves the weights alone.
  if (_HeldWeights.empty()) return;
  for (int k = 0; k < static_cast<int>(_ActivePoints.size()); ++k) {
    if (!_ActivePoints[k]) continue;
    for (const int s : PointPositions(k)) {
      int array = 0, index = 0;
      if (GetSlidePPC(s, array, index) != kSuccess) continue;
      double& w = _CurrentWeights[WeightOffset(array) + index];
      if (iHold) {
        _HeldWeights[s] = w;
        w = 0.0;
      } else {
        w = _HeldWeights[s];
      }
    }
  }
  // Emptying the store marks the release as done, so a second one cannot overwrite weights
  // computed since.
  if (!iHold) _HeldWeights.clear();
}

int QORAllPinpointConstraintsUV::AddActiveTerms(QORFEMatrix* ioMatrix, double* ioRhs,
                                                QORSingleVarBB* iUBasis, QORSingleVarBB* iVBasis,
                                                QORChangementVariables* iCV) {
  if (!ioMatrix || !ioRhs || !iUBasis || !iVBasis || !iCV || _CurrentWeights.empty())
    return kNotAvailable;
  auto& matrix = static_cast<QORFESparsePPMatrix&>(*ioMatrix);
  const QORFEPPSink sink(matrix);
  const QORFERhs rhs(ioRhs, iUBasis->GetNumberOfVertices(), matrix.GetSizeOfMatrix(), false);
  return WalkActiveTerms(iUBasis, iVBasis, iCV,
                         [&](const QORMathPlatePinpointConstraint& iPPC, double iWeight, double f) {
                           // Unlike FillMatrixSlideUV, the weight is divided by f² here unless the
                           // tolerances already include the scaling. With f = 2 and a weight of 8,
                           // the matrix gets 2 ψψᵀ and the second member 8 · 0.25 · 2 = 4 times ψ
                           // T.
                           const double scale = _ScaledTolerances ? 1.0 : 1.0 / (f * f);
                           QORFEAddOuterProduct(sink, _ValUV, iWeight * scale);
                           double target[3];
                           iPPC.GetTarget().GetCoord(target);
                           rhs.Add(_ValUV, iWeight * scale * f, target);
                         });
}
