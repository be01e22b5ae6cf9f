
/*
 * Approximates a curve by a NURBS curve within a tolerance. The setters only store values; Run
 * picks the limits, derives a cutting and an arc count from the curve's knots, and lets the engine
 * sample the curve through QORApproxCurveFunc. The engine's knots and poles are then turned into a
 * curve of the factory. Settings must precede Run, and since Run returns 0 even when no curve came
 * out, success is read from the result pointer.
 */
#include "GeoApprox/src/QORApproxCurveImp.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "GeoApprox/src/QORApproxCurveFunc.h"
#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxX.h"
#include "geometry/QORCurve.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORMathInterval.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORErrorFrame.h"

namespace {

constexpr int kMissingInput = 33;
constexpr int kMaxDegree = 14;
// Arcs of a run without a set maximum: twice the arcs of the curve's knot vector, or this
// many for a curve without one.
constexpr int kDefaultArcsWithoutKnots = 16;

// The arc count travels with the cutting because it serves twice: as the limit given to the engine
// and as the size of the arrays that receive its result.
struct Cutting {
  std::unique_ptr<QORMathApproxCutting> cutting;
  int arcs = 0;
};

// A knot where the curve is at most C1 goes into the first list, at most C2 into the
// second (which holds the first): the approximation prefers to cut there.
Cutting CuttingOf(const QORCurve& iCurve, int iMaxArcs) {
  Cutting out;
  const QORKnotVector* knots = iCurve.GetKnotVector();
  if (knots == nullptr) {
    out.cutting.reset(CreateDichoCutting());
    out.arcs = iMaxArcs > 0 ? iMaxArcs : kDefaultArcsWithoutKnots;
    return out;
  }
  std::vector<double> c1, c2;
  SplitKnotsBySmoothness(*knots, c1, c2);
  out.cutting.reset(CreatePrefAndRecCutting(nullptr, static_cast<int>(c1.size()), c1.data(),
                                            static_cast<int>(c2.size()), c2.data(), 5.0, nullptr,
                                            0.0));
  // A knot vector with 5 distinct knots bounds 4 arcs, so the limit becomes 2 * 5 - 2 = 8 if
  // GetNumberOfKnots gives 5.
  out.arcs = iMaxArcs > 0 ? iMaxArcs : 2 * knots->GetNumberOfKnots() - 2;
  return out;
}

}  // namespace

QORApproxCurve::QORApproxCurve(QORGeoFactory* iFactory)
    : QORHYXOperator(iFactory, static_cast<QORExtGeoOperator*>(nullptr)) {}
QORApproxCurve::~QORApproxCurve() = default;

QORApproxCurveImp::QORApproxCurveImp(QORGeoFactory* iFactory, QORCurve* iCurve)
    : QORApproxCurve(iFactory), _Curve(iCurve) {
  // With a factory, its resolution replaces the 0.001 the field starts with; SetTolerance can
  // still override it before Run.
  if (iFactory != nullptr) _Tolerance = iFactory->GetResolution(0);
}

// Only the pointers are dropped. The curve, the limits and the result are not deleted here, so a
// result curve outlives the operator that made it.
QORApproxCurveImp::~QORApproxCurveImp() {
  _Curve = nullptr;
  _Limits = nullptr;
  _Result = nullptr;
}

const QORHYXVirtualMetaClass& QORApproxCurveImp::GetMetaClass() const {
  static const QORHYXVirtualMetaClass meta("QORApproxCurveImp", &QORHYXOperator::ClassMetaClass(),
                                           sizeof(QORApproxCurveImp));
  return meta;
}

int QORApproxCurveImp::SetLimits(QORCrvLimits* iLimits) {
  // The pointer is kept and read at Run, so the limits object must live until then; null brings
  // back the curve's own limits.
  _Limits = iLimits;
  return 0;
}

int QORApproxCurveImp::SetContinuity(int iContinuity) {
  if (iContinuity < 0 || iContinuity > 2) return 1;
  _Continuity = iContinuity;
  return 0;
}

int QORApproxCurveImp::SetTolerance(double iTolerance) {
  _Tolerance = iTolerance;
  return 0;
}

