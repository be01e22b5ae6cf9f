#pragma once
#include <memory>
#include <span>
#include <vector>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"

class QORMathNurbsBipar;

/// The pinpoint container of the parameter-optimising plate: the pinpoints of flagged
/// arrays may slide on the initial surface. Sliding pinpoints that share one stored (u, v)
/// form one sliding point of two unknowns (u, v); moving a point keeps the absolute target
/// Init + T of each of its pinpoints, and the gradient of ½ Σ w |r|² (r in solver units)
/// with respect to the points' solver parameters drives the descent.
///
/// Points count from 0; the gradient holds ∂/∂u then ∂/∂v for each point. Init is the
/// initial surface in user parameters, Delta the current deformation in solver parameters.
class QORAllPinpointConstraintsUV : public QORAllPinpointConstraints {
 public:
  explicit QORAllPinpointConstraintsUV(int iCodeLevel);
  ~QORAllPinpointConstraintsUV() override;

  void OnArrayAdded() override { _SlideFlags.push_back(0); }
  /// The slide flag of a held array (found by identity); a flag set after the index was
  /// built has no effect. @return 0, or 1 after " PPC pas trouve !".
  int SetSlideUV(QORIMathPlatePPCArray* iArray, unsigned char iSlide);
  /// Keeps a copy of the support surface. @return 0, or 666 for a null surface.
  int SetSupportSurface(const QORMathNurbsBipar* iSurface);
  const QORMathNurbsBipar* GetSupportSurface() const noexcept { return _SupportSurface.get(); }
  /// 2 × the number of sliding points (the index is built on first use); −1 when it cannot
  /// be built.
  int GetNumberOfSlideUnknowns();
  /// One flag per point: the points that FillMatrixSlideUV assembles. @return 0; 666.
  int SetActiveSlideFlags(const unsigned char* iFlags);
  /// The (u, v) of the point's first pinpoint: stored (user) or converted (solver).
  /// @return 0, or 1 when the point or its pinpoint is missing.
  int GetSlideParameters(int iPoint, double& oU, double& oV, QORChangementVariables* iCV,
                         bool iStored);
  /// The derivative of orders (iOrderU, iOrderV), total up to 3, of the three functions.
  /// @return 0; 1 above order 3; 666 for a null input.
  int DeriveeMultipleSurf(const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                          const QORMathFunctionXY* iFz, int iOrderU, int iOrderV, double iU,
                          double iV, double oD[3]) const;
  /// Moves the point to iNewUV (solver parameters): each of its pinpoints gets the target
  /// T + Init(old) − Init(new) at the new user (u, v), written into its kernel array.
  /// @return 0; 1 on a failure; 666 for a null input.
  int UpdateSlideUV(int iPoint, const QORMathPoint2D& iNewUV, const QORMathFunctionXY* iInitFx,
                    const QORMathFunctionXY* iInitFy, const QORMathFunctionXY* iInitFz,
                    QORChangementVariables* iCV);
  /// The gradient of ½ Σ w |r|² over the points' solver (u, v), the targets following Init.
  /// @return 0; 1 on a failure (a pinpoint of total order 3); 666 for a null input.
  int ComputeGradientUV(double* oGradient, const QORMathFunctionXY* iInitFx,
                        const QORMathFunctionXY* iInitFy, const QORMathFunctionXY* iInitFz,
                        const QORMathFunctionXY* iDeltaFx, const QORMathFunctionXY* iDeltaFy,
                        const QORMathFunctionXY* iDeltaFz, QORChangementVariables* iCV);
  /// Adds (iRemove: subtracts) the terms w ψψᵀ and w f ψ T of the active points' pinpoints
  /// to a sparse tensor-product matrix and its three second members.
  /// @return 0; 1 on a failed evaluation; 666 for a null input; 999 without point flags.
  int FillMatrixSlideUV(QORFEMatrix* ioMatrix, double* ioRhsX, double* ioRhsY, double* ioRhsZ,
                        QORSingleVarBB* iUBasis, QORSingleVarBB* iVBasis,
                        QORChangementVariables* iCV, bool iRemove);

