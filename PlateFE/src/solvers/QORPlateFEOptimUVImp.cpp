// The parameter-optimising plate solver: its data, the boxes of the sliding points and
// their penalty, and the criterion at given parameters.
#include "PlateFE/src/solvers/QORPlateFEOptimUVImp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "PlateFE/src/containers/QORAllPinpointConstraintsUV.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Larger than the criteria expected, so that the first successful evaluation becomes the best one.
constexpr double kNoCriterion = 1.3e101;
// The matrix type that TensorSystem accepts, and the one for which myStaticComputeValue may cast
// to QORFESparsePPMatrix.
constexpr int kSparseTensor = 0;
constexpr int kOptimUVLevel = 3;

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}
}  // namespace

int QORPlateFEOptimUVOption::SetSlideUV(QORIMathPlatePPCArray* iArray, unsigned char iSlide) {
  // The option is bound to no container after RemoveAllConstraints and once a percent container
  // has taken over. Sliding is then refused.
  if (!_Container) return kFailure;
  return _Container->SetSlideUV(iArray, iSlide);
}

QORPlateFEOptimUVImp::QORPlateFEOptimUVImp(int iDegreeU, int iDegreeV, int iEnergyOrder)
    : QORMathPlateFEImp(iDegreeU, iDegreeV, iEnergyOrder),
      _Option(std::make_unique<QORPlateFEOptimUVOption>(nullptr)) {
  // The option already exists at this point, so the new container is bound to it. During
  // construction the call reaches the version of this class, not one of a derived class.
  CreatePPCContainer(0);
  SetCodeLevel(kOptimUVLevel);
}

QORPlateFEOptimUVImp::~QORPlateFEOptimUVImp() = default;

QORAllPinpointConstraintsUV* QORPlateFEOptimUVImp::SlidingPinpoints() const {
  // Null without a container and also for a percent container, so callers test the result before
  // they use it.
  return dynamic_cast<QORAllPinpointConstraintsUV*>(_PPCs.get());
}

void QORPlateFEOptimUVImp::CreatePPCContainer(short iKind) {
  if (iKind != 0) return QORMathPlateFEImp::CreatePPCContainer(iKind);
  _PPCs.reset();
  auto sliding = std::make_unique<QORAllPinpointConstraintsUV>(_CodeLevel);
  sliding->_NbLevels = _NbProgressiveLevels;
  // The option keeps a plain pointer. It stays valid through the move below, which hands over the
  // ownership but leaves the object in place.
  if (_Option) _Option->Set(sliding.get());
  _PPCs = std::move(sliding);
  _WeightPPC = 1.0;
}

void QORPlateFEOptimUVImp::RemoveAllConstraints() {
  // The option must not keep the container about to go.
  if (_Option) _Option->Set(nullptr);
  QORMathPlateFEImp::RemoveAllConstraints();
}

// The sliding container takes every array in full: a percent array put there would lose
// its fraction without a word, and the fit would bend towards the outliers the caller asked
// to give up. A first percent array therefore makes the percent container, which keeps the
// fraction; what this costs, sliding on that array, the caller is told, since the option
// bound to no container refuses SetSlideUV.
void QORPlateFEOptimUVImp::AddPercentPinpointConstraints(QORIMathPlatePPCArray* iArray,
                                                         const double* iTolerances,
                                                         const double* iPercent) {
  // Only an empty sliding container gives way. One that already holds arrays stays, together with
  // the option bound to it.
  if (iArray && iPercent && _PPCs && _PPCs->_NbArrays == 0 && SlidingPinpoints()) {
    if (_Option) _Option->Set(nullptr);
    _PPCs.reset();
  }
  QORMathPlateFEImp::AddPercentPinpointConstraints(iArray, iTolerances, iPercent);
}