int QORApproxCurveImp::SetDegree(int iDegree, int iMaxArcs, int iMode) {
  // Each argument is judged alone: acceptable ones are stored even when others are refused, and
  // the return value counts the refusals. The lowest degree depends on the continuity set at that
  // moment, 5 for continuity 2 and 3 for continuity 1, so SetContinuity has to come before
  // SetDegree.
  int refused = 0;
  if (iDegree >= 2 * _Continuity + 1 && iDegree <= kMaxDegree)
    _Degree = iDegree;
  else
    ++refused;
  if (iMaxArcs >= 1)
    _MaxArcs = iMaxArcs;
  else
    ++refused;
  if (iMode >= 1 && iMode <= 3)
    _Mode = iMode;
  else
    ++refused;
  return refused;
}

// A kernel error below is a run that makes no curve: 0 and no result.
int QORApproxCurveImp::Run() {
  return QORCallInFrame(
      0, [this] { return RunUnframed(); }, [this] { _Result = nullptr; });
}

int QORApproxCurveImp::RunUnframed() {
  QORGeoFactoryProtected* factory =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(GetFactory());
  if (_Curve == nullptr || GetFactory() == nullptr || factory == nullptr) return kMissingInput;
  if (!std::isfinite(_Tolerance)) return kMissingInput;  // no tolerance to approximate to
  // A run that makes no curve must not leave an earlier one as its result.
  _Result = nullptr;
  const QORCrvLimits limits = _Limits != nullptr ? *_Limits : _Curve->GetLimits();
  const QORMathInterval interval(limits.GetLow().GetParam(), limits.GetHigh().GetParam());

  Cutting cut = CuttingOf(*_Curve, _MaxArcs);
  // The function and the cutting are declared before the engine, which holds pointers to them;
  // locals are destroyed in reverse order, so the engine goes first.
  QORApproxCurveFunc function(_Curve);
  auto remove = [](QORMathApproxX* iEngine) { RemoveQORMathApproxX(iEngine); };
  const std::unique_ptr<QORMathApproxX, decltype(remove)> engine(
      CreateQORMathApproxX(interval, &function), remove);
  if (engine == nullptr || cut.cutting == nullptr) return 0;
  engine->SetTolerance(3, 1, _Tolerance);
  engine->SetContinuity(_Continuity);
  engine->SetCutting(cut.cutting.get());
  engine->SetDegree(_Degree, cut.arcs, _Mode);
  const int code = engine->Run();
  _ApproxFlag = engine->IsResultUsable();
  // A non-zero code is not final: a result the engine still calls usable is fetched as well, and
  // _ApproxFlag lets the caller see that.
  if (code == 0 || _ApproxFlag) {
    engine->GetMaxDeviation(3, 1, _MaxDeviation);
    // Room for the largest possible answer: with degree 8 and 8 arcs, 9 knots and 9 * 8 = 72
    // poles, that is 216 doubles. The degree and the counts actually used come back from
    // GetResult.
    std::vector<double> knots(static_cast<std::size_t>(cut.arcs) + 1);
    std::vector<int> mults(knots.size());
    std::vector<double> poles(3 * static_cast<std::size_t>((_Degree + 1) * cut.arcs));
    int degree = 0, nbKnots = 0, nbPoles = 0;
    if (engine->GetResult(3, 1, degree, nbKnots, nbPoles, knots.data(), mults.data(),
                          poles.data()) == 0) {
      const QORKnotVector kv(degree, 0, nbKnots, knots.data(), mults.data(), 0);
      std::vector<QORMathPoint> points;
      points.reserve(static_cast<std::size_t>(nbPoles));
      for (int i = 0; i < nbPoles; ++i)
        points.emplace_back(poles[3 * i], poles[3 * i + 1], poles[3 * i + 2]);
      const QORMathSetOfPoints set(nbPoles, points.data());
      _Result = factory->CreateNurbsCurve(kv, 0, set, nullptr, 0);
    }
  }
  return 0;
}

// Null means that the operator could not be allocated. The code of a run at creation is dropped,
// so the caller has to look at GetResult.
QORApproxCurve* CreateApproxCurve(QORGeoFactory* iFactory, QORCurve* iCurve, QORSkillValue iSkill) {
  QORApproxCurve* approx = new (std::nothrow) QORApproxCurveImp(iFactory, iCurve);
  if (approx != nullptr && iSkill == QORSkillRunAtCreation) approx->Run();
  return approx;
}

void Remove(QORApproxCurve* iOperator) {
  delete iOperator;
}
