#pragma once
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "GeoPlate/src/checker/QORBuildPlateDeformServices.h"
#include "GeoPlate/src/checker/QORPlateConstraintNode.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"
#include "system/QORList.h"

class QORControlIncompatibility;
class QORCurveConstraint;
class QORFillingIncompatibility;
class QORGeoFactory;
class QORICContact;
class QORICldConstraint;
class QORPointDeviation;
struct QORTargetFrame;
struct QORTransverseDeviation;
class QORMathSetOfPoints;
class QORSoftwareConfiguration;
class QORSurface;
class QORTolerance;

/// The builder's list of curve constraints, by position from 1 (entries may be null).
using QORCurveConstraintList = QORList<QORCurveConstraint*>;
/// The builder's point and cloud constraints, from 1.
using QORCldConstraintList = QORList<QORICldConstraint*>;
/// The builder's incompatibility records, which it owns.
using QORIncompatibilityList = QORList<QORFillingIncompatibility*>;

/// The checker of the plate-deformation builder: it chains the boundary curves, finds
/// where the constraints cross, records crossing nodes and incompatibilities, relaxes
/// the constraints that contradict one another, computes the cutting values of the
/// plate's knots from corners and curvature breaks, measures a surface against every
/// constraint and refines the discretisation.
///
/// The builder creates one checker in its constructor and deletes it in its destructor.
/// Constraints are addressed by their position in the builder's list, from 1. G1
/// tolerances and deviations are degrees, folded to at most 90. Answers: int operations
/// 0 for success and 1 for a missing object; `Chainage`, `EcartContraintesMil` and
/// `RefineConstraints` 1 (true) for good.
class QORBuildPlateDeformControl final {
 public:
  /// A null builder or factory is a broken precondition (fatal).
  QORBuildPlateDeformControl(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                             QORBuildPlateDeformServices* iBuilder, int iLevel,
                             unsigned char iTangentAngleTest);
  ~QORBuildPlateDeformControl();
  QORBuildPlateDeformControl(const QORBuildPlateDeformControl&) = delete;
  QORBuildPlateDeformControl& operator=(const QORBuildPlateDeformControl&) = delete;

  // ---- settings forwarded by the builder
  void SetTangentAngleTest(unsigned char iFlag) { _TangentAngleTest = iFlag; }
  void SetLevel(int iLevel) { _Level = iLevel; }
  /// Stores the curvature-across-the-boundary mode, the raw-deviation flag and the
  /// relative G2 tolerance. @return 0.
  virtual int SetIncompatibilityOptions(unsigned char iKessanMode, unsigned char iRawDeviation,
                                        double iRelativeTolerance);
  /// Kept when iLength > 0.
  void SetResolution(double iLength) {
    if (iLength > 0.0) _Resolution = iLength;
  }
  void SetLocalToleranceZones() { _LocalToleranceZones = 1; }
  void SetFineG0Threshold() { _FineG0Threshold = 1; }
  void SetTangentCuttingTest(unsigned char iFlag) { _TangentCuttingTest = iFlag; }
  void SetChainingOnSupports() { _ChainingOnSupports = 1; }
  /// While set, the curve check is the check of the surface the builder hands out, and
  /// reads more than its even samples: the ends of the relaxed G2 zones, readings just
  /// inside an end where the support's normal vanishes, the peaks of each deviation
  /// between samples, samples in every span of the surface that a curve's image crosses,
  /// the tangency and curvature where the surface passes nearest a curve projected on the
  /// surface the plate deformed, the curves measured at their nearest points, and the
  /// reading again at the nearest points of a curve whose samples show a fold. The builder
  /// sets it around the check of a surface it hands out only: the checks that steer the
  /// solve (the phases of the initial surface, the loop of loads) read the even samples
  /// alone. One decision of the solve does read them: whether the initial surface is the
  /// result, which hands that surface out as it is, so it must pass this check too.
  void SetCheckOfSurfaceHandedOut(bool iOn) { _ChecksSurfaceHandedOut = iOn; }

