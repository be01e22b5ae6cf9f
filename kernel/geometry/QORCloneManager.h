#pragma once
#include <map>
#include <vector>

#include "geometry/QORGeoObject.h"
#include "math/QORMathTransformation.h"

class QORGeoFactory;
class QORSoftwareConfiguration;

/// Deep copies of geometric objects in a factory. Add the objects, Run, then read the
/// image of each. A curve on a surface is copied with its (u, v) and its parameters; it
/// lies on the image of its support when the support was added too, else on the same one.
/// Points, lines, NURBS curves and surfaces, sweeps, planes, parameter lines, NURBS curves
/// in (u, v), other curves on surfaces that copy themselves (QORPCurve::CopyOn) and
/// foreign surfaces are copied; circles and points on surfaces are not (null images).
/// The type is 1 (100 is accepted as 1).
class QOR_KERNEL_API QORCloneManager {
 public:
  QORCloneManager(QORGeoFactory* iFactory, int iType,
                  QORSoftwareConfiguration* iConfiguration = nullptr);
  virtual ~QORCloneManager();
  QORCloneManager(const QORCloneManager&) = delete;
  QORCloneManager& operator=(const QORCloneManager&) = delete;

  void Add(QORGeoObject* iObject);
  /// @return 0; kFailure when an object could not be copied (its image is null).
  int Run();
  /// The copy of iObject, in the factory; null before Run or for an object not added.
  QORGeoObject* ReadImage(const QORGeoObject* iObject) const;

 protected:
  /// The copy of one object (its support already copied when it was added).
  virtual QORGeoObject* Copy(const QORGeoObject& iObject);
  QORGeoObject* ImageOrSelf(QORGeoObject* iObject) const;
  QORGeoFactory* _Factory;

 private:
  std::vector<QORGeoObject*> _Objects;
  std::map<const QORGeoObject*, QORGeoObject*> _Images;
};

/// Moved copies: the image of each object is a duplicate moved by the transformation, so
/// that the caller's input stays where it is. The type is 50.
class QOR_KERNEL_API QORTransfoManager final : public QORCloneManager {
 public:
  QORTransfoManager(const QORMathTransformation& iTransformation, int iType,
                    QORGeoFactory* iFactory);
  bool IsIdentity() const noexcept { return _Transformation.IsIdentity(); }
  const QORMathTransformation& GetTransformation() const noexcept { return _Transformation; }

 private:
  QORGeoObject* Copy(const QORGeoObject& iObject) override;
  QORMathTransformation _Transformation;
};
