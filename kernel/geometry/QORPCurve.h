#pragma once
#include "geometry/QORCurve.h"
#include "geometry/QORSurface.h"

/// A curve on a surface: t ↦ (u(t), v(t)) ↦ S(u(t), v(t)). The curve holds a reference
/// to its support, so a support removed before its curves lives until the last of them
/// goes. Evaluation in space follows the chain rule:
///   C' = Su u' + Sv v',   C'' = Suu u'² + 2 Suv u'v' + Svv v'² + Su u'' + Sv v''.
class QOR_KERNEL_API QORPCurve : public QORCurve {
 public:
  QORSurface* GetSupport() const noexcept { return _Support.get(); }
  /// @throws QORMathInputError on a null support.
  void SetSupport(QORSurface* iSupport);

  /// The (u, v) and its derivatives up to iOrder (0 to 2) at iT: the core of every curve
  /// on a surface. It works outside the limits too.
  virtual void EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                        QORMathVector2D* oSecond) const = 0;

  /// The (u, v) at iT as a surface parameter.
  QORSurParam GetSurParam(const QORCrvParam& iParam) const;
  /// The (u, v) box of the curve over iLimits (its own by default); tight at the ends and
  /// at the inner extrema of u(t) and v(t). @return false when there is none.
  virtual bool GetUVBox(QORUVBox& oBox, const QORCrvLimits* iLimits = nullptr) const;

  void EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
              QORMathVector* oSecond) const override;
  /// The functions u(t) and v(t), over the whole curve and beyond; borrowed: the curve
  /// owns them.
  void GetUVFunctions(const QORMathFunctionX*& oU, const QORMathFunctionX*& oV) const;

  /// A new copy on iSupport with the same (u, v) and limits, in no factory (the caller's);
  /// null for a kind of curve that cannot be copied. The clone managers use it for the
  /// curves on surfaces they do not know.
  virtual QORPCurve* CopyOn(QORSurface* /*iSupport*/) const { return nullptr; }

  const char* IsA() const override { return "QORPCurve"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  QORPCurve(QORSurface* iSupport, const QORCrvLimits& iLimits);

 private:
  QORHolder<QORSurface> _Support;
  mutable std::unique_ptr<QORPCurveUVFunction> _UVFunctions[2];
};

/// The parameter line: a curve on a surface straight in (u, v), from A at its start to
/// B at its end: (u, v)(t) = (1 − r) A + r B with r = (t − t0)/(t1 − t0), exact at both
/// ends. The ends may be moved.
class QOR_KERNEL_API QORPLine final : public QORPCurve {
 public:
  /// @throws QORMathInputError on a null support, non-finite ends or bad limits.
  QORPLine(QORSurface* iSupport, const QORSurParam& iA, const QORSurParam& iB,
           const QORCrvLimits& iLimits = {0.0, 1.0});
  const QORSurParam& GetStartUV() const noexcept { return _A; }
  const QORSurParam& GetEndUV() const noexcept { return _B; }
  /// Moves the ends; the limits stay.
  void SetEnds(const QORSurParam& iA, const QORSurParam& iB);

  void EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                QORMathVector2D* oSecond) const override;
  bool GetUVBox(QORUVBox& oBox, const QORCrvLimits* iLimits = nullptr) const override;
  const char* IsA() const override { return "QORPLine"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORSurParam _A, _B;
};
