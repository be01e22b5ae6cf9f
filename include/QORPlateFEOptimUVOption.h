#pragma once
#include "QORMorvaneExport.h"

class QORAllPinpointConstraintsUV;
class QORIMathPlatePPCArray;

/// The option of the plate solver that optimises the parameters of its pinpoints: which
/// arrays may slide on the surface to deform, and by how much that surface extends, on
/// each side, the surface it was built from (the sliding points are kept inside that one).
/// Obtained from QORMathPlateFE::GetOptimUVOption; it belongs to the solver.
class QOR_MORVANE_API QORPlateFEOptimUVOption {
 public:
  explicit QORPlateFEOptimUVOption(QORAllPinpointConstraintsUV* iContainer)
      : _Container(iContainer) {}
  ~QORPlateFEOptimUVOption() { _Container = nullptr; }
  QORPlateFEOptimUVOption(const QORPlateFEOptimUVOption&) = default;
  QORPlateFEOptimUVOption& operator=(const QORPlateFEOptimUVOption&) = default;

  /// Binds the option to another pinpoint container (null: none).
  void Set(QORAllPinpointConstraintsUV* iContainer) noexcept { _Container = iContainer; }
  /// The pinpoints of a loaded array slide (iSlide 1) or stay.
  /// @return 0; 1 without container or for an array not loaded (" PPC pas trouve !").
  int SetSlideUV(QORIMathPlatePPCArray* iArray, unsigned char iSlide);
  double GetExtendSurfInit() const noexcept { return _ExtendSurfInit; }
  /// The ratio of the extension on each side (0 for none).
  void SetExtendSurfInit(double iRatio) noexcept { _ExtendSurfInit = iRatio; }

 private:
  QORAllPinpointConstraintsUV* _Container = nullptr;
  double _ExtendSurfInit = 0.0;
};
