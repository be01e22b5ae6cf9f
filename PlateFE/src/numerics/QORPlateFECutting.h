#pragma once

/// A knot cutting of one parameter direction driven by a distribution of weights: knots
/// are later placed where the cumulated weight is equally shared. The constraint
/// containers only add weights to it; the placement belongs to the solve engine's cutting.
class QORPlateFECutting {
 public:
  virtual ~QORPlateFECutting();
  /// Adds iWeight to the cell that contains iParam (user parameters).
  virtual void AddWeight(double iParam, double iWeight) = 0;
};
