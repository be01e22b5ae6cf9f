#pragma once
#include "geometry/QORGeoParams.h"
#include "geometry/QORHYXStreamAttribute.h"
#include "math/QORMathPoint.h"

class QORCloneManager;
class QORKnotVector;
class QORMathFunctionXY;
class QORMathTransformation;
class QORMathTransformation2D;
class QORSurface;
class QORTransfoManager;

/// Geometry defined outside the kernel's own types, carried as a stream attribute.
class QOR_KERNEL_API QORForeignGeometryData : public QORHYXStreamAttribute {
 public:
  /// A new copy, the caller's.
  virtual QORForeignGeometryData* Clone(QORCloneManager& ioManager) const = 0;
  /// Moves the geometry by the manager's transformation.
  virtual void Move3D(QORTransfoManager& ioManager) = 0;
};

/// The definition of a surface outside the kernel's types. The factory's surface made from
/// it (QORGeoFactory::CreateForeignSurface) owns it and evaluates through it.
class QOR_KERNEL_API QORForeignSurfaceData : public QORForeignGeometryData {
 public:
  static QORHYXAttrId _UAID;
  static QORHYXAttributeDef* _Def;
  /// Registers the identifier of the class once. @return its number.
  static short QORHYXAttrIdSecureInit();
  const QORHYXAttrId* GetHYXAttrId() const override { return &_UAID; }
  const QORHYXAttributeDef* GetAttributeDef() const override { return _Def; }

  /// The surface whose parameters these are: the factory surface that owns the data, null
  /// before it has one.
  const QORSurface* GetParamReference() const noexcept { return _Reference; }

  virtual void EvalPoint(const QORSurParam& iParam, QORMathPoint& oPoint) const = 0;
  virtual void EvalFirstDeriv(const QORSurParam& iParam, QORMathVector& oSu,
                              QORMathVector& oSv) const = 0;
  virtual void EvalSecondDeriv(const QORSurParam& iParam, QORMathVector& oSuu, QORMathVector& oSuv,
                               QORMathVector& oSvv) const = 0;
  virtual void EvalThirdDeriv(const QORSurParam& iParam, QORMathVector& oSuuu, QORMathVector& oSuuv,
                              QORMathVector& oSuvv, QORMathVector& oSvvv) const = 0;
  virtual void SetLimits(const QORSurLimits& iLimits) = 0;
  virtual void GetLimits(QORSurLimits& oLimits) const = 0;
  virtual void GetMaxLimits(QORSurLimits& oLimits) const { GetLimits(oLimits); }
  /// Extends the surface by iExtension in (u, v); false when it cannot (the default).
  virtual unsigned char Extrapolate(const QORMathVector2D& iExtension, QORMathVector2D* oDone);
  virtual void GetInternalMaxLimits(int, int, QORSurLimits& oLimits) const {
    GetMaxLimits(oLimits);
  }
  virtual const QORKnotVector* GetKnotVectorU() const { return nullptr; }
  virtual const QORKnotVector* GetKnotVectorV() const { return nullptr; }
  /// Three new coordinate functions, the caller's; the default gives none (all null).
  virtual void CreateLocalEquation(int, int, const QORMathFunctionXY*& oX,
                                   const QORMathFunctionXY*& oY,
                                   const QORMathFunctionXY*& oZ) const;
  virtual unsigned char IsConfused(const QORMathTransformation& iTransformation,
                                   const QORSurface* iOther,
                                   QORMathTransformation2D* oParamTransformation) const;
  virtual unsigned char IsPeriodicU() const { return 0; }
  virtual unsigned char IsPeriodicV() const { return 0; }

 private:
  friend class QORForeignSurface;
  const QORSurface* _Reference = nullptr;
};
