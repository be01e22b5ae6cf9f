#pragma once
// What the checker asks of the plate-deformation builder that owns it. The checker lies
// below the builder, so it reaches it through this class, which the builder implements.

class QORICContact;
class QORSurface;

/// The builder's services that its checker calls. Positions are those of the builder's
/// (chained) list of curve constraints, from 1; the tables count from 0 (constraint
/// position − 1).
class QORBuildPlateDeformServices {
 public:
  /// A deviation no check measured.
  static constexpr double kNotMeasured = 1e123;

  // ---- the surface to deform
  /// The surface to deform; marks it as handed out.
  virtual QORSurface* GetInitialSurface() = 0;
  /// The surface to deform, without marking it as handed out (null when there is none).
  virtual QORSurface* GetSurfInit() const = 0;
  /// The smaller of the two longest opposite sides of the constraints' UV box on the
  /// surface to deform, as a 3-D length; 0.0 without a surface to deform.
  virtual double ComputeUVBoxSize() = 0;

  // ---- settings the analyses read
  virtual int GetLevel() = 0;
  /// 1 when the caller never switched the check off.
  virtual unsigned char IsClosedBoundaryCheckOn() = 0;
  virtual unsigned char GetIntersectionSearch() = 0;
  virtual unsigned char GetChainingEndTest() = 0;
  virtual unsigned char GetSingularContactMode() = 0;
  /// The highest continuity order asked by any contact.
  virtual int GetMaxContactOrder() = 0;
  /// The number of curve constraints the caller has set inactive at present.
  virtual int GetNbInactiveConstraints() = 0;
  /// The G0 bound of the last perform.
  virtual double GetG0Bound() = 0;

  // ---- parameters and orders
  /// iMode 1: contact parameter to curve-on-surface parameter of constraint iIndex;
  /// iMode 2: the reverse. -1e25 when the constraint, its location or its contact is
  /// missing.
  virtual double mapx(int iMode, int iIndex, double iParam, unsigned char iSameSense,
                      unsigned char iFlag) = 0;
  /// *oAvailable := whether iContact imposes iOrder (and, above level 9, whether some
  /// contact asks it). @return 0; 1 for a null contact or output.
  virtual int IsContactOrderAvailable(QORICContact* iContact, short iOrder,
                                      unsigned char* oAvailable) = 0;

  // ---- what the checker writes back
  /// Each constraint's tolerance at its contact's start, per order; null before a run.
  /// The checker raises their entries.
  virtual double* GetInitialG0Measures() = 0;
  virtual double* GetInitialG1Measures() = 0;
  virtual double* GetInitialG2Measures() = 0;
  virtual void MarkSeveralClosedBoundaries() = 0;
  virtual void SetChainingGap(const double& iGap) = 0;
  virtual void SetNbIncompatibilities(const int& iNb) = 0;
  virtual void SetNbG0G0Incompatibilities(const int& iNb) = 0;
  virtual void SetNbG0G1Incompatibilities(const int& iNb) = 0;
  virtual void SetNbG1G1Incompatibilities(const int& iNb) = 0;
  /// Stored when positive, else 0.0.
  virtual void SetRatioMax(double iRatio) = 0;
  /// Whether the point distribution weights the constraints by the ratio table.
  virtual void SetInitialFitCheck(unsigned char iFlag) = 0;

 protected:
  ~QORBuildPlateDeformServices() = default;
};
