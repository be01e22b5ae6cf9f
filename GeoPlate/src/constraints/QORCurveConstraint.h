#pragma once
#include <memory>
#include <vector>

#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"
#include "system/QORList.h"

class QORCContactLocation;
class QORCurve;
class QORICContact;
class QORMapX;
class QORMassProperties1D;
class QORMathPlateFE;
class QORMathPlateSolver;
class QORMathSetOfPoints;
class QORPCurve;
class QORSoftwareConfiguration;
class QORTolerance;

/// The builder's record of one curve constraint: its location, contact and initial
/// contact (counted), the relaxation and crossing zones, the discretisation samples, the
/// reached deviations and the arrays gathered for the plate solvers.
///
/// Relaxation zones, deviations and the tolerance queries are indexed by order (0, 1,
/// 2). Zones are entered twice: in curve-on-surface parameters with their tolerance, and
/// in contact parameters; tolerances take contact parameters. Lists count from 1.
class QORCurveConstraint {
 public:
  QORCurveConstraint(QORCContactLocation* iLoc, QORICContact* iContact,
                     QORICContact* iInitialContact, QORSoftwareConfiguration* iConfig,
                     const QORTolerance* iTol);
  ~QORCurveConstraint();
  QORCurveConstraint(const QORCurveConstraint&) = delete;
  QORCurveConstraint& operator=(const QORCurveConstraint&) = delete;

  // ---- counted members
  QORCContactLocation* GetLocation() const { return _Loc; }
  QORICContact* GetContact() const { return _ContactF; }
  QORICContact* GetInitialContact() const { return _InitialContact; }
  /// A new location forgets the cached lengths.
  void SetLocation(QORCContactLocation* iLoc);
  /// A new contact forgets the reference length.
  void SetContact(QORICContact* iContact);
  void SetInitialContact(QORICContact* iContact);
  void ReleaseContact();

  // ---- tolerances at a contact parameter: the contact's, or a larger zone value
  double GetToleranceG0(double iContactParam);
  double GetToleranceG1(double iContactParam);
  /// *oFromContact (may be null) is 0 when a G2 zone contains the parameter.
  double GetToleranceG2(double iContactParam, unsigned char* oFromContact);
  /// The diagonal of the support's box, cached; minus infinity and 0 below order 2.
  short GetReferenceLength(double& oLength);
  int SetReferenceLength(double iLength);
  double GetStartParam();
  double GetEndParam();
  double GetCurveLength();
  double GetPCurveLength();
  /// The length table of the location's PCurve, the one GetPCurveLength measures with;
  /// null when the location has no PCurve. It lives until the location or its PCurve
  /// changes.
  const QORMassProperties1D* GetPCurveLengthTable();
  void SetCurveLength(double iLength) { _CurveLength = iLength; }
  /// Also forgets the PCurve's length table: a new PCurve is stored before this is called.
  void SetPCurveLength(double iLength);

  // ---- relaxation zones
  void AddG0RelaxZone(double iStart, double iEnd, double iTol) {
    AddRelaxZone(0, iStart, iEnd, iTol);
  }
  void AddG1RelaxZone(double iStart, double iEnd, double iTol) {
    AddRelaxZone(1, iStart, iEnd, iTol);
  }
  void AddG2RelaxZone(double iStart, double iEnd, double iTol) {
    AddRelaxZone(2, iStart, iEnd, iTol);
  }
  void AddG0RelaxZoneContact(double iStart, double iEnd) { AddRelaxZoneContact(0, iStart, iEnd); }
  void AddG1RelaxZoneContact(double iStart, double iEnd) { AddRelaxZoneContact(1, iStart, iEnd); }
  void AddG2RelaxZoneContact(double iStart, double iEnd) { AddRelaxZoneContact(2, iStart, iEnd); }
  void GetG0RelaxZone(int i, double& oStart, double& oEnd) const {
    GetRelaxZone(0, i, oStart, oEnd);
  }
  void GetG1RelaxZone(int i, double& oStart, double& oEnd) const {
    GetRelaxZone(1, i, oStart, oEnd);
  }
  void GetG2RelaxZone(int i, double& oStart, double& oEnd) const {
    GetRelaxZone(2, i, oStart, oEnd);
  }
  int GetNbG0RelaxZones() const { return _Relax[0].tolerances.Size(); }
  int GetNbG1RelaxZones() const { return _Relax[1].tolerances.Size(); }
  int GetNbG2RelaxZones() const { return _Relax[2].tolerances.Size(); }
  /// The contact parameters of the ends of every G2 relaxation zone, as they were given.
  std::vector<double> GetG2RelaxZoneContactEnds() const {
    std::vector<double> ends;
    for (int i = 1; i <= _Relax[2].contactBounds.Size(); ++i)
      ends.push_back(_Relax[2].contactBounds[i]);
    return ends;
  }

