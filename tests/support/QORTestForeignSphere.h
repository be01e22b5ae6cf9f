/*
 * Declares a sphere that plugs into the kernel through virtual evaluation, streaming and cloning,
 * with its radius, centre and parameter limits as its only state per object.
 */
#pragma once
// A sphere defined outside the kernel's types, as foreign surface data: the shape of the
// other tests reached through the factory's foreign surfaces.

#include "geometry/QORCloneManager.h"
#include "geometry/QORForeignSurfaceData.h"

namespace qortest {

class ForeignSphereData final : public QORForeignSurfaceData {
 public:
  // Both arguments need defaults because the registered creator builds a blank object without any,
  // which UnStream then overwrites.
  explicit ForeignSphereData(double iRadius = 1.0, QORMathPoint iCentre = {});
  // The identifier and definition are shared by the whole class and handed to the registration in
  // QORHYXAttrIdSecureInit.
  static QORHYXAttrId _UAID;
  static QORHYXAttributeDef* _Def;
  static short QORHYXAttrIdSecureInit();
  const QORHYXAttrId* GetHYXAttrId() const override { return &_UAID; }
  const QORHYXAttributeDef* GetAttributeDef() const override { return _Def; }
  void Stream(QORHYXStream& ioStream) const override;
  void UnStream(QORHYXStream& ioStream) override;
  QORForeignGeometryData* Clone(QORCloneManager& ioManager) const override;
  void Move3D(QORTransfoManager& ioManager) override;
  void EvalPoint(const QORSurParam& p, QORMathPoint& oPoint) const override;
  void EvalFirstDeriv(const QORSurParam& p, QORMathVector& oSu, QORMathVector& oSv) const override;
  void EvalSecondDeriv(const QORSurParam& p, QORMathVector& oSuu, QORMathVector& oSuv,
                       QORMathVector& oSvv) const override;
  void EvalThirdDeriv(const QORSurParam& p, QORMathVector& oSuuu, QORMathVector& oSuuv,
                      QORMathVector& oSuvv, QORMathVector& oSvvv) const override;
  // Limits are stored without checks and do not enter the evaluators, which accept parameters
  // outside them too.
  void SetLimits(const QORSurLimits& iLimits) override { _Limits = iLimits; }
  void GetLimits(QORSurLimits& oLimits) const override { oLimits = _Limits; }
  double Radius() const { return _R; }
  const QORMathPoint& Centre() const { return _C; }

 private:
  double _R;
  QORMathPoint _C;
  // Angles in radians, u around the axis and v from pole to pole.
  QORSurLimits _Limits;
};

}  // namespace qortest