  // ---- chaining of the boundary curves
  /// Orders the list so that consecutive boundary constraints meet, gives each its chain
  /// sense and rebuilds ioListOfBound. ioIndexMap leads from the caller's index to the
  /// position, before and after. @return 1 when the boundaries are joined end to end.
  unsigned char Chainage(QORCurveConstraintList& ioList, QORRawCollint& ioListOfBound,
                         QORRawCollint& ioIndexMap);
  /// Whether the junction end of iA meets an end of iB (*oEndOfB 0: B's start, 1: its
  /// end). *ioMinDistance is lowered to the distances measured. With iApply the
  /// junction is marked on both; oParams (may be null) gets pA, pB and the tolerance.
  unsigned char TestJunction(QORCurveConstraint* iA, QORCurveConstraint* iB, int* oEndOfB,
                             double* ioMinDistance, unsigned char iApply, double* oParams);
  /// The next boundary constraint after i, wrapping round; 0 when none.
  int NextBoundConstraint(const QORCurveConstraintList& iList, int i);

  // ---- crossings and corner cuttings
  /// 0 when the crossing of A (contact parameter tA, curve-on-surface parameter sA) and
  /// B is a crossing on the surface too; 1 when not or on a missing object. *oUV gets
  /// A's point on the surface.
  int CheckCrossingIn2D(int i, QORCurveConstraint* iA, double iTA, double iSA, int j,
                        QORCurveConstraint* iB, double iTB, double iSB, double iDistance3D,
                        QORSurParam* oUV, unsigned char iCheck3D);
  /// One U and one V value at each node where two constraints meet tangentially with
  /// different curvatures. The outputs are replaced. @return 0; 1 on a missing object.
  int ComputeCornerCuttings(const QORCurveConstraintList& iList, std::vector<double>& oU,
                            std::vector<double>& oV);
  /// @return 1 when a cutting point was added.
  int AddCurvatureBreakCutting(QORCurveConstraint* iA, QORCurveConstraint* iB, double iTA,
                               double iTB);

  // ---- deviations between the samples
  /// Measures iSurface against the constraint at the mid points of consecutive samples
  /// (iMode 2: at the samples), stores the largest values on the constraint and raises
  /// the running tolerances and maxima. iFilter 0: samples the minimal-step filter kept;
  /// 2: those it removed; other: all. @return 1 when every ratio is at most 1.
  unsigned char EcartContraintesMil(QORCurveConstraint* iConstraint, int iOrder, double* ioTolG0,
                                    double* ioTolG1, double* ioTolG2, double* ioMaxG0,
                                    double* ioMaxG1, double* ioMaxG2, QORSurface* iSurface,
                                    int iMode, int iFilter);
  /// The parameter of the projection of iPoint on the planar surface to deform (or on
  /// iSurface without one). @return 0; 1 when it is not a plane.
  int ProjectOnInitialPlane(const QORMathPoint& iPoint, QORSurParam& oParam, QORSurface* iSurface);

  // ---- intersections
  /// Intersects the constraints two by two, records the crossing nodes and opens the
  /// keep and drop zones of each real meeting. @return 0; 1 on a missing object.
  int SearchIntersectionsAndIncompatibilities(const QORCurveConstraintList& iList);
  /// Whether constraint iIndex crosses a bound constraint of the list (also 1 after a
  /// reported missing object).
  unsigned char IntersectsOtherConstraints(int iIndex, const QORCurveConstraintList& iList);
  /// Which of two crossing constraints keeps its samples in its crossing zone (1).
  static void ChooseCrossingZoneKinds(unsigned char iBound1, unsigned char iBound2, int iOrder1,
                                      int iOrder2, double iTolG0_1, double iTolG0_2,
                                      double iTolG1_1, double iTolG1_2, int iLevel,
                                      unsigned char* oKeep1, unsigned char* oKeep2);

