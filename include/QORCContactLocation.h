#pragma once
#include "QORMorvaneExport.h"
#include "system/QORBaseUnknown.h"

class QORCurve;
class QORPCurve;
class QORCrvLimits;

/// Where a curve constraint lies: its space curve and its curve on the surface being
/// built, each with limits, whether it bounds the region and whether it is procedural
/// (no curve on the surface of its own). Every pointer argument is required (fatal).
class QOR_MORVANE_API QORCContactLocation : public QORBaseUnknown {
 public:
  virtual void SetIsBound(const unsigned char* isBound) = 0;
  /// Holds iC (a counted reference) and, for a non-null iC, a copy of *iLim. A null iC
  /// empties the curve and keeps the last limits.
  virtual void SetCurve(QORCurve* iC, const QORCrvLimits* iLim) = 0;
  /// The same for the curve on the surface.
  virtual void SetPCurve(QORPCurve* iPC, const QORCrvLimits* iLim) = 0;
  virtual void GetIsBound(unsigned char* oIsBound) = 0;
  /// *oC = the curve, uncounted (null when none); *oLim = its limits when stored.
  virtual void GetCurve(QORCurve** oC, QORCrvLimits* oLim) = 0;
  virtual void GetPCurve(QORPCurve** oPC, QORCrvLimits* oLim) = 0;
  virtual void SetIsProc(const unsigned char* isProc) = 0;
  virtual void GetIsProc(unsigned char* oIsProc) = 0;

 protected:
  ~QORCContactLocation() override = default;
};
