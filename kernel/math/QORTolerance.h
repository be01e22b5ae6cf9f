#pragma once
#include "system/QORExport.h"

/// The model's resolution and epsilons, each named by its role. The lengths scale with
/// the scale factor; the values are those of a model in millimetres.
///
/// Two vocabularies meet here. What some callers call the tolerance's "resolution" is
/// the scale factor (1); what they call the "point-confusion length" is the resolution
/// (1e-3). The factory's resolution is a query of the factory, not of this object.
class QOR_KERNEL_API QORTolerance {
 public:
  explicit QORTolerance(double iScaleFactor = 1.0);

  /// The factor by which the model's lengths are scaled (1 for millimetres).
  double GetScaleFactor() const noexcept { return _Scale; }
  /// Two points closer than this are one (1e-3).
  double GetResolution() const noexcept { return 1e-3 * _Scale; }
  double GetSquaredResolution() const noexcept { return GetResolution() * GetResolution(); }
  /// The default position tolerance of a filling (1e-3).
  double GetDefaultG0Tolerance() const noexcept { return 1e-3 * _Scale; }
  /// The smallest length a reference length may have (1e-3).
  double GetMinimalReferenceLength() const noexcept { return 1e-3 * _Scale; }
  /// The step of finite differences in a parameter (1e-4).
  double GetParameterStep() const noexcept { return 1e-4; }

  /// Near-zero values (1e-12), one per role.
  double GetEpsilon() const noexcept { return kEpsilon; }
  double GetLengthEpsilon() const noexcept { return kEpsilon; }
  double GetParametricEpsilon() const noexcept { return kEpsilon; }
  double GetCoincidenceEpsilon() const noexcept { return kEpsilon; }
  double GetNormalEpsilon() const noexcept { return kEpsilon; }
  double GetTangentEpsilon() const noexcept { return kEpsilon; }
  double GetNullVectorEpsilon() const noexcept { return kEpsilon; }
  double GetSmallComparison() const noexcept { return kEpsilon; }
  /// The epsilon for squares and products (1e-24).
  double GetSquareEpsilon() const noexcept { return kEpsilon * kEpsilon; }
  /// Below this magnitude a value is not used as a divisor (1e-24).
  double GetDivisionThreshold() const noexcept { return kEpsilon * kEpsilon; }
  /// No model length exceeds this (1e6).
  double GetUpperLengthBound() const noexcept { return 1e6 * _Scale; }

  /// The error state: 0 when the object is sound.
  int GetErrorState() const noexcept { return _ErrorState; }

  /// The scale category of a scale factor; IsQORHYXScaleCategoryAllowed says whether a
  /// model may use it. The scale 1 is always allowed.
  static int ConvertScaleToScaleCategory(double iScale);

 private:
  static constexpr double kEpsilon = 1e-12;
  double _Scale = 1.0;
  int _ErrorState = 0;
};

QOR_KERNEL_API bool IsQORHYXScaleCategoryAllowed(int iCategory);

/// The default tolerance, for callers without a factory.
QOR_KERNEL_API const QORTolerance* QORGetDefaultTolerance();

/// Reports a tolerance object in an error state on the trace channel.
/// @return the error state.
QOR_KERNEL_API int QORToleranceError(const QORTolerance* iTolerance);