int QORPlateFEOptimUVImp::Run() {
  // The container made at construction is no constraint.
  if (_PPCs && _PPCs->_NbArrays == 0 && !_LSCs && !_LXYZs)
    return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  return QORMathPlateFEImp::Run();
}

void QORPlateFEOptimUVImp::DumpHeader(int) {
  Trace() << "===== Dump PlateFE OptimUV (Level : " << _CodeLevel << ") ===========" << QORendl;
}

void QORPlateFEOptimUVImp::DumpDetails(int iLevel) {
  if (_Bounds.empty() || !_ChangementVariables || iLevel <= 0) return;
  // Each box takes four values in the order u low, u high, v low, v high, with the internal box
  // first and the external one from index 4. They are stored in scaled variables, so the corners
  // are converted back for printing.
  for (int box = 0; box < 2; ++box) {
    QORMathPoint2D low(_Bounds[4 * box], _Bounds[4 * box + 2]);
    QORMathPoint2D high(_Bounds[4 * box + 1], _Bounds[4 * box + 3]);
    _ChangementVariables->RetourPoint2D(low);
    _ChangementVariables->RetourPoint2D(high);
    Trace() << (box == 0 ? "    - Internal Bounds    : " : "    - External Bounds    : ") << low[0]
            << "  " << high[0] << " " << low[1] << " " << high[1] << QORendl;
  }
}

// ---- Boxes -----------------------------------------------------------------------------

int QORPlateFEOptimUVImp::GetSurfaceLimits(const QORMathNurbsBipar* iSurface, double& a0,
                                           double& a1, double& b0, double& b1) {
  return GetSurfaceBounds(iSurface, a0, a1, b0, b1) == kSuccess ? kSuccess : kFailure;
}

// Builds the two boxes between which the penalty grows. For e = 0.5 on [0, 10], d is 2 and the
// shrunk interval is [2.5, 7.5], which becomes the internal box. For e = -0.25, d is 0.5 and the
// interval [-5, 15] becomes the external box. For e = 0 both boxes are equal.
int QORPlateFEOptimUVImp::ComputeBounds() {
  // The boxes are computed once and kept. InitOptimUVTools clears them so that a new optimisation
  // takes them from the current surface.
  if (!_Bounds.empty()) return kSuccess;
  if (!_Option) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double e = _Option->GetExtendSurfInit();
  const double d = 2.0 * e + 1.0;
  if (d == 0.0) Trace() << "Attention: la surface interieure est reduite a un point !" << QORendl;
  double a0 = 0.0, a1 = 0.0, b0 = 0.0, b1 = 0.0;
  const int status = GetSurfaceLimits(_Surface.get(), a0, a1, b0, b1);
  // The domain before an extension by e on each side of [a0, a1]: its width is 1/(2e + 1).
  const double shrunk[4] = {(a0 + e * (a0 + a1)) / d, (a1 + e * (a0 + a1)) / d,
                            (b0 + e * (b0 + b1)) / d, (b1 + e * (b0 + b1)) / d};
  const double limits[4] = {a0, a1, b0, b1};
  const double* internal = e > 0.0 ? shrunk : limits;
  const double* external = e > 0.0 ? limits : shrunk;
  // The boxes are compared directly with X, which holds scaled parameters, so they cannot be made
  // without the change of variables.
  if (!_ChangementVariables) return staticErrorPtrNULL(QOR_HERE, kFailure);
  std::vector<double> bounds(8);
  for (int box = 0; box < 2; ++box) {
    const double* b = box == 0 ? internal : external;
    QORMathPoint2D low(b[0], b[2]), high(b[1], b[3]);
    _ChangementVariables->ScalePoint2D(low);
    _ChangementVariables->ScalePoint2D(high);
    // Sorting each pair keeps low below high even if the scaling reverses an axis.
    for (int c = 0; c < 2; ++c) {
      bounds[4 * box + 2 * c] = std::min(low[c], high[c]);
      bounds[4 * box + 2 * c + 1] = std::max(low[c], high[c]);
    }
  }
  _Bounds = std::move(bounds);
  return status;
}

