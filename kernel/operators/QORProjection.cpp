#include "operators/QORProjection.h"

#include <algorithm>
#include <cmath>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORSurfacePeriod.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORDistanceMin.h"
#include "operators/QORHermiteUV.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {

constexpr int kProjectionInputError = 0x30040;
// Initial pieces of the Hermite cubic between two breaks, and the most a piece is halved.
constexpr int kInitialSpans = 4;
constexpr int kMaxHalvings = 12;
// Samples that look for the curve leaving the surface, and the bisections of an exit.
constexpr int kExitSamples = 64;
constexpr int kExitBisections = 50;
// A piece's points lie within this fraction of the resolution of the true feet.
constexpr double kFootAccuracy = 0.1;
// An exit is where the foot stops being one to this relative precision.
constexpr double kStrictFoot = 1e-12;

// The projection on a plane, exact: (u, v)(t) = the plane's projection of C(t). It holds
// the plane and the source, so that its (u, v) stay when it is moved to another support.
class PlaneProjectedCurve final : public QORPCurve {
 public:
  PlaneProjectedCurve(QORPlane* iPlane, const QORCurve& iCurve, const QORCrvLimits& iLimits)
      : PlaneProjectedCurve(iPlane, QORHolder<QORPlane>::Share(iPlane),
                            QORHolder<QORCurve>::Share(const_cast<QORCurve*>(&iCurve)), iLimits) {}
  QORPCurve* CopyOn(QORSurface* iSupport) const override {
    return new PlaneProjectedCurve(iSupport, _Plane, _Curve, GetLimits());
  }
  void EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                QORMathVector2D* oSecond) const override {
    QORMathPoint p;
    QORMathVector d1, d2;
    _Curve->EvalAt(iT, iOrder, p, &d1, &d2);
    const QORSurParam uv = _Plane->Projection(p);
    oUV = QORMathPoint2D(uv.GetParamU(), uv.GetParamV());
    const QORMathPoint o = _Plane->GetOrigin();
    auto linear = [&](const QORMathVector& d) {
      const QORSurParam a = _Plane->Projection(o + d);
      return QORMathVector2D(a.GetParamU(), a.GetParamV());
    };
    if (iOrder >= 1 && oFirst) *oFirst = linear(d1);
    if (iOrder >= 2 && oSecond) *oSecond = linear(d2);
  }
  const char* IsA() const override { return "QORPlaneProjectedCurve"; }

 private:
  PlaneProjectedCurve(QORSurface* iSupport, QORHolder<QORPlane> iPlane, QORHolder<QORCurve> iCurve,
                      const QORCrvLimits& iLimits)
      : QORPCurve(iSupport, iLimits), _Plane(std::move(iPlane)), _Curve(std::move(iCurve)) {}
  QORHolder<QORPlane> _Plane;
  QORHolder<QORCurve> _Curve;
};

}  // namespace

struct QORProjection::Foot {
  QORSurParam uv;
  QORMathVector2D duv;  // d(u, v)/dt by implicit differentiation
};

QORProjection::QORProjection(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                             const QORCurve* iCurve, const QORCrvLimits* iCurveLimits,
                             QORSurface* iSurface, const QORSurLimits* iSurfaceLimits)
    : QORHYXOperator(iFactory, iConfiguration), _Curve(iCurve), _Surface(iSurface) {
  if (!iCurve || !iSurface)
    QORMathInputError(kProjectionInputError, "projection of or on nothing").Throw(QOR_HERE);
  _Limits = iCurveLimits && !iCurveLimits->IsEmpty()
                ? QORCrvLimits(iCurveLimits->GetLow(), iCurveLimits->GetHigh())
                : iCurve->GetLimits();
  QORCheckCurveLimits(_Limits);
  _SurfaceLimits = iSurfaceLimits ? *iSurfaceLimits : iSurface->GetLimits();
  _Period[0] = QORSurfacePeriod(*iSurface, 1);
  _Period[1] = QORSurfacePeriod(*iSurface, 2);
  _Distance = std::make_unique<QORDistanceMinPtSur>(
      iFactory, nullptr, iCurve->EvalPoint(_Limits.GetLow().GetParam()), iSurface, &_SurfaceLimits);
}

QORProjection::~QORProjection() = default;

