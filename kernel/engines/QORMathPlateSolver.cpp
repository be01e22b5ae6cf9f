/*
 * Finds the plate function that meets the loaded pinpoint, linear-XYZ and linear-scalar
 * constraints. Solve turns them into a flat list of conditions, scales their parameters to a unit
 * box, merges repeated pinpoints, builds a system and solves it. The system is kept in the shared
 * State with the structure stamps taken at that time, so Resolve can solve again without
 * rebuilding when only targets have changed. Arrays are held by reference and read again at each
 * Solve. A failure at any stage leaves no function.
 */
#include "engines/QORMathPlateSolver.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engines/QORMathPlateFunctionKernel.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "engines/QORMathPlateSolverSystem.h"

namespace {

namespace K = QORMathPlateKernel;

// Two pinpoints of one order closer than this in the scaled unit box are one condition.
constexpr double kCoincidentPoints = 1e-9;
// Inverted bounds: the first point added replaces all four, and a box that received none still has
// umin > umax.
constexpr double kEmptyBoxLow = 1e200;
constexpr double kEmptyBoxHigh = -1e200;

struct Box {
  double umin = kEmptyBoxLow, umax = kEmptyBoxHigh, vmin = kEmptyBoxLow, vmax = kEmptyBoxHigh;
  bool IsEmpty() const { return umin > umax; }
  void Add(const QORMathPoint2D& iUV) {
    umin = std::min(umin, iUV[0]), umax = std::max(umax, iUV[0]);
    vmin = std::min(vmin, iUV[1]), vmax = std::max(vmax, iUV[1]);
  }
};

int CountOf(const QORIMathPlatePPCArray* iArray) {
  int n = 0;
  iArray->GetNumberOfPinpointConstraints(n);
  return n;
}

const QORMathPlatePinpointConstraint* PinpointOf(const QORIMathPlatePPCArray* iArray, int i) {
  const QORMathPlatePinpointConstraint* pinpoint = nullptr;
  iArray->GetPinpointConstraint(i, pinpoint);
  return pinpoint;
}

QORMathPlateTerm TermOf(const QORIMathPlatePPCArray* iArray, int i, int iChannel, double iWeight) {
  const QORMathPlatePinpointConstraint* p = PinpointOf(iArray, i);
  QORMathPlateTerm t;
  // Records where the target is found instead of copying it, so a condition does not hold an
  // outdated value after SetTarget.
  t.source = {iArray, i};
  t.channel = iChannel;
  t.weight = iWeight;
  // An absent pinpoint leaves the term's position and orders at their defaults.
  if (p) t.uv = p->GetUV(), t.a = p->GetOrderU(), t.b = p->GetOrderV();
  return t;
}

// The coefficients of linear constraint k (null when absent) and their number of rows.
const QORMathGridOfPoints* CoefficientsOf(const QORIMathPlateLScalarCArray& iArray, int k) {
  const QORMathGridOfPoints* gammas = nullptr;
  iArray.GetGammas(k, gammas);
  return gammas;
}
const QORMathMxNMatrix* CoefficientsOf(const QORIMathPlateLXYZCArray& iArray, int k) {
  const QORMathMxNMatrix* lambda = nullptr;
  iArray.GetCoefficientMatrix(k, lambda);
  return lambda;
}
int RowsOf(const QORMathGridOfPoints& iGammas) {
  return iGammas.GetNumberOfRow();
}
int RowsOf(const QORMathMxNMatrix& iLambda) {
  return iLambda.GetNumberOfRows();
}

// Calls iVisit(pinpoints, coefficients) for every constraint of the linear arrays.
template <class Arrays, class Visit>
void ForEachLinearConstraint(const Arrays& iArrays, Visit&& iVisit) {
  for (const auto& a : iArrays) {
    int n = 0;
    a->GetNumberOfConstraints(n);
    for (int k = 0; k < n; ++k) {
      QORIMathPlatePPCArray* ppc = nullptr;
      const auto* coefficients = CoefficientsOf(*a, k);
      // A constraint lacking its pinpoints or its coefficients is passed over, so visitors may use
      // both without testing.
      if (a->GetPPCArray(k, ppc) == 0 && ppc && coefficients) iVisit(ppc, *coefficients);
    }
  }
}

// The box of the points, scaled to the unit square about its centre, v stretched by the
// anisotropy: x = (u − uc)/L, y = a(v − vc)/L, L = max(Δu, a·Δv).
QORMathPlateScaling ScalingOf(const Box& iBox, double iAnisotropy) {
  QORMathPlateScaling s;
  s.u0 = 0.5 * (iBox.umin + iBox.umax);
  s.v0 = 0.5 * (iBox.vmin + iBox.vmax);
  // One length serves both axes, which keeps the requested anisotropy. A box of 4 by 1 with
  // anisotropy 2 gives L = max(4, 2) = 4, su = 0.25 and sv = 0.5, so x spans ±0.5 and y ±0.25.
  double length = std::max(iBox.umax - iBox.umin, iAnisotropy * (iBox.vmax - iBox.vmin));
  // A single point gives length 0; scaling is then a plain shift in u. The negated comparison also
  // catches NaN.
  if (!(length > 0.0) || !std::isfinite(length)) length = 1.0;
  s.su = 1.0 / length;
  s.sv = iAnisotropy / length;
  return s;
}

}  // namespace

