// The call-backs of the linear plate solver that concern its constraints: the storage of the
// system, the assembly, weights, tolerance statistics, least squares and errors.

#include <algorithm>
#include <new>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "PlateFE/src/solvers/QORFESolverForms.h"
#include "PlateFE/src/solvers/QORMathPlateFEImp.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// The code of a container whose re-weighting failed; it ends the update.
constexpr int kWeightUpdateFailed = 100;
// The order limit handed to the containers' re-weighting: no limit.
constexpr int kNoOrderLimit = 100;

// Storage codes of the system matrix.
enum Storage : int { kSparseTensor = 0, kSparseLinear = 1, kBand = 2 };

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

// The relative weights of the constraint kinds follow the tolerances from level 1 to 13.
bool WeightsFollowTolerances(int iLevel) {
  return iLevel >= 1 && iLevel <= 13;
}
// Below level 4 only the position pinpoints are tested for activation.
bool ActivatesOnPositionsOnly(int iLevel) {
  return iLevel < 4;
}
// From level 15 the compacted linear-scalar constraints have errors per arc.
bool CompactedScalarsPerArc(int iLevel) {
  return iLevel >= 15;
}

// Three unknowns, x, y and z, per vertex of the tensor grid: 5 by 4 vertices give 60. FillMatrix
// allocates its second members with this length and UpdateMatrix clears the same length, so the
// two must keep using one formula. The bases are read without a test; both callers check them
// first.
int NumberOfUnknowns(QORSingleVarBB* iU, QORSingleVarBB* iV) {
  return 3 * iU->GetNumberOfVertices() * iV->GetNumberOfVertices();
}

// A reset clone of iModel and a zero second member of iSize doubles.
int NewPartialSystem(QORFEMatrix* iModel, int iSize, QORFEMatrix** oM, double** oRhs) {
  *oM = iModel->Clone();
  *oRhs = new (std::nothrow) double[static_cast<size_t>(iSize)]();
  // When only one of the two was obtained it stays in the caller's slot, which owns it; FillMatrix
  // deletes what its slots hold at its next call.
  if (!*oM || !*oRhs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  (*oM)->Reset();
  return kSuccess;
}
}  // namespace

// ---- Storage and assembly --------------------------------------------------------------

int QORMathPlateFEImp::ComputeWhichMatrix(int& oWhich, int& oBand, bool& oCoupled,
                                          int& oBandCoupled, QORSingleVarBB* iU,
                                          QORSingleVarBB* iV) {
  // The answer for pinpoints alone in the linear case: tensor storage, no coupling and a coupled
  // band of -1. The constraint kinds found below change it.
  oWhich = kSparseTensor;
  oBand = -1;
  oCoupled = false;
  oBandCoupled = -1;
  QORChangementVariables* cv = _ChangementVariables.get();
  const bool hasPinpoints = _PPCs && _PPCs->_NbArrays > 0;
  // A missing container and a negative answer both count as -1, so the maxima below need no
  // special case.
  const int b = _PPCs ? std::max(-1, _PPCs->GetBandWidth(iU, iV)) : -1;
  int band = b;
  bool lxyzCompacted = false;
  if (_LXYZs) {
    const int x = _LXYZs->GetBandWidth(iU, iV, cv);
    lxyzCompacted = _LXYZs->_SamePoint != 0;
    // Compacting linear-XYZ constraints next to pinpoints requires equal bands. With b = 3 and x =
    // 5 the compaction is refused and the system goes to band storage.
    if (lxyzCompacted && hasPinpoints && x != b) {
      Trace() << " ****pb refus de compactage de lxyz " << QORendl;
      lxyzCompacted = false;
    }
    // Linear-XYZ constraints rule out the compaction of the linear-scalar ones. This has to come
    // before the linear-scalar branch, which reads the flag.
    _LSCCompacted = 0;
    band = std::max(b, x);
  }
  // A band counted per coordinate becomes three times as wide once x, y and z share one matrix.
  // With a scalar band of 5 and a linear-scalar band of 12, the coupled band is max(12, 15) = 15.
  int coupledBand = 3 * band;
  bool lscCompacted = false;
  if (_LSCs) {
    oCoupled = true;
    coupledBand = std::max(_LSCs->GetBandWidth(iU, iV, cv), 3 * band);
    // Compaction survives only if it was asked for, the level is not 0 and the non-linear mode is
    // off. The decision is written back because FillMatrix and EvalErrorPerArc read it later.
    lscCompacted = _CodeLevel != 0 && _LSCCompacted != 0 && _NonLinearActive == 0;
    _LSCCompacted = lscCompacted ? 1 : 0;
  }
  // Kept for FillCoupledBandMatrix, which needs the width before the multiplication by three.
  _ScalarBand = band;
  oBand = band;
  // Pinpoints alone in the linear case keep the tensor storage, and oBandCoupled stays -1.
  if (!_LSCs && _NonLinearActive == 0 && !_LXYZs) return band < 1 ? kFailure : kSuccess;
  oBandCoupled = coupledBand;
  // Linear storage needs compacted linear-scalar constraints or, when there are none, compacted
  // linear-XYZ ones; other mixes go to the band. The outputs are set even if a band below 1 makes
  // the call fail.
  oWhich = lscCompacted || (!_LSCs && lxyzCompacted) ? kSparseLinear : kBand;
  return band < 1 || coupledBand < 1 ? kFailure : kSuccess;
}

