#pragma once
#include "QORFillingIncompatibility.h"
#include "QORMorvaneExport.h"
#include "operators/QORHYXOperator.h"

class QORCContactLocation;
class QORGeoFactory;
class QORHYXProgressBar;
class QORICContact;
class QORICldContact;
class QORICldLocation;
class QORIPContact;
class QORMathNurbsBipar;
class QORMathPoint;
class QORMathSetOfPoints;
class QOROptionPlateFE;
class QORPContactLocation;
class QORPCurve;
class QORPlane;
class QORSoftwareConfiguration;
class QORSurface;

/// Deforms a surface until it meets boundary curves, inner curves, points and clouds of
/// points with position (G0), tangency (G1) or curvature (G2) continuity, and reports the
/// deviations reached and the incompatibilities found between the constraints.
///
///   QORBuildPlateDeform* plate = CreateDeform(factory, config);
///   plate->SetPlateDegree(4);                          // before any G2 constraint
///   int i = plate->AddCurveConstraint(location, contact, nullptr);
///   if (plate->Run() == 0) surface = plate->GetSurface();
///   RemoveDeform(plate);
///
/// Indices: curve constraints are numbered 1, 2, ... in the order of AddCurveConstraint;
/// point and cloud constraints share a second numbering 1, 2, ...; an index is never
/// reused. A caller's curve index always designates the curve it was returned for, even
/// after the run has reordered the boundary into a chain, except for the operations that
/// say they take a position in that chain.
///
/// Ownership: the builder keeps a reference on every location and contact it is given;
/// getters hand out the stored pointers without a new reference. Result and initial
/// surfaces belong to the caller's factory; a surface handed out by GetSurface or
/// GetInitialSurface is never removed by the builder afterwards.
///
/// Tolerances: G0 is a distance, G1 an angle in degrees, G2 a curvature gap.
class QOR_MORVANE_API QORBuildPlateDeform : public QORHYXOperator {
 public:
  ~QORBuildPlateDeform() override;
  QORBuildPlateDeform(const QORBuildPlateDeform&) = delete;
  QORBuildPlateDeform& operator=(const QORBuildPlateDeform&) = delete;

  /// Performs the whole deformation.
  /// @return 0 done (the reached flags tell whether every tolerance holds); 1 missing
  /// factory or configuration, no active constraint or no initial plane; 2 a projection
  /// failed; 3 a solve failed; 4 the approximation of an analytic result failed; 100
  /// refused by the perform (degenerate box, refusal at a level); 200 the initial-surface
  /// phases failed; 300 several closed boundaries (after SetClosedBoundaryCheck(1));
  /// kInterrupted through the progress bar.
  int Run() override = 0;

  // ---- plate and discretisation
  /// Bounds the reload passes (default 3) and sets the initial number of samples per
  /// curve constraint (default 10). Both are stored in every case.
  /// @return 1 when iNbMaxLoads < 1, else 0.
  virtual int SetDiscretisationParameters(int iNbMaxLoads, int iNbPointsPerConstraint) = 0;
  /// Degree of the plate energy, 2 to 8 (default 3); G1 needs 3, G2 needs 4.
  /// @return 0 stored; 3 below 2; 4 above 8; 5 a constraint or its contact is missing; 1 a
  /// contact asks G1 and the degree is below 3; 2 one asks G2 below 4 (degree unchanged).
  virtual int SetPlateDegree(int iDegree) = 0;
  /// iOn 0: no anisotropy from the support. Otherwise iValue not above the near-zero
  /// epsilon asks it computed from the support with iMode, a larger value imposes it.
  /// Clears the automatic anisotropy. @return 0.
  virtual int SetAnisotropy(unsigned char iOn, double iValue, unsigned char iMode) = 0;
  /// Computes the anisotropy of the support during the initial-surface phases (default 0).
  /// @return 0.
  virtual int SetAutomaticAnisotropy(unsigned char iOn) = 0;
  /// The continuities of an approximated analytic result in U and V, the degrees of the
  /// result, and the spans per direction: the maximum becomes max(nU, 1) × nV when nV >= 1.
  virtual void SetDegreesAndSpansUV(int iApproxContinuityU, int iApproxContinuityV, int iDegU,
                                    int iDegV, int iNbSpansU, int iNbSpansV) = 0;
  /// As SetDegreesAndSpansUV with a total of spans (defaults 2, 2, 8, 8, 64); the spans per
  /// direction keep their values (unset by default).
  virtual void SetDegreesAndSpans(int iApproxContinuityU, int iApproxContinuityV, int iDegU,
                                  int iDegV, int iMaxSpans) = 0;
  /// Continuity asked of the result (default 2). @return 1 below 1 (nothing stored), else 0.
  virtual int SetContinuity(int iContinuity) = 0;