  // ---- G1 and G2 compatibility at a node
  /// Unit tangent and curvature vector of each constraint at the node. @return 1; 0 on
  /// a missing object.
  unsigned char ComputeNodeDerivatives(QORPlateConstraintNode* iNode,
                                       const QORCurveConstraintList& iList);
  /// The best plane of the tangents and the largest angle of a tangent out of it.
  /// @return 1 when coplanar within 1 degree or with fewer than three constraints.
  unsigned char CheckG1AtNode(QORPlateConstraintNode* iNode, QORMathVector& oNormal,
                              QORMathVector& oDirU, QORMathVector& oDirV, double& oDeltaAngle);
  /// A second fundamental form fitted to the normal curvatures. @return 1 when every one
  /// fits; ioDeltaCurv gets the scaled misfit.
  unsigned char CheckG2AtNode(QORPlateConstraintNode* iNode, const QORMathVector& iNormal,
                              const QORMathVector& iDirU, const QORMathVector& iDirV,
                              double& ioDeltaCurv);
  /// The largest misfit of a quadric height function over the plane (iOrigin, iDirU,
  /// iDirV) fitted to the first iCount points; 0.0 when it cannot be fitted.
  double ComputeQuadricDeviation(const QORMathSetOfPoints& iPoints, int iCount,
                                 const QORMathPoint& iOrigin, const QORMathVector& iDirU,
                                 const QORMathVector& iDirV);

  // ---- C2 cuttings
  /// Cutting values where two constraints at a node cannot share one surface up to
  /// curvature (or, in the tangent-cutting mode, at the tangent ends), merged and snapped
  /// to the knots of the surface to deform; the kept outputs get the compatible nodes.
  /// iSize: the size of the surface to deform. @return 0; 1 when stopped early.
  int ComputeC2Cuttings(const QORCurveConstraintList& iList, std::vector<double>& oCutU,
                        std::vector<double>& oCutV, std::vector<double>& oKeptU,
                        std::vector<double>& oKeptV, const double* iSize);
  /// Whether two curves through one point (first and second derivatives) can lie on one
  /// surface of normal close to iNormal up to curvature. iRefNormal may be null.
  unsigned char CheckC2AtCrossing(const QORMathVector& iD1a, const QORMathVector& iD1b,
                                  const QORMathVector& iD2a, const QORMathVector& iD2b,
                                  double iTolG0, double iA1, double iA2,
                                  const QORMathVector& iNormal, double iAngle,
                                  const QORMathVector* iRefNormal);

  // ---- incompatibilities at the nodes
  /// Rebuilds ioRecords (deleting the old ones) from every pair of every node and
  /// examines the nodes of three constraints and more with an inner one. @return 0; 1 on
  /// a missing builder or surface to deform or when the nodes cannot be brought up to date.
  int ComputeIncompatibilities(const QORCurveConstraintList& iList,
                               QORIncompatibilityList& ioRecords);
  /// Entries i1 and i2 of the node, compared; the records are applied and appended.
  int CheckNodePair(QORPlateConstraintNode* iNode, int i1, int i2,
                    QORControlIncompatibility& ioAnalysis, const QORCurveConstraintList& iList,
                    QORIncompatibilityList& ioRecords);
  /// Tangent plane and curvatures of a node as a whole; a misfit larger than the G0
  /// tolerance becomes G0 zones on its inner constraints. @return 0; 1 on a missing object.
  int CheckInnerNode(QORPlateConstraintNode* iNode, const QORCurveConstraintList& iList);

  // ---- crossing nodes and relaxation
  /// Adds the crossing to the node at the same surface point, or to a new node.
  /// @return false when the crossing is refused or an object is missing.
  bool RecordCrossingNode(int iIndex1, QORCurveConstraint* iC1, double iContactParam1,
                          double iPCurveParam1, int iIndex2, QORCurveConstraint* iC2,
                          double iContactParam2, double iPCurveParam2, double iTolG0);
  /// The surface point and curve-on-surface parameters of every node, again.
  int UpdateNodes(const QORCurveConstraintList& iList);
  /// G0 zones of tolerance iTolG0 on the inner constraints of the node, out to the points
  /// at iDistance from it.
  int myUpdate(QORPlateConstraintNode* iNode, const QORCurveConstraintList& iList, double iDistance,
               double iTolG0);
  /// The relaxation zones of one incompatibility record.
  int ApplyIncompatibility(QORPlateConstraintNode& iNode, QORFillingIncompatibility* iRecord,
                           const QORCurveConstraintList& iList);
  /// Zones over [iCentre − iRadius, iCentre + iRadius] (curve-on-surface parameters);
  /// a tolerance of -1 opens no zone of that order.
  int RelaxAroundPoint(QORCurveConstraint* iC, int iIndex, double iRadius, double iCentre,
                       double iTolG0, double iTolG1, double iTolG2);
  /// Zones over the whole constraint.
  int RelaxWholeConstraint(QORCurveConstraint* iC, int iIndex, double iTolG0, double iTolG1,
                           double iTolG2);