// Builds the coupled system in two parts: terms that are the same for each coordinate go into a
// scalar band matrix, and the linear-scalar terms go straight into the coupled one.
// ComputeWhichMatrix must have run before for the same bases, since _ScalarBand comes from it.
int QORMathPlateFEImp::FillCoupledBandMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU,
                                             QORSingleVarBB* iV) {
  if (!_LSCs || !ioM || !ioRhs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORChangementVariables* cv = _ChangementVariables.get();
  // Pinpoints and linear-XYZ constraints act alike on x, y and z; their codes are not
  // passed on, as a constraint kind without terms answers a failure.
  auto scalarTerms = [&](QORFEBandSymMatrix& ioScalar, double* ioW) {
    QORMathNxNBandSymMatrix* s = ioScalar.GetBandSymMatrix();
    if (_PPCs) _PPCs->FillBandMatrix(s, ioW, iU, iV, cv, 0);
    if (_LXYZs) _LXYZs->FillBandMatrix(s, ioW, iU, iV, cv);
    return kSuccess;
  };
  auto coupledTerms = [&](QORFEMatrix& ioCoupled, double* ioR) {
    _LSCs->FillMatrix(&ioCoupled, ioR, iU, iV, cv);
    return kSuccess;
  };
  return QORFESolverForms::AssembleCoupledBand(*ioM, ioRhs, _ScalarBand, scalarTerms, coupledTerms);
}

// Builds new systems from the layout of iModel, one for each constraint kind present, or a single
// coupled one. A kind that is absent leaves its pair of slots null, so callers must test them. The
// caller owns what is returned.
int QORMathPlateFEImp::FillMatrix(QORFEMatrix* iModel, QORFEMatrix** oM1, double** oRhs1,
                                  QORFEMatrix** oM2, double** oRhs2, QORFEMatrix** oM3,
                                  double** oRhs3, QORSingleVarBB* iU, QORSingleVarBB* iV) {
  if (!iModel || !iU || !iV || !oM1 || !oM2 || !oM3 || !oRhs1 || !oRhs2 || !oRhs3)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The slots are inputs too: on entry each must be null or own an object from new, or an array
  // from new[] for the second members. Nulling them after the delete keeps an early return from
  // leaving dangling pointers.
  for (QORFEMatrix** m : {oM1, oM2, oM3}) {
    delete *m;
    *m = nullptr;
  }
  for (double** b : {oRhs1, oRhs2, oRhs3}) {
    delete[] * b;
    *b = nullptr;
  }
  const int size = NumberOfUnknowns(iU, iV);
  QORChangementVariables* cv = _ChangementVariables.get();
  // Uncompacted linear-scalar constraints tie x, y and z together, so all three kinds go into the
  // first system and the other two pairs stay null.
  if (_LSCs && !_LSCCompacted) {
    if (NewPartialSystem(iModel, size, oM1, oRhs1) != kSuccess) return kFailure;
    return FillCoupledBandMatrix(*oM1, *oRhs1, iU, iV);
  }
  // One partial system per kind, in the order pinpoints, linear-scalar, linear-XYZ.
  int code = kSuccess;
  // The container codes are added up, so a kind that fails does not stop the next ones; only a
  // failed allocation ends the call early, with the systems already built left in their slots.
  if (_PPCs) {
    if (NewPartialSystem(iModel, size, oM1, oRhs1) != kSuccess) return kFailure;
    code += _PPCs->FillMatrix(*oM1, *oRhs1, iU, iV, cv, 0);
  }
  if (_LSCs) {
    if (NewPartialSystem(iModel, size, oM2, oRhs2) != kSuccess) return kFailure;
    code += _LSCs->FillMatrix(*oM2, *oRhs2, iU, iV, cv);
  }
  if (_LXYZs) {
    if (NewPartialSystem(iModel, size, oM3, oRhs3) != kSuccess) return kFailure;
    code += _LXYZs->FillMatrix(*oM3, *oRhs3, iU, iV, cv);
  }
  return code;
}

// Refills an existing system in place, where FillMatrix allocates new ones. Without iForce it does
// so only if a container reports status 1; otherwise the matrix and second member are left as they
// are.
int QORMathPlateFEImp::UpdateMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU,
                                    QORSingleVarBB* iV, int iForce) {
  if (!ioM || !ioRhs || !iU || !iV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // A missing container is given -1, so a status other than -1 also proves that its pointer is not
  // null. The fill lambdas below rely on this.
  const int p = _PPCs ? _PPCs->GetUpdateStatus() : -1;
  const int l = _LSCs ? _LSCs->GetUpdateStatus() : -1;
  const int x = _LXYZs ? _LXYZs->GetUpdateStatus() : -1;
  if (p == -1 && l == -1 && x == -1) return kFailure;
  const bool scalarsLoaded = l != -1;
  // Linear-scalar constraints may add to an earlier matrix only in linear storage. The flag is
  // changed before the early return below, so it stays off even when nothing is refilled.
  if (scalarsLoaded && ioM->GetMatrixType() != kSparseLinear) SetAccumulateInMatrix(false);
  if (!iForce && p != 1 && l != 1 && x != 1) {
    if (p == 2 || l == 2 || x == 2)
      Trace() << "PlateFE Mise a jour du second membre uniquement !! " << QORendl;
    return kSuccess;
  }
  // With accumulation on, the new terms are added to those already there. Otherwise matrix and
  // second member are cleared together; clearing just one would leave them describing different
  // sets of terms.
  if (!_AccumulateInMatrix) {
    ioM->Reset();
    std::fill(ioRhs, ioRhs + NumberOfUnknowns(iU, iV), 0.0);
  }
  QORChangementVariables* cv = _ChangementVariables.get();
  auto pinpoints = [&] { return p != -1 ? _PPCs->FillMatrix(ioM, ioRhs, iU, iV, cv, 0) : 0; };
  auto linearXYZ = [&] { return x != -1 ? _LXYZs->FillMatrix(ioM, ioRhs, iU, iV, cv) : 0; };
  auto linearScalar = [&] { return l != -1 ? _LSCs->FillMatrix(ioM, ioRhs, iU, iV, cv) : 0; };
  // The storage type must be one chosen by ComputeWhichMatrix for the same constraints, as it
  // decides which kinds are filled at all.
  switch (ioM->GetMatrixType()) {
    case kSparseTensor:
      // Tensor storage is chosen only when pinpoints are the sole kind, so nothing else has to be
      // added.
      return pinpoints();
    case kSparseLinear:
      // The language does not fix the order in which the operands of + are evaluated, so no fill
      // may depend on another having run first.
      return pinpoints() + linearXYZ() + linearScalar();
    case kBand:
      // Accumulation was switched off above for this case, so the coupled assembly starts from a
      // cleared system.
      if (scalarsLoaded) return FillCoupledBandMatrix(ioM, ioRhs, iU, iV);
      return pinpoints() + linearXYZ();
    default:
      return kFailure;
  }
}

// The flag is held here and in each container, and the copies must agree: UpdateMatrix decides
// from this one whether to clear. Setting it anywhere else would let them drift apart. The return
// value is just the argument.
bool QORMathPlateFEImp::SetAccumulateInMatrix(bool iOn) {
  _AccumulateInMatrix = iOn ? 1 : 0;
  if (_PPCs) _PPCs->_AccumulateInMatrix = _AccumulateInMatrix;
  if (_LXYZs) _LXYZs->_AccumulateInMatrix = _AccumulateInMatrix;
  if (_LSCs) _LSCs->_AccumulateInMatrix = _AccumulateInMatrix;
  return iOn;
}

// ---- Weights and statistics ------------------------------------------------------------

int QORMathPlateFEImp::InitWeights(double iWeight, bool iUniform) {
  // New weights make the terms already summed in the matrix out of date, so the next UpdateMatrix
  // must start from zero.
  SetAccumulateInMatrix(false);
  QORChangementVariables* cv = _ChangementVariables.get();
  // Each kind gets the common weight times its own relative weight, as last set by
  // GetToleranceStats: iWeight = 10 with _WeightLSC = 0.5 gives 5. GetToleranceStats therefore has
  // to be called first for the balance to count.
  if (_PPCs) _PPCs->InitWeights(iWeight * _WeightPPC, cv, iUniform);
  if (_LXYZs) _LXYZs->InitWeights(iWeight * _WeightLXYZ, cv, iUniform);
  if (_LSCs) _LSCs->InitWeights(iWeight * _WeightLSC, cv, iUniform);
  return kSuccess;
}

namespace {
// What one container says of its tolerances.
struct KindStats {
  // The zero defaults let a kind without a container drop out of the sums and the weighted means
  // without a test.
  double squareSum = 0.0;
  double mean = 0.0;
  double minimum = 0.0;
  int count = 0;
  int nbLarge = 0;
  int code = kSuccess;
};
}  // namespace

// Gathers the tolerances of the three kinds and derives the relative weights that InitWeights
// later applies. The results go both to the outputs and to the member weights.
int QORMathPlateFEImp::GetToleranceStats(double& oTolMean, double& oTolMin, int& oNbConstraint,
                                         double& oSum, double& oW1, double& oW2, double& oW3,
                                         int& oNb) {
  oTolMean = 1.0;
  oTolMin = 1e25;
  oNbConstraint = 0;
  oSum = 0.0;
  oW1 = oW2 = oW3 = 1.0;
  oNb = 0;
  // Reset first, so that the early return for no constraints leaves neutral weights and not those
  // of an earlier call.
  _WeightPPC = _WeightLSC = _WeightLXYZ = 1.0;
  QORChangementVariables* cv = _ChangementVariables.get();
  KindStats p, l, x;
  if (_PPCs)
    p.code =
        _PPCs->ComputeToleranceStats(p.squareSum, p.mean, p.minimum, p.count, cv, p.nbLarge, false);
  if (_LSCs)
    l.code = _LSCs->ComputeToleranceStats(l.squareSum, l.mean, l.minimum, l.count, cv, l.nbLarge);
  if (_LXYZs)
    x.code = _LXYZs->ComputeToleranceStats(x.squareSum, x.mean, x.minimum, x.count, cv, x.nbLarge);
  int code = p.code + l.code + x.code;
  oSum = p.squareSum + l.squareSum + x.squareSum;
  oNb = p.nbLarge + l.nbLarge + x.nbLarge;
  const int n = p.count + l.count + x.count;
  // The first group: pinpoints, with the linear-XYZ constraints when there are any.
  double m1 = p.mean, t1 = p.minimum;
  // The mean is weighted by the counts: 3 pinpoints of mean 0.1 and 1 linear-XYZ constraint of
  // mean 0.5 give 0.8 / 4 = 0.2. The test also keeps the divisor above zero.
  if (x.count > 0) {
    m1 = (p.count * p.mean + x.count * x.mean) / (p.count + x.count);
    t1 = m1;
  }
  // Must stay ahead of the division by n. oSum and oNb are already set here, while the mean and
  // the minimum keep their starting values.
  if (n < 1) return SurfGeoErrorMessg(" NbConstraint<1 ", kFailure, QOR_HERE);
  const double meanAll = (p.count * p.mean + l.count * l.mean + x.count * x.mean) / n;
  if (WeightsFollowTolerances(_CodeLevel)) {
    const double m3 = l.mean;
    // The group with the larger mean tolerance gets weight 1 and the other the ratio of the means.
    // With m1 = 0.01 and m3 = 0.04, m is 0.04, oW1 is 0.25 and oW2 is 1.
    double m = std::max(m1, m3);
    oTolMin = m1 > m3 ? t1 : l.minimum;
    // Keeps the divisions below away from a zero or tiny mean. The raised code tells the caller
    // that the floor was used, but the results are still filled in.
    if (m < QORGetDefaultTolerance()->GetEpsilon()) {
      m = QORGetDefaultTolerance()->GetEpsilon();
      ++code;
    }
    oW1 = std::min(1.0, m1 / m);
    oW2 = std::min(1.0, m3 / m);
    // Linear-XYZ constraints belong to the first group and share its weight; without any, the
    // weight is 0.
    oW3 = x.count > 0 ? oW1 : 0.0;
    oTolMean = m;
  } else {
    // At the other levels the three weights stay at 1 and the mean is taken over all constraints,
    // weighted by their counts.
    oTolMean = meanAll;
    oTolMin = t1;
  }
  oNbConstraint = n;
  _WeightPPC = oW1;
  _WeightLSC = oW2;
  _WeightLXYZ = oW3;
  return code;
}

// Makes the same container calls as GetToleranceStats but keeps just the sums of squares, so the
// relative weights stay untouched.
int QORMathPlateFEImp::ComputeLeastSquares(double& oValue) {
  oValue = 0.0;
  QORChangementVariables* cv = _ChangementVariables.get();
  KindStats p, l, x;
  int code = kSuccess;
  if (_PPCs)
    code +=
        _PPCs->ComputeToleranceStats(p.squareSum, p.mean, p.minimum, p.count, cv, p.nbLarge, false);
  if (_LSCs)
    code += _LSCs->ComputeToleranceStats(l.squareSum, l.mean, l.minimum, l.count, cv, l.nbLarge);
  if (_LXYZs)
    code += _LXYZs->ComputeToleranceStats(x.squareSum, x.mean, x.minimum, x.count, cv, x.nbLarge);
  oValue = p.squareSum + l.squareSum + x.squareSum;
  return code;
}

// Sums the pinpoint and linear-scalar parts, both measured on the current _InitFX, _InitFY and
// _InitFZ. The linear-XYZ constraints have no share in the value.
int QORMathPlateFEImp::ComputeLinearLeastSquares(double& oValue, bool iFlag) {
  oValue = 0.0;
  QORChangementVariables* cv = _ChangementVariables.get();
  int code = kSuccess;
  double p = 0.0, l = 0.0;
  if (_PPCs)
    code += _PPCs->ComputeLeastSquares(p, cv, _InitFX.get(), _InitFY.get(), _InitFZ.get(), iFlag);
  if (_LSCs)
    code += _LSCs->ComputeLeastSquares(l, cv, _InitFX.get(), _InitFY.get(), _InitFZ.get(), iFlag);
  oValue = p + l;
  return code;
}

// Re-weights each kind against the current solution functions and reports the largest ratio met. A
// failure ends the call at once: containers already treated keep their new weights, later ones are
// not touched.
int QORMathPlateFEImp::UpdateWeights(double& oRatioMax, int& oStatus1, int& oStatus2, int& oStatus3,
                                     int& ioOrder, QORPlateFELocalRelax* ioRelax) {
  oRatioMax = 0.0;
  oStatus1 = oStatus2 = oStatus3 = 0;
  // The value passed in is overwritten; the same variable is then handed to each container in
  // turn.
  ioOrder = kNoOrderLimit;
  QORChangementVariables* cv = _ChangementVariables.get();
  const QORMathFunctionXY *fx = _InitFX.get(), *fy = _InitFY.get(), *fz = _InitFZ.get();
  // Pinpoints, then linear-XYZ, then linear-scalar; the statuses are pinpoint,
  // linear-scalar, linear-XYZ. Each container's ratio is read after its call has set it.
  auto weigh = [&](int iStatus, double iRatio, int& oStatus) {
    // Stored before the failure test, so the caller can see from the statuses which container
    // failed. The ratio of a failed one is left out of the maximum.
    oStatus = iStatus;
    if (iStatus == kWeightUpdateFailed) return false;
    oRatioMax = std::max(oRatioMax, iRatio);
    return true;
  };
  if (_PPCs) {
    double r = 0.0;
    const int status = _PPCs->UpdateWeights(fx, fy, fz, cv, ioOrder, r, kNoOrderLimit, ioRelax);
    if (!weigh(status, r, oStatus1)) return kWeightUpdateFailed;
  }
  if (_LXYZs) {
    double r = 0.0;
    const int status = _LXYZs->UpdateWeights(fx, fy, fz, cv, ioOrder, r, kNoOrderLimit, ioRelax);
    if (!weigh(status, r, oStatus3)) return kWeightUpdateFailed;
  }
  if (_LSCs) {
    double r = 0.0;
    const int status = _LSCs->UpdateWeights(fx, fy, fz, cv, ioOrder, r, kNoOrderLimit);
    if (!weigh(status, r, oStatus2)) return kWeightUpdateFailed;
  }
  return kSuccess;
}

// Without pinpoints the ratio is 0 and the call still succeeds.
int QORMathPlateFEImp::EvalLevelRatios(double& oRatio) {
  oRatio = 0.0;
  if (_PPCs)
    oRatio = _PPCs->EvalLevelRatios(_InitFX.get(), _InitFY.get(), _InitFZ.get(),
                                    _ChangementVariables.get());
  return kSuccess;
}

// Fails when there are no pinpoints. Below level 4 iMaxOrder is ignored: at level 3 a request for
// order 2 still tests order 0 alone.
int QORMathPlateFEImp::ActivateViolatedArrays(int iMaxOrder, QORPlateFELocalRelax* ioRelax) {
  if (!_PPCs) return kFailure;
  const int order = ActivatesOnPositionsOnly(_CodeLevel) ? 0 : iMaxOrder;
  return _PPCs->ActivateViolatedArrays(_InitFX.get(), _InitFY.get(), _InitFZ.get(),
                                       _ChangementVariables.get(), order, ioRelax);
}

// False without pinpoints, with a warning and not an error, so a loop on this call simply ends.
bool QORMathPlateFEImp::ActivateNextLevel() {
  if (!_PPCs) {
    staticWarningPtrNULL(QOR_HERE);
    return false;
  }
  return _PPCs->ActivateNextLevel();
}

void QORMathPlateFEImp::SetGlobalPPCWeight(double iWeight) {
  if (_PPCs) _PPCs->SetGlobalWeight(iWeight);
}

// The ratio goes to pinpoints and linear-XYZ constraints; linear-scalar ones do not receive it.
void QORMathPlateFEImp::SetRatio(double iRatio) {
  if (_PPCs) _PPCs->SetRatio(iRatio);
  if (_LXYZs) _LXYZs->SetRatio(iRatio);
}

// Null without pinpoints, so the caller must test the pointer before reading it.
const double* QORMathPlateFEImp::GetRatioStatistics(bool iPrint) {
  return _PPCs ? _PPCs->GetRatioStatistics(iPrint) : nullptr;
}

// Without pinpoints the answer is 1.0.
double QORMathPlateFEImp::GetPercent() {
  return _PPCs ? _PPCs->GetPercent() : 1.0;
}

// ---- Errors ----------------------------------------------------------------------------

int QORMathPlateFEImp::AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                           double& oSum, bool iFlag, double* ioRatioMax) {
  oSum = 0.0;
  // The containers add to the cuttings' weights, so these are cleared once here, before the first
  // kind; a reset between kinds would lose the earlier errors.
  if (ioCutU) ioCutU->ResetWeights();
  if (ioCutV) ioCutV->ResetWeights();
  QORChangementVariables* cv = _ChangementVariables.get();
  const QORMathFunctionXY *fx = _InitFX.get(), *fy = _InitFY.get(), *fz = _InitFZ.get();
  // Only the low byte counts: 0x100 gives false, 0x101 gives true. Other tests in the solver look
  // at the whole value of _NonLinearActive.
  const bool squaredRatio = (_NonLinearActive & 0xFF) != 0;
  double maxP = 0.0, maxX = 0.0;
  // Each kind answers the error it added; a negative answer is its failure, which ends the
  // call before the next kind adds anything.
  double total = 0.0;
  auto add = [&total](double iAdded) {
    if (iAdded < 0.0) return false;
    total += iAdded;
    return true;
  };
  if (_PPCs && !add(_PPCs->AddErrorsToCuttings(cv, fx, fy, fz, ioCutU, ioCutV, maxP, squaredRatio,
                                               nullptr, iFlag ? 1 : 0)))
    return kFailure;
  if (_LXYZs && !add(_LXYZs->AddErrorsToCuttings(cv, fx, fy, fz, ioCutU, ioCutV, iFlag, maxX)))
    return kFailure;
  if (_LSCs && !add(_LSCs->AddErrorsToCuttings(cv, fx, fy, fz, ioCutU, ioCutV, iFlag)))
    return kFailure;
  // Written only once all kinds have succeeded, so a failed call leaves oSum at 0. The cuttings,
  // however, then keep what was added before the failure.
  oSum = total;
  QORFESolverForms::SpreadUniformShare(ioCutU);
  QORFESolverForms::SpreadUniformShare(ioCutV);
  // Linear-scalar constraints give no ratio, so the maximum covers the other two kinds and is
  // never below 0.
  if (ioRatioMax) *ioRatioMax = std::max({0.0, maxP, maxX});
  return kSuccess;
}

