#pragma once
#include "QORMorvaneExport.h"
#include "system/QORBaseUnknown.h"

class QORMathPoint;

/// The base of clouds of points: points counted from 0, each with a position tolerance,
/// an optional (u, v), flags, and an optional tangent plane. Results: 0 success, 1 for
/// an invalid object or index.
class QOR_MORVANE_API QORPowerCldPolygon : public QORBaseUnknown {
 public:
  virtual int GetNumberOfPoints() const = 0;
  virtual int SetTolerancesG0(int iPoint, double iTol) = 0;
  virtual int ToleranceG0(int iPoint, double& oTol) const = 0;
  virtual int GetPoint(int iPoint, double& oX, double& oY, double& oZ) const = 0;
  virtual int GetPoint(int iPoint, QORMathPoint* oPoint) const = 0;
  virtual int SetPoint(int iPoint, double iX, double iY, double iZ) = 0;
  virtual int SetIsFilterable(int iPoint, unsigned char iFlag) = 0;
  virtual int GetIsFilterable(int iPoint, unsigned char& oFlag) const = 0;
  virtual int SetIsFiltered(int iPoint, unsigned char iFlag) = 0;
  virtual int GetIsFiltered(int iPoint, unsigned char& oFlag) const = 0;
  virtual int SetUV(int iPoint, double iU, double iV) = 0;
  virtual int GetUV(int iPoint, double& oU, double& oV, unsigned char& oDefined) const = 0;
  virtual int SetIsNotFree(int iPoint, unsigned char iNotFree) = 0;
  virtual unsigned char IsFree(int iPoint) const = 0;
  virtual int Normalize3D(double iSize) = 0;
  virtual unsigned char IsG1(int iPoint) const = 0;

 protected:
  ~QORPowerCldPolygon() override = default;
};