  // ---- constraints
  /// Every curve constraint releases its contact; the constraints remain.
  virtual void ReleaseContacts() = 0;
  /// The caller's surface to deform, held with a reference for the builder's life; null or
  /// an object that is no live geometric surface is ignored.
  virtual void SetInitialSurface(QORSurface* iSurf, unsigned char iFlag) = 0;
  /// Replaces the surface to deform after constraints were added and projects every
  /// constraint again; null drops it (later runs then fail with 2 until one is given).
  /// @return 0; the code of a failed clearing or projection; 1 for an invalid projection.
  virtual int ChangeInitialSurface(QORSurface* iSurf, unsigned char iFlag) = 0;
  /// A cloud of points. @return its point-or-cloud index; -3 for a null argument, a cloud
  /// that is no polygon cloud or exhausted memory; another negative code of the contact.
  virtual int AddCldConstraint(QORICldLocation* iLoc, QORICldContact* iContact,
                               QORICldContact* iSecondContact) = 0;
  /// A point. @return its point-or-cloud index; -1 G1 with a plate degree below 3; -2 G2
  /// below 4; -3 a null argument or exhausted memory.
  virtual int AddPointConstraint(QORPContactLocation* iLoc, QORIPContact* iContact,
                                 QORIPContact* iSecondContact) = 0;
  /// A curve; iInitialContact (may be null) serves a procedural location. A refused add
  /// may already have raised the highest order and the G2 status.
  /// @return its curve index; -1, -2, -3 as AddPointConstraint (-3 also for a contact
  /// whose limits, points or tolerances are not finite).
  virtual int AddCurveConstraint(QORCContactLocation* iLoc, QORICContact* iContact,
                                 QORICContact* iInitialContact) = 0;
  /// Replacements of a part of curve constraint i. @return 0; 1 for a bad index or an
  /// empty entry.
  virtual int SetContact(int i, QORICContact* iContact) = 0;
  virtual int SetInitialContact(int i, QORICContact* iContact) = 0;
  virtual int SetLocation(int i, QORCContactLocation* iLoc) = 0;
  /// Replacements of a part of point constraint i. @return 0; 1 for a bad index, a cloud
  /// entry or a missing part.
  virtual int SetPointContact(int i, QORIPContact* iContact) = 0;
  virtual int SetPointSecondContact(int i, QORIPContact* iContact) = 0;
  virtual int SetPointLocation(int i, QORPContactLocation* iLoc) = 0;
  /// Parts of curve constraint i; null for a bad index or an empty entry.
  virtual QORICContact* GetContact(int i) = 0;
  virtual QORICContact* GetInitialContact(int i) = 0;
  virtual QORCContactLocation* GetLocation(int i) = 0;
  /// Parts of point constraint i; null for a bad index or a cloud.
  virtual QORIPContact* GetPointContact(int i) = 0;
  virtual QORIPContact* GetPointSecondContact(int i) = 0;
  virtual QORPContactLocation* GetPointLocation(int i) = 0;
  /// The surface to deform, given or computed; it is handed out for good.
  virtual QORSurface* GetInitialSurface() = 0;

