#pragma once

#include "QORMorvaneExport.h"
#include "QORPlateFEBasicFunction.h"

class QORGeoFactory;
class QORHYXProgressBar;
class QORIMathPlateLScalarCArray;
class QORIMathPlateLXYZCArray;
class QORIMathPlatePPCArray;
class QORMathNurbsBipar;
class QORPlateFEOptimUVOption;
class QORSoftwareConfiguration;

/// The finite-element plate solver: deforms a non-rational B-spline surface (the surface to
/// deform) by a B-spline deformation whose poles minimise a thin-plate energy (weighted
/// squared derivatives) while the loaded pinpoint, linear-scalar and linear-XYZ constraints
/// are met within their tolerances; knots are added where the constraints miss, within a
/// budget of spans. Targets are differences to the surface to deform; the result is that
/// surface plus the deformation.
///
/// The solver is at the same time the function object of its own solve engine: the
/// call-backs of the base are the engine's, the operations below the caller's.
///
/// Typical use: the setters, SetSurface, the Add operations, Run (or RunUpdate after a
/// change of constraint values only), GetResultSurface, delete.
///
/// Ownership: constraint arrays are shared (the solver takes its own reference, the
/// caller keeps its one); tolerance arrays, the surface and knot lists are copied; the
/// factory and the progress bar are borrowed; the software configuration is referenced.
/// Surfaces handed out by GetResultSurface and GetDeltaSurface belong to the caller.
class QOR_MORVANE_API QORMathPlateFE : public QORPlateFEBasicFunction {
 public:
  QORMathPlateFE() = default;
  QORMathPlateFE(const QORMathPlateFE&) : QORPlateFEBasicFunction() {}
  /// Copies nothing.
  QORMathPlateFE& operator=(const QORMathPlateFE&) { return *this; }
  ~QORMathPlateFE() override = default;

