#pragma once

#include <algorithm>
#include <utility>

#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

class QORMathApproxCutting;
class QORPlateFECutting;

// Shared by the sources of the solve engine.
namespace QORPlateFEEngine {

/// Never computed: the out-values of a step that did not get that far.
inline constexpr double kUnset = 1e25;
/// The energy value of an engine without energy; failed least squares.
inline constexpr double kNoValue = -1e25;
inline constexpr double kLeastSquaresFailed = -1e15;
/// Ratio written by a weight search that stalled under progressive loading.
inline constexpr double kStalledRatio = 1e123;
/// Grid of the rounded ratios, targets, weights and step factors.
inline constexpr double kGridSteps = 100000.0;

/// Small values of the kernel's default tolerance: general, products, squares.
inline constexpr double kEpsG = 1e-12;
inline constexpr double kEpsP = 1e-24;
inline constexpr double kEpsS = 1e-24;

/// Distance of a ratio from balance.
inline double Distance(double x) {
  return std::max(x, 1.0 / x);
}

/// The process-wide weight of the energy in the weight-on-energy variant.
double& EnergyWeight();

/// Writes the interrupt warning of a level and gives kInterrupted.
int InterruptWarning(const char* iFile, int iLine);

/// The cuttings of a refinement pass in U ([0]) and V ([1]), as ComputeCutting makes them:
/// the error cutting, the preferred cutting and the knot cutting. Owned, freed with it.
struct PassCuttings {
  QORPlateFECutting* cut[2] = {nullptr, nullptr};
  QORMathApproxCutting* pref[2] = {nullptr, nullptr};
  QORMathApproxCutting* knots[2] = {nullptr, nullptr};
  PassCuttings() = default;
  PassCuttings(const PassCuttings&) = delete;
  PassCuttings& operator=(const PassCuttings&) = delete;
  ~PassCuttings();
};

/// The measures per arc of a solution in one direction, as VerifMesure makes them (new[]):
/// the least-squares errors, the energies and the error ratios. Owned, freed with it.
struct ArcMeasures {
  double* errors = nullptr;
  double* energies = nullptr;
  double* ratios = nullptr;
  ArcMeasures() = default;
  ArcMeasures(const ArcMeasures&) = delete;
  ArcMeasures& operator=(const ArcMeasures&) = delete;
  ~ArcMeasures() {
    delete[] errors;
    delete[] energies;
    delete[] ratios;
  }
  /// These measures replace those at ioErrors, ioEnergies and ioRatios, which are freed.
  void HandTo(double** ioErrors, double** ioEnergies, double** ioRatios) {
    delete[] * ioErrors;
    delete[] * ioEnergies;
    delete[] * ioRatios;
    *ioErrors = std::exchange(errors, nullptr);
    *ioEnergies = std::exchange(energies, nullptr);
    *ioRatios = std::exchange(ratios, nullptr);
  }
};

/// The combined-systems mode of a search: on for its lifetime, off on every exit.
class CombinedMode {
 public:
  CombinedMode(bool& ioFlag, bool iOn) : _Flag(ioFlag) { _Flag = iOn; }
  ~CombinedMode() { _Flag = false; }
  CombinedMode(const CombinedMode&) = delete;
  CombinedMode& operator=(const CombinedMode&) = delete;

 private:
  bool& _Flag;
};

/// The trace channel.
inline QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

}  // namespace QORPlateFEEngine