// Three answers: 1 outside, 0 inside with the edges included, -1 when it cannot tell. EvalJ
// refuses only the last, since a point outside is left to the penalty.
int QORPlateFEOptimUVImp::IsOutsideExternalDomain(const double* X) {
  if (ComputeBounds() != kSuccess) return -1;
  if (!X) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -1;
  }
  for (int k = 0; k < NumberOfPoints(); ++k)
    for (int c = 0; c < 2; ++c) {
      const double x = X[2 * k + c];
      if (x < _Bounds[4 + 2 * c] || x > _Bounds[4 + 2 * c + 1]) {
        Trace() << "  ----- U,V sortent du domaine exterieur" << QORendl;
        return 1;
      }
    }
  return 0;
}

// Measures how far each coordinate has left the internal box, relative to the width of the band up
// to the external one: r is 0 at the inner edge and 1 at the outer. With an inner edge at 2.5 and
// an outer one at 0, x = 1.25 gives r = 0.5, a penalty of 0.0625 and a derivative of r of -0.4.
bool QORPlateFEOptimUVImp::BoundPenalty(const double* X, std::vector<double>& ioPen,
                                        std::vector<double>& ioDer, int iGradientForm) {
  if (!X || _Bounds.empty()) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return false;
  }
  ioPen.assign(_NbParam, 0.0);
  ioDer.assign(_NbParam, 0.0);
  bool outside = false;
  for (int i = 0; i < _NbParam; ++i) {
    // Parameters come in pairs, so an even index is a u and an odd one a v.
    const int c = i % 2;
    const double lo = _Bounds[2 * c], hi = _Bounds[2 * c + 1];
    const double LO = _Bounds[4 + 2 * c], HI = _Bounds[4 + 2 * c + 1];
    const double x = X[i];
    if (x >= lo && x <= hi) continue;
    outside = true;
    // Equal boxes make a band of width 0: it counts as _Eps.
    const double w = std::max(x < lo ? lo - LO : HI - hi, _Eps);
    const double r = x < lo ? (lo - x) / w : (x - hi) / w;
    ioDer[i] = x < lo ? -1.0 / w : 1.0 / w;
    // The gradient form is r cubed without its factor 4, which AddPenaltyGradient supplies
    // together with the derivative of r.
    ioPen[i] = iGradientForm ? r * r * r : r * r * r * r;
  }
  return outside;
}

// Adds to a gradient that already holds the pinpoint part, then tells whether the whole is
// stationary. It must therefore come after the container's own gradient.
bool QORPlateFEOptimUVImp::AddPenaltyGradient(const double* X, double* ioGrad) {
  if (!X || !ioGrad) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return false;
  }
  ++_NbEvalGrad;
  std::vector<double> pen, der;
  const bool outside = BoundPenalty(X, pen, der, 1);
  if (_NbParam == 0) return true;
  if (outside) {
    // Points that share a u (or a v) share the penalty of that coordinate.
    for (int k = 0; k < NumberOfPoints(); ++k)
      for (int c = 0; c < 2; ++c) {
        // The comparison is exact, so nearly equal parameters are not counted as shared. A point
        // always counts itself, which makes the factor at least 1.
        int shared = 0;
        for (int j = 0; j < NumberOfPoints(); ++j)
          if (X[2 * j + c] == X[2 * k + c]) ++shared;
        // _JStart is the scale that EvalJ gives the penalty, so value and gradient agree. With r =
        // 0.5, a derivative of -0.4 and two points sharing the u, each gets 4 · 2 · (-0.4) · 0.125
        // = -0.4 times _JStart.
        ioGrad[2 * k + c] += 4.0 * _JStart * shared * der[2 * k + c] * pen[2 * k + c];
      }
  }
  // Every component must be within _Eps. A NaN fails the comparison, so it never passes for a
  // stationary point.
  return std::all_of(ioGrad, ioGrad + _NbParam, [this](double g) { return std::fabs(g) <= _Eps; });
}

