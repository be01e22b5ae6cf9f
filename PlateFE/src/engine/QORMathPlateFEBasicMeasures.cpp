/*
 * Measures a solved plate: its least-squares error, its energy and error per knot arc, and what a
 * refinement gained. VerifMesure drives the per-arc part: the error comes from _Func, then
 * EvalMeasure1D or EvalMeasure2D maps each arc through the change of variables and sums element
 * matrices against the poles in _Solution, so a solution must exist first. EvalLeastSquares works
 * from the assembled systems or falls back on the errors held by _Func. CompareList and
 * ChooseCutDirections use just their arguments, members aside from the code level, to decide which
 * new knots are worth keeping and which direction to cut.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathNxNFullSymMatrix.h"
#include "math/QORMathPoint.h"

using namespace QORPlateFEEngine;

namespace {
// Floor of the uniform weight, so that a cutting whose total weight is zero still receives a
// positive one.
constexpr double kMinimalUniformWeight = 1e-9;
constexpr double kArcInset = 1e-6;          // of the interval, to find its first and last arcs
constexpr double kMeasureMismatch = 0.001;  // relative gap reported by the verbose trace
// The two gains are fractions of the total measure. Below the first a split is useless outright;
// between the first and the second, CompareList asks for further evidence.
constexpr double kUselessGain = 0.0024900000000000005;
constexpr double kSmallGain = 0.01;
constexpr double kRatioUseful = 0.9;
constexpr double kEnergyKept = 0.483025;

// Takes the addresses of the caller's pointers so that they end up null; a second call on the same
// three is then harmless, which the failure paths of VerifMesure rely on.
void FreeArrays(double** a, double** b, double** c) {
  for (double** p : {a, b, c}) {
    delete[] * p;
    *p = nullptr;
  }
}

// The energy of each arc into oPerArc and the sum of the non-negative ones into oSum; gives
// the number of negative measures.
template <class Measure>
int SumOverArcs(int iArcs, double* oPerArc, double& oSum, Measure&& iMeasure) {
  // A negative measure is still stored for its arc, but it is counted instead of lowering the sum.
  oSum = 0.0;
  int negative = 0;
  for (int k = 0; k < iArcs; ++k) {
    const double m = iMeasure(k);
    oPerArc[k] = m;
    if (m < 0.0) {
      ++negative;
    } else {
      oSum += m;
    }
  }
  return negative;
}
}  // namespace

bool QORMathPlateFEBasic::IsAccepted(bool iFlag) {
  return iFlag;
}

// Replaces the caller's three arrays with new ones of one entry per arc in iDir; the caller owns
// them afterwards. A failure past the arc check leaves all three null. iEE and iEQ are the values
// already known, compared with the recomputed ones for the trace alone: a mismatch does not change
// the status.
int QORMathPlateFEBasic::VerifMesure(double iEE, double iEQ, int iDir, double** ioErrPerArc,
                                     double** ioEnergyPerArc, double** ioRatioPerArc,
                                     QORPlateFECutting* ioCut, double* oRatioMax) {
  int nKnots = 0;
  _Func->GetDeltaKnots(iDir, nKnots);
  const int arcs = nKnots - 1;
  // Fewer than two knots leave no arc to measure. This exit comes before the release, so the
  // caller's arrays stay as they were.
  if (arcs < 1) return kFailure;

  FreeArrays(ioErrPerArc, ioEnergyPerArc, ioRatioPerArc);
  *ioErrPerArc = new (std::nothrow) double[arcs]();
  *ioEnergyPerArc = new (std::nothrow) double[arcs]();
  if (!*ioErrPerArc || !*ioEnergyPerArc) {
    FreeArrays(ioErrPerArc, ioEnergyPerArc, ioRatioPerArc);
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  // Without the filter or a very high code level the ratio pointer stays null, and EvalErrorPerArc
  // receives it that way.
  if (_FilterOfCuttingByRatio || _CodeLevel > 999)
    *ioRatioPerArc = new (std::nothrow) double[arcs]();

  double eq = kNoValue;
  if (_Func->EvalErrorPerArc(iDir, ioCut, ioErrPerArc, ioRatioPerArc, eq, oRatioMax)) {
    FreeArrays(ioErrPerArc, ioEnergyPerArc, ioRatioPerArc);
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  if (ioCut && !(_WeightOnEnergy && _CodeLevel > 6)) {
    ioCut->AddUniformWeight(std::max(kMinimalUniformWeight, ioCut->GetTotalWeight()));
  }
  const double eqBis = std::sqrt(eq / 2.0);
  if (_Verbose && std::fabs(eqBis - iEQ) > kMeasureMismatch * iEQ) {
    Trace() << "Verif mesure  EQBis:" << eqBis << " , " << (iEQ - eqBis) << QORendl;
  }
  double sum = 0.0;
  const int r =
      _BasisV ? EvalMeasure2D(iDir, ioEnergyPerArc, sum) : EvalMeasure1D(ioEnergyPerArc, sum);
  // For a curve this is also non-zero when a single arc has a negative measure; for a surface it
  // reports missing input only.
  if (r) {
    FreeArrays(ioErrPerArc, ioEnergyPerArc, ioRatioPerArc);
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  // The energy is halved from level 3 on, the same split that CompareList makes when it combines
  // energy and error.
  const double eeBis = _CodeLevel > 2 ? std::sqrt(sum / 2.0) : std::sqrt(sum);
  if (_Verbose && std::fabs(eeBis - iEE) > kMeasureMismatch * iEE) {
    Trace() << "Warning Verif mesure  EEBis:" << eeBis << " , " << (iEE - eeBis) << QORendl;
  }
  return kSuccess;
}

int QORMathPlateFEBasic::EvalMeasure1D(double** ioEnergyPerArc, double& oSum) {
  // Set before the checks, so an early exit leaves a recognisable value instead of a plausible
  // sum.
  oSum = kUnset;
  if (!_BasisU || !ioEnergyPerArc || !*ioEnergyPerArc)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORChangementVariables* cv = _Func->GetChangementVariables();
  int n = 0;
  const double* t = _Func->GetDeltaKnots(1, n);
  if (!cv || !t) return staticErrorPtrNULL(QOR_HERE, kFailure);
  int failedScalings = 0;
  const int negative = SumOverArcs(n - 1, *ioEnergyPerArc, oSum, [&](int k) {
    double a = t[k], b = t[k + 1];
    failedScalings += cv->ScaleParameter(a) + cv->ScaleParameter(b);
    return EnergyOnParameterInterval(a, b);
  });
  // A curve arc with a negative measure fails the measure.
  return negative + failedScalings;
}

// Direction 1 cuts the domain into bands along U, any other value into bands along V. With U knots
// 0, 1, 2 and V knots from 0 to 3, the second U arc is the box from (1, 0) to (2, 3) before
// scaling.
int QORMathPlateFEBasic::EvalMeasure2D(int iDir, double** ioEnergyPerArc, double& oSum) {
  oSum = kUnset;
  if (!_BasisU || !_BasisV || !ioEnergyPerArc || !*ioEnergyPerArc) {
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  QORChangementVariables* cv = _Func->GetChangementVariables();
  int nU = 0, nV = 0;
  const double* tU = _Func->GetDeltaKnots(1, nU);
  const double* tV = _Func->GetDeltaKnots(2, nV);
  if (!cv || !tU || !tV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const bool alongU = iDir == 1;
  const double* t = alongU ? tU : tV;
  const int n = alongU ? nU : nV;
  // Along one direction an arc is a band of the whole other direction; a band with a negative
  // measure is only left out of the sum.
  SumOverArcs(n - 1, *ioEnergyPerArc, oSum, [&](int k) {
    QORMathPoint2D p0 = alongU ? QORMathPoint2D(t[k], tV[0]) : QORMathPoint2D(tU[0], t[k]);
    QORMathPoint2D p1 =
        alongU ? QORMathPoint2D(t[k + 1], tV[nV - 1]) : QORMathPoint2D(tU[nU - 1], t[k + 1]);
    cv->ScalePoint2D(p0);
    cv->ScalePoint2D(p1);
    return EnergyOnParameterBox(p0, p1);
  });
  return kSuccess;
}

namespace {
// Arcs covered by [a, b], kept inside so that an end on a knot does not reach the next arc.
void CoveredArcs(const QORSingleVarBB& iBasis, double a, double b, int& oFirst, int& oLast) {
  const QORKnotVector* kv = iBasis.GetKnotVector();
  // With basis knots 0, 1, 2 and the interval [0, 1], the searches run at 0.000001 and 0.999999
  // and both find the first arc.
  oFirst = kv->SearchArcFromParameter(a + kArcInset * (b - a));
  oLast = kv->SearchArcFromParameter(b - kArcInset * (b - a));
}

// Σ over x, y, z of max(0, P'MP) for the poles of one element.
double ElementEnergy(const QORMathNxNFullSymMatrix& iM, const double* iSol, int iN,
                     const std::vector<int>& iVertices, std::vector<double>& ioP) {
  double e = 0.0;
  for (int c = 0; c < 3; ++c) {
    // The solution holds all x values, then all y, then all z: with iN = 10, vertex 3 has its z at
    // index 23. ioP is scratch space, overwritten for each coordinate, and needs at least as many
    // entries as iVertices.
    for (size_t r = 0; r < iVertices.size(); ++r) ioP[r] = iSol[c * iN + iVertices[r]];
    // Clamped per coordinate, so a negative form in one cannot cancel energy in another. Sums
    // built from it are therefore non-negative.
    e += std::max(0.0, iM.QuadraticForm(ioP.data()));
  }
  return e;
}
}  // namespace

// Adds up whole basis arcs: the local matrix depends on the arc and not on a and b, so an interval
// ending inside an arc counts that arc in full. The -1.0 of a missing basis, energy or solution
// cannot be mistaken for a real energy, and SumOverArcs counts it as negative.
double QORMathPlateFEBasic::EnergyOnParameterInterval(double a, double b) {
  if (!_BasisU || !_Energy || _Solution.empty()) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -1.0;
  }
  int first = 0, last = 0;
  CoveredArcs(*_BasisU, a, b, first, last);
  const int order = _BasisU->GetDegree() + 1;
  const int n = NumberOfVertices();
  QORMathNxNFullSymMatrix m(order);
  std::vector<int> vertices(order);
  std::vector<double> p(order);
  double e = 0.0;
  for (int arc = first; arc <= last; ++arc) {
    _Energy->FillLocalMatrix(_BasisU, nullptr, arc, 1, &m);
    // Vertex numbers of the knot vector start at 1, indices into the solution at 0.
    const int v0 = _BasisU->GetKnotVector()->FirstVertexForOneArc(arc) - 1;
    for (int r = 0; r < order; ++r) vertices[r] = v0 + r;
    e += ElementEnergy(m, _Solution.data(), n, vertices, p);
  }
  return e;
}

double QORMathPlateFEBasic::EnergyOnParameterBox(const QORMathPoint2D& p0,
                                                 const QORMathPoint2D& p1) {
  if (!_BasisU || !_BasisV || !_Energy || _Solution.empty()) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -1.0;
  }
  int firstU = 0, lastU = 0, firstV = 0, lastV = 0;
  CoveredArcs(*_BasisU, p0.GetX(), p1.GetX(), firstU, lastU);
  CoveredArcs(*_BasisV, p0.GetY(), p1.GetY(), firstV, lastV);
  const int orderU = _BasisU->GetDegree() + 1, orderV = _BasisV->GetDegree() + 1;
  const int nu = _BasisU->GetNumberOfVertices();
  const int n = NumberOfVertices();
  QORMathNxNFullSymMatrix m(orderU * orderV);
  std::vector<int> vertices(static_cast<size_t>(orderU * orderV));
  std::vector<double> p(vertices.size());
  double e = 0.0;
  for (int arcV = firstV; arcV <= lastV; ++arcV) {
    const int v0 = _BasisV->GetKnotVector()->FirstVertexForOneArc(arcV) - 1;
    for (int arcU = firstU; arcU <= lastU; ++arcU) {
      _Energy->FillLocalMatrix(_BasisU, _BasisV, arcU, arcV, &m);
      const int u0 = _BasisU->GetKnotVector()->FirstVertexForOneArc(arcU) - 1;
      for (int b = 0; b < orderV; ++b) {
        // U runs fastest, both in the element and in the net. With nu = 5, orderU = 4, u0 = 1 and
        // v0 = 2, the local pole a = 1, b = 1 is entry 5 and refers to vertex 3 * 5 + 1 + 1 = 17.
        for (int a = 0; a < orderU; ++a) vertices[b * orderU + a] = (v0 + b) * nu + u0 + a;
      }
      e += ElementEnergy(m, _Solution.data(), n, vertices, p);
    }
  }
  return e;
}

double QORMathPlateFEBasic::LeastSquaresFromErrors() {
  double v = kLeastSquaresFailed;
  // Like kLeastSquaresFailed this is negative, while a successful result is at least zero.
  if (_Func->AddErrorsToCuttings(nullptr, nullptr, v, false, nullptr)) return -666.0;
  double x = v / 2.0;
  // The weight applies only outside the combined systems and when it is not negligible against the
  // squared scale. For v = 8 and a weight of 0.25 the result is sqrt(4 * 0.25) = 1.
  if (!_CombinedSystems && _Phase1Weight > 1e-16 * _Scale * _Scale) x *= _Phase1Weight;
  if (x < 0.0) {
    if (_Verbose) Trace() << " \\\\|||||||||||| Moindre carre negatifs : " << 0.0 << QORendl;
    x = 0.0;
  }
  return std::sqrt(x);
}

// Evaluates the quadratic functional s'Ms/2 - b's + c at the current solution and gives its square
// root. A matrix without its right-hand side, or the reverse, is ignored.
double QORMathPlateFEBasic::EvalLeastSquares(QORFEMatrix* iM1, const double* iB1, double iC,
                                             QORFEMatrix* iM2, const double* iB2, QORFEMatrix* iM3,
                                             const double* iB3) {
  // The sum of the given pairs only: any kind of constraint may be absent.
  struct Pair {
    QORFEMatrix* m;
    const double* b;
  };
  std::vector<Pair> given;
  for (const Pair& p : {Pair{iM1, iB1}, Pair{iM2, iB2}, Pair{iM3, iB3}}) {
    if (p.m && p.b) given.push_back(p);
  }
  if (!_BasisU || given.empty() || _Solution.empty()) {
    staticWarningPtrNULL(QOR_HERE);
    return kLeastSquaresFailed;
  }
  // With a constant near 1e13 neighbouring doubles are about 0.002 apart, so a small error left
  // after the subtraction would be lost; summing the errors directly avoids that difference.
  if (_PercentPinpoints || (_CodeLevel == 4 && (_NbConstraints < 6 || iC > 1e13))) {
    return LeastSquaresFromErrors();
  }
  std::unique_ptr<QORFEMatrix> sum;
  std::vector<double> rhs;
  QORFEMatrix* m = given[0].m;
  const double* b = given[0].b;
  const size_t size = _Solution.size();
  if (given.size() > 1) {
    // The sum goes into a clone because Add changes its target and the given matrices belong to
    // the caller. A single pair is used in place, without a copy.
    sum.reset(m->Clone());
    if (!sum) {
      staticWarningPtrNULL(QOR_HERE);
      return kLeastSquaresFailed;
    }
    rhs.assign(b, b + size);
    int r = 0;
    for (size_t k = 1; k < given.size() && r == 0; ++k) {
      r = sum->Add(given[k].m);
      for (size_t q = 0; q < size; ++q) rhs[q] += given[k].b[q];
    }
    m = sum.get();
    b = rhs.data();
  }
  // q = M s, on the interleaved vector for a coupled system, else on each third.
  const double* s = _CoupledXYZ ? _CoupledWork.data() : _Solution.data();
  std::vector<double> q(size, 0.0);
  int failed = 0;
  if (_CoupledXYZ) {
    failed = m->MultiplyVector(s, q.data());
  } else {
    const size_t n = size / 3;
    for (int c = 0; c < 3; ++c) failed += m->MultiplyVector(s + c * n, q.data() + c * n);
  }
  if (failed) return kLeastSquaresFailed;
  double x = iC;
  // One unknown with M = 2, b = 2, c = 5 and s = 1 gives q = 2 and x = 5 + (1 - 2) * 1 = 4, hence
  // an error of 2.
  for (size_t i = 0; i < size; ++i) x += (q[i] / 2.0 - b[i]) * s[i];
  if (x < 0.0) {
    if (_Verbose) Trace() << " \\\\|||||||||||| Moindre carre negatifs : " << 0.0 << QORendl;
    x = 0.0;
  }
  return std::sqrt(x);
}

// Compares each old arc with the new arcs that replaced it. oRemoved receives the indices in
// iNewKnots of the knots not worth keeping, and the two lists receive the measures of the arcs
// that remain once those are removed. Both knot lists must increase, and each old knot must
// reappear among the new ones. A result of 0 means nothing to remove or a failure.
int QORMathPlateFEBasic::CompareList(int iNbOld, int iNbNew, const double* iOldKnots,
                                     const double* iNewKnots, const double* iOldE,
                                     const double* iNewE, const double* iOldL, const double* iNewL,
                                     const double* iOldR, const double*, std::vector<int>& oRemoved,
                                     double iSumE, double iSumL, std::vector<double>& ioListE,
                                     std::vector<double>& ioListL, int iCodeLevel) {
  oRemoved.clear();
  if (!iOldKnots || !iNewKnots || !iOldE || !iNewE || !iOldL || !iNewL) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return 0;
  }
  ioListE.clear();
  ioListL.clear();
  const double tol = (iOldKnots[iNbOld - 1] - iOldKnots[0]) * 1e-11;
  int p = 0;
  for (int k = 0; k + 1 < iNbOld; ++k) {
    // New arcs p to m - 1 cover old arc k. For old knots 0, 1, 2 and new knots 0, 0.5, 1, 2, the
    // first old arc gives p = 0 and m = 2, so knot 1 is the candidate; the second gives p = 2 and
    // m = 3, an unsplit arc.
    int m = p + 1;
    while (m < iNbNew && std::fabs(iNewKnots[m] - iOldKnots[k + 1]) >= tol) ++m;
    if (m >= iNbNew) {
      Trace() << "Erreur dans Compare Liste : " << QORendl;
      oRemoved.clear();
      return 0;
    }
    if (m - p < 2) {
      ioListE.push_back(iNewE[p]);
      ioListL.push_back(iNewL[p]);
      p = m;
      continue;
    }
    const double eo = iOldE[k], lo = iOldL[k];
    double en = 0.0, ln = 0.0;
    for (int a = p; a < m; ++a) en += iNewE[a], ln += iNewL[a];
    double before = 0.0, after = 0.0, gain = 0.0, total = 0.0;
    if (iCodeLevel < 3) {
      before = std::sqrt(lo / 2.0 + eo);
      after = std::sqrt(ln / 2.0 + en);
      gain = std::fabs(lo / 2.0 + eo - (ln / 2.0 + en));
      total = iSumL / 2.0 + iSumE;
    } else {
      before = std::sqrt((eo + lo) / 2.0);
      after = std::sqrt((en + ln) / 2.0);
      gain = std::fabs((eo + lo - (en + ln)) / 2.0);
      total = (iSumE + iSumL) / 2.0;
    }
    // The gain is an absolute change, so a rise counts like a fall. With a total of 100, a change
    // of 0.2 is useless by itself; one of 0.5 is useless only if the combined measure kept at
    // least half its size and energy and error each moved by at most 1 % of their sums.
    bool useless =
        gain < kUselessGain * total ||
        (gain < kSmallGain * total && before / 2.0 <= after &&
         std::fabs(en - eo) <= kSmallGain * iSumE && std::fabs(ln - lo) <= kSmallGain * iSumL);
    // An arc whose old ratio was already below 0.9 needs a marked drop in energy to justify its
    // new knots, however large the gain. Without old ratios this test is skipped.
    if (!useless && iOldR && iOldR[k] < kRatioUseful && en > kEnergyKept * eo) useless = true;
    if (useless) {
      // The old measures return as one entry because the interior knots p + 1 to m - 1 go and the
      // arc becomes whole again.
      ioListE.push_back(eo);
      ioListL.push_back(lo);
      for (int a = p + 1; a < m; ++a) oRemoved.push_back(a);
    } else {
      for (int a = p; a < m; ++a) {
        ioListE.push_back(iNewE[a]);
        ioListL.push_back(iNewL[a]);
      }
    }
    p = m;
  }
  return static_cast<int>(oRemoved.size());
}

// The answer is in the two flags; the returned status is 0 on every path. A direction whose first
// value is not positive is never cut, and the ratios matter only when both directions are
// candidates.
int QORMathPlateFEBasic::ChooseCutDirections(double aU, double rU, double aV, double rV, double,
                                             double, bool& oCutU, bool& oCutV) const {
  oCutU = aU > 0;
  oCutV = aV > 0;
  if (!(oCutU && oCutV)) return 0;
  if (aU > 2 * aV) {
    // With rU = 2 and rV = 1.5, 0.8 exceeds 0.5 and V is cut along with U; with rV = 1.9 it does
    // not exceed 0.9 and U is cut alone.
    oCutV = rU > 1.0 && 0.8 * (rU - 1) > rV - 1;
    return 0;
  }
  if (aV > 2 * aU) {
    oCutU = rV > 1.0 && 0.8 * (rV - 1) > rU - 1;
    return 0;
  }
  if (rU < 1.0 && rV < 1.0) return 0;
  if (_CodeLevel > 15) {
    if (rU < 1.0) {
      oCutV = rV < 2.0;
    } else if (rV < 1.0) {
      oCutU = rU < 2.0;
    } else {
      oCutV = rU > rV;
      oCutU = rV > rU;
    }
  } else if (aV > aU && rU < 1.0) {
    oCutV = false;
  } else if (aU > aV && rV < 1.0) {
    oCutU = false;
  }
  return 0;
}