  // ---- crossing zones: bounds as consecutive pairs
  void AddDropZoneBound(double iBound) { _DropZoneBounds.Append(iBound); }
  void AddKeepZoneBound(double iBound) { _KeepZoneBounds.Append(iBound); }
  void AddDropZoneContactBound(double iBound) { _DropZoneContactBounds.Append(iBound); }
  void AddKeepZoneContactBound(double iBound) { _KeepZoneContactBounds.Append(iBound); }
  double GetDropZoneBound(int i) const { return _DropZoneBounds[i]; }
  double GetKeepZoneBound(int i) const { return _KeepZoneBounds[i]; }
  double GetDropZoneContactBound(int i) const { return _DropZoneContactBounds[i]; }
  double GetKeepZoneContactBound(int i) const { return _KeepZoneContactBounds[i]; }
  int GetNbDropZoneBounds() const { return _DropZoneBounds.Size(); }
  int GetNbKeepZoneBounds() const { return _KeepZoneBounds.Size(); }
  int GetNbDropZoneContactBounds() const { return _DropZoneContactBounds.Size(); }
  int GetNbKeepZoneContactBounds() const { return _KeepZoneContactBounds.Size(); }
  void ClearZones();

  // ---- samples
  int GetNbPoints() const { return _NbPoints; }
  void SetNbPoints(int iNb) { _NbPoints = iNb; }
  void AddPCurveParam(double iParam) { _PCurveParams.Append(iParam); }
  void AddContactParam(double iParam) { _ContactParams.Append(iParam); }
  int GetNbSamples() const { return _PCurveParams.Size(); }
  void AddG0Flag(unsigned char iFlag) { _Flags[0].Append(iFlag); }
  void AddG1Flag(unsigned char iFlag) { _Flags[1].Append(iFlag); }
  void AddG2Flag(unsigned char iFlag) { _Flags[2].Append(iFlag); }
  int GetG0Flag(int i) const { return _Flags[0][i]; }
  int GetG1Flag(int i) const { return _Flags[1][i]; }
  int GetG2Flag(int i) const { return _Flags[2][i]; }
  void AddZoneKind(int iKind) { _ZoneKinds.Append(iKind); }
  int GetZoneKind(int i) const { return _ZoneKinds[i]; }
  /// Takes ownership.
  void AddSampleUV(QORSurParam* iUV) { _SampleUVs.emplace_back(iUV); }
  QORSurParam* GetSampleUV(int i) const;
  void InitIsPasMini(int iNb);
  void SetIsPasMini(int i, unsigned char iFlag);
  unsigned char IsPasMini(int i) const;
  void InitIsProjected(int iNb);
  void SetIsProjected(int i, unsigned char iFlag);
  unsigned char IsProjected(int i) const;
  /// One level per requested point, all 0.
  void InitLoadLevels();
  /// The progressive-load level of each sample, written by the discretisation.
  std::vector<int> _LoadLevels;

