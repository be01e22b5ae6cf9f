#pragma once
#include "math/QORMathFunctionXY.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"

class QORSoftwareConfiguration;

/// The unit normal of a surface given by its three coordinate functions, along Su × Sv.
class QOR_KERNEL_API QORMathNormal {
 public:
  /// The functions are borrowed and must outlive the object; the configuration may be null.
  QORMathNormal(const QORMathFunctionXY* iX, const QORMathFunctionXY* iY,
                const QORMathFunctionXY* iZ, const QORTolerance& iTolerance,
                const QORSoftwareConfiguration* iConfiguration = nullptr) noexcept;

  /// The unit normal at (u, v). Where Su × Sv vanishes beside the frame's size
  /// (|Su × Sv|² ≤ ε (|Su|² + |Sv|²)², ε the tolerance's square epsilon: a pole, a
  /// collapsed edge) the normal is the limit of Su × Sv reached from lower parameters,
  /// along the diagonal (−1, −1), taken from the second derivatives, then the third.
  /// @return 0; 1 when no normal exists there (oNormal is then null), or a function is
  /// missing (oNormal untouched).
  int EvalNormal(const double& iU, const double& iV, QORMathVector& oNormal) const;
  int EvalNormal(const double& iU, const double& iV, double oNormal[3]) const;

 private:
  const QORMathFunctionXY* _X;
  const QORMathFunctionXY* _Y;
  const QORMathFunctionXY* _Z;
  const QORTolerance* _Tolerance;
};