  /// The factory whose tolerance serves knot-vector changes; borrowed, also given to the
  /// engine.
  virtual void SetFactory(QORGeoFactory* iFactory) = 0;
  /// A reference is taken on the new configuration and the old one released.
  virtual void SetSoftwareConfiguration(QORSoftwareConfiguration* iConfig) = 0;
  /// Pinpoints of which the fraction *iPercent (0 to 1) must be imposed, one tolerance per
  /// pinpoint; at loading level 0. A null array is ignored. The first pinpoint array
  /// loaded decides the container: percent here.
  virtual void AddPercentPinpointConstraints(QORIMathPlatePPCArray* iArray,
                                             const double* iTolerances, const double* iPercent) = 0;
  /// One tolerance per constraint; a null array is ignored.
  virtual void AddLinearScalarConstraints(QORIMathPlateLScalarCArray* iArray,
                                          const double* iTolerances) = 0;
  /// One tolerance per constraint; a null array is ignored.
  virtual void AddLinearXYZConstraints(QORIMathPlateLXYZCArray* iArray,
                                       const double* iTolerances) = 0;
  /// Pinpoints at progressive-loading level iLevel (0: active from the start), one
  /// tolerance per pinpoint; a null array is ignored.
  virtual void AddPinpointConstraints(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                      int iLevel) = 0;
  /// Deletes the three containers (their references on the arrays go); results stay.
  virtual void RemoveAllConstraints() = 0;
  /// Copies the surface to deform and keeps the anisotropy of the energy (U against V) and
  /// the length given to the parameter ranges in solver parameters.
  /// @return 0; 666 for a null surface.
  virtual int SetSurface(const QORMathNurbsBipar* iSurface, double iAnisotropy,
                         double iNormalizationCoefficient) = 0;
  /// Weight of derivative order iOrder (0 to 9) in the energy.
  /// @return 0; 1 for an order outside 0..9 ("Wrong energy order !!"); 666 without engine.
  virtual int SetEnergyCoefficient(int iOrder, double iCoefficient) = 0;
  /// 1: the knots of the surface to deform define the first knots of the deformation.
  virtual void SetDefineInit(unsigned char iDefine) = 0;
  /// Iteration counts of the solve steps (defaults 5, 4, 9, 0).
  virtual void SetIterationsOfSteps(int iStep1, int iStep2, int iStep3, int iStep4) = 0;
  /// The first phase aims at a least-squares target; the surface's own knots are kept.
  virtual void SetQTargetMode(unsigned char iMode) = 0;
  /// Per-direction maxima of spans; switches the total maximum off (-1).
  virtual void SetMaxNumberOfSpansUV(int iU, int iV) = 0;
  /// Maximum of spans U × spans V (default 256); switches the per-direction maxima off.
  virtual void SetMaxNumberOfSpans(int iTotal) = 0;
  /// Lowest continuity of the deformation at its knots (default 2, 2).
  virtual void SetMinimalContinuities(int iU, int iV) = 0;
  /// Knot values (user parameters, copied) the knot placement must reach, with the
  /// continuity kept there; a null array is ignored.
  virtual void SetImposedKnotsU(int iNb, const double* iValues, int iContinuity) = 0;
  virtual void SetImposedKnotsV(int iNb, const double* iValues, int iContinuity) = 0;
  /// Computed knots snap onto the imposed values.
  virtual void SetImposedCutting(unsigned char iOn) = 0;
  virtual int GetCodeLevel() = 0;
  /// Algorithm-variant level of the solver, its containers and its engine; a negative
  /// value means 6 (default 3).
  virtual void SetCodeLevel(int iLevel) = 0;
  /// The parameter-optimisation option; null except for the parameter-optimising solver.
  virtual QORPlateFEOptimUVOption* GetOptimUVOption() = 0;
  /// Solves. @return 0; -1 tolerances missed (the result is built); 3 rational surface;
  /// 666 without surface or constraint; -110 interrupted through the progress bar; 1
  /// without engine; otherwise the engine's code.
  virtual int Run() = 0;
  /// Solves again after the values, not the structure, of the loaded constraints changed,
  /// keeping the levels and weights of the pinpoints. @return as Run; 1 without
  /// constraint.
  virtual int RunUpdate() = 0;
  /// The solver's copy of the surface to deform (null before SetSurface); not the caller's.
  virtual const QORMathNurbsBipar* GetSurface() = 0;
  /// oSurface = a new copy of the result, owned by the caller; null without result
  /// ("PlateFE : Erreur pas de resultat ! ").
  virtual void GetResultSurface(QORMathNurbsBipar*& oSurface) = 0;
  /// oSurface = a new surface holding the deformation alone, in the parameters of the
  /// surface to deform, owned by the caller; null before the first run.
  virtual void GetDeltaSurface(QORMathNurbsBipar*& oSurface) = 0;
  /// oNorm = the largest displacement among the poles of the deformation.
  /// @return 0; 666 (oNorm 0) before the first run.
  virtual int GetMaxPoleNorm(double& oNorm) = 0;
  /// The energy of the final solution; -1.0 without engine.
  virtual double GetFinalEnergy() = 0;
  /// Prints the solver state on the trace channel (more from levels 1, 2 and 3).
  virtual void Dump(int iLevel) = 0;
  /// Number of progressive loading levels of the pinpoints; above 0 switches it on.
  virtual void SetProgressiveLoad(int iNbLevels) = 0;
  /// Second lists of knot values (user parameters, copied), preferred but not required.
  virtual void SetPreferredKnotsU(int iNb, const double* iValues, int iContinuity) = 0;
  virtual void SetPreferredKnotsV(int iNb, const double* iValues, int iContinuity) = 0;
  /// Allows the compact sparse form for linear-scalar constraints.
  virtual void SetLSCCompacted(unsigned char iOn) = 0;
  virtual void SetFilterOfCuttingByRatio(unsigned char iOn) = 0;
  /// The current constraint weight is applied to the energy instead.
  virtual void SetWeightOnEnergy(unsigned char iOn) = 0;
  /// 1 for every plate solver.
  virtual int GetImplementationKind() = 0;
  /// Progress bar stepped by the solve and asked for interruption (borrowed); null
  /// removes it.
  virtual void SetProgressBar(QORHYXProgressBar* iBar) = 0;
  /// Rows of poles kept at each border: U-start, U-end, V-start, V-end.
  /// @return 0; 1 without engine.
  virtual int SetFixedBoundaries(const int iFixed[4]) = 0;
  /// The imposed knot values also become preferred values of the weight cuttings.
  /// @return 0; 1 without engine.
  virtual int SetPrefValuesInWeightCutting() = 0;
  /// Switches that off again (the default). @return 0; 1 without engine.
  virtual int UnsetPrefValuesInWeightCutting() = 0;
  /// Highest continuity imposed at the knots (-1, the default: none).
  virtual void SetMaxContinuity(int iContinuity) = 0;
  /// Flag of the weight search: its first trial is at weight 1.
  virtual void SetBegingWith1(unsigned char iOn) = 0;
  /// Model scale. @return 0; 1 below 1e-6 (" Invalid scale "), the scale unchanged.
  virtual int SetScale(double iScale) = 0;
};

/// A new linear plate solver (degrees of the deformation in U and V, order of the energy),
/// owned by the caller and deleted with delete; null when memory runs out.
QOR_MORVANE_API QORMathPlateFE* CreatePlateFE(int iDegreeU, int iDegreeV, int iEnergyOrder);
/// A new non-linear plate solver; as CreatePlateFE.
QOR_MORVANE_API QORMathPlateFE* CreatePlateFENonLin(int iDegreeU, int iDegreeV, int iEnergyOrder);
/// A new plate solver that also optimises the parameters of its pinpoints; as
/// CreatePlateFE.
QOR_MORVANE_API QORMathPlateFE* CreatePlateFEOptimUV(int iDegreeU, int iDegreeV, int iEnergyOrder);