  // ---- mid points and deviations
  /// Takes ownership.
  void AddMidPoint(QORSurParam* iUV, unsigned char iFlag);
  QORSurParam* GetMidPoint(int i, unsigned char& oFlag) const;
  int GetNbMidPoints() const { return static_cast<int>(_MidPoints.size()); }
  void ClearMidPoints();
  void SetG0MidDeviation(double iValue) { _Deviations[0].mid = iValue; }
  void SetG1MidDeviation(double iValue) { _Deviations[1].mid = iValue; }
  void SetG2MidDeviation(double iValue) { _Deviations[2].mid = iValue; }
  double GetG0MidDeviation() const { return _Deviations[0].mid; }
  double GetG1MidDeviation() const { return _Deviations[1].mid; }
  double GetG2MidDeviation() const { return _Deviations[2].mid; }
  void SetG0MaxDeviation(double iValue) { _Deviations[0].max = iValue; }
  void SetG1MaxDeviation(double iValue) { _Deviations[1].max = iValue; }
  void SetG2MaxDeviation(double iValue) { _Deviations[2].max = iValue; }
  double GetG0MaxDeviation() const { return _Deviations[0].max; }
  double GetG1MaxDeviation() const { return _Deviations[1].max; }
  double GetG2MaxDeviation() const { return _Deviations[2].max; }
  void SetG0MaxDeviationPoint(const QORMathPoint& iP) { _Deviations[0].point = iP; }
  void SetG1MaxDeviationPoint(const QORMathPoint& iP) { _Deviations[1].point = iP; }
  void SetG2MaxDeviationPoint(const QORMathPoint& iP) { _Deviations[2].point = iP; }
  void GetG0MaxDeviationPoint(QORMathPoint& oP) const { oP = _Deviations[0].point; }
  void GetG1MaxDeviationPoint(QORMathPoint& oP) const { oP = _Deviations[1].point; }
  void GetG2MaxDeviationPoint(QORMathPoint& oP) const { oP = _Deviations[2].point; }

  // ---- projection (the builder owns these objects)
  void SetPCurveProjected(unsigned char iFlag) { _PCurveProjected = iFlag; }
  unsigned char IsPCurveProjected() const { return _PCurveProjected; }
  void SetSameSense(unsigned char iFlag) { _SameSense = iFlag; }
  unsigned char IsSameSense() const { return _SameSense; }
  void SetMapX(QORMapX* iMap) { _MapX = iMap; }
  QORMapX* GetMapX() const { return _MapX; }
  void SetMapXPoints(QORMathSetOfPoints* iPoints) { _MapXPoints = iPoints; }
  QORMathSetOfPoints* GetMapXPoints() const { return _MapXPoints; }
  void SetTotalMapXPoints(QORMathSetOfPoints* iPoints) { _TotalMapXPoints = iPoints; }
  QORMathSetOfPoints* GetTotalMapXPoints() const { return _TotalMapXPoints; }
  void SetTotalPCurve(QORPCurve* iCurve) { _TotalPCurve = iCurve; }
  QORPCurve* GetTotalPCurve() const { return _TotalPCurve; }

  // ---- chaining, ends, state
  void SetChainSense(int iSense) { _ChainSense = iSense; }
  int GetChainSense() const { return _ChainSense; }
  /// A non-zero iStart addresses the start of the constraint, zero its end.
  void SetUniformAtEnd(unsigned char iStart, unsigned char iValue) {
    _UniformAt[iStart ? 0 : 1] = iValue;
  }
  unsigned char IsUniformAtEnd(unsigned char iStart) const { return _UniformAt[iStart ? 0 : 1]; }
  void SetEndDropped(unsigned char iStart, unsigned char iValue) {
    _Dropped[iStart ? 0 : 1] = iValue;
  }
  unsigned char IsEndDropped(unsigned char iStart) const { return _Dropped[iStart ? 0 : 1]; }
  void SetIgnored(unsigned char iFlag) { _Ignored = iFlag; }
  unsigned char IsIgnored() const { return _Ignored; }
  void SetOutsideInitSurface(unsigned char iFlag) { _OutsideInitSurface = iFlag; }
  unsigned char IsOutsideInitSurface() const { return _OutsideInitSurface; }