// Collects the errors arc by arc in one direction, U for iDir 1 and V for any other value, then
// sums them in ioEQ. The caller provides the arrays; they are not allocated or cleared in this
// method. On failure ioEQ and oRatioMax stay 0.
int QORMathPlateFEImp::EvalErrorPerArc(int iDir, QORPlateFECutting* ioCut, double** ioErrPerArc,
                                       double** ioRatioPerArc, double& ioEQ, double* oRatioMax) {
  ioEQ = 0.0;
  if (oRatioMax) *oRatioMax = 0.0;
  QORDmxNurbsBipar* delta = DeltaSurface();
  if (!delta || !ioErrPerArc || !*ioErrPerArc) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const QORKnotVector* knotsU = delta->GetKnotVectorU();
  const QORKnotVector* knotsV = delta->GetKnotVectorV();
  if (ioCut) ioCut->ResetWeights();
  const bool inU = iDir == 1;
  double* err = *ioErrPerArc;
  double* second = ioRatioPerArc ? *ioRatioPerArc : nullptr;
  QORChangementVariables* cv = _ChangementVariables.get();
  const QORMathFunctionXY *fx = _InitFX.get(), *fy = _InitFY.get(), *fz = _InitFZ.get();
  double worst = 0.0;
  auto keepWorst = [&worst](double iRatio) { worst = std::max(worst, iRatio); };
  // Pinpoints and linear-XYZ constraints add to the arcs of one direction alone.
  auto addErrors = [&](auto& iContainer) {
    // The containers take one set of arguments per direction; a null set marks the direction that
    // is not wanted. A negative sum is a failure, although the ratio has been noted by then.
    double r = 0.0;
    const double s = iContainer.EvalErrorPerArc(cv, fx, fy, fz, knotsU, knotsV, inU ? err : nullptr,
                                                inU ? nullptr : err, inU ? second : nullptr,
                                                inU ? nullptr : second, inU ? ioCut : nullptr,
                                                inU ? nullptr : ioCut, r);
    keepWorst(r);
    return s >= 0.0;
  };
  if (_PPCs && !addErrors(*_PPCs)) return kFailure;
  if (_LXYZs && !addErrors(*_LXYZs)) return kFailure;
  const QORKnotVector* knots = inU ? knotsU : knotsV;
  // Linear-scalar constraints take part only when compacted and from level 15. Their call differs
  // from the others: it takes the direction as 1 or 2 and a single knot vector.
  if (CompactedScalarsPerArc(_CodeLevel) && _LSCs && _LSCCompacted) {
    double r = 0.0;
    const double s =
        _LSCs->EvalErrorPerArc(cv, fx, fy, fz, inU ? 1 : 2, knots, err, second, ioCut, r);
    if (s < 0.0) return kFailure;
    keepWorst(r);
  }
  if (oRatioMax) *oRatioMax = worst;
  // One arc lies between two consecutive knots, so 6 knots read err[0] to err[4]. The caller's
  // array must have at least that many entries.
  for (int k = 0; k < knots->GetNumberOfKnots() - 1; ++k) ioEQ += err[k];
  return kSuccess;
}

