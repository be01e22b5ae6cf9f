#include "math/QORMathCurvature.h"

#include <cmath>

namespace {

constexpr double kDegenerateFrame = 1e-24;  // |Su × Sv|² relative to (|Su|² + |Sv|²)²
constexpr double kUmbilic = 1e-12;          // H² − K relative to H² + |K|
constexpr double kStraight = 1e-12;         // curvature times the model's scale

// The two fundamental forms: I = (E, F, G), II = (L, M, N) with the unit normal along
// Su × Sv, and the area element EG − F².
struct Forms {
  double e, f, g, l, m, n, det;
  bool degenerate;
};

Forms MakeForms(const QORMathVector& su, const QORMathVector& sv, const QORMathVector& suu,
                const QORMathVector& suv, const QORMathVector& svv) noexcept {
  Forms forms{};
  forms.e = su.SquareNorm();
  forms.f = su.Dot(sv);
  forms.g = sv.SquareNorm();
  QORMathVector normal = su.Cross(sv);
  const double area2 = normal.SquareNorm();
  const double size2 = (forms.e + forms.g) * (forms.e + forms.g);
  forms.degenerate = !(area2 > kDegenerateFrame * size2) || !std::isfinite(area2);
  if (forms.degenerate) return forms;
  normal /= std::sqrt(area2);
  forms.l = suu.Dot(normal);
  forms.m = suv.Dot(normal);
  forms.n = svv.Dot(normal);
  forms.det = area2;  // EG − F² = |Su × Sv|², without cancellation
  return forms;
}

double Mean(const Forms& k) {
  return (k.e * k.n + k.g * k.l - 2.0 * k.f * k.m) / (2.0 * k.det);
}
double Gauss(const Forms& k) {
  return (k.l * k.n - k.m * k.m) / k.det;
}

// (du, dv) scaled to |du Su + dv Sv| = 1.
QORMathVector2D UnitOnSurface(const Forms& k, double du, double dv) {
  const double length2 = k.e * du * du + 2.0 * k.f * du * dv + k.g * dv * dv;
  const double s = length2 > 0.0 ? 1.0 / std::sqrt(length2) : 0.0;
  return {du * s, dv * s};
}

}  // namespace

double MeanCurvature(const QORMathVector& iSu, const QORMathVector& iSv, const QORMathVector& iSuu,
                     const QORMathVector& iSuv, const QORMathVector& iSvv) noexcept {
  const Forms k = MakeForms(iSu, iSv, iSuu, iSuv, iSvv);
  return k.degenerate ? 0.0 : Mean(k);
}

double GaussianCurvature(const QORMathVector& iSu, const QORMathVector& iSv,
                         const QORMathVector& iSuu, const QORMathVector& iSuv,
                         const QORMathVector& iSvv) noexcept {
  const Forms k = MakeForms(iSu, iSv, iSuu, iSuv, iSvv);
  return k.degenerate ? 0.0 : Gauss(k);
}

bool NormalCurvature(const QORMathVector& iSu, const QORMathVector& iSv, const QORMathVector& iSuu,
                     const QORMathVector& iSuv, const QORMathVector& iSvv, double iDu, double iDv,
                     double& oCurvature) noexcept {
  oCurvature = 0.0;
  const Forms k = MakeForms(iSu, iSv, iSuu, iSuv, iSvv);
  if (k.degenerate) return false;
  const double first = k.e * iDu * iDu + 2.0 * k.f * iDu * iDv + k.g * iDv * iDv;
  if (!(first > 0.0) || !std::isfinite(first)) return false;
  oCurvature = (k.l * iDu * iDu + 2.0 * k.m * iDu * iDv + k.n * iDv * iDv) / first;
  return true;
}

// The principal curvatures are the roots of det(II − κ I) = 0, κ = H ± √(H² − K). The
// direction of κ1 spans the kernel of II − κ1 I (the larger of its two rows, turned);
// the other is the one orthogonal to it for I, which the principal directions are.
int PrincipalCurvatures(const QORMathVector& iSu, const QORMathVector& iSv,
                        const QORMathVector& iSuu, const QORMathVector& iSuv,
                        const QORMathVector& iSvv, double& oK1, double& oK2, QORMathVector2D& oDir1,
                        QORMathVector2D& oDir2) noexcept {
  const Forms k = MakeForms(iSu, iSv, iSuu, iSuv, iSvv);
  if (k.degenerate) {
    oK1 = oK2 = 0.0;
    oDir1 = {1.0, 0.0};
    oDir2 = {0.0, 1.0};
    return 1;
  }
  const double h = Mean(k), g = Gauss(k);
  const double gap2 = h * h - g;
  const bool umbilic = !(gap2 > kUmbilic * (h * h + std::fabs(g)));
  const double root = umbilic ? 0.0 : std::sqrt(gap2);
  oK1 = h + root;
  oK2 = h - root;
  double du = 1.0, dv = 0.0;
  if (!umbilic) {
    const double a = k.l - oK1 * k.e, b = k.m - oK1 * k.f, c = k.n - oK1 * k.g;
    if (a * a + b * b >= b * b + c * c)
      du = -b, dv = a;
    else
      du = -c, dv = b;
  }
  oDir1 = UnitOnSurface(k, du, dv);
  oDir2 = UnitOnSurface(k, -(k.f * oDir1.GetX() + k.g * oDir1.GetY()),
                        k.e * oDir1.GetX() + k.f * oDir1.GetY());
  return 0;
}

void ComputeFrenetBasis(const QORMathVector& iD1, const QORMathVector& iD2, double iScale,
                        QORMathVector& oTangent, QORMathVector& oNormal) noexcept {
  oTangent = iD1;
  const double speed = oTangent.Normalize();
  oNormal = QORMathVector();
  if (speed == 0.0) return;
  const QORMathVector across = iD2 - iD2.Dot(oTangent) * oTangent;
  const double scale = iScale > 0.0 ? iScale : 1.0;
  const double curvature = across.Norm() / (speed * speed);
  if (!(curvature > kStraight / scale)) return;
  oNormal = across;
  oNormal.Normalize();
}
