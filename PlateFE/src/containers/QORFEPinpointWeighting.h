#pragma once
#include <vector>

#include "system/QORList.h"

/// What the pinpoint containers of surfaces and curves hold alike: the loading level of
/// every array (0: in the solve), the bounds of the weights and the extremes met by the
/// activations, the violation factor and global weight of the re-weighting, the ratios of
/// the waiting levels, and the cached constant term of the least squares.
class QORFEPinpointWeighting {
 public:
  /// iW ≥ 0 becomes the weight of the arrays to come; a negative iW restores 1 and widens
  /// the bounds over the extremes of the weights given by the activations.
  void SetGlobalWeight(double iW);

  // Fields read and written by the solvers and the derived containers.
  unsigned char _AccumulateInMatrix = 0;
  int _CodeLevel = 0;
  int _NbLevels = 0;
  int _NbActiveArrays = 0;
  int _NbArrays = 0;

 protected:
  explicit QORFEPinpointWeighting(int iCodeLevel) : _CodeLevel(iCodeLevel) {}
  ~QORFEPinpointWeighting() = default;

  bool IsLoaded() const noexcept { return _Status != -1; }
  /// The start of every initialisation of the weights: no accumulation, no cached sum, and
  /// bounds iW when uniform, else empty ones that the weights given widen.
  void StartWeights(double iW, bool iUniform) noexcept;

  QORList<int> _Levels;
  int _Status = -1;
  double _MaxWeight = 100000.0;
  double _MinWeight = 0.001;
  int _MaxArraySize = 0;
  std::vector<unsigned char> _IsChange;
  double _ViolationFactor = 0.9;
  double _GlobalWeight = 1.0;
  double _RatioLevel1 = 0.0;
  double _RatioLevel2 = 0.0;
  double _SumSqCache = 0.0;
  unsigned char _SumSqCacheValid = 0;
  double _Percent = 1.0;
  double _HighestWeight = 100000.0;
  double _LowestWeight = 0.001;
};
