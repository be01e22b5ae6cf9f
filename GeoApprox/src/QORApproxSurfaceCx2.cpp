/*
 * Approximates a surface by a NURBS surface over the kernel's two-variable engine. Setters store
 * the tolerance, continuity, degrees, limits, cuttings and criterion; Run checks them, builds the
 * cuttings the caller did not supply, configures the engine and runs it. The engine samples the
 * surface through QORApproxSurfFunc, and MakeResult turns its patches into a surface of the
 * factory. SetContinuity has to come before SetDegree, whose degree check reads the stored
 * continuities. Run reports failures by code, and a non-zero code can still come with a usable
 * result.
 */
#include "GeoApprox/src/QORApproxSurfaceCx2.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "GeoApprox/src/QORApproxSurfFunc.h"
#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxXY.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORSurface.h"
#include "math/QORMathGrid.h"
#include "math/QORMathInterval.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"

namespace {

constexpr int kMissingInput = 33;
constexpr int kDegenerateLimits = 1;
constexpr int kEngineFailed = 2;
constexpr int kNotCreated = 3;
constexpr int kMaxDegree = 11;
// The constant that the operator hands to the engine's degree operation: the measuring
// density, samples per coefficient and direction.
constexpr int kMeasuringDensity = 2;

// The cutting of one direction from the surface's knots: at most C1 knots in the first
// list and at most C2 in the second, handed to the cutting second and first.
std::unique_ptr<QORMathApproxCutting> CuttingOf(const QORKnotVector* iKnots, const char* iDicho,
                                                const char* iPref, bool iLeadingLineEnd) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  // The U cutting is announced first and asks for this line end, so that both messages start on a
  // fresh line; V follows directly.
  if (iLeadingLineEnd) out << QORendl;
  if (iKnots == nullptr) {
    out << iDicho << QORendl;
    return std::unique_ptr<QORMathApproxCutting>(CreateDichoCutting());
  }
  out << iPref << QORendl;
  std::vector<double> c1, c2;
  SplitKnotsBySmoothness(*iKnots, c1, c2);
  return std::unique_ptr<QORMathApproxCutting>(
      CreatePrefAndRecCutting(nullptr, static_cast<int>(c2.size()), c2.data(),
                              static_cast<int>(c1.size()), c1.data(), 5.0, nullptr, 0.0));
}

// The surface whose knots say where the surface is least smooth: for a surface that takes
// its knots from an inner one, that inner surface.
const QORSurface& KnotSource(const QORSurface& iSurface) {
  // The inner surface serves only to choose the cuts; evaluation stays on the surface given.
  // Without an inner surface its own knots are used.
  const QORSurface* inner =
      iSurface.IsATypeOf(QORGeoType::kInnerKnotSurface) ? iSurface.GetInnerSurface() : nullptr;
  return inner != nullptr ? *inner : iSurface;
}

}  // namespace

QORGeoApproxSurface::QORGeoApproxSurface(QORGeoFactory* iFactory)
    : QORHYXOperator(iFactory, static_cast<QORExtGeoOperator*>(nullptr)) {}
QORGeoApproxSurface::~QORGeoApproxSurface() = default;
QORApproxSurface::QORApproxSurface(QORGeoFactory* iFactory) : QORGeoApproxSurface(iFactory) {}
QORApproxSurface::~QORApproxSurface() = default;

QORApproxSurfaceCx2::QORApproxSurfaceCx2(QORGeoFactory* iFactory, QORSurface* iSurface)
    : QORApproxSurface(iFactory), _Surface(iSurface) {
  if (iFactory != nullptr) _Tolerance = iFactory->GetResolution(0);
}

QORApproxSurfaceCx2::~QORApproxSurfaceCx2() {
  // Nothing is deleted: the cuttings, the criterion and the limits belong to the caller, and the
  // result stays in the factory.
  _Surface = nullptr;
  _Limits = nullptr;
  _Criterion = nullptr;
  _CuttingU = _CuttingV = nullptr;
  _Result = nullptr;
}

const QORHYXVirtualMetaClass& QORApproxSurfaceCx2::GetMetaClass() const {
  static const QORHYXVirtualMetaClass meta("QORApproxSurfaceCx2", &QORHYXOperator::ClassMetaClass(),
                                           sizeof(QORApproxSurfaceCx2));
  return meta;
}

int QORApproxSurfaceCx2::SetTolerance(double iTolerance) {
  _Tolerance = iTolerance;
  return 0;
}

int QORApproxSurfaceCx2::SetContinuity(int iContinuityU, int iContinuityV) {
  // Both directions are accepted or neither, so a refused call leaves the previous pair in place.
  if (iContinuityU < 0 || iContinuityU > 2 || iContinuityV < 0 || iContinuityV > 2) return 1;
  _ContinuityU = iContinuityU;
  _ContinuityV = iContinuityV;
  return 0;
}

