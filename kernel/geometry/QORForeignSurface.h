#pragma once
#include <memory>

#include "geometry/QORForeignSurfaceData.h"
#include "geometry/QORSurface.h"

/// The factory's surface over foreign data, which it owns: evaluation, limits, knots and
/// the in-use and coordinate-function services all go through the data.
class QOR_KERNEL_API QORForeignSurface final : public QORSurface {
 public:
  /// Takes over iData. @throws QORMathInputError on null data or bad limits.
  explicit QORForeignSurface(std::unique_ptr<QORForeignSurfaceData> iData);
  ~QORForeignSurface() override;
  QORForeignSurfaceData* GetData() const noexcept { return _Data.get(); }

  void SetLimits(const QORSurLimits& iLimits) override;
  QORSurLimits GetMaxLimits() const override;
  const QORKnotVector* GetKnotVectorU() const override { return _Data->GetKnotVectorU(); }
  const QORKnotVector* GetKnotVectorV() const override { return _Data->GetKnotVectorV(); }
  void EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const override;
  const char* IsA() const override { return "QORForeignSurface"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  std::unique_ptr<QORForeignSurfaceData> _Data;
};