/// The loaded arrays, and what the last solve made of them.
struct QORMathPlateSolver::State {
  // The holders keep a reference on each loaded array until Reset or destruction.
  std::vector<QORHolder<QORIMathPlateLScalarCArray>> scalars;
  std::vector<QORHolder<QORIMathPlateLXYZCArray>> linears;
  std::vector<QORHolder<QORIMathPlatePPCArray>> pinpoints;

  // Zero until a Solve has accepted its arguments, and again after Reset; Resolve uses it to know
  // whether there is anything to repeat.
  int degree = 0;
  double anisotropy = 1.0;
  std::vector<int> stamps;  // the structure of the arrays when the system was built
  // Held apart from the function, so that dropping a solution does not lose the system. Null after
  // a failed build and when there were no conditions.
  std::unique_ptr<QORMathPlateSystem> system;
  QORHolder<QORMathPlateFunction> function;
  bool solved = false;

  void DropSolution() {
    function.reset();
    solved = false;
  }
  template <class F>
  void ForEachPinpointArray(F&& iVisit) const;
  std::vector<int> Stamps() const;
  Box UVBox() const;
  int Gather(QORMathPlateConditions& oConditions) const;
  int Finish(int iCode);
};

template <class F>
void QORMathPlateSolver::State::ForEachPinpointArray(F&& iVisit) const {
  // The visiting order is fixed, because Stamps compares lists by position. An array shared by
  // several constraints is visited once for each.
  for (const auto& a : pinpoints) iVisit(a.get());
  const auto inner = [&](const QORIMathPlatePPCArray* ppc, const auto&) { iVisit(ppc); };
  ForEachLinearConstraint(scalars, inner);
  ForEachLinearConstraint(linears, inner);
}

std::vector<int> QORMathPlateSolver::State::Stamps() const {
  // One entry per linear array, then one per visited pinpoint array: a scalar array of two
  // constraints plus one loose pinpoint array gives 1 + 1 + 2 = 4. Loading another array lengthens
  // the list, so it shows up as a change too. Value stamps are left out, since new targets do not
  // alter the system.
  std::vector<int> stamps;
  int stamp = 0;
  for (const auto& a : scalars) a->GetStamp(stamp), stamps.push_back(stamp);
  for (const auto& a : linears) a->GetStamp(stamp), stamps.push_back(stamp);
  ForEachPinpointArray([&](const QORIMathPlatePPCArray* a) {
    a->GetStructureStamp(stamp);
    stamps.push_back(stamp);
  });
  return stamps;
}

Box QORMathPlateSolver::State::UVBox() const {
  Box box;
  ForEachPinpointArray([&](const QORIMathPlatePPCArray* a) {
    for (int i = 0, n = CountOf(a); i < n; ++i)
      if (const QORMathPlatePinpointConstraint* p = PinpointOf(a, i)) box.Add(p->GetUV());
  });
  return box;
}

