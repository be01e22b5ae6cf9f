#pragma once
#include <optional>
#include <vector>

#include "geometry/QORGeoParams.h"
#include "operators/QORDmxImproveFilletSurfaces.h"

class QORBuildPlateDeform;
class QORCContactLocation;
class QORCurve;
class QORGeoFactory;
class QORICContact;
class QORSoftwareConfiguration;

/// The fillet-connection improvement over the plate-deformation builder: the fillet is the
/// surface to deform, its borders become curve constraints on the supports and on the
/// neighbours, and the builder's result is the improved fillet.
///
/// Border indices of the fixed borders: 0 and 1 the borders of constant u (u low, u high),
/// 2 and 3 those of constant v (v low, v high).
class QORDmxFSImproveConnections final : public QORDmxImproveFilletSurfaces {
 public:
  QORDmxFSImproveConnections(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig);
  ~QORDmxFSImproveConnections() override;
  QORDmxFSImproveConnections(const QORDmxFSImproveConnections&) = delete;
  QORDmxFSImproveConnections& operator=(const QORDmxFSImproveConnections&) = delete;

  void SetInputs(QORSurface* iSupport0, QORSurface* iSupport1, QORSurface* iFillet, int iD,
                 QORGeoObject* iPrevious, int iPreviousContinuity, QORPCurve* iNext,
                 int iNextContinuity) override;
  void SetContinuities(int iSupport0, int iSupport1, int iPrevious) override;
  void SetTolerances(double iG0, double iG1, double iG2, double iFourth) override;
  void SetPlateParameters(int iOrderU, int iOrderV, int iSpansU, int iSpansV,
                          int iNoRetry) override;
  void SetSupportTraces(QORPCurve* iTrace0, QORPCurve* iTrace1) override;
  void SetSurParam(const QORSurParam& iParam) override;
  void SetPlateCoefficient(double iCoefficient) override { _PlateCoefficient = iCoefficient; }
  void SetMode(int iMode) override { _Mode = iMode; }
  /// @return 1 improved, or nothing to improve (then no result); 0 missing factory,
  /// support or option object, d other than 1 and 2, a border that faces nothing, an edge
  /// curve without its two curves on surfaces, or a failed improvement.
  int Run() override;
  QORSurface* GetResult(QORSurface*& oResult) override { return oResult = _Result; }

 private:
  /// Which pair of borders the facing border is sought among.
  enum class Facing { AlongSupports, AtConnections };
  /// A curve with the limits it is used over.
  struct Span {
    QORPCurve* curve = nullptr;
    QORCrvLimits limits;
  };
  /// What one run makes and reads back; every curve in `temporaries` leaves the factory
  /// at the clean-up.
  struct RunState {
    std::vector<QORCurve*> temporaries;
    Span borders[2];
    Span fromPrevious;  ///< Q: the fillet's curve at the previous connection
    int counted = 0;    ///< constraints that make the run worth it
    int nextIndex = -1, previousIndex = -1;
    double normalisation = 0.0;
  };

  /// The run once the builder is made; the early ends before the borders keep it.
  int RunSteps(RunState& ioRun);
  bool SetUpBuilder(RunState& ioRun);
  void MakeBorders(RunState& ioRun);
  bool AddSupportSide(int iSide, RunState& ioRun);
  bool AddTraceConstraint(int iSide, const Span& iTrace, const Span& iFacing);
  bool AddPreviousConnection(RunState& ioRun);
  void AddNextConnection();
  void ChooseFixedBorders(RunState& ioRun);
  int Improve(RunState& ioRun);
  int CleanUp(RunState& ioRun, int iCode);

  /// The fillet's border facing iCurve over iLimits, made in the factory and recorded
  /// as temporary; a null curve when there is no fillet or a nearest point is not found.
  Span FacingBorder(const QORCurve& iCurve, const QORCrvLimits& iLimits, Facing iChoice,
                    RunState& ioRun);
  /// The parameter line on iSurface from iA to iB, recorded as temporary.
  Span MakeLine(QORSurface* iSurface, const QORSurParam& iA, const QORSurParam& iB,
                RunState& ioRun);
  /// Adds the constraint (location, contact) to the builder, then lets both go.
  void AddConstraint(QORCContactLocation* iLoc, QORICContact* iContact, unsigned char iIsBound);
  /// Lets a constraint go unadded: a mapped contact whose curves make no edge. @return false
  static bool DropConstraint(QORCContactLocation* iLoc, QORICContact* iContact);
  /// The direction along the supports' borders: u for d = 2, v for d = 1.
  bool SupportsAlongU() const noexcept { return _D == 2; }

  QORGeoFactory* _Factory = nullptr;
  QORSoftwareConfiguration* _Config = nullptr;
  QORBuildPlateDeform* _Builder = nullptr;

  // ---- inputs (borrowed)
  QORSurface* _Supports[2] = {nullptr, nullptr};
  QORPCurve* _Traces[2] = {nullptr, nullptr};
  QORSurface* _FilletSurface = nullptr;
  QORGeoObject* _Previous = nullptr;
  QORPCurve* _NextCurve = nullptr;
  int _D = 0;
  std::optional<QORSurParam> _PreviousEndParam;

  // ---- settings
  double _TolG0 = 0.001, _TolG1 = 0.5, _TolG2 = 0.05;
  double _TolFourth = 0.5;  ///< kept, not used by the run
  double _PlateCoefficient = 1.0;
  int _Continuities[3] = {1, 1, 1};  ///< with support 0, with support 1, at the previous
  int _Orders[2] = {6, 6};           ///< degree + 1 in u and v
  int _Spans[2] = {20, 1};
  int _NoRetry = 0;
  int _Mode = 0;
  int _NextContinuity = -1, _PreviousContinuity = -1;

  // ---- result
  QORSurface* _Result = nullptr;  ///< the caller's, in the factory
};
