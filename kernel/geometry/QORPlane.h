#pragma once
#include "geometry/QORSurface.h"

/// The plane S(u, v) = O + u D1 + v D2. The directions are unit vectors, not
/// necessarily orthogonal; the normal lies along D1 × D2.
class QOR_KERNEL_API QORPlane final : public QORSurface {
 public:
  /// @throws QORMathInputError on non-finite data, null or parallel directions, or bad limits.
  QORPlane(const QORMathPoint& iOrigin, const QORMathVector& iFirst, const QORMathVector& iSecond,
           const QORSurLimits& iLimits);
  const QORMathPoint& GetOrigin() const noexcept { return _Origin; }
  const QORMathVector& GetFirstDirection() const noexcept { return _D1; }
  const QORMathVector& GetSecondDirection() const noexcept { return _D2; }
  const QORMathVector& GetNormal() const noexcept { return _Normal; }
  /// Moves the plane; the limits stay. Same refusals as the constructor.
  void SetFrame(const QORMathPoint& iOrigin, const QORMathVector& iFirst,
                const QORMathVector& iSecond);
  /// The (u, v) of the orthogonal projection of iPoint.
  QORSurParam Projection(const QORMathPoint& iPoint) const;

  void EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const override;
  bool EvalNormal(const QORSurParam& iParam, QORMathVector& oNormal) const override;
  const char* IsA() const override { return "QORPlane"; }
  unsigned char IsAKindOf(const char* iClassName) const override;
  bool HasType(std::uint32_t iType) const override;

 private:
  QORMathPoint _Origin;
  QORMathVector _D1, _D2, _Normal;
  double _G11 = 1.0, _G12 = 0.0, _G22 = 1.0, _Det = 1.0;  // Gram matrix of D1, D2
};
