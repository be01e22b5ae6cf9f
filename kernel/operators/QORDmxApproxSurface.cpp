/*
 * Approximates a surface over given limits by a NURBS surface. A function object hands the engine
 * points and derivatives along iso lines, the surface's knots steer where the engine cuts, and Run
 * builds the result from the knots and poles the engine returns. Derivatives come from the
 * surface's own frame, except the one of order 2 in both directions, which is formed by
 * differences. Degrees and spans act at the next Run, so a caller who changes them after a run at
 * creation has to run again.
 */
#include "operators/QORDmxApproxSurface.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxFunction.h"
#include "engines/QORMathApproxXY.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORGeoParams.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORSurface.h"
#include "math/QORMathGrid.h"
#include "math/QORMathInterval.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORKnotVector.h"

namespace {

// The step of the differences, as a part of the parameter range: small against the
// curvature of the derivatives, large against the rounding of third derivatives.
constexpr double kRelativeStep = 1e-3;

// d/dt of a third derivative by the central difference of step h, refined once:
// (4 D(h/2) − D(h)) / 3 cancels the h² term.
template <class F>
QORMathVector Richardson(F&& iThird, double h) {
  // For a third derivative varying as s³, whose slope at 0 is 0, D(h) is h² and D(h/2) is h²/4, so
  // the combination (4 · h²/4 − h²) / 3 gives 0 as it should.
  const auto central = [&](double s) { return (iThird(s) - iThird(-s)) * (0.5 / s); };
  return (central(0.5 * h) * 4.0 - central(h)) * (1.0 / 3.0);
}

}  // namespace

int QORComputeDu2Dv2(QORSoftwareConfiguration* /*iConfiguration*/, const QORSurface* iSurface,
                     const QORSurParam& iParam, QORMathVector& oResult, int /*iUnused1*/,
                     int /*iUnused2*/) {
  if (iSurface == nullptr) return 1;
  double u0, v0, u1, v1;
  iSurface->GetLimits().GetExtremities(u0, v0, u1, v1);
  // The step has a floor of 1e-3, which keeps it from shrinking with a tiny range: a range of 100
  // gives 0.1, a range of 0.5 gives 0.001.
  const double hu = kRelativeStep * std::max(1.0, std::abs(u1 - u0));
  const double hv = kRelativeStep * std::max(1.0, std::abs(v1 - v0));
  const double u = iParam.GetParamU(), v = iParam.GetParamV();
  QORSurfaceFrame frame;
  // The same derivative is reached twice, from Suuv along v and from Suvv along u, and the mean
  // favours neither direction. Both lambdas can share one frame because each returns a copy of its
  // vector before the next evaluation.
  const QORMathVector alongV = Richardson(
      [&](double s) {
        iSurface->EvalFrame(u, v + s, 3, frame);
        return frame.Suuv;
      },
      hv);
  const QORMathVector alongU = Richardson(
      [&](double s) {
        iSurface->EvalFrame(u + s, v, 3, frame);
        return frame.Suvv;
      },
      hu);
  oResult = (alongV + alongU) * 0.5;
  return 0;
}

bool QOREvalApproxDerivative(QORSoftwareConfiguration* iConfiguration, const QORSurface& iSurface,
                             double iU, double iV, int iOrderU, int iOrderV,
                             QORMathVector& oValue) {
  if (iOrderU < 0 || iOrderV < 0 || iOrderU > 2 || iOrderV > 2) return false;
  // The table below has no value for (2, 2), so that case must leave first.
  if (iOrderU == 2 && iOrderV == 2)
    return QORComputeDu2Dv2(iConfiguration, &iSurface, QORSurParam(iU, iV), oValue, 0, 0) == 0;
  QORSurfaceFrame f;
  iSurface.EvalFrame(iU, iV, iOrderU + iOrderV, f);
  // Rows are the order in u, columns the order in v: (1, 2) reads Suvv, for which the frame was
  // evaluated to order 3. The last entry is a filler that is not reached.
  const QORMathVector table[3][3] = {
      {QORMathVector(f.S.GetX(), f.S.GetY(), f.S.GetZ()), f.Sv, f.Svv},
      {f.Su, f.Suv, f.Suvv},
      {f.Suu, f.Suuv, QORMathVector()}};
  oValue = table[iOrderU][iOrderV];
  return true;
}