  // ---- verification of a result
  /// The largest G0, G1, G2 deviations of iSurf against the curve constraints and the
  /// clouds and whether they hold. 1e25 in a maximum means its check failed.
  /// oAllNearlyOrthogonal may be null. @return the sum of the two checks' codes.
  int CheckResult(const QORCurveConstraintList& iCurves, const QORCldConstraintList& iClouds,
                  QORSurface* iSurf, int iOrder, double* oMaxG0, double* oMaxG1, double* oMaxG2,
                  bool* oG0Ok, bool* oG1Ok, bool* oG2Ok, bool* oG0OkOutsideZones,
                  bool* oAllNearlyOrthogonal);
  /// The clouds alone: deviations, the held ratio against each cloud's objective.
  int CheckCloudPolygons(const QORCldConstraintList& iClouds, QORSurface* iSurf, int iOrder,
                         double* oMaxG0, double* oMaxG1, double* oMaxG2, bool* oRatioOk,
                         bool* oG1Ok, bool* oG2Ok);
  /// Raises the running maxima by the deviations of the point and cloud constraints.
  int VerifPoint(const QORCldConstraintList& iClouds, QORSurface* iSurf, int iOrder,
                 double* ioMaxG0, double* ioMaxG1, double* ioMaxG2);

  /// The positions of ignored curve constraints that the check of the surface handed out
  /// measures all the same, each sample from its nearest point on the surface under check:
  /// the curves that could not be projected on the surface to deform. Empty: none.
  void SetCurvesMeasuredByNearestPoint(std::vector<int> iPositions) {
    _NearestPointCurves = std::move(iPositions);
  }

  /// The builder removes iSurface: an analysis that uses the surface last fetched must not
  /// find it there.
  void ForgetInitialSurface(const QORSurface* iSurface) {
    if (_InitSurface == iSurface) _InitSurface = nullptr;
  }

  // ---- curve-constraint deviations and refinement
  /// Samples every active curve constraint evenly (5 samples with a ratio table, else
  /// 50) and measures iSurf there. ioRatios (may be null) gets each constraint's share of
  /// the G0 deviation. @return 0; 1 on a missing object; the code of " Surface Vide ".
  int CheckCurveConstraints(const QORCurveConstraintList& iList, QORSurface* iSurf, int iOrder,
                            double* oMaxG0, double* oMaxG1, double* oMaxG2, bool* oG0Ok,
                            bool* oG1Ok, bool* oG2Ok, bool* oG0OkOutsideZones, double* ioRatios,
                            bool* oAllNearlyOrthogonal);
  /// The mid-point measure of every active constraint; the number of points of each one
  /// that fails is raised. @return true when all hold.
  bool RefineConstraints(const QORCurveConstraintList& iList, QORSurface* iSurf, int iOrder,
                         double* oMaxG0, double* oMaxG1, double* oMaxG2, int iLoadCount, int iMode,
                         int iFilter);

  // ---- read by the builder and the tests
  const std::vector<std::unique_ptr<QORPlateConstraintNode>>& GetNodes() const { return _Nodes; }
  const QORRawColldouble& GetCuttingU() const { return _CuttingU; }
  const QORRawColldouble& GetCuttingV() const { return _CuttingV; }
  double GetResolution() const { return _Resolution; }
  int GetLevel() const { return _Level; }
  unsigned char AreNodesUpToDate() const { return _NodesUpToDate; }
  void GetMidRatios(double& oG0, double& oG1, double& oG2) const {
    oG0 = _MaxMidRatioG0, oG1 = _MaxMidRatioG1, oG2 = _MaxMidRatioG2;
  }
  int GetNbG2G2Incompatibilities() const { return _NbG2G2Incompatibilities; }