  // ---- run modes and options
  /// 0 analytic plate; 1 analytic plate then NURBS approximation; 2 finite-element plate;
  /// 3 (default) finite-element plate as the filling drives it.
  virtual void SetPlateMode(int iMode) = 0;
  /// Searches intersections and incompatibilities between boundaries (default 1).
  virtual void SetIntersectionSearch(unsigned char iOn) = 0;
  /// Chaining and crossing tests also compare tangent angles (default 0).
  virtual void SetTangentAngleTest(unsigned char iOn) = 0;
  /// Verifies the result against every constraint (default 1).
  virtual void SetResultCheck(unsigned char iOn) = 0;
  /// Factor on the contacts' tolerances when curves are loaded (default 0.95).
  virtual void SetToleranceFactor(double iFactor) = 0;
  /// Factor of the minimal steps that filter the samples; stored only when positive.
  virtual void SetMinimalStepFactor(double iFactor) = 0;
  /// @return 0; kNotAvailable without checker.
  virtual int SetTangentCuttingTest(unsigned char iOn) = 0;
  /// @return 0; kNotAvailable without checker.
  virtual int SetChainingOnSupports() = 0;
  /// Discretises curves by arc length also with the finite-element plate.
  virtual void SetArcLengthDiscretisation() = 0;
  /// The minimal-step filter also applies to points and clouds (default 1).
  virtual void SetFilterCloudPoints(unsigned char iOn) = 0;
  /// -8 gives level 8 (and records it), another negative value 5; 9 or more also sets the
  /// contour-intersection mode. Default 1.
  virtual void SetLevel(int iLevel) = 0;
  virtual int GetLevel() = 0;
  virtual void SetContourIntersectionMode() = 0;
  /// An initial surface that is the result is handed out converted to NURBS.
  virtual void SetNurbsResult() = 0;
  /// A copy of the NURBS form serves as initial surface of the finite-element plate.
  /// @return 0; 1 for null.
  virtual int SetInitialNurbs(const QORMathNurbsBipar* iNurbs) = 0;
  /// The G0 bound starts from the resolution plus the gap of the chaining (default 1).
  virtual void SetChainingGapTolerance(unsigned char iOn) = 0;
  /// No recomputation of the initial surface and no tangent-based plane (default 0).
  virtual void SetKeepInitialSurface(unsigned char iOn) = 0;
  /// UV boxes are exact also at low levels (default 0).
  virtual void SetExactUVBox(unsigned char iOn) = 0;
  /// A rational support whose weights are all 1 is converted without approximation.
  virtual void SetRationalCheck(unsigned char iOn) = 0;
  /// Support conversion: 0 free spans, 1 spans per arc of its knots, 2 at least 3 per arc.
  virtual void SetConversionKnotMode(int iMode) = 0;
  virtual void SetSingularContactMode(unsigned char iOn) = 0;
  virtual void SetChainingEndTest(unsigned char iOn) = 0;
  /// Lowers the zero threshold of the per-constraint G0 deviations.
  virtual void SetFineG0Threshold(unsigned char iOn) = 0;