int QOREvalApproxIso(QORSoftwareConfiguration* iConfiguration, const QORSurface& iSurface,
                     const double* iU, const double* iV, int iDirection, double iIso, int iNb,
                     const double* iParams, int iOrderU, int iOrderV, double* oValues) {
  // Direction 1 holds u at iIso and lets v run over iParams; another value does the reverse. iU
  // and iV are pairs of low and high bounds.
  const double* isoRange = iDirection == 1 ? iU : iV;
  const double* range = iDirection == 1 ? iV : iU;
  if (iParams == nullptr || iIso < isoRange[0] || iIso > isoRange[1]) return 1;
  // Derivatives above 2 in one direction, and so splits of 4 other than (2, 2), are not given.
  if (iOrderU < 0 || iOrderV < 0 || iOrderU > 2 || iOrderV > 2) return 1;
  // The parameters are checked before the first value is written, so a refusal leaves oValues
  // untouched. With iNb at 0 the call succeeds and writes nothing.
  for (int i = 0; i < iNb; ++i)
    if (iParams[i] < range[0] || iParams[i] > range[1]) return 1;
  for (int i = 0; i < iNb; ++i) {
    const double u = iDirection == 1 ? iIso : iParams[i];
    const double v = iDirection == 1 ? iParams[i] : iIso;
    QORMathVector d;
    // The result can be ignored: orders outside 0 to 2 were refused above, and the surface is a
    // reference.
    QOREvalApproxDerivative(iConfiguration, iSurface, u, v, iOrderU, iOrderV, d);
    oValues[3 * i] = d.GetX();
    oValues[3 * i + 1] = d.GetY();
    oValues[3 * i + 2] = d.GetZ();
  }
  return 0;
}

namespace {

constexpr int kMaxDegree = 11;
constexpr int kLowestDegree = 3;
constexpr int kMeasuringDensity = 2;

// The surface along iso lines, to the orders the engine asks, refusing what lies outside.
class SurfaceFunction final : public QORMathApproxFunctionXY {
 public:
  SurfaceFunction(QORSoftwareConfiguration* iConfiguration, const QORSurface& iSurface)
      : _Configuration(iConfiguration), _Surface(iSurface) {}
  int GetEvaluationKind() override { return 1; }
  int Eval(const double* iU, const double* iV, int iDirection, double iIso, int iNb,
           const double* iParams, int iOrderU, int iOrderV, double* oValues) override {
    // Evaluation keeps no state between calls, so the copy number plays no part and both entries
    // give the same values.
    return EvalWithCopy(0, iU, iV, iDirection, iIso, iNb, iParams, iOrderU, iOrderV, oValues);
  }
  int EvalWithCopy(int, const double* iU, const double* iV, int iDirection, double iIso, int iNb,
                   const double* iParams, int iOrderU, int iOrderV, double* oValues) override {
    return QOREvalApproxIso(_Configuration, _Surface, iU, iV, iDirection, iIso, iNb, iParams,
                            iOrderU, iOrderV, oValues);
  }
  int GetDimension() override { return 3; }
  bool IsDimensionValid(int iDimension) override { return iDimension == 3; }
  bool HasEvaluationCopies() override { return false; }
  int SetNumberOfEvaluationCopies(int iNb) override { return iNb == 1 ? 0 : 1; }

 private:
  QORSoftwareConfiguration* _Configuration;
  const QORSurface& _Surface;
};

// Cuts at the knots where the surface is at most C1, then at most C2; in halves without.
std::unique_ptr<QORMathApproxCutting> KnotCutting(const QORKnotVector* iKnots) {
  if (iKnots == nullptr) return std::unique_ptr<QORMathApproxCutting>(CreateDichoCutting());
  std::vector<double> c1, c2;
  SplitKnotsBySmoothness(*iKnots, c1, c2);
  // The lists go in the reverse of the order they were filled in, C2 knots before C1 knots;
  // exchanging them would exchange their roles.
  return std::unique_ptr<QORMathApproxCutting>(
      CreatePrefAndRecCutting(nullptr, static_cast<int>(c2.size()), c2.data(),
                              static_cast<int>(c1.size()), c1.data(), 5.0, nullptr, 0.0));
}

class DmxApproxSurface final : public QORDmxApproxSurface {
 public:
  DmxApproxSurface(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                   QORSurface* iSurface, const QORSurLimits& iLimits, double iTolerance)
      : _Factory(iFactory),
        _Configuration(iConfiguration),
        _Surface(iSurface),
        _Limits(iLimits),
        _Tolerance(iTolerance) {}

  int Run() override;
  void SetDegrees(int iDegreeU, int iDegreeV, bool iSmooth) override {
    // A degree out of range is brought to the nearest allowed one without an error: 1 becomes 3
    // and 20 becomes 11.
    _Degree[0] = std::clamp(iDegreeU, kLowestDegree, kMaxDegree);
    _Degree[1] = std::clamp(iDegreeV, kLowestDegree, kMaxDegree);
    _Smooth = iSmooth;
  }
  void SetSpans(int iSpansU, int iSpansV) override {
    // At least one span each way, since the product of the two sizes the arrays in Run.
    _Spans[0] = std::max(1, iSpansU);
    _Spans[1] = std::max(1, iSpansV);
  }
  QORNurbsSurface* GetResult() override { return _Result; }
  double GetMaxError() override { return _MaxError; }