// ---- Loading ---------------------------------------------------------------------------

void QORPlateFEOptimUVImp::MarkMovedPinpoints(const double* iLoaded, const double* X) {
  if (!iLoaded || !X || !_Engine || static_cast<int>(_Moved.size()) < NumberOfPoints()) {
    staticWarningPtrNULL(QOR_HERE);
    return;
  }
  int moved = 0;
  for (int k = 0; k < NumberOfPoints(); ++k) {
    // Any difference from the loaded parameters, however small, counts as a move, so an unmarked
    // point is exactly where the container has it.
    _Moved[k] = (X[2 * k] != iLoaded[2 * k] || X[2 * k + 1] != iLoaded[2 * k + 1]) ? 1 : 0;
    moved += _Moved[k];
  }
  // One moved point: its old terms come out of the system and its new ones go in.
  _Engine->SetAccumulate(false);
  if (moved == 1) _Engine->SetAccumulate(true);
}

int QORPlateFEOptimUVImp::LoadMovedPinpoints(const double* X) {
  QORAllPinpointConstraintsUV* sliding = SlidingPinpoints();
  if (!X || _Moved.empty() || _XLoaded.empty() || !sliding)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (int k = 0; k < NumberOfPoints(); ++k) {
    if (!_Moved[k]) continue;
    // _XLoaded mirrors what the container holds, and the next MarkMovedPinpoints compares against
    // it.
    _XLoaded[2 * k] = X[2 * k];
    _XLoaded[2 * k + 1] = X[2 * k + 1];
    // The count lets FixedPartServes notice that a point has moved since the fixed part was kept,
    // even if it is not moving now.
    ++_Loads[k];
    if (sliding->UpdateSlideUV(k, QORMathPoint2D(X[2 * k], X[2 * k + 1]), _SupportFX.get(),
                               _SupportFY.get(), _SupportFZ.get(), _ChangementVariables.get()) != 0)
      return -1;
  }
  // The system still holds the terms of the old positions. Until a fill completes it must not
  // serve as the start of a partial one.
  _Filled = 0;
  return kSuccess;
}