  // ---- initial plane and incompatibilities
  /// Chains the boundaries and computes the initial plane.
  /// @return 1 the plane can serve; 0 it is steep (the surface will be recomputed); -1 the
  /// caller gave the surface; 2 a projection on the plane is too small; 3 several closed
  /// boundaries; 999 failure.
  virtual int IsInitialSurfacePlane() = 0;
  /// The curve index whose projection on the initial plane is too small; 0 when none.
  virtual int GetTooSmallProjectionIndex() = 0;
  /// oPlane: a new plane of the factory (left as it was without factory); the angles of
  /// the points and of the normals against it, in degrees.
  virtual void GetInitialPlane(QORPlane*& oPlane, double& oAnglePoints, double& oAngleNormals) = 0;
  virtual int GetNumberOfIncompatibilities() = 0;
  virtual void BeginningIncompatibility() = 0;
  /// The record at the cursor, which then advances; the indices are positions in the
  /// chained list. @return false (outputs untouched) when there is none left.
  virtual bool GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1, double& oParam2,
                                      FillingIncompatibilityType& oType, double& oValue) = 0;
  /// Solves again after replacements of point contacts only.
  /// @return 2 when anything else changed (run again); 102 without result; else as Run.
  virtual int Update() = 0;

  // ---- results
  /// The result: the surface to deform when it is the result (then handed out for good),
  /// else the NURBS result, or in plate mode 0 the plate-surface attribute surface.
  virtual QORSurface* GetSurface() = 0;
  /// Whether the last run reached its tolerances (1 before any run).
  virtual unsigned char IsG0Reached() = 0;
  virtual unsigned char IsG1Reached() = 0;
  virtual unsigned char IsG2Reached() = 0;
  /// Deviation of curve constraint i at the mid points of its samples; -999.0 for a bad
  /// index or an empty entry.
  virtual double GetG0MidDeviation(int i) = 0;
  /// Largest deviations of the point constraints.
  virtual double GetPointG0MaxDeviation() = 0;
  virtual double GetG1MidDeviation(int i) = 0;
  virtual double GetPointG1MaxDeviation() = 0;
  virtual double GetG2MidDeviation(int i) = 0;
  virtual double GetPointG2MaxDeviation() = 0;
  /// Largest deviation of curve constraint i and, when oWhere is not null, where it lies;
  /// -999.0 for a bad index, 100.0 for an empty entry.
  virtual double GetG0MaxDeviation(int i, QORMathPoint* oWhere) = 0;
  /// Largest deviation over the whole result.
  virtual double GetG0MaxDeviation() = 0;
  virtual double GetG1MaxDeviation(int i, QORMathPoint* oWhere) = 0;
  virtual double GetG1MaxDeviation() = 0;
  virtual double GetG2MaxDeviation(int i, QORMathPoint* oWhere) = 0;
  virtual double GetG2MaxDeviation() = 0;
  /// The G0 bound of the last perform.
  virtual double GetG0Bound() = 0;
  /// The G1 (G2) tolerance of curve i at the start of its contact; -999.0 when unknown.
  virtual double GetInitialG1Measure(int i) = 0;
  virtual double GetInitialG2Measure(int i) = 0;
  /// Largest pole of the finite-element deformation over (largest loaded displacement +
  /// the factory's resolution); 0.0 when that sum is not positive.
  virtual double GetFERatio() = 0;
  /// The sampled parameter pairs of the projection (of the total re-projection) of curve i.
  virtual QORMathSetOfPoints* GetProjectionMap(int i) = 0;
  virtual QORMathSetOfPoints* GetTotalProjectionMap(int i) = 0;
  /// The builder's own option object of the finite-element plate, changed in place.
  virtual QOROptionPlateFE* GetOptionPlateFE() = 0;
  virtual double GetAnisotropy() = 0;
  /// 2 when points exist and none could be projected; 1 when none is seen under 30
  /// degrees or more; else 0.
  virtual int GetPointProjectionState() = 0;

  // ---- further options
  /// iOn false: no progressive loading. Else 3 levels or 2 levels (with iOption).
  virtual void SetProgressiveLoad(bool iOn, int iNbLevel, unsigned char iOption) = 0;
  /// At least 1: 50 samples per constraint for the initial plane instead of 20.
  virtual void SetPlaneSampling(int iSampling) = 0;
  /// Ignores the curve constraint at chain position iPosition (1-based).
  virtual void SetCurveConstraintInactive(int iPosition, unsigned char iInactive) = 0;
  /// 1 for a bad index, else whether its samples project outside the initial surface.
  virtual int IsCurveConstraintOutside(const int& i) = 0;
  /// 1 for a bad index, else whether the point constraint was ignored.
  virtual int IsPointConstraintIgnored(const int& i) = 0;
  /// Points that cannot be projected (or are seen under less than 30 degrees) are ignored.
  virtual void SetIgnoreInvalidPoints() = 0;
  /// Overwrites the bound mode of the curve constraint at chain position iPosition.
  virtual void SetCurveConstraintMode(const int& iPosition, const int& iMode) = 0;
  /// Orientation used when points are introduced in the initial-surface phases (default 1).
  virtual void SetOrientation(unsigned char iOrientation) = 0;
  /// Working length of the analyses.
  virtual void SetResolution(const double& iLength) = 0;
  /// Curvature-based G2 treatment, its radius bound, and the relative value (0, 1, 0.05).
  /// @return 0.
  virtual int SetIncompatibilityOptions(unsigned char iFlag1, unsigned char iFlag2,
                                        double iValue) = 0;
  /// Smallest length of the model, whose inverse scales the curve constraints. @return 0.
  virtual int SetMinimalLength(double iLength) = 0;
  /// 0 no G2 asked; 1 G2 asked; 2 dropped for a steep initial surface; 3 dropped for an
  /// incompatibility other than G1/G2.
  virtual int G2ConstraintsLoaded() = 0;
  virtual void SetNoBorderCheck() = 0;
  /// @return 0.
  virtual int GetReserved() = 0;
  /// The bar stepped by long solves (a reference is taken); null removes it.
  virtual void SetProgressBar(QORHYXProgressBar* iBar) = 0;
  /// Prints statistics and the results report on the statistics channel (default 1).
  virtual void SetStatistics(unsigned char iOn) = 0;
  /// Relaxed G0 zones around incompatibilities.
  virtual void SetLocalToleranceZones() = 0;
  /// Share of the cloud points held by the result.
  virtual double GetRatioMax() = 0;
  /// Margin of the UV box from level 12 on; negative values are ignored.
  virtual void SetRatioValue(double iValue) = 0;
  /// Limits of the angles of the points and of the normals against the initial plane, in
  /// degrees (defaults 60.0 and 69.9).
  virtual void SetInitialPlaneThresholds(double iMaxAnglePoints, double iMaxAngleNormals) = 0;
  /// The curve on the surface made by the total re-projection of curve i.
  virtual QORPCurve* GetProjectedCurve(int i) = 0;
  /// Rows of poles kept at each border: u low, u high, v low, v high (copied).
  /// @return 0; 1 when memory is exhausted.
  virtual int SetFixedBoundaries(const int iFixed[4]) = 0;
  /// Filters cloud points in UV before their parameterisation (default 0). @return 0.
  virtual int SetCloudFiltering(unsigned char iOn) = 0;
  /// Gap above which an incompatibility counts as large (default 0.1 × the scale factor).
  /// @return 0.
  virtual int SetIncompatibilityThreshold(double iThreshold) = 0;
  /// 1: Run refuses several closed boundaries (code 300). Off by default: several closed
  /// boundaries are then filled by one surface.
  virtual void SetClosedBoundaryCheck(unsigned char iOn) = 0;
  /// After the initial surface is computed all constraints are projected again.
  virtual void SetTotalReprojection() = 0;
  /// The initial plane takes the orientation of the first curve's support.
  virtual void SetPlaneOrientationFromSupport() = 0;
  /// C2 cuttings also for boundaries that are not closed.
  virtual void SetC2CuttingsForNotClosedBoundaries() = 0;

 protected:
  QORBuildPlateDeform(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig);
};

/// A new builder in the factory with the configuration (borrowed); null when memory is
/// exhausted.
QOR_MORVANE_API QORBuildPlateDeform* CreateDeform(QORGeoFactory* iFactory,
                                                  QORSoftwareConfiguration* iConfig);
/// Deletes the builder (null is ignored) and nulls the pointer.
QOR_MORVANE_API void RemoveDeform(QORBuildPlateDeform*& ioBuilder);
