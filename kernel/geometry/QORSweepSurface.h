#pragma once
#include "geometry/QORNurbsSurface.h"
#include "system/QORBaseUnknown.h"

/// A surface swept by a profile along a path, held as the NURBS surface it gives. It
/// evaluates through that surface and shares its knots; its limits are its own; operators that work
/// on poles ask it for the NURBS surface.
class QOR_KERNEL_API QORSweepSurface final : public QORSurface {
 public:
  /// Holds iNurbs (a reference of its own). @throws QORMathInputError on a null surface.
  explicit QORSweepSurface(QORNurbsSurface* iNurbs);
  ~QORSweepSurface() override;

  /// The NURBS surface of the sweep, which the sweep keeps.
  QORNurbsSurface* GetNurbsSurface() const noexcept { return _Nurbs.get(); }

  QORSurLimits GetMaxLimits() const override { return _Nurbs->GetMaxLimits(); }
  const QORKnotVector* GetKnotVectorU() const override { return _Nurbs->GetKnotVectorU(); }
  const QORKnotVector* GetKnotVectorV() const override { return _Nurbs->GetKnotVectorV(); }
  void EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const override {
    _Nurbs->EvalFrame(iU, iV, iOrder, oFrame);
  }
  const char* IsA() const override { return "QORSweepSurface"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORHolder<QORNurbsSurface> _Nurbs;
};