int QORApproxSurfaceCx2::SetDegree(int iDegreeU, int iDegreeV, int iMaxArcs, int iMode,
                                   int iCount) {
  int refused = 0;
  const auto degreeFits = [](int iDegree, int iContinuity) {
    // Continuity 2 is judged like continuity 1, so both need a degree from 4 to 11, while
    // continuity 0 accepts 2 to 11. Degree 3 with continuity 1 fails because 2 * 1 + 1 < 3 is
    // false.
    const int c = iContinuity == 2 ? 1 : iContinuity;
    return 2 * c + 1 < iDegree && iDegree <= kMaxDegree;
  };
  // As each argument is stored or refused by itself, a return of 1 means that the other four were
  // taken over.
  if (iCount >= 1)
    _EngineCount = iCount;
  else
    ++refused;
  if (degreeFits(iDegreeU, _ContinuityU))
    _DegreeU = iDegreeU;
  else
    ++refused;
  if (degreeFits(iDegreeV, _ContinuityV))
    _DegreeV = iDegreeV;
  else
    ++refused;
  if (iMaxArcs >= 1)
    _MaxArcs = iMaxArcs;
  else
    ++refused;
  // The cast folds the two bounds into one test: -1 becomes a huge unsigned number and is refused,
  // leaving 0 to 3.
  if (static_cast<unsigned>(iMode) <= 3u)
    _Mode = iMode;
  else
    ++refused;
  return refused;
}

int QORApproxSurfaceCx2::SetLimits(QORSurLimits* iLimits) {
  _Limits = iLimits;
  return 0;
}

void QORApproxSurfaceCx2::SetCuttings(QORMathApproxCutting* iCuttingU,
                                      QORMathApproxCutting* iCuttingV) {
  // Cuttings are used by pointer during Run and must live until it ends. A null one makes Run
  // build its own for that direction, so U can be given and V left to the knots.
  _CuttingU = iCuttingU;
  _CuttingV = iCuttingV;
}

// A kernel error below (a knot vector refused, exhausted memory) is an engine failure.
int QORApproxSurfaceCx2::Run() {
  return QORCallInFrame(kEngineFailed, [this] { return RunUnframed(); });
}

int QORApproxSurfaceCx2::RunUnframed() {
  QORGeoFactoryProtected* factory =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(GetFactory());
  if (_Surface == nullptr || GetFactory() == nullptr || factory == nullptr) return kMissingInput;
  if (!std::isfinite(_Tolerance)) return kMissingInput;  // no tolerance to approximate to
  const QORSurLimits limits = _Limits != nullptr ? *_Limits : _Surface->GetLimits();
  double u0, v0, u1, v1;
  limits.GetExtremities(u0, v0, u1, v1);
  const QORTolerance& tolerance = GetFactory()->GetTolerance();
  // The negated comparison also catches a NaN extent, which compares false with everything and
  // would pass a plain <= test. The absolute value lets reversed limits through this check.
  if (!(std::abs(u1 - u0) > tolerance.GetParametricEpsilon()) ||
      !(std::abs(v1 - v0) > tolerance.GetParametricEpsilon()))
    return kDegenerateLimits;

  const QORSurface& knotSource = KnotSource(*_Surface);
  // These own only the cuttings made here; a cutting of the caller is used through the raw
  // pointers below and never deleted. They are declared ahead of the engine so that they outlive
  // it.
  std::unique_ptr<QORMathApproxCutting> ownU, ownV;
  if (_CuttingU == nullptr)
    ownU = CuttingOf(knotSource.GetKnotVectorU(),
                     "Approximation avec decoupes dichotomiques suivant U",
                     "Approximation avec decoupes preferentielles suivant U", true);
  if (_CuttingV == nullptr)
    ownV = CuttingOf(knotSource.GetKnotVectorV(),
                     "Approximation avec decoupes dichotomiques suivant V ",
                     "Approximation avec decoupes preferentielles suivant V ", false);
  QORMathApproxCutting* cutU = _CuttingU != nullptr ? _CuttingU : ownU.get();
  QORMathApproxCutting* cutV = _CuttingV != nullptr ? _CuttingV : ownV.get();

  // The engine keeps a pointer to the function, so the function is declared first and destroyed
  // last.
  std::unique_ptr<QORApproxSurfFunc> function;
  std::unique_ptr<QORMathApproxXY> engine;
  // Caught here, exhausted memory gives kNotCreated; left to the error frame around this method,
  // it would be reported as kEngineFailed.
  try {
    function = std::make_unique<QORApproxSurfFunc>(GetSoftwareConfiguration(), _Surface);
    engine.reset(CreateQORMathApproxXY(GetSoftwareConfiguration(), QORMathInterval(u0, u1),
                                       QORMathInterval(v0, v1), function.get()));
  } catch (const std::bad_alloc&) {
    return kNotCreated;
  }
  if (engine == nullptr) return kNotCreated;

  ConfigureEngine(*engine, cutU, cutV);
  const int code = engine->Run();
  _ApproxFlag = engine->IsResultUsable();
  // Only an error without a usable result stops the run. Otherwise the result is built and the
  // engine's code is passed on at the end, so a caller must not read every non-zero value as the
  // absence of a surface.
  if (code != 0 && !_ApproxFlag) return kEngineFailed;
  engine->GetMaxDeviation(3, 1, _MaxDeviation);
  // Without a criterion nothing is measured, and _CriterionError keeps the value it had.
  if (_Criterion != nullptr) engine->GetCriterionError(3, 1, _CriterionError);
  if (!MakeResult(*engine, *factory, tolerance.GetParametricEpsilon())) return kEngineFailed;
  return code;
}