  // ---- settings, written by the builder
  unsigned char _TangentAngleTest = 0;       ///< junctions and crossings test tangency
  unsigned char _KessanCheckerMode = 0;      ///< G2 as the normal curvature across the boundary
  unsigned char _RawCurvatureDeviation = 1;  ///< raw curvature gap; 0: relative, flat floor
  double _RelativeG2Tolerance = 0.05;
  unsigned char _LocalToleranceZones = 0;  ///< incompatibilities open local zones
  unsigned char _FineG0Threshold = 0;      ///< the fine zero threshold of G0 ratios
  unsigned char _TangentCuttingTest = 0;   ///< cuttings at tangent ends
  unsigned char _ChainingOnSupports = 0;   ///< junctions through the supports' curves
  unsigned char _XScaleCompliant = 0;      ///< scale-aware G0 handling at inner nodes

 private:
  struct CurveSampleWalk;
  struct ChainWalk;
  struct RelaxationPlan;
  // ---- steps of the relaxation of an incompatibility
  bool PlanRelaxation(const QORFillingIncompatibility& iRecord, RelaxationPlan& ioPlan);
  void RelaxPlanned(const RelaxationPlan& iPlan, int k);
  // ---- steps of the chaining
  /// The positions of the boundary constraints, in order.
  static QORRawCollint BoundPositions(const QORCurveConstraintList& iList);
  /// @return false on a missing constraint.
  bool ChooseFirstSense(const ChainWalk& w, const QORRawCollint& iListOfBound);
  /// @return false on a missing object.
  bool JoinNextBoundary(ChainWalk& w, int i);
  bool FindJunction(ChainWalk& w, int i, int& oJ, int& oSide, double* oParams);
  // ---- steps of the junction test
  struct Junction;
  void ReadJunctionEnds(Junction& ioJ);
  void MeasureJunction(Junction& ioJ) const;
  void MarkJunctionZones(const Junction& iJ) const;
  /// Marks the end of A and the end of B met as uniform when they continue each other.
  void MarkJunctionTangency(const Junction& iJ, int iEndOfB) const;
  /// Whether two directions are tangent, from the angle of two vectors along them in
  /// radians; their senses do not count.
  static bool AreTangent(double iAngle);
  // ---- steps of the crossing search
  struct CrossingSearch;
  /// Constraint i of the search against itself and every later one. @return false on a
  /// missing object.
  bool IntersectWithLater(CrossingSearch& ioSearch, const QORCurveConstraintList& iList);
  /// One crossing of the pair, at its parameters pI and pJ on the curves on the surface.
  void ApplyCrossing(const CrossingSearch& iSearch, double pI, double pJ);
  double MeetingDistance(const CrossingSearch& iSearch, double pI, double pJ, double& oCI,
                         double& oCJ) const;
  void OpenCrossingZones(const CrossingSearch& iSearch, double pI, double pJ);
  struct CurveUnderCheck;
  struct CurveSample;
  enum class SampleLocation { kLocated, kUnmeasured, kMissingObject };
  struct MidPointWalk;
  struct MidSample;
  const QORTolerance& Tolerance() const { return *_Tolerance; }
  bool Verbose() const { return _Verbose != 0; }
  QORCurveConstraint* ConstraintAt(const QORCurveConstraintList& iList, int iIndex) const;
  void ClearNodes();
  /// The diagonal of the box of iSurface over its limits, when it is still to be computed.
  /// @return 0; the code of " Surface Vide ".
  int UpdateCheckedSurfaceDiagonal(QORSurface* iSurface);
  /// The normal curvatures of the surface and the support across the boundary at iT,
  /// compared under the checker's curvature settings; failures are traced.
  QORTransverseDeviation MeasureAcross(const QORPointDeviation& iAt, QORICContact* iContact,
                                       double iT, const QORTargetFrame& iFrame,
                                       const QORMathVector& iSupportNormal, double iFloor,
                                       double iEstimateFloor) const;
  // ---- steps of the curve check
  /// The orders, the floor and the curve on the surface under check of one constraint.
  /// @return false on a missing location, contact, curve or copy.
  bool BeginCurveCheck(CurveSampleWalk& w, QORCurveConstraint* iConstraint, int iIndex, int iOrder,
                       CurveUnderCheck& oCurve);
  /// Sample iSample of iSamples (1-based), evenly in the contact parameter, ends exact.
  static double SampleParameter(const CurveUnderCheck& iCurve, int iSample, int iSamples);
  /// The contact parameters just outside the ends of the constraint's G2 relaxation zones.
  std::vector<double> G2ZoneEdges(const CurveUnderCheck& iCurve) const;
  /// The contact parameters just inside the constraint's ends where its support's normal
  /// vanishes.
  std::vector<double> PoleNeighbours(const CurveUnderCheck& iCurve) const;
  void RaiseSampleTolerances(CurveSampleWalk& w, const CurveUnderCheck& iCurve,
                             CurveSample& ioSample) const;
  /// The surface parameter of the sample and its target.
  SampleLocation LocateCurveSample(const CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                                   CurveSample& ioSample);
  SampleLocation LocateNearestOnSurface(const CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                                        CurveSample& ioSample);
  struct FoldSigns;
  /// The contact parameters of a curve's samples set beforehand: the even ones, and in the
  /// check of the surface handed out the ends of its G2 zones and the readings inside a
  /// pole end.
  std::vector<double> PlannedSamples(const CurveSampleWalk& w, CurveUnderCheck& k) const;
  int MeasureCurveSamples(CurveSampleWalk& w, CurveUnderCheck& k, std::vector<double> parameters,
                          bool& oFolds);
  std::vector<double> SpanSamples(const CurveUnderCheck& iCurve,
                                  const std::vector<std::optional<QORSurParam>>& iImages,
                                  const QORSurface& iSurf) const;
  class FoldFeet;
  class FoldReread;
  /// Reads a curve again at the result's nearest points, where its samples show a fold.
  void MeasureAtNearestPoints(CurveSampleWalk& w, CurveUnderCheck& ioCurve);
  std::optional<QORSurParam> SearchNearestOnResult(const CurveSampleWalk& w,
                                                   CurveUnderCheck& ioCurve,
                                                   const QORMathPoint& iTarget,
                                                   const QORSurParam& iStart);
  /// The G0, G1 and G2 deviations at one located sample, into the walk and the curve.
  /// @return the reading of each order (the larger of the image's and the nearest
  /// point's), -1 where none is taken.
  std::array<double, 3> MeasureCurveSample(CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                                           const CurveSample& iSample) const;
  /// @return the distance read.
  double MeasureCurveG0(CurveSampleWalk& w, CurveUnderCheck& ioCurve, const CurveSample& iSample,
                        const QORMathPoint& iOnSurface) const;
  /// @return the support normal at the sample; oAngle, when given, receives the angle read
  /// and is left alone where none is.
  QORMathVector MeasureCurveG1(CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                               const QORPointDeviation& iAt, const QORTargetFrame& iFrame,
                               double* oAngle = nullptr) const;
  /// @return the deviation kept, or -1 where none is (not measured, inside a zone).
  double MeasureCurveG2(CurveSampleWalk& w, CurveUnderCheck& ioCurve, const CurveSample& iSample,
                        const QORPointDeviation& iAt, const QORTargetFrame& iFrame,
                        const QORMathVector& iSupportNormal) const;
  /// The deviations at contact parameter iT, measured; -1 for an order not read there.
  std::array<double, 3> MeasureCurveAt(CurveSampleWalk& w, CurveUnderCheck& ioCurve, double iT);
  /// Searches the peaks of each order's readings between the curve's samples.
  void SearchPeaks(CurveSampleWalk& w, CurveUnderCheck& ioCurve);
  /// The peaks of one order's readings (contact parameter, deviation), each searched by
  /// the vertices of parabolas through its neighbours.
  void SearchPeaksOf(CurveSampleWalk& w, CurveUnderCheck& ioCurve, int iOrder,
                     std::vector<std::pair<double, double>> iReadings);
  /// The constraint's largest deviations and its ratio, handed on.
  void EndCurveCheck(CurveSampleWalk& w, CurveUnderCheck& ioCurve, double* ioRatios) const;
  /// The curvature floor of the constraint's relative G2 measure.
  double CurveFloor(QORCurveConstraint* iConstraint, CurveSampleWalk& w) const;
  /// The constraint's G0 ratio from its mean, negligible ones and unbound ones as nothing.
  double CurveRatio(QORCurveConstraint* iConstraint, int iIndex, double iMeanRatio,
                    const CurveSampleWalk& w) const;
  void TraceCurveCheck(const CurveSampleWalk& w, bool iRatios, double iMaxG0, double iMaxG1) const;
  // ---- steps of the mid-point measure
  /// The curvature floor of the constraint's relative G2 measure.
  double MidPointFloor(const MidPointWalk& w) const;
  /// The parameters of the sample, and whether the step filter lets it take part.
  void PlaceMidSample(const MidPointWalk& w, MidSample& ioSample) const;
  /// The surface parameter and the target of the sample; false on a missing object.
  bool LocateMidSample(MidPointWalk& w, MidSample& ioSample);
  void MeasureMidG0(MidPointWalk& w, const MidSample& iSample);
  /// @return the support normal at the sample.
  QORMathVector MeasureMidG1(MidPointWalk& w, const MidSample& iSample,
                             const QORPointDeviation& iAt, const QORTargetFrame& iFrame);
  void MeasureMidG2(MidPointWalk& w, const MidSample& iSample, const QORPointDeviation& iAt,
                    const QORTargetFrame& iFrame, const QORMathVector& iSupportNormal,
                    double iFloor);
  /// Each active constraint's share of iTotal, or no ratio table for the builder.
  void NormaliseRatios(const QORCurveConstraintList& iList, double* ioRatios, double iTotal,
                       int iInactive);
  /// Raises entry iIndex − 1 of iTable to iValue (a null table: nothing).
  static void RaiseEntry(double* iTable, int iIndex, double iValue);
  /// Merges the sorted values closer than iDistance and snaps them to the inner knots.
  void MergeAndSnap(QORRawColldouble& ioValues, double iDistance, bool iMerge,
                    const class QORKnotVector* iKnots, const char* iTrace);

