#pragma once
#include "QORMorvaneExport.h"
#include "system/QORBaseUnknown.h"

/// Where each point of a set lies: its point in space and its (u, v) on the surface
/// being built (points counted from 0). Results: 0 success, 1 failure.
class QOR_MORVANE_API QORICldLocation : public QORBaseUnknown {
 public:
  virtual int SetUV(int iPoint, double iU, double iV) = 0;
  virtual int GetUV(int iPoint, double& oU, double& oV, unsigned char& oDefined) = 0;
  virtual int SetPoint(int iPoint, double iX, double iY, double iZ) = 0;
  virtual int GetPoint(int iPoint, double& oX, double& oY, double& oZ, unsigned char& oFound) = 0;
  virtual int ResetUV() = 0;
  unsigned char IsAKindOf(const char* iClassName) const override = 0;

 protected:
  ~QORICldLocation() override = default;
};
