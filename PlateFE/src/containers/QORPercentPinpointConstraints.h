#pragma once
#include <vector>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"

/// The pinpoint container of percentage pinpoints: an array comes with the fraction p of
/// its pinpoints that must be met. At each re-weighting the violated pinpoints of such a
/// (filtered) array are ranked by ratio and the worst, at most ⌊n (1 − p)⌋ of them, are given
/// up as outliers: their weights are lowered instead of raised. Arrays imposed in full come
/// first and are the surface container's; the shares of ratios below 0.3, 0.7, 1.0 and
/// above are kept as statistics.
class QORPercentPinpointConstraints : public QORAllPinpointConstraints {
 public:
  explicit QORPercentPinpointConstraints(int iCodeLevel);
  ~QORPercentPinpointConstraints() override;

  /// iLevel is not used (level 0). @return 0; 1 for a null input, a fraction outside
  /// [0, 1] or an array imposed in full after a filtered one; the surface container's code.
  int AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances, int iLevel,
                  double iPercent = 1.0) override;
  int UpdateWeights(const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                    const QORMathFunctionXY* iFz, QORChangementVariables* iCV,
                    int& oMinViolatedOrder, double& oMaxRatio, int iMaxOrder,
                    QORPlateFELocalRelax* iRelax) override;
  double AddErrorsToCuttings(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                             const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                             QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                             double& oMaxRatio, bool iSquaredRatio, QORPlateFELocalRelax* iRelax,
                             short iDivideValues) override;
  double EvalErrorPerArc(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                         const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                         const QORKnotVector* iKnotsU, const QORKnotVector* iKnotsV, double* ioErrU,
                         double* ioErrV, double* ioMaxU, double* ioMaxV, QORPlateFECutting* ioCutU,
                         QORPlateFECutting* ioCutV, double& oMaxRatio) override;
  /// Stores max(0, r) as the raw ratio (the cuttings drop weights below its square), then
  /// @return 1 above 0.9; else the surface container's ratio becomes max(0.1, r) and 0.
  int SetRatio(double iRatio) override;
  bool IsAKindOf(const char* iClassName) const override;
  /// 0: the percentage pinpoints have no least-squares value.
  int ComputeLeastSquares(double& oValue, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                          const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                          bool iFlag) override;
  /// The four shares of the last measure; null without filtered pinpoints.
  double* GetRatioStatistics(bool iPrint) override;

 private:
  /// One ranked pinpoint: its value and its index in the array.
  struct Ranked {
    double value;
    int index;
  };
  /// Runs iCall with the surface container visiting only the arrays imposed in full (all
  /// of them without filtered arrays).
  template <class Call>
  auto OnFullArrays(Call iCall) {
    const int all = _NbArrays;
    if (_FirstFilteredArray != 0) _NbArrays = _FirstFilteredArray - 1;
    auto result = iCall();
    _NbArrays = all;
    return result;
  }
  void CountRatio(double q);
  int PrepareSortTable();
  /// The inputs and running results of one update of the filtered arrays.
  struct FilteredPass;
  /// Measures filtered array i, raising violated weights and lowering those met with margin.
  /// @return the largest ratio over met pinpoints; ioAllLargest takes it over all of them.
  double UpdateFilteredArray(int i, FilteredPass& ioPass, double& ioAllLargest, int& oLocal);
  /// Gives back part of the raise of the ranked violated pinpoints of array i: the K
  /// largest when more than its free fraction K are violated, else all of them.
  /// @return the code of the array.
  int ReleaseRanked(int i, FilteredPass& ioPass, int iCode, int iLocal, double iAllLargest,
                    double iMetLargest);

  std::vector<double> _FreeFractions;
  double _RatioStats[4] = {0.0, 0.0, 0.0, 0.0};
  int _FirstFilteredArray = 0;
  int _NbPPCBefore = 0;
  double _StatThresholds[3] = {0.3, 0.7, 1.0};
  double _RawRatio = 0.0;
  int _LastCode = 1;
  std::vector<Ranked> _SortTable;
};