bool QORProjection::ProjectPoint(double iT, Foot& oFoot) {
  QORMathPoint c;
  QORMathVector dc;
  _Curve->EvalAt(iT, 1, c, &dc, nullptr);
  const QORUVBox& limits = _SurfaceLimits.GetBox();
  if (_HasSeed) {
    // The search runs inside the limits; on a periodic surface the seed is brought there.
    _Distance->SetPoint(
        c, {QORNearestPeriodic(_Seed.GetParamU(), 0.5 * (limits.uMin + limits.uMax), _Period[0]),
            QORNearestPeriodic(_Seed.GetParamV(), 0.5 * (limits.vMin + limits.vMax), _Period[1])});
  } else {
    _Distance->SetPoint(c);
  }
  _Distance->Run();
  if (!_Distance->IsValid()) return false;
  oFoot.uv = _Distance->GetSurParam();
  // Across the seam of a periodic surface the feet follow the curve by whole periods
  // instead of wrapping back into the limits.
  if (_HasSeed)
    oFoot.uv = {QORNearestPeriodic(oFoot.uv.GetParamU(), _Seed.GetParamU(), _Period[0]),
                QORNearestPeriodic(oFoot.uv.GetParamV(), _Seed.GetParamV(), _Period[1])};
  _Seed = oFoot.uv, _HasSeed = true;
  // F(u, v, t) = ((S − C)·Su, (S − C)·Sv) = 0 gives J (u', v') = (C'·Su, C'·Sv).
  QORSurfaceFrame f;
  _Surface->EvalFrame(oFoot.uv.GetParamU(), oFoot.uv.GetParamV(), 2, f);
  const QORMathVector r = f.S - c;
  const double a = f.Su.SquareNorm() + r.Dot(f.Suu), b = f.Su.Dot(f.Sv) + r.Dot(f.Suv),
               d = f.Sv.SquareNorm() + r.Dot(f.Svv), det = a * d - b * b;
  const double p = dc.Dot(f.Su), q = dc.Dot(f.Sv);
  oFoot.duv = det != 0.0 ? QORMathVector2D((d * p - b * q) / det, (a * q - b * p) / det)
                         : QORMathVector2D();
  return true;
}

std::vector<double> QORProjection::Breaks(double iT0, double iT1) const {
  std::vector<double> breaks = {iT0};
  if (const QORKnotVector* knots = _Curve->GetKnotVector())
    for (int i = 0; i < knots->GetNumberOfKnots(); ++i) {
      const double k = knots->GetKnots()[i];
      if (k > iT0 && k < iT1) breaks.push_back(k);
    }
  breaks.push_back(iT1);
  return breaks;
}

int QORProjection::RunOperator() {
  _Pieces.clear();
  _HasSeed = false;
  const double lo = _Limits.GetLow().GetParam(), hi = _Limits.GetHigh().GetParam();
  // Where the projection holds, sampled; each exit is found by bisection.
  std::vector<double> ts(kExitSamples + 1);
  std::vector<char> valid(kExitSamples + 1);
  Foot foot;
  for (int k = 0; k <= kExitSamples; ++k) {
    ts[k] = k == kExitSamples ? hi : lo + (hi - lo) * k / kExitSamples;
    valid[k] = ProjectPoint(ts[k], foot);
  }
  auto exit = [&](double inside, double outside) {
    for (int b = 0; b < kExitBisections; ++b) {
      const double m = 0.5 * (inside + outside);
      _HasSeed = false;
      const bool projected = ProjectPoint(m, foot);
      const double strict = kStrictFoot * std::max(1.0, QORMathVector(_Curve->EvalPoint(m)).Norm());
      (projected && _Distance->GetTangentialOffset() <= strict ? inside : outside) = m;
    }
    return inside;
  };
  int k = 0;
  while (k <= kExitSamples) {
    if (!valid[k]) {
      ++k;
      continue;
    }
    const double start = k == 0 ? ts[0] : exit(ts[k], ts[k - 1]);
    int e = k;
    while (e + 1 <= kExitSamples && valid[e + 1]) ++e;
    const double end = e == kExitSamples ? ts[e] : exit(ts[e], ts[e + 1]);
    if (end > start) BuildPiece(start, end);
    k = e + 1;
  }
  return _Pieces.empty() ? kFailure : kSuccess;
}

void QORProjection::BuildPiece(double iT0, double iT1) {
  QORPCurve* piece = nullptr;
  if (auto* plane = dynamic_cast<QORPlane*>(_Surface)) {
    piece = new PlaneProjectedCurve(plane, *_Curve, QORCrvLimits(iT0, iT1));
  } else {
    std::vector<double> params;
    std::vector<Foot> feet;
    SampleFeet(iT0, iT1, params, feet);
    piece = new QORPNurbs(_Surface, HermiteForm(params, feet));
  }
  _Pieces.push_back(_Factory ? _Factory->Adopt(piece) : piece);
}