int QORPlateFEOptimUVImp::InitOptimUVTools() {
  // Each optimisation starts afresh: an earlier run's best surface may have other knots.
  _JBest = kNoCriterion;
  _BestSurface.reset();
  _Filled = 0;
  _Interrupted = false;
  QORAllPinpointConstraintsUV* sliding = SlidingPinpoints();
  _NbParam = sliding ? sliding->GetNumberOfSlideUnknowns() : 0;
  if (_NbParam <= 0) return kFailure;
  try {
    _X.assign(_NbParam, 0.0);
    _Grad.assign(_NbParam, 0.0);
    _GradInit.assign(_NbParam, 0.0);
  } catch (const std::bad_alloc&) {
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  // The boxes must be ready before the starting parameters are tested against them.
  _Bounds.clear();
  if (ComputeBounds() != kSuccess) return kFailure;
  for (int k = 0; k < NumberOfPoints(); ++k)
    if (sliding->GetSlideParameters(k, _X[2 * k], _X[2 * k + 1], _ChangementVariables.get(), false))
      return kFailure;
  // A start outside the external box is only reported, and the optimisation goes on. Only a test
  // that could not be made stops it.
  const int outside = IsOutsideExternalDomain(_X.data());
  if (outside < 0) return kFailure;
  if (outside == 1) Trace() << "InitOptimUVTools: Xinitial est deja hors du domaine" << QORendl;
  if (!_Surface || sliding->SetSupportSurface(_Surface.get()) != 0) return kFailure;
  QORMathFunctionXY *fx = nullptr, *fy = nullptr, *fz = nullptr;
  _Surface->GetGlobalEquation(fx, fy, fz);
  _SupportFX.reset(fx), _SupportFY.reset(fy), _SupportFZ.reset(fz);
  _Active.assign(_NbParam, 1);
  _Moved.assign(NumberOfPoints(), 1);
  // The parameters were just read from the container, so a first EvalJ at _X finds no moved point
  // and loads nothing. As _Filled is 0, it still fills the system completely.
  _XLoaded = _X;
  _Loads.assign(NumberOfPoints(), 0);
  // The load counts restart at 0 and could match those of an earlier run by chance, so its fixed
  // part must not survive.
  _FixedPart = FixedPart();
  return kSuccess;
}

// ---- Criterion -------------------------------------------------------------------------

QORFEMatrix* QORPlateFEOptimUVImp::TensorSystem() const {
  QORFEMatrix* m = _Engine ? _Engine->GetSystemMatrix() : nullptr;
  return m && m->GetMatrixType() == kSparseTensor ? m : nullptr;
}

// Evaluates ½ xᵀMx - bᵀx + C, with the x, y and z unknowns in three successive blocks of n that
// share one matrix. Negative totals become 0, which leaves -1.0 free as the failure code that
// EvalJ tests for.
double QORPlateFEOptimUVImp::myStaticComputeValue(QORFEMatrix* iM, const double* iB,
                                                  const double* iX, double iC) {
  if (!iM || !iB || !iX) {
    Trace() << "Echec de myStaticComputeValue" << QORendl;
    return -1.0;
  }
  const int n = iM->GetSizeOfMatrix();
  std::vector<double> y;
  try {
    y.resize(3 * static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return -1.0;
  }
  // The cast holds only for this matrix type, whose product handles the three blocks at once.
  // Other types go block by block.
  if (iM->GetMatrixType() == kSparseTensor)
    static_cast<QORFESparsePPMatrix*>(iM)->MultiplyVectorsXYZ(iX, y.data());
  else
    for (int c = 0; c < 3; ++c) iM->MultiplyVector(iX + c * n, y.data() + c * n);
  double v = iC;
  for (int i = 0; i < 3 * n; ++i) v += (0.5 * y[i] - iB[i]) * iX[i];
  // A sum of squares can fall slightly below 0 through rounding when the fit is nearly exact.
  if (v < 0.0) {
    Trace() << " \\\\\\\\|||||||||||| Moindre carre negatifs : " << v << QORendl;
    v = 0.0;
  }
  return v;
}

// Only the moved point's terms change: they come out at the loaded position and go in at
// the new one, on a copy of the system that is then added to it.
int QORPlateFEOptimUVImp::FillPartially(const double* X) {
  Trace() << "Fill partiel" << QORendl;
  QORAllPinpointConstraintsUV* sliding = SlidingPinpoints();
  QORFEMatrix* system = _Engine->GetSystemMatrix();
  double* rhs = _Engine->GetSecondMember();
  QORSingleVarBB* u = _Engine->GetBasisU();
  QORSingleVarBB* v = _Engine->GetBasisV();
  if (!u || !v) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // The clone gives a matrix of the same kind and size. Reset then empties it, so that it collects
  // only the differences.
  std::unique_ptr<QORFEMatrix> change(system->Clone());
  if (!change) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  change->Reset();
  const int n = system->GetSizeOfMatrix();
  std::vector<double> work(3 * static_cast<std::size_t>(n), 0.0);
  QORChangementVariables* cv = _ChangementVariables.get();
  // The order matters: the old terms are subtracted while the container still has the old
  // position, then the new one is loaded and its terms are added. If the load or the second fill
  // fails, the system is untouched but _Filled may be 0, so the next evaluation fills completely.
  if (sliding->FillMatrixSlideUV(change.get(), work.data(), work.data() + n, work.data() + 2 * n, u,
                                 v, cv, true) != 0 ||
      LoadMovedPinpoints(X) != kSuccess ||
      sliding->FillMatrixSlideUV(change.get(), work.data(), work.data() + n, work.data() + 2 * n, u,
                                 v, cv, false) != 0)
    return kFailure;
  system->Add(change.get());
  for (int i = 0; i < 3 * n; ++i) rhs[i] += work[i];
  _Filled = 1;
  return kSuccess;
}

int QORPlateFEOptimUVImp::FillCompletely(const double* X) {
  Trace() << "Fill Complet" << QORendl;
  // A complete fill starts from an empty system, whatever the last marking asked.
  _Engine->SetAccumulate(false);
  QORFEMatrix* system = _Engine->GetSystemMatrix();
  // Reuse saves the assembly of all that does not depend on the moved points. It needs a kept part
  // made for the same moved points and the same bases.
  const bool reuse = _KeepFixedPart && FixedPartServes(*system);
  if (LoadMovedPinpoints(X) != kSuccess) return kFailure;
  if (!_KeepFixedPart) {
    _Engine->BuildSystem(2, 1, false);
    _Engine->BuildSystem(3, 0, false);
  } else if (!reuse) {
    if (FillKeepingFixedPart(*system) != kSuccess) return kFailure;
  } else {
    // The kept matrix and second members replace the whole system, and only the terms of the moved
    // points are computed anew.
    system->Reset();
    system->Add(_FixedPart.matrix.get());
    std::copy(_FixedPart.rhs.begin(), _FixedPart.rhs.end(), _Engine->GetSecondMember());
    if (SlidingPinpoints()->AddActiveTerms(system, _Engine->GetSecondMember(), _Engine->GetBasisU(),
                                           _Engine->GetBasisV(),
                                           _ChangementVariables.get()) != kSuccess)
      return kFailure;
  }
  _Filled = 1;
  return kSuccess;
}

bool QORPlateFEOptimUVImp::FixedPartServes(QORFEMatrix& iSystem) const {
  const FixedPart& f = _FixedPart;
  // The set of moved points must be identical, because the kept part lacks exactly their terms.
  // Another set would leave terms out or count them twice.
  if (!f.matrix || f.moved != _Moved || f.basisU != _Engine->GetBasisU() ||
      f.basisV != _Engine->GetBasisV() || f.matrix->GetSizeOfMatrix() != iSystem.GetSizeOfMatrix())
    return false;
  // Suppose the part was kept while point 3 moved, then point 5 moved, and now point 3 moves
  // again. The sets match, but the load count of point 5 has grown, so its terms in the kept part
  // are out of date.
  for (int k = 0; k < NumberOfPoints(); ++k)
    if (!_Moved[k] && f.loads[k] != _Loads[k]) return false;
  return true;
}

// The engine fills the system with the moved points' weights held at 0; that system is the
// fixed part, and the moved points' terms complete it.
int QORPlateFEOptimUVImp::FillKeepingFixedPart(QORFEMatrix& ioSystem) {
  QORAllPinpointConstraintsUV* sliding = SlidingPinpoints();
  sliding->HoldActiveWeights(true);
  _Engine->BuildSystem(2, 1, false);
  _Engine->BuildSystem(3, 0, false);
  // The weights must be released before AddActiveTerms, which would otherwise add the moved points
  // with weight 0.
  sliding->HoldActiveWeights(false);
  FixedPart& f = _FixedPart;
  // Cloned before the terms of the moved points go in, since they change with each evaluation.
  f.matrix.reset(ioSystem.Clone());
  if (!f.matrix) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double* rhs = _Engine->GetSecondMember();
  f.rhs.assign(rhs, rhs + 3 * static_cast<std::size_t>(ioSystem.GetSizeOfMatrix()));
  f.moved = _Moved;
  f.loads = _Loads;
  f.basisU = _Engine->GetBasisU();
  f.basisV = _Engine->GetBasisV();
  return sliding->AddActiveTerms(&ioSystem, _Engine->GetSecondMember(), _Engine->GetBasisU(),
                                 _Engine->GetBasisV(), _ChangementVariables.get());
}

// Evaluates the criterion at X by a full linear solve: it marks the moved points, loads them,
// fills the system, solves and measures. A failure gives -1.0. A success leaves the system, the
// working surface and the container at X, where ComputeGradient needs them.
double QORPlateFEOptimUVImp::EvalJ(const double* X, double iPenalty) {
  QORAllPinpointConstraintsUV* sliding = SlidingPinpoints();
  if (!sliding || !X || IsOutsideExternalDomain(X) < 0) return -1.0;
  ++_NbEvalJ;
  if (!_Engine) {
    staticErrorPtrNULL(QOR_HERE, kNotAvailable);
    return -1.0;
  }
  _Engine->DeleteLocalRelax();
  MarkMovedPinpoints(_XLoaded.data(), X);
  // The container must know the moved points before the fill, because both ways of filling treat
  // their terms apart.
  if (sliding->SetActiveSlideFlags(_Moved.data()) != 0) return -1.0;
  QORFEMatrix* system = TensorSystem();
  if (!system || !_Engine->GetSecondMember()) {
    staticErrorPtrNULL(QOR_HERE, kNotAvailable);
    return -1.0;
  }
  // A partial fill corrects the system in place, so it needs one that matches the loaded
  // positions, which is what _Filled records.
  const int fill = (_AccumulateInMatrix && _Filled) ? FillPartially(X) : FillCompletely(X);
  if (fill != kSuccess) return -1.0;

  const int s = _Engine->SolveStep();
  // The return value -1.0 does not tell an interruption from a failed solve, so the flag keeps the
  // difference.
  if (s == kInterrupted) _Interrupted = true;
  double c = 0.0, mean = 0.0, least = 0.0;
  int count = 0, above = 0;
  // Forced, because the points may have moved since the last call. Half of c is the constant term
  // of the quadratic form.
  sliding->ComputeToleranceStats(c, mean, least, count, _ChangementVariables.get(), above, true);
  double J =
      myStaticComputeValue(system, _Engine->GetSecondMember(), _Engine->GetSolution(), c / 2.0);
  if (s != kSuccess || J == -1.0) return -1.0;
  std::vector<double> pen, der;
  BoundPenalty(X, pen, der, 0);
  double P = 0.0;
  for (double p : pen) P += p;
  // iPenalty is only a switch: any value other than 0 adds the same amount. A single coordinate at
  // the edge of the external box adds exactly _JStart.
  if (iPenalty != 0.0) J += _JStart * P;
  if (J < _JBest) {
    // A copy is kept because the next evaluation solves again and changes the working surface. An
    // equal criterion does not replace the earlier best.
    if (_InitSurface) _BestSurface = std::make_unique<QORDmxNurbsBipar>(*_InitSurface);
    _JBest = J;
    std::copy(X, X + _NbParam, _X.begin());
  }
  return J;
}

// The pinpoint part uses the positions loaded in the container and the functions of the working
// surface. X enters only the penalty, so EvalJ must have run last at this same X.
int QORPlateFEOptimUVImp::ComputeGradient(const double* X, double* oGrad) {
  QORAllPinpointConstraintsUV* sliding = SlidingPinpoints();
  if (!sliding || !X || !oGrad) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (sliding->ComputeGradientUV(oGrad, _SupportFX.get(), _SupportFY.get(), _SupportFZ.get(),
                                 _InitFX.get(), _InitFY.get(), _InitFZ.get(),
                                 _ChangementVariables.get()) != 0)
    return kFailure;
  // Comes after ComputeGradientUV has filled oGrad, since it adds to what is there. Its answer on
  // stationarity is not used here.
  AddPenaltyGradient(X, oGrad);
  return kSuccess;
}