  // ---- gathered arrays: the caller's reference is taken over; an empty array is refused
  // with 1 and stays the caller's to release (0 otherwise)
  int AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances, int iLevel);
  int AddLXYZArray(QORIMathPlateLXYZCArray* iArray, const double* iTolerances);
  int AddLSCArray(QORIMathPlateLScalarCArray* iArray, const double* iTolerances);
  void AddLSCParam(double iContactParam) { _LSCParams.Append(iContactParam); }
  /// Pinpoints (percent pinpoints of fraction 1 in percent mode), linear-XYZ, then
  /// linear-scalar arrays, with their tolerances.
  void LoadInPlateFE(QORMathPlateFE* iSolver);
  /// Pinpoint, linear-scalar, then linear-XYZ arrays.
  void LoadInPlateSolver(QORMathPlateSolver* iSolver);
  /// Empties the samples, their arrays, the mid points and the gathered arrays; the mid-
  /// point deviations stay.
  void ClearDiscretisation();

  // ---- read and written by the builder and its checker
  QORList<double> _PCurveParams, _ContactParams;
  double _MaxCrossingAngle = 1e-9;  ///< degrees
  short _PercentMode = 0;
  int _IsBound = 1;
  unsigned char _ZonesOnFE = 0;  ///< the FE relaxation byte
  int _CrossingEnd = 0;          ///< the confusion mark: 0 none, 1 start, 2 end

 private:
  /// The length table of one curve, made once and kept while the curve and its limits
  /// stay those it was made for. The curve is held, so that its address names it.
  struct LengthTable {
    QORHolder<QORCurve> curve;
    double low = 0.0, high = 0.0;
    std::unique_ptr<QORMassProperties1D> lengths;
    LengthTable();
    ~LengthTable();
    const QORMassProperties1D& For(QORSoftwareConfiguration* iConfig, QORCurve* iCurve);
    void Clear();
  };
  struct RelaxZones {
    QORList<double> bounds, contactBounds, tolerances;
  };
  struct Deviation {
    double max = 0.0, mid = 0.0;
    QORMathPoint point;
  };
  template <class Array>
  struct Gathered {
    Array* array;
    std::unique_ptr<double[]> tolerances;
    int level;
  };
  void AddRelaxZone(int iOrder, double iStart, double iEnd, double iTol);
  void AddRelaxZoneContact(int iOrder, double iStart, double iEnd);
  void GetRelaxZone(int iOrder, int i, double& oStart, double& oEnd) const;
  /// The zone value at t: the largest over containing zones (G0) or the first one's.
  double ZoneValue(int iOrder, double iT, bool& oInside) const;
  template <class Array>
  int Gather(std::vector<Gathered<Array>>& ioList, Array* iArray, int iCount,
             const double* iTolerances, int iLevel, const char* iMessage, int iLine);

  QORCContactLocation* _Loc = nullptr;
  QORICContact* _ContactF = nullptr;
  QORICContact* _InitialContact = nullptr;
  QORSoftwareConfiguration* _Config = nullptr;
  const QORTolerance* _Tol = nullptr;
  int _NbPoints = 10;
  RelaxZones _Relax[3];
  QORList<double> _DropZoneBounds, _KeepZoneBounds, _DropZoneContactBounds, _KeepZoneContactBounds;
  QORList<int> _Flags[3];
  QORList<int> _ZoneKinds;
  std::unique_ptr<int[]> _isPasMini, _isprojected;
  std::vector<std::unique_ptr<QORSurParam>> _SampleUVs, _MidPoints;
  QORList<int> _MidPointFlags;
  std::vector<Gathered<QORIMathPlatePPCArray>> _PPCs;
  std::vector<Gathered<QORIMathPlateLScalarCArray>> _LSCs;
  std::vector<Gathered<QORIMathPlateLXYZCArray>> _LXYZs;
  QORList<double> _LSCParams;
  int _ChainSense = 0;
  unsigned char _SameSense = 1;
  unsigned char _PCurveProjected = 0;
  unsigned char _UniformAt[2] = {0, 0};  // start, end
  unsigned char _Dropped[2] = {0, 0};
  double _CurveLength = 0.0, _PCurveLength = 0.0;
  LengthTable _CurveTable, _PCurveTable;
  Deviation _Deviations[3];
  double _ReferenceLength = -1e10;
  QORMapX* _MapX = nullptr;
  QORMathSetOfPoints* _MapXPoints = nullptr;
  QORMathSetOfPoints* _TotalMapXPoints = nullptr;
  QORPCurve* _TotalPCurve = nullptr;
  unsigned char _Ignored = 0;
  unsigned char _OutsideInitSurface = 0;
};
