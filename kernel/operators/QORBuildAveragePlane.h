#pragma once
#include "math/QORMathPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"

/// The plane that best fits points, normals or tangent vectors. Reusable: each
/// computation replaces the plane. The origin is the centroid of the points, so that a
/// point raised above the plane stays above the middle of the data.
///
/// Each computation returns 0, or 1 when there is nothing to fit (no point, or only null
/// normals); one point, or points on one line, still give a plane through them.
class QOR_KERNEL_API QORBuildAveragePlane {
 public:
  /// iMode (0 to 2) is the caller's version mode; the fits are the same in each.
  QORBuildAveragePlane(const QORTolerance* iTolerance, int iMode);
  virtual ~QORBuildAveragePlane();

  /// The normal n that raises the smallest angle between n and the vectors (each angle
  /// folded into 0 to 90 degrees), from iStartNormal, by rotations of at most iStep
  /// radians. iUnused is 0.
  virtual int ComputePlaneFromTangents(const QORMathSetOfVectors& iVectors,
                                       const QORMathSetOfPoints& iPoints,
                                       const QORMathVector& iStartNormal, double iStep,
                                       int iUnused);
  /// The normal along the mean of the normals; the largest angle between it and a normal
  /// is kept for GetMaxAngleDegrees. iUnused are 0.01 and 0.
  virtual int ComputePlaneFromNormals(const QORMathSetOfVectors& iNormals,
                                      const QORMathSetOfPoints& iPoints, double iUnused1,
                                      int iUnused2);
  /// From the first iCount points. Method 1, inertia: the least-squares plane through the
  /// centroid. Method 2, flux: the area normal of the closed contour the points make.
  /// Methods 4 to 6 take the inertia plane.
  virtual int ComputePlaneFromPoints(const QORMathSetOfPoints& iPoints, int iCount, short iMethod);

  /// The plane: centroid as origin, orthonormal directions.
  const QORMathPlane& GetPlane() const noexcept { return _Plane; }
  /// The box of the points of the last computation in the plane's frame.
  void GetBox(double& oUMin, double& oVMin, double& oUMax, double& oVMax) const noexcept;
  /// The largest angle, in degrees (which may pass 90), between the normal and the normals
  /// of the last ComputePlaneFromNormals.
  double GetMaxAngleDegrees() const noexcept { return _MaxAngle; }
  /// The largest distance of the points to the plane (oMax) and their root mean square (oMean).
  void GetDistances(const QORMathSetOfPoints& iPoints, double& oMax, double& oMean) const;

 private:
  void Finish(const QORMathSetOfPoints& iPoints, int iCount, const QORMathVector& iNormal);
  double _Epsilon;
  QORMathPlane _Plane;
  double _Box[4] = {0.0, 0.0, 0.0, 0.0};
  double _MaxAngle = 0.0;
};

/// A new builder, which the caller deletes.
QOR_KERNEL_API QORBuildAveragePlane* CreateBuildAveragePlane(const QORTolerance* iTolerance,
                                                             int iMode);

/// Utilities on planes and (u, v) boxes.
class QOR_KERNEL_API QORMathToolUtilities {
 public:
  /// Turns the axes of ioPlane about its normal to the orientation of least box of the
  /// points (a rotating search over the convex hull's edges), when that box's area is
  /// below iFactor times the current one; oBox is the box in the final axes as u min,
  /// u max, v min, v max, and oChanged tells whether the axes turned. The origin and the
  /// normal stay. iTolerance and iUnused are not needed; iMode is the caller's mode.
  /// @return 0; 1 without points.
  static int MinimizeUVBOX(const QORMathSetOfPoints& iPoints, QORMathPlane& ioPlane, double oBox[4],
                           unsigned char& oChanged, double iFactor, double iTolerance, int iUnused,
                           int iMode);
};