namespace {

// Pinpoints and linear-XYZ rows hold for the three coordinates alike; a linear-scalar row
// mixes them, and then every condition is written for one coordinate.
void AddVectorCondition(const std::vector<QORMathPlateTerm>& iTerms, bool iCoupled,
                        QORMathPlateConditions& ioConditions) {
  // Without coupling one condition stands for x, y and z together. With coupling it is written
  // three times, once per channel, and the channel that TermOf received is overwritten.
  for (int c = 0; c < (iCoupled ? 3 : 1); ++c) {
    QORMathPlateCondition condition;
    condition.terms = iTerms;
    for (QORMathPlateTerm& t : condition.terms) t.channel = c;
    ioConditions.list.push_back(std::move(condition));
  }
}

}  // namespace

int QORMathPlateSolver::State::Gather(QORMathPlateConditions& oConditions) const {
  oConditions.coupled = false;
  // Must be settled before the first condition is written, since it decides how pinpoints and XYZ
  // rows are expanded.
  ForEachLinearConstraint(scalars, [&](const QORIMathPlatePPCArray*, const QORMathGridOfPoints&) {
    oConditions.coupled = true;
  });
  const bool coupled = oConditions.coupled;
  for (const auto& a : pinpoints)
    for (int i = 0, n = CountOf(a.get()); i < n; ++i)
      AddVectorCondition({TermOf(a.get(), i, 0, 1.0)}, coupled, oConditions);
  ForEachLinearConstraint(linears, [&](QORIMathPlatePPCArray* ppc, const QORMathMxNMatrix& lambda) {
    for (int r = 0; r < lambda.GetNumberOfRows(); ++r) {
      std::vector<QORMathPlateTerm> terms;
      terms.reserve(static_cast<std::size_t>(lambda.GetNumberOfColumns()));
      for (int i = 0; i < lambda.GetNumberOfColumns(); ++i)
        terms.push_back(TermOf(ppc, i, 0, lambda.GetValue(r, i)));
      AddVectorCondition(terms, coupled, oConditions);
    }
  });
  ForEachLinearConstraint(scalars,
                          [&](QORIMathPlatePPCArray* ppc, const QORMathGridOfPoints& gammas) {
                            // Each row is one scalar condition over up to three terms per
                            // pinpoint, zero components being left out. For one pinpoint and Γ =
                            // (0, 0, −1) a single term remains, channel 2 with weight −1, which
                            // the steps below reduce to a plain pinpoint on z.
                            for (int r = 0; r < gammas.GetNumberOfRow(); ++r) {
                              QORMathPlateCondition condition;
                              for (int i = 0; i < gammas.GetNumberOfColumn(); ++i)
                                for (int c = 0; c < 3; ++c)
                                  if (const double g = gammas.GetPoint(r, i)[c]; g != 0.0)
                                    condition.terms.push_back(TermOf(ppc, i, c, g));
                              if (!condition.terms.empty())
                                oConditions.list.push_back(std::move(condition));
                            }
                          });
  // A condition on one pinpoint, w ∂D = w T, is the pinpoint itself: it can then be merged
  // with its repetitions. One of weight 0 asks nothing.
  auto& list = oConditions.list;
  // Has to run before the weights are set to 1, or a condition that asks nothing would become a
  // real pinpoint.
  std::erase_if(list, [](const QORMathPlateCondition& c) {
    return c.terms.size() == 1 && c.terms[0].weight == 0.0;
  });
  for (QORMathPlateCondition& c : list)
    if (c.terms.size() == 1) c.terms[0].weight = 1.0;
  // Every condition must be one the plate of this degree holds.
  for (QORMathPlateCondition& c : list)
    for (const QORMathPlateTerm& t : c.terms) {
      // One derivative order too high for the degree rejects the whole set, not just its own
      // condition.
      if (t.a < 0 || t.b < 0 || t.a + t.b > K::MaxConditionOrder(degree)) return 1;
      // Non-finite coordinates must be stopped here: the scaling would spread them to the other
      // points, and NaN would break the ordering used by the sort in the merge.
      if (!std::isfinite(t.uv[0]) || !std::isfinite(t.uv[1]) || !std::isfinite(t.weight)) return 1;
      // The order of a condition is the highest total order among its terms.
      c.order = std::max(c.order, t.a + t.b);
    }
  return 0;
}

