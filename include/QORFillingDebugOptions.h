#pragma once
#include "QORMorvaneExport.h"

/// The filling's debug switches: process-wide values, read from the environment when the
/// library is loaded and changed through the setters. The load reads them in the order
/// of the table; when debugging is not available each is 0 (HYXReplay null) and the
/// environment is not read; otherwise an integer switch takes its variable's integer
/// value (0 when unset) and HYXReplay its text.
/// Readers take the current value when they need it, so a setter acts on the runs that
/// start after it. Nothing is locked.
///
/// | switch             | variable read at load      | read by                              |
/// |--------------------|----------------------------|--------------------------------------|
/// | PlateMode          | QORFillingPlateMode        | the builder's run: 1 plate and       |
/// |                    |                            | approximation, 2 global finite-element|
/// |                    |                            | plate, 3 with local relaxation       |
/// | CombMode           | QORFillingCombMode         |                                      |
/// | CleanCurve         | QORFillingCleanCurve       |                                      |
/// | HYXReplay (text)   | QORHYXReplay               |                                      |
/// | HigherExponent     | QORFillingHigherExponent   | the builder: 1 makes a non-linear    |
/// |                    |                            | plate and ignores auto-anisotropy    |
/// | CompareEnergy      | QORFillingCompareEnergy    |                                      |
/// | ForceGeoFillLevel4 | -                          | the filling, at its creation         |
/// | ImposedCuttingToFE | -                          | the builder's run                    |
/// | _WithInteriorTol   | -                          | the builder's result report          |
class QOR_MORVANE_API QORFillingDebugOptions {
 public:
  QORFillingDebugOptions() = delete;

  static int PlateMode;
  static int CombMode;
  static int CleanCurve;
  /// The text of QORHYXReplay; null when unset or when debugging is not available.
  static const char* HYXReplay;
  static int HigherExponent;
  static int CompareEnergy;
  static int ForceGeoFillLevel4;
  static int ImposedCuttingToFE;
  static unsigned char _WithInteriorTol;
  static double E1Coeff;
  static double NormalizationCoef;

  static void SetPlateMode(int iValue);
  static void SetCombMode(int iValue);
  static void SetCleanCurve(int iValue);
  static void SetHigherExponent(int iValue);
  static void SetCompareEnergy(int iValue);
  static void SetForceGeoFillLevel4(int iValue);
  /// Sets ImposedCuttingToFE.
  static void SetImposedCutting(int iValue);
  /// Sets _WithInteriorTol to 1, whatever the argument; nothing sets it back to 0.
  static void SetWithInteriorTol(unsigned char iValue);
};