  // ---- C2 cuttings: the steps of their outline
  void CollectTangentCuttings(const QORCurveConstraintList& iList);
  bool IsC2AtNode(const QORCurveConstraintList& iList, const QORPlateConstraintNode& iNode,
                  double iA1, double iA2);
  void MergeCuttings();
  // (end of block)

  // ---- cuttings
  QORRawColldouble _CuttingU;
  QORRawColldouble _CuttingV;
  // ---- crossing nodes, owned
  std::vector<std::unique_ptr<QORPlateConstraintNode>> _Nodes;
  unsigned char _NodesUpToDate = 0;
  // ---- the owner and its model
  QORBuildPlateDeformServices* _Builder = nullptr;
  QORGeoFactory* _Factory = nullptr;
  QORSoftwareConfiguration* _Config = nullptr;
  const QORTolerance* _Tolerance = nullptr;
  QORSurface* _InitSurface = nullptr;  ///< the surface to deform, as last fetched; not owned
  int _Level = 0;
  int _Verbose = 0;
  // ---- measures
  double _MaxMidRatioG0 = 0.0;
  double _MaxMidRatioG1 = 0.0;
  double _MaxMidRatioG2 = 0.0;
  double _Resolution = 0.0;                 ///< working length of the analyses
  double _CheckedSurfaceDiagonal = -100.0;  ///< negative: still to be computed
  std::vector<int> _NearestPointCurves;     ///< ignored curves measured all the same
  bool _ChecksSurfaceHandedOut = false;     ///< the check reads beyond the even samples
  // ---- incompatibilities handled by the last computation
  int _NbG0G0Incompatibilities = 0;
  int _NbG1G1Incompatibilities = 0;
  int _NbG2G2Incompatibilities = 0;
  int _NbG0G1Incompatibilities = 0;
};