namespace {

// Pinpoints of one order and coordinate at one point become one condition, to the mean of
// their targets: the sweep runs over the conditions sorted by x.
void MergeRepeatedPinpoints(const QORMathPlateScaling& iScaling,
                            QORMathPlateConditions& ioConditions) {
  auto& list = ioConditions.list;
  // Distances are taken in scaled coordinates, so the coincidence tolerance does not depend on the
  // user's parameter range.
  const auto x = [&](const QORMathPlateTerm& t) { return (t.uv[0] - iScaling.u0) * iScaling.su; };
  const auto y = [&](const QORMathPlateTerm& t) { return (t.uv[1] - iScaling.v0) * iScaling.sv; };
  std::vector<int> order;
  for (int f = 0; f < static_cast<int>(list.size()); ++f)
    if (list[f].terms.size() == 1) order.push_back(f);
  // Stability keeps the loading order among equal x, so the first loaded of them becomes the one
  // kept.
  std::stable_sort(order.begin(), order.end(),
                   [&](int f, int g) { return x(list[f].terms[0]) < x(list[g].terms[0]); });
  std::vector<bool> merged(list.size(), false);
  for (std::size_t i = 0; i < order.size(); ++i) {
    QORMathPlateCondition& keep = list[order[i]];
    if (merged[order[i]]) continue;
    const QORMathPlateTerm& k = keep.terms[0];
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const QORMathPlateTerm& t = list[order[j]].terms[0];
      // Sorted by x, so no later candidate can be close enough either. This spares comparing all
      // pairs.
      if (x(t) - x(k) > kCoincidentPoints) break;
      if (merged[order[j]] || t.a != k.a || t.b != k.b || t.channel != k.channel) continue;
      // Distance is measured to the kept pinpoint, not along a chain: with x at 0, 0.8e-9 and
      // 1.6e-9 and equal y, the second joins the first and the third stays separate.
      if (std::hypot(x(t) - x(k), y(t) - y(k)) > kCoincidentPoints) continue;
      // Only the source of the repeated target is noted; no average is formed here, so later
      // target changes are not frozen in.
      keep.copies.push_back(t.source);
      merged[order[j]] = true;
    }
  }
  // Rebuilds the list in its original order. Conditions of several terms were not candidates and
  // pass through unchanged.
  std::vector<QORMathPlateCondition> kept;
  for (std::size_t f = 0; f < list.size(); ++f)
    if (!merged[f]) kept.push_back(std::move(list[f]));
  list = std::move(kept);
}

}  // namespace

QORMathPlateSolver::QORMathPlateSolver() : _State(std::make_unique<State>()) {}
QORMathPlateSolver::~QORMathPlateSolver() = default;

// A null array is ignored. Loading does not touch the current system; the longer stamp list makes
// the next Resolve rebuild it.
void QORMathPlateSolver::AddLinearScalarArray(QORIMathPlateLScalarCArray* iArray) {
  if (iArray) _State->scalars.push_back(QORHolder<QORIMathPlateLScalarCArray>::Share(iArray));
}
void QORMathPlateSolver::AddLinearXYZArray(QORIMathPlateLXYZCArray* iArray) {
  if (iArray) _State->linears.push_back(QORHolder<QORIMathPlateLXYZCArray>::Share(iArray));
}
void QORMathPlateSolver::AddPinpointArray(QORIMathPlatePPCArray* iArray) {
  if (iArray) _State->pinpoints.push_back(QORHolder<QORIMathPlatePPCArray>::Share(iArray));
}

// Common exit of Solve and Resolve. It keeps the flag and the function consistent: after a nonzero
// code there is no function to read.
int QORMathPlateSolver::State::Finish(int iCode) {
  solved = iCode == 0;
  if (!solved) function.reset();
  return iCode;
}

