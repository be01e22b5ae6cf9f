#pragma once

#include "QORMorvaneExport.h"
#include "QORPlateFEBasicFunction.h"
#include "binding/QORIJYXSurfacicGeoOpeItfBldr.h"

class QORBaseUnknown;
class QORGeoFactory;
class QORMathNurbsMultiForm;
class QORSoftwareConfiguration;

/// The finite-element solver on curves: deforms a non-rational three-dimensional B-spline
/// curve so that it meets pinpoint and linear-scalar constraints within their tolerances
/// while a beam energy (weighted squared derivatives) stays small, adding knots where the
/// constraints miss. The engine drives it through the call-backs of its base; the
/// operations below are the caller's.
///
/// Typical use: SetCurve, AddConstraints, the setters, Run, GetResultCurve.
class QOR_MORVANE_API QORMathBeamFE : public QORPlateFEBasicFunction {
 public:
  ~QORMathBeamFE() override = default;

  /// Loads a counted array of curve pinpoints (at loading level iLevel) or of linear-scalar
  /// constraints; dimension 3 only. @return 0; 1 on refusal.
  virtual int AddConstraints(QORBaseUnknown* iArray, int iLevel) = 0;
  /// Empties both constraint containers.
  virtual void RemoveAllConstraints() = 0;
  /// The curve to deform (copied) and the normalisation coefficient. @return 0; 1 for a
  /// missing, rational or non-3D curve (the previous one stays).
  virtual int SetCurve(const QORMathNurbsMultiForm* iCurve, double iNormalization) = 0;
  virtual int SetEnergyCoefficient(int iOrder, double iCoef) = 0;
  virtual void SetDefineInit(bool iFlag) = 0;
  virtual void SetIterationsOfSteps(int iStep1, int iStep2, int iStep3, int iStep4) = 0;
  virtual void SetQTargetMode(bool iFlag) = 0;
  virtual void SetMaxNumberOfArcs(int iNb) = 0;
  virtual void SetMinimalContinuity(int iContinuity) = 0;
  virtual int SetImposedKnots(int iNb, const double* iValues, int iContinuity) = 0;
  /// A negative level is 4.
  virtual void SetCodeLevel(int iLevel) = 0;
  /// A reference is taken on the new configuration and the old one released.
  virtual void SetSoftwareConfiguration(QORSoftwareConfiguration* iConfig) = 0;
  /// @return 0; -1 tolerances missed (the result is built); -110 interrupted; 1 failure.
  virtual int Run() = 0;
  virtual int GetCodeLevel() = 0;
  virtual const QORMathNurbsMultiForm* GetCurve() = 0;
  /// oCurve = a new copy of the result, owned by the caller. @return 0; 1 without result.
  virtual int GetResultCurve(QORMathNurbsMultiForm*& oCurve) = 0;
  /// oCurve = a new copy of the deformation, in user parameters when *iUserParameters,
  /// else in solver parameters; owned by the caller. @return 0; 1.
  virtual int GetDeltaCurve(QORMathNurbsMultiForm*& oCurve, const bool* iUserParameters) = 0;
  virtual double GetFinalEnergy() = 0;
  virtual void Dump(int iLevel) = 0;
  /// Kept without a reference; supplies the tolerance.
  virtual void SetFactory(QORGeoFactory* iFactory) = 0;
  virtual void SetFilterOfCuttingByRatio(bool iFlag) = 0;
  /// Fixed points (and values) at the two ends: iFixed[2], iValues[6].
  virtual int SetFixedExtremities(bool iOn, const bool iFixed[2], const double iValues[6]) = 0;
  /// @return 0; 1 below 1e-6.
  virtual int SetScale(double iScale) = 0;
  /// With iDelta, the solver delta becomes a copy of it; the derived objects are rebuilt.
  virtual int SetInitCurve(const QORMathNurbsMultiForm* iDelta) = 0;
};

// CreateBeamFE, the kernel's creator of beam solvers, makes them through this library's
// interface builder.
