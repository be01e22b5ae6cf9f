#pragma once
#include "QORMorvaneExport.h"
#include "system/QORBaseUnknown.h"

/// Where a point constraint lies: the point in space and, once known, its (u, v) on
/// the surface being built.
class QOR_MORVANE_API QORPContactLocation : public QORBaseUnknown {
 public:
  /// Null clears the (u, v); otherwise copies two doubles.
  virtual void Set2DPoint(const double* iUV) = 0;
  /// Copies three doubles (required).
  virtual void SetPoint(const double* iP) = 0;
  /// *oIsDefined = 1 and the point copied, or 0 and oP untouched.
  virtual void GetPoint(double* oP, unsigned char* oIsDefined) = 0;
  virtual void Get2DPoint(double* oP2d, unsigned char* oIsDefined) = 0;

 protected:
  ~QORPContactLocation() override = default;
};