int QORMathPlateSolver::Solve(int iDegree, double iAnisotropy) {
  State& s = *_State;
  // The previous result goes first, so rejected arguments cannot leave an older function looking
  // current.
  s.DropSolution();
  s.system.reset();
  if (iDegree < K::kMinDegree || iDegree > K::kMaxDegree || !(iAnisotropy > 0.0) ||
      !std::isfinite(iAnisotropy))
    return s.Finish(1);
  // Stored only once accepted, for Resolve to reuse. After a call with bad arguments the earlier
  // values remain.
  s.degree = iDegree;
  s.anisotropy = iAnisotropy;
  s.stamps = s.Stamps();
  QORMathPlateConditions conditions;
  if (s.Gather(conditions) != 0) return s.Finish(1);
  // No system is built in this case, so a later Resolve goes through Solve again and picks up
  // constraints added since.
  if (conditions.list.empty()) {  // nothing asked: the plate stays flat
    s.function = QORHolder<QORMathPlateFunction>::Adopt(CreateQORMathPlateFunction());
    return s.Finish(0);
  }
  // Comes after Gather, which has refused non-finite coordinates in the conditions.
  const QORMathPlateScaling scaling = ScalingOf(s.UVBox(), iAnisotropy);
  // Repeated pinpoints would give the system identical rows and make it singular, so merging
  // precedes the build.
  MergeRepeatedPinpoints(scaling, conditions);
  // Kept local until the build succeeds, so the state does not hold a half-built system. Code 2
  // separates a failed build from refused input, code 1.
  auto system = std::make_unique<QORMathPlateSystem>();
  if (system->Build(std::move(conditions), iDegree, scaling) != 0) return s.Finish(2);
  s.system = std::move(system);
  return s.Finish(s.system->Solve(s.function));
}

int QORMathPlateSolver::Resolve() {
  State& s = *_State;
  if (s.degree == 0) return s.Finish(1);
  // SetTarget leaves the stamps compared here alone and takes the short path below. Replacing a
  // pinpoint or adding a constraint moves one and leads to a full Solve with the stored degree and
  // anisotropy.
  if (!s.system || s.Stamps() != s.stamps) return Solve(s.degree, s.anisotropy);
  s.DropSolution();
  return s.Finish(s.system->Solve(s.function));
}

unsigned char QORMathPlateSolver::IsSolved() const {
  return _State->solved ? 1 : 0;
}

void QORMathPlateSolver::Reset() {
  State& s = *_State;
  s.scalars.clear();
  s.linears.clear();
  s.pinpoints.clear();
  s.system.reset();
  s.stamps.clear();
  // Makes Resolve fail until the next accepted Solve. The anisotropy can stay, as it is read only
  // after that test.
  s.degree = 0;
  s.DropSolution();
}

void QORMathPlateSolver::GetUVBox(double& oUMin, double& oUMax, double& oVMin,
                                  double& oVMax) const {
  // Computed from the arrays at each call, so it does not need a solve. With no pinpoints the
  // inverted bounds come out as they are, and minimum above maximum tells the caller the box is
  // empty.
  const Box box = _State->UVBox();
  oUMin = box.umin, oUMax = box.umax, oVMin = box.vmin, oVMax = box.vmax;
}

int QORMathPlateSolver::GetNumberOfLoads() const {
  const State& s = *_State;
  // Counts loads as given, before merging and without multiplying by coordinates: four loose
  // pinpoints and one constraint of a single row make 5, however many pinpoints that row combines.
  int count = 0;
  for (const auto& a : s.pinpoints) count += CountOf(a.get());
  const auto rows = [&](const QORIMathPlatePPCArray*, const auto& c) { count += RowsOf(c); };
  ForEachLinearConstraint(s.linears, rows);
  ForEachLinearConstraint(s.scalars, rows);
  return count;
}

QORMathPlateFunction* QORMathPlateSolver::GetPlateFunction() const {
  // Still the solver's own, with no reference added. The solver lets go of it at the next Solve,
  // Resolve or Reset, and it is null when the last solve failed.
  return _State->function.get();
}

QORMathPlateSolver* CreateQORMathPlateSolver() {
  // Turns a failed allocation, of the solver or of its state, into null instead of an exception.
  try {
    return new QORMathPlateSolver();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void RemoveQORMathPlateSolver(const QORMathPlateSolver* iSolver) {
  // Destroys the state and with it the references on the loaded arrays. A null pointer is
  // accepted.
  delete iSolver;
}
