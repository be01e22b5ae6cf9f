#pragma once
#include <memory>
#include <vector>

#include "geometry/QORPCurve.h"
#include "operators/QORHYXOperator.h"
#include "operators/QORMapX.h"

class QORDistanceMinPtSur;
class QORMathNurbsMultiForm;

/// The normal projection of a curve on a surface: the feet of the normals through the
/// curve's points, as curves on the surface that keep the parameter of the source.
///
/// Where the curve leaves the surface (its nearest point is no longer the foot of a
/// normal inside the limits) the projection stops: it is made of pieces, each over a
/// parameter interval of the source. On a plane a piece is exact; on another surface it
/// is a C1 cubic in (u, v), with breaks at the source's knots, whose points lie within a
/// tenth of the resolution of the true feet.
class QOR_KERNEL_API QORProjection : public QORHYXOperator {
 public:
  /// @throws QORMathInputError on a null curve or surface.
  QORProjection(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                const QORCurve* iCurve, const QORCrvLimits* iCurveLimits, QORSurface* iSurface,
                const QORSurLimits* iSurfaceLimits);
  ~QORProjection() override;
  QORProjection(const QORProjection&) = delete;
  QORProjection& operator=(const QORProjection&) = delete;

  /// The number of pieces; 0 for none.
  int GetNumberOfPieces() const noexcept { return static_cast<int>(_Pieces.size()); }
  /// Piece iIndex, from 1: a curve on the surface left in the factory (the caller's).
  QORPCurve* GetPiece(int iIndex) const;
  /// The pieces in order: Beginning, then Next until it gives null.
  void Beginning() noexcept { _Cursor = 0; }
  QORPCurve* Next() noexcept;
  /// The end pairs of piece iIndex: (t on the curve, s on the piece) at both ends.
  void GetEndPairs(int iIndex, double& oT0, double& oS0, double& oT1, double& oS1) const;
  /// The parameter on piece iIndex of the curve's parameter iT (the same value).
  double GetCorrespondingParam(int iIndex, double iT) const;
  /// A new map between the curve and piece iIndex, which the caller owns; it outlives
  /// the operator.
  QORMapX* CreateMapX(int iIndex) const;

 protected:
  /// Run: 0; kFailure when no point of the curve could be projected (no piece).
  int RunOperator() override;

 private:
  struct Foot;
  bool ProjectPoint(double iT, Foot& oFoot);
  void BuildPiece(double iT0, double iT1);
  void SampleFeet(double iT0, double iT1, std::vector<double>& oParams, std::vector<Foot>& oFeet);
  static QORMathNurbsMultiForm HermiteForm(const std::vector<double>& iParams,
                                           const std::vector<Foot>& iFeet);
  std::vector<double> Breaks(double iT0, double iT1) const;

  const QORCurve* _Curve;
  QORSurface* _Surface;
  QORCrvLimits _Limits;
  QORSurLimits _SurfaceLimits;
  std::unique_ptr<QORDistanceMinPtSur> _Distance;
  std::vector<QORPCurve*> _Pieces;
  int _Cursor = 0;
  bool _HasSeed = false;
  QORSurParam _Seed;
  double _Period[2] = {0.0, 0.0};  // of the surface in u and v; 0 for none
};

/// The projection operator. iDirection must be null (normal projection); skill 0 runs it
/// at creation. The caller owns it. @throws QORMathInputError on null operands or a
/// direction.
QOR_KERNEL_API QORProjection* QORCreateProjection(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, const QORCurve* iCurve,
    const QORCrvLimits* iCurveLimits, QORSurface* iSurface, const QORSurLimits* iSurfaceLimits,
    const QORMathVector* iDirection, QORSkillValue iSkill);