 private:
  QORGeoFactory* _Factory;
  QORSoftwareConfiguration* _Configuration;
  QORSurface* _Surface;
  QORSurLimits _Limits;
  double _Tolerance;
  int _Degree[2] = {8, 8};
  int _Spans[2] = {8, 8};
  bool _Smooth = true;
  double _MaxError = 0.0;
  // Null until a run produces a surface; this class does not delete it.
  QORNurbsSurface* _Result = nullptr;
};

// Gives 0 when the engine reports success, 1 when it reports otherwise but its result is usable
// and was converted, and 2 when there is no result.
int DmxApproxSurface::Run() {
  constexpr int kNoResult = 2;
  _Result = nullptr;
  _MaxError = 0.0;
  QORGeoFactoryProtected* factory = QORGeoFactoryProtected::GetFactoryProtectedInterface(_Factory);
  if (factory == nullptr || _Surface == nullptr) return kNoResult;
  double u0, v0, u1, v1;
  _Limits.GetExtremities(u0, v0, u1, v1);
  SurfaceFunction function(_Configuration, *_Surface);
  QORMathApproxXY engine(_Configuration, QORMathInterval(u0, u1), QORMathInterval(v0, v1),
                         &function);
  // The engine receives bare pointers, so the cuttings, like the function, are held in this scope
  // through its run.
  const auto cutU = KnotCutting(_Surface->GetKnotVectorU());
  const auto cutV = KnotCutting(_Surface->GetKnotVectorV());
  engine.SetTolerance(3, 1, _Tolerance);
  engine.SetCuttings(cutU.get(), cutV.get());
  const int continuity = _Smooth ? 2 : 1;
  engine.SetContinuity(continuity, continuity);
  const int maxPatches = _Spans[0] * _Spans[1];
  engine.SetDegree(_Degree[0], _Degree[1], maxPatches, 1, kMeasuringDensity, 1);
  engine.SetMaxArcsPerDirection(_Spans[0], _Spans[1]);
  // The conversion of the filling's smooth supports measures each patch on its own grid,
  // which keeps the filling fast; a narrower feature of a support may pass between its
  // samples.
  engine.SetSamplingOverWholeDomain(false);
  const int code = engine.Run();
  if (!engine.IsResultUsable()) return kNoResult;
  engine.GetMaxDeviation(3, 1, _MaxError);
  // Sized for the worst case, with the patches lined up in one direction: 64 patches have 65
  // distinct knots.
  const auto n = static_cast<std::size_t>(maxPatches) + 1;
  std::vector<double> ku(n), kv(n);
  std::vector<int> mu(n), mv(n);
  // Room for the poles as if no two patches shared any: degrees 8 and 8 with 64 patches give 3 ·
  // 81 · 64 = 15552 values.
  std::vector<double> poles(3 * static_cast<std::size_t>((_Degree[0] + 1) * (_Degree[1] + 1)) *
                            static_cast<std::size_t>(maxPatches));
  int du = 0, dv = 0, nku = 0, nkv = 0, npu = 0, npv = 0;
  if (engine.GetResult(3, 1, du, dv, nku, nkv, npu, npv, ku.data(), kv.data(), mu.data(), mv.data(),
                       poles.data()) != 0)
    return kNoResult;
  // The degrees and counts are those the engine returned, not the ones requested.
  const QORKnotVector kvU(du, 0, nku, ku.data(), mu.data(), 0);
  const QORKnotVector kvV(dv, 0, nkv, kv.data(), mv.data(), 0);
  QORMathGridOfPoints grid(npu, npv);
  for (int i = 0; i < npu; ++i)
    for (int j = 0; j < npv; ++j) {
      // The index in v varies fastest: with npv = 10, pole (2, 3) is number 23 and starts at value
      // 69.
      const double* p = &poles[3 * static_cast<std::size_t>(i * npv + j)];
      grid.SetPoint(QORMathPoint(p[0], p[1], p[2]), i, j);
    }
  _Result = factory->CreateNurbsSurface(kvU, kvV, 0, grid, nullptr, 0);
  return code == 0 ? 0 : 1;
}

}  // namespace

QORDmxApproxSurface::~QORDmxApproxSurface() = default;

QORDmxApproxSurface* QORCreateDmxApproxSurface(QORGeoFactory* iFactory,
                                               QORSoftwareConfiguration* iConfiguration,
                                               QORSurface* iSurface, const QORSurLimits& iLimits,
                                               double iTolerance, QORSkillValue iSkill) {
  QORDmxApproxSurface* approx =
      new (std::nothrow) DmxApproxSurface(iFactory, iConfiguration, iSurface, iLimits, iTolerance);
  // A failed allocation gives null and skips the run. Run's code is not returned; after a run at
  // creation, a null GetResult tells that no surface was made.
  if (approx != nullptr && iSkill == QORSkillRunAtCreation) approx->Run();
  return approx;
}