// Feet at parameters of the source over [iT0, iT1], such that the Hermite cubics between
// neighbours have their middle within the accuracy of the true foot: spans are halved
// until they do. Breaks of the source are kept as nodes.
void QORProjection::SampleFeet(double iT0, double iT1, std::vector<double>& oParams,
                               std::vector<Foot>& oFeet) {
  const double accuracy = kFootAccuracy * QORResolutionOf(_Factory);
  const std::vector<double> breaks = Breaks(iT0, iT1);
  Foot a, b, m;
  _HasSeed = false;
  for (std::size_t s = 0; s + 1 < breaks.size(); ++s) {
    std::vector<double> pending;
    for (int i = kInitialSpans; i >= 1; --i)
      pending.push_back(breaks[s] + (breaks[s + 1] - breaks[s]) * i / kInitialSpans);
    double left = breaks[s];
    if (oParams.empty()) {
      ProjectPoint(left, a);
      oParams.push_back(left), oFeet.push_back(a);
    }
    a = oFeet.back();
    while (!pending.empty()) {
      const double right = pending.back();
      ProjectPoint(right, b);
      const double mid = 0.5 * (left + right), h = right - left;
      ProjectPoint(mid, m);
      // The Hermite cubic at the middle: (pa + pb)/2 + h (da − db)/8.
      const double u =
          0.5 * (a.uv.GetParamU() + b.uv.GetParamU()) + h * (a.duv.GetX() - b.duv.GetX()) / 8.0;
      const double v =
          0.5 * (a.uv.GetParamV() + b.uv.GetParamV()) + h * (a.duv.GetY() - b.duv.GetY()) / 8.0;
      const double gap = _Surface->EvalPoint({u, v}).DistanceTo(_Surface->EvalPoint(m.uv));
      if (gap > accuracy && h > (iT1 - iT0) / (1 << kMaxHalvings)) {
        pending.push_back(mid);
        continue;
      }
      pending.pop_back();
      oParams.push_back(right), oFeet.push_back(b);
      left = right, a = b;
    }
  }
}

// The cubic B-spline of the Hermite spans between the feet.
QORMathNurbsMultiForm QORProjection::HermiteForm(const std::vector<double>& iParams,
                                                 const std::vector<Foot>& iFeet) {
  std::vector<QORMathPoint2D> uv;
  std::vector<QORMathVector2D> duv;
  uv.reserve(iFeet.size()), duv.reserve(iFeet.size());
  for (const Foot& f : iFeet)
    uv.emplace_back(f.uv.GetParamU(), f.uv.GetParamV()), duv.push_back(f.duv);
  return QORHermiteCubicUV(iParams, uv, duv);
}

QORPCurve* QORProjection::GetPiece(int iIndex) const {
  QOR_REQUIRE(iIndex >= 1 && iIndex <= GetNumberOfPieces());
  return _Pieces[iIndex - 1];
}

QORPCurve* QORProjection::Next() noexcept {
  return _Cursor < GetNumberOfPieces() ? _Pieces[_Cursor++] : nullptr;
}

void QORProjection::GetEndPairs(int iIndex, double& oT0, double& oS0, double& oT1,
                                double& oS1) const {
  const QORCrvLimits& limits = GetPiece(iIndex)->GetLimits();
  oT0 = oS0 = limits.GetLow().GetParam();
  oT1 = oS1 = limits.GetHigh().GetParam();
}

double QORProjection::GetCorrespondingParam(int iIndex, double iT) const {
  GetPiece(iIndex);
  return iT;
}

QORMapX* QORProjection::CreateMapX(int iIndex) const {
  return new QORAffineMapX(_Curve, GetPiece(iIndex));
}

QORProjection* QORCreateProjection(QORGeoFactory* iFactory,
                                   QORSoftwareConfiguration* iConfiguration, const QORCurve* iCurve,
                                   const QORCrvLimits* iCurveLimits, QORSurface* iSurface,
                                   const QORSurLimits* iSurfaceLimits,
                                   const QORMathVector* iDirection, QORSkillValue iSkill) {
  if (iDirection)
    QORMathInputError(kProjectionInputError, "projection along a direction").Throw(QOR_HERE);
  auto op = std::make_unique<QORProjection>(iFactory, iConfiguration, iCurve, iCurveLimits,
                                            iSurface, iSurfaceLimits);
  if (iSkill == QORSkillRunAtCreation) op->Run();
  return op.release();
}