// ---- Orders ----------------------------------------------------------------------------

int QORMathPlateFEImp::GetMaxOrders(int& oU, int& oV) {
  oU = oV = -1;
  QORChangementVariables* cv = _ChangementVariables.get();
  if (!cv) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // An empty pinpoint container must not count, so that -1 keeps meaning that no constraint sets
  // an order. The other two kinds are asked whenever they exist.
  if (_PPCs && _PPCs->_NbArrays > 0) {
    oU = std::max(oU, _PPCs->GetMaxOrderU(cv));
    oV = std::max(oV, _PPCs->GetMaxOrderV(cv));
  }
  if (_LSCs) {
    oU = std::max(oU, _LSCs->GetMaxOrderU(cv));
    oV = std::max(oV, _LSCs->GetMaxOrderV(cv));
  }
  if (_LXYZs) {
    oU = std::max(oU, _LXYZs->GetMaxOrderU(cv));
    oV = std::max(oV, _LXYZs->GetMaxOrderV(cv));
  }
  return kSuccess;
}

// Works like GetMaxOrders but returns a single order. Here -1 means either no constraints or no
// change of variables yet, and the caller cannot tell the two apart.
int QORMathPlateFEImp::GetMaxTotalOrder() {
  QORChangementVariables* cv = _ChangementVariables.get();
  if (!cv) return -1;
  int order = -1;
  if (_PPCs && _PPCs->_NbArrays > 0) order = std::max(order, _PPCs->GetMaxTotalOrder(cv));
  if (_LSCs) order = std::max(order, _LSCs->GetMaxTotalOrder(cv));
  if (_LXYZs) order = std::max(order, _LXYZs->GetMaxTotalOrder(cv));
  return order;
}
