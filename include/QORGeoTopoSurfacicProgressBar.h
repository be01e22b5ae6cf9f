#pragma once
#include <cstdint>

#include "QORMorvaneExport.h"

/// Turns a count of work done into a fixed number of calls of a progress function:
/// the caller announces how many calls it wants over how much work, then reports the
/// work done so far, and each step reached calls the function once.
///
///   QORGeoTopoSurfacicProgressBar bar(&Tick, 4, 10);  // every 2, the last at 10
///   bar.Increased(5);                                  // Tick() twice
///
/// Reports beyond the announced total go on calling the function at every further step.
class QOR_MORVANE_API QORGeoTopoSurfacicProgressBar {
 public:
  using Function = void (*)();

  /// Not set up.
  QORGeoTopoSurfacicProgressBar() = default;
  /// Set up as by Set; a refusal is reported and leaves the counter not set up.
  QORGeoTopoSurfacicProgressBar(Function iFunction, unsigned short iNbCalls, unsigned short iTotal);
  ~QORGeoTopoSurfacicProgressBar();
  QORGeoTopoSurfacicProgressBar(const QORGeoTopoSurfacicProgressBar&) = default;
  QORGeoTopoSurfacicProgressBar& operator=(const QORGeoTopoSurfacicProgressBar&) = default;

  /// Sets up iNbCalls calls over iTotal units of work: one every iTotal / iNbCalls, the
  /// remainder added before the last.
  /// @return 0; 1, reported and the counter unchanged, for a null function, no calls or
  /// a total below the number of calls.
  short Set(Function iFunction, unsigned short iNbCalls, unsigned short iTotal);

  /// Calls the function once per step that the work done iWork reaches.
  /// @return 0; 1 when the counter is not set up (nothing called).
  short Increased(unsigned short iWork);

  Function GetFunction() const noexcept { return _Function; }

 private:
  Function _Function = nullptr;
  unsigned short _Increment = 0;
  /// Wider than the work so that the last steps cannot wrap past it: with 16 bits a
  /// threshold above 65535 would come back small and call again and again.
  std::uint32_t _NextThreshold = 0;
  unsigned short _CallsLeft = 0;
  unsigned short _Remainder = 0;
};
