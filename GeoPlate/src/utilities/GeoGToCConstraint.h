#pragma once
#include "engines/QORMathPlateG1Constraints.h"
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"

class QORMathPlateFunction;

/// Turns a tangency (and curvature) condition at one point into pinpoints on the
/// derivatives of the deformation D of a support S towards a target T, with one
/// tolerance per pinpoint. With a current displacement P the tangential part of P is
/// kept; without one the kernel's conversion is used. Pinpoints come in the order u, v,
/// uu, uv, vv. Callers end a pass with Reset; the last array's own reference goes with the
/// conversion, the creation reference is the caller's to take.
class GeoGToCConstraint {
 public:
  GeoGToCConstraint() = default;
  /// Releases the last array and forgets the plate function. @return 0.
  int Reset();
  void SetPlateFunction(QORMathPlateFunction* iFunction) { _Function = iFunction; }
  /// A curve that is not a bound imposes the target's derivatives directly (C1 mode).
  void SetIsBound(unsigned char iIsBound) { _C1Mode = iIsBound == 0 ? 1 : 0; }
  /// Records the derivative of a curve constraint through the point, to agree with.
  /// @return 0; 1 when two are recorded already.
  int AddC0Derivative(const QORMathVector2D& iDirection, const QORMathVector& iSupport,
                      const QORMathVector& iTarget);

  /// Tangency; iTolG1 in radians. @return 0; -1 no target normal; -2 no support normal;
  /// -3 perpendicular normals; 666 no array.
  int SetG1(const QORMathPoint2D& iUV, const QORMathPlateD1& iS, const QORMathPlateD1& iT,
            double iTolG1, unsigned char iKernelFlag);
  /// Tangency by the target plane's vectors whose products with Su, Sv match those of
  /// the support shifted to the target point. @return 0; 1 degenerate frame; 666.
  int SetG1(const QORMathPoint2D& iUV, const QORMathPoint& iSPoint, const QORMathPlateD1& iS,
            const QORMathPlateD2& iS2, const QORMathPoint& iTPoint, const QORMathPlateD1& iT,
            double iTol, int iKernelFlag);
  /// Tangency and curvature; iTolG1 in radians. Results as the first form.
  int SetG1(const QORMathPoint2D& iUV, const QORMathPlateD1& iS, const QORMathPlateD1& iT,
            const QORMathPlateD2& iS2, const QORMathPlateD2& iT2, double iTolG1, double iTolG2,
            unsigned char iKernelFlag);
  /// The target's derivatives imposed directly. @return 0.
  int SetC2(const QORMathPoint2D& iUV, const QORMathPlateD1& iS, const QORMathPlateD1& iT,
            const QORMathPlateD2& iS2, const QORMathPlateD2& iT2, double iTolC1, double iTolC2);

  /// The last array, uncounted; the caller takes its creation reference.
  QORIMathPlatePPCArray* GetPPCArray() const { return _PPC.get(); }
  /// Copies one tolerance per pinpoint of the last array.
  void GetTolerances(double* oTol) const;

 private:
  struct CurveDerivative {
    QORMathVector2D direction;
    QORMathVector support, target;
  };
  int NewArray(int iCount);
  void Store(int iIndex, const QORMathPoint2D& iUV, const QORMathVector& iValue, int iI, int iJ);
  QORMathVector Value(int iIndex) const;
  void ComputeTolerances(const QORMathPlateD1& iS, double iTolG1, int iCount, double iTolG2);
  int UnitNormals(const QORMathPlateD1& iS, const QORMathPlateD1& iT, QORMathVector& oN,
                  QORMathVector& oNS) const;
  void CorrectAlongCurve(const QORMathPoint2D& iUV, double iTolG1);
  QORMathVector P(const QORMathPoint2D& iUV, int iI, int iJ) const;

  double _Tolerances[5] = {};
  QORHolder<QORIMathPlatePPCArray> _PPC;  ///< the conversion's own reference
  QORMathPlateFunction* _Function = nullptr;
  int _NbC0Derivatives = 0;
  CurveDerivative _C0[2];
  unsigned char _C1Mode = 0;
};