  /// Sets the weights of the active points' pinpoints aside (iHold: they become 0, so that
  /// a fill leaves their terms out) or gives them back.
  void HoldActiveWeights(bool iHold);
  /// Adds the terms of the active points' pinpoints to a sparse tensor-product matrix and
  /// its second member (x, y, z blocks), as the complete fill makes them: ω s ψψᵀ and
  /// ω s f ψ T, s = 1/f² unless the tolerances are scaled.
  /// @return 0; 1 on a failed evaluation; 666 for a null input; 999 without point flags.
  int AddActiveTerms(QORFEMatrix* ioMatrix, double* ioRhs, QORSingleVarBB* iUBasis,
                     QORSingleVarBB* iVBasis, QORChangementVariables* iCV);

  /// Builds the points of the sliding pinpoints. @return 0; 1; 666.
  int BuildSlideIndex();
  /// The positions (sliding numbers) of the point's pinpoints, increasing. @return 0; 1.
  int GetPointPPCs(int iPoint, std::vector<int>& oPositions);
  /// The array (from 1) and index (from 0) of sliding pinpoint iPosition. @return 0; 1.
  int GetSlidePPC(int iPosition, int& oArray, int& oIndex);
  /// The offset of array iArray's (from 1) first weight.
  void GetArrayOffset(int iArray, int& oOffset) const;

 private:
  /// The stored pinpoint of sliding position iPosition, null when missing.
  const QORMathPlatePinpointConstraint* StoredPPC(int iPosition, int& oArray, int& oIndex);
  /// The positions of point iPoint, increasing; empty for an unknown point. The index
  /// must be built.
  std::span<const int> PointPositions(int iPoint) const noexcept;
  /// The derivative of Init of orders (orderU, orderV) at user (u, v), by three functions.
  struct InitValue {
    const QORMathFunctionXY* fx = nullptr;
    const QORMathFunctionXY* fy = nullptr;
    const QORMathFunctionXY* fz = nullptr;
    double u = 0.0, v = 0.0;
    int orderU = -1, orderV = -1;
    double value[3] = {};
  };
  /// The value kept for sliding position iPosition when it answers iKey, else null.
  const InitValue* KnownInit(int iPosition, const InitValue& iKey) const;
  void Remember(int iPosition, const InitValue& iValue);
  /// Calls iTerm (pinpoint in solver parameters, its weight, its derivative factor) for each
  /// pinpoint of the active points, _ValUV holding its basis derivative. @return 0; 1; 999.
  template <class Term>
  int WalkActiveTerms(QORSingleVarBB* iUBasis, QORSingleVarBB* iVBasis, QORChangementVariables* iCV,
                      Term&& iTerm);

  std::vector<int> _SlideFlags;
  int _NbSlidePPC = 0;
  int _NbSlideUnknowns = 0;
  std::vector<int> _SlidePoint;
  // The sliding positions of point k are _PointPositions[_PointStart[k] .. _PointStart[k+1]),
  // increasing: a point's pinpoints are found in their own count, not in a scan of all.
  std::vector<int> _PointStart;
  std::vector<int> _PointPositions;
  std::vector<std::pair<int, int>> _SlidePPCs;
  std::vector<int> _PointMaxOrders;
  std::vector<unsigned char> _ActivePoints;
  std::unique_ptr<QORMathNurbsBipar> _SupportSurface;
  // Per sliding position, Init where UpdateSlideUV last stored the pinpoint.
  std::vector<InitValue> _InitAtStored;
  std::vector<double> _HeldWeights;  // per sliding position, while held
  bool _SlideIndexBuilt = false;
  bool _SlidePairsBuilt = false;
};
