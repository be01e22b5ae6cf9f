#pragma once
#include "binding/QORIJYXOperator.h"

class QORCrvLimits;
class QORCurve;
class QORNurbsSurface;
class QORPCurve;
class QORPlane;
class QORPoint;
class QORPointOnSurface;
/// The kinds of incompatibility between two constraints (defined by the filling's library).
enum FillingIncompatibilityType : int;

/// The filling operator's interface: the operations of the filling, forwarded to it
/// unchanged (see the filling's own documentation for their contracts).
class QOR_KERNEL_API QORIJYXGeoFilling : public QORIJYXOperator {
 public:
  ~QORIJYXGeoFilling() override;

  virtual int AddConstraint(const QORPoint* iPoint, double iTolG0) = 0;
  virtual int AddConstraint(const QORPCurve* iPCurve, const QORCrvLimits& iLimits, short iOrder,
                            unsigned char iIsBound, double iTolG0, double iTolG1,
                            double iTolG2) = 0;
  virtual int AddConstraint(const QORCurve* iCurve, const QORCrvLimits& iLimits,
                            unsigned char iIsBound, double iTolG0) = 0;
  virtual void SetMaxNumberOfSpans(int iNbSpans) = 0;
  virtual void SetContinuity(int iContinuity) = 0;
  virtual void SetLevel(int iLevel) = 0;
  virtual void SetC2CuttingsForNotClosedBoundaries() = 0;
  virtual int IsInitialPlaneAcceptable(QORPlane*& oPlane, double& oAnglePoints,
                                       double& oAngleNormals) = 0;
  virtual int Link(int i, const QORPCurve* iPCurve) = 0;
  virtual int GetNumberOfIncompatibilities() const = 0;
  virtual void BeginningIncompatibility() = 0;
  virtual unsigned char GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1,
                                               double& oParam2, FillingIncompatibilityType& oType,
                                               double& oValue) = 0;
  virtual QORNurbsSurface* GetSurface() const = 0;
  virtual QORPCurve* GetPCurve(int i) = 0;
  virtual QORPointOnSurface* GetPointOnSurface(int i) = 0;
  virtual double GetG0MaxDeviation(int i) const = 0;
  virtual double GetG0MaxDeviation() const = 0;
  virtual double GetG1MaxDeviation(int i) const = 0;
  virtual double GetG1MaxDeviation() const = 0;
  virtual double GetG2MaxDeviation(int i) const = 0;
  virtual double GetG2MaxDeviation() const = 0;
  virtual void SetOrientation(unsigned char iOrientation) = 0;
  virtual int G2ConstraintsLoaded() = 0;
};