// A C2 result with a criterion is sought as a C1 one that the engine converts at the end,
// so that the criterion is measured on the surface that is returned.
void QORApproxSurfaceCx2::ConfigureEngine(QORMathApproxXY& ioEngine, QORMathApproxCutting* iCutU,
                                          QORMathApproxCutting* iCutV) const {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  ioEngine.SetTolerance(3, 1, _Tolerance);
  ioEngine.SetCuttings(iCutU, iCutV);
  ioEngine.SetCriterion(_Criterion);
  // Both directions must ask for C2: with U at 2 and V at 1, the criterion is still set but the
  // engine gets (2, 1) and no conversion.
  if (_ContinuityU == 2 && _ContinuityV == 2 && _Criterion != nullptr) {
    out << "Approximation avec conversion C2 et critere" << QORendl;
    ioEngine.SetContinuity(1, 1);
    ioEngine.SetC2Conversion(true);
  } else {
    out << "Approximation sans conversion C2" << QORendl;
    ioEngine.SetContinuity(_ContinuityU, _ContinuityV);
  }
  // _MaxArcs is also what MakeResult sizes its arrays from, so the engine must be given this same
  // limit.
  ioEngine.SetDegree(_DegreeU, _DegreeV, _MaxArcs, _Mode, kMeasuringDensity, _EngineCount);
  ioEngine.SetSamplingOverWholeDomain(_SamplingOverWholeDomain);
}

// The engine's patches as one NURBS surface of the factory: at most _MaxArcs arcs a
// direction, poles row by row in U. False when the engine has no result.
bool QORApproxSurfaceCx2::MakeResult(QORMathApproxXY& iEngine, QORGeoFactoryProtected& iFactory,
                                     double iResolution) {
  // With the initial 64 arcs and degrees of 8, this gives 65 knots a direction and 9 * 9 * 64 =
  // 5184 poles, that is 15552 doubles.
  const auto n = static_cast<std::size_t>(_MaxArcs) + 1;
  std::vector<double> knotsU(n), knotsV(n);
  std::vector<int> multsU(n), multsV(n);
  std::vector<double> poles(3 * static_cast<std::size_t>((_DegreeU + 1) * (_DegreeV + 1)) *
                            static_cast<std::size_t>(_MaxArcs));
  int du = 0, dv = 0, nku = 0, nkv = 0, npu = 0, npv = 0;
  // A zero knot count is treated like an error code, before any knot vector is built from the
  // arrays.
  if (iEngine.GetResult(3, 1, du, dv, nku, nkv, npu, npv, knotsU.data(), knotsV.data(),
                        multsU.data(), multsV.data(), poles.data()) != 0 ||
      nku == 0 || nkv == 0)
    return false;

  std::unique_ptr<QORError> error;
  // This constructor reports a refusal through error. Throwing it leaves MakeResult at once, and
  // the frame in Run turns it into kEngineFailed.
  const QORKnotVector kvU(error, iResolution, du, 0, nku, knotsU.data(), multsU.data(), 0);
  if (error) error->Throw(QOR_HERE);
  const QORKnotVector kvV(error, iResolution, dv, 0, nkv, knotsV.data(), multsV.data(), 0);
  if (error) error->Throw(QOR_HERE);
  QORMathGridOfPoints grid(npu, npv);
  for (int i = 0; i < npu; ++i)
    for (int j = 0; j < npv; ++j) {
      // V varies fastest: with npv = 10, pole (2, 3) is number 23 and starts at poles[69].
      const double* p = &poles[3 * static_cast<std::size_t>(i * npv + j)];
      grid.SetPoint(QORMathPoint(p[0], p[1], p[2]), i, j);
    }
  _Result = iFactory.CreateNurbsSurface(kvU, kvV, 0, grid, nullptr, 0);
  return true;
}

QORApproxSurface* CreateApproxSurface(QORGeoFactory* iFactory, QORSurface* iSurface,
                                      QORSkillValue iSkill) {
  QORApproxSurface* approx = new (std::nothrow) QORApproxSurfaceCx2(iFactory, iSurface);
  if (approx != nullptr && iSkill == QORSkillRunAtCreation) approx->Run();
  return approx;
}

QORGeoApproxSurface* CreateGeoApproxSurface(QORGeoFactory* iFactory, QORSurface* iSurface,
                                            QORSurLimits& iLimits) {
  // The operator is returned whatever Run answered, so the caller checks GetResult. It keeps the
  // address of iLimits, which must therefore stay alive for any later Run.
  QORApproxSurfaceCx2* approx = new (std::nothrow) QORApproxSurfaceCx2(iFactory, iSurface);
  if (approx == nullptr) return nullptr;
  approx->SetLimits(&iLimits);
  approx->Run();
  return approx;
}

void Remove(QORApproxSurface* iOperator) {
  delete iOperator;
}
