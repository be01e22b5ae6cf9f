#pragma once
#include "PlateFE/src/containers/QORAllPinpointConstraints.h"

/// The pinpoint container of the non-linear plate: the quadratic term of a pinpoint is
/// replaced by w (s |d|²/h + Σ_c e_c^p), with d = target − value (user units), h = (t/2)²,
/// e_c = d_c²/h and a small quadratic share s (0.001/h when t/2 ≥ 1, else 0.01), so that a
/// few large errors weigh much more than many small ones. Everything else is the surface
/// container's.
class QORAllPinpointConstraintsNL : public QORAllPinpointConstraints {
 public:
  explicit QORAllPinpointConstraintsNL(int iCodeLevel);
  ~QORAllPinpointConstraintsNL() override;

  /// Σ e^p (1 when p ≤ 0), e = |d|²/h, over the active pinpoints, each also given to the
  /// cuttings at its user (u, v). @return the sum; −100.0 on a null input.
  double AddErrorsToCuttingsNL(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                               const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                               QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV, int iPower);
  /// The Newton system of the non-linear term at the solution, per coordinate c: the second
  /// member −∂(J/2)/∂x_c over NU·NV entries (set, not added) and, when the three sparse
  /// tensor-product matrices are given, the Hessian added to them. Every array counts.
  /// @return J/2; −100.0 on a null input.
  double FillMatrixNonLinear(int iPower, double* ioRhsX, double* ioRhsY, double* ioRhsZ,
                             const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                             const QORMathFunctionXY* iFz, QORSingleVarBB* iUBasis,
                             QORSingleVarBB* iVBasis, QORChangementVariables* iCV,
                             QORFEMatrix* ioMX, QORFEMatrix* ioMY, QORFEMatrix* ioMZ);
  /// The largest |d_c| / (t/2) over every component of every pinpoint; 0.0 without
  /// pinpoints; −100.0 on a null input.
  double EvalErrorNL(QORSingleVarBB* iUBasis, QORSingleVarBB* iVBasis, QORChangementVariables* iCV,
                     const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                     const QORMathFunctionXY* iFz);

 private:
  /// d = target − value of pinpoint j of array i (user units), and h.
  void Deviation(int i, int j, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                 const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                 QORMathPlatePinpointConstraint& oPPC, double oD[3], double& oH) const;
};
