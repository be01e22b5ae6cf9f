#pragma once
// Internal to the approximation engine of two variables: its settings, its grid of
// patches and the steps of a run.
#include <array>
#include <span>
#include <vector>

#include "engines/QORMathApproxSteps.h"
#include "engines/QORMathApproxX.h"
#include "engines/QORMathApproxXY.h"

class QORMathApproxCriterion;
class QORMathApproxCutting;
class QORMathApproxFunctionXY;
namespace qormath {
struct GaussRule;
}

namespace qorapprox {

inline constexpr int kDimXY = 3;
inline constexpr int kMaxDegreeXY = 11;

/// One patch of the grid: its Bézier net (p + 1) × (q + 1), row i (in u) after row, and
/// what its measure found.
struct Patch {
  std::vector<double> net;
  bool fitted = false;
  double error = -1.0;
  double worstU = 0.0;
  double worstV = 0.0;
  bool accepted = true;
  double criterion = 0.0;
};

/// Per direction (0 for U, 1 for V).
struct Direction {
  double low = 0.0;
  double high = 0.0;
  int continuity = 2;  // set
  int target = 2;      // of the result: the set one, or 2 with the conversion
  int fitted = 2;      // matched by the patches
  int degree = 8;
  QORMathApproxCutting* cutting = nullptr;
  int maxArcs = 0;  // 0: no cap of its own
  std::vector<double> breaks;
  bool Converts() const noexcept { return fitted < target; }
  int Mult() const noexcept { return degree - target; }
  int Arcs() const noexcept { return static_cast<int>(breaks.size()) - 1; }
  double Shortest() const { return ShortestArc(high - low); }
};

}  // namespace qorapprox

struct QORMathApproxXY::State {
  using Patch = qorapprox::Patch;
  using Direction = qorapprox::Direction;

  QORMathApproxFunctionXY* function = nullptr;
  QORMathApproxCriterion* criterion = nullptr;
  std::array<Direction, 2> dir;
  double tolerance = 0.0;
  bool convert = false;
  bool overWhole = true;
  int maxArcs = 64;
  QORApproxCutMode mode = QORApproxCutMode::kWorst;
  int density = 2;
  int copies = 1;
  int dim = qorapprox::kDimXY;

  // The grid: patch (a, b), a in U and b in V, at a·(arcs in V) + b.
  std::vector<Patch> fits;       // as fitted
  std::vector<Patch> converted;  // after the projection, when a direction converts
  std::vector<double> poles;     // of the converted result
  double deviation = 0.0;
  double criterionError = 0.0;
  unsigned char usable = 0;
  int copy = 0;

  int NetSize() const { return (dir[0].degree + 1) * (dir[1].degree + 1) * dim; }
  std::vector<Patch>& Result() {
    return (dir[0].Converts() || dir[1].Converts()) ? converted : fits;
  }
  const std::vector<Patch>& Result() const {
    return (dir[0].Converts() || dir[1].Converts()) ? converted : fits;
  }
  Patch& At(std::vector<Patch>& iGrid, int a, int b) { return iGrid[a * dir[1].Arcs() + b]; }

  // Evaluation along the iso line (direction 1: u = iso, parameters in v), clamped inside.
  bool Eval(int iDirection, double iIso, std::span<const double> iParams, int iOrderU, int iOrderV,
            double* oValues);
  // Steps of a run (QORMathApproxXYFit.cpp).
  using Values = std::vector<double>;
  bool FitSide(int iAcross, double iAt, double iFrom, double iTo, const qormath::GaussRule& iRule,
               std::span<const double> iParams, Values& oLines);
  bool FitPatch(int a, int b, Patch& oPatch);
  struct PatchFit;
  bool FitRowsFromSidesU(PatchFit& f);
  bool FitColumnsFromSidesV(PatchFit& f);
  bool FitInnerBlock(PatchFit& f, bool& oSingular);
  bool FixedPartResiduals(const PatchFit& f, const Values& iBu, const Values& iBv,
                          Values& oResidual);
  bool MeasurePatch(int a, int b, Patch& ioPatch);
  struct PatchMeasure;
  bool SampleGrid(PatchMeasure& m);
  struct Seed;
  bool RefinePeaks(PatchMeasure& m, std::vector<Seed>& ioSeeds);
  void TestCriterion(int a, int b, Patch& ioPatch);
  double IsoLineError(int iDir, double iFrom, double iTo, double iIso, double iWorst, bool& oOk);
  // The projection onto continuity 2 (QORMathApproxXYConversion.cpp).
  void Convert();
  void PolesOf(const std::vector<Patch>& iGrid, int iMultU, int iMultV,
               std::vector<double>& oPoles) const;
  // The loop (QORMathApproxXY.cpp).
  int Approximate();
  bool CutWorst();
  void Regrid(const std::array<std::vector<int>, 2>& iParts);
};
