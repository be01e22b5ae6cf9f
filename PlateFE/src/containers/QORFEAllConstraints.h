#pragma once
#include "PlateFE/src/containers/QORFEOuterProduct.h"

class QORChangementVariables;
class QORMathFunctionXY;
class QORMathPlatePinpointConstraint;
class QORIMathPlatePPCArray;

/// The base part shared by the containers of surface constraints: the layout of the last
/// band matrix filled, the debug switches, the residual of a pinpoint against the current
/// solution, and the containers' two ways of reporting.
class QORFEAllConstraints : public QORFEBandLayout {
 public:
  /// Reads ZRW_Algos_Verbose and ZRW_FE_DumpCsts when debugging is available.
  QORFEAllConstraints();

  /// The residual value − target of the pinpoint PPC1 (converted, solver parameters)
  /// against the three coordinate functions. For a derivative of factor f, iDivideValues
  /// divides the values by f (user units); otherwise the targets are multiplied by f
  /// (solver units). An order outside 0..3 in total throws QORMathInputError 0x20007.
  void EvalResidual(const QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                    const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                    const QORMathPlatePinpointConstraint* PPC1, double oResidual[3],
                    short iDivideValues) const;
  /// The same into three doubles, set to 0 first; a vanishing factor throws.
  void EvalResidualXYZ(const QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                       const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                       const QORMathPlatePinpointConstraint* PPC1, double* oX, double* oY,
                       double* oZ, short iDivideValues) const;
  /// Pinpoint i (from 0) of iArray converted to solver parameters, copied into oPPC.
  /// @return 0. Null arguments throw.
  int GetPPC(QORIMathPlatePPCArray* iArray, QORChangementVariables* iCV, int i,
             QORMathPlatePinpointConstraint& oPPC) const;

  /// Writes "QORFEAllConstraints: <msg> Code = <code>" when iMsg is given.
  /// @return iCode.
  static int PrintCode(int iCode, const char* iMsg);
  /// Writes "QORFEAllConstraints: <msg> => Throw !!" and throws QORMathInputError 0x20007.
  [[noreturn]] static void ThrowError(const char* iMsg);

  int _DumpCsts = 0;
  int _Verbose = 0;
  /// A parameter nearer than 1e-8 × this to a knot lies on it.
  double _ParamScale = 1.0;
};
