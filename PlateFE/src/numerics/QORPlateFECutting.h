#pragma once
#include <vector>

#include "QORMorvaneExport.h"
#include "engines/QORMathApproxCutting.h"

/// A knot cutting of one parameter direction driven by a distribution of weights: the
/// constraint containers add the residual of each constraint as a weight at its parameter
/// (user parameters), and the knots of an interval are then placed where the cumulated
/// weight is equally shared, blended with uniform knots so that adjacent intervals keep a
/// minimal ratio, rounded, and attracted to preferred values.
///
/// The range [start, end] is divided into cells, each holding the weight added inside it;
/// inside a cell the weight is a uniform density. The kind selects the variant:
/// - 0, 1: cells by boundaries; the distribution of [a, b] takes the cells from the one
///   holding a up to, not including, the one holding b, each counted whole;
/// - 2: the same, knots rounded to thousandths of [a, b];
/// - 3 to 5: the end cells count by the fraction of them inside [a, b]; the placement is
///   clipped to [a, b] (the cell holding b still left out);
/// - 6 and above: uniform cells of one width, parameters clamped to the range, both end
///   cells counted by their fractions.
class QORPlateFECutting : public QORMathApproxCuttingByWeightDistribution {
 public:
  /// iNbCells cells over [iStart, iEnd]; adjacent knot intervals within a factor iRatio
  /// (none when iRatio ≤ 0 until SetMinimalRatio); iKind as above. The weights start at 0.
  QORPlateFECutting(int iNbCells, double iStart, double iEnd, double iRatio, int iKind);
  ~QORPlateFECutting() override;
  QORPlateFECutting(const QORPlateFECutting&) = delete;
  QORPlateFECutting& operator=(const QORPlateFECutting&) = delete;

  /// Values(iA, iB, 1, oValue).
  void ValuesAll(double iA, double iB, double* oValue) override;
  /// iNb interior knots of [iA, iB] (iNb ≥ 1, iA < iB), ascending, in oValues.
  /// @return false on a null output, a negative end interval or a blend beyond 1 (the
  /// values may then be partial).
  bool Values(double iA, double iB, int iNb, double* oValues) override;
  /// The model scale of the length thresholds.
  /// @return 1 when the kernel refuses its scale category (the scale is then 1.0), else
  /// the kernel's answer (0).
  int SetScale(double iScale) override;
  void ResetWeights() override;
  /// iWeight / cells added to every cell; nothing with a single cell.
  void AddUniformWeight(double iWeight) override;
  /// iWeight added to the cell holding iT (clamped to the range from kind 6 on).
  void AddWeight(double iT, double iWeight) override;
  double GetTotalWeight() override;
  /// Consulted first after the placement; not owned.
  void SetPreferredCutting(QORMathApproxCutting* iCutting) override;

  /// Consulted last, for knots the preferred cutting leaves in place; not owned.
  void SetSnapCutting(QORMathApproxCutting* iCutting) { _SnapCutting = iCutting; }
  /// Replaces the preferred values: sorted, values within (end − start)·1e-6 of the last
  /// kept one dropped. @return 0; 1 for iNb < 1 or null iValues.
  int SetPreferredValues(int iNb, const double* iValues);
  /// Adjacent intervals within a factor iRatio; ignored unless iRatio > 0.
  void SetMinimalRatio(double iRatio);
  /// ∫ over [iA, iB] of the weight density.
  double IntegrateWeight(double iA, double iB);
  /// The parameter of [iLo, iHi] where the cumulated weight iCumul (iCumul[0] = 0, one
  /// entry more per cell from cell iI0 on) reaches iTarget, inverting it linearly in the
  /// cell found.
  double Solve(int iI0, int iI1, double iLo, double iHi, double iTarget, const double* iCumul);
  /// The cell (from 0) holding iT: 0 below the range, the last at or above its end.
  int FindCell(double iT);

  int GetNumberOfCells() const noexcept { return _NbCells; }
  int GetKind() const noexcept { return _Kind; }
  const std::vector<double>& GetPreferredValues() const noexcept { return _PreferredValues; }

 protected:
  /// An empty cutting, without cells: it holds no weight and places no value. For the
  /// recorders that only watch what the containers add.
  QORPlateFECutting() = default;

 private:
  bool HasBoundaries() const noexcept { return _Kind < 6; }
  bool RoundsKnots() const noexcept { return _Kind >= 2; }
  bool WeighsEndCells() const noexcept { return _Kind >= 3; }
  bool IsOrdinaryKind() const noexcept { return _Kind <= 2; }
  double CellLower(int iCell) const noexcept;
  double CellUpper(int iCell) const noexcept;
  double CellWidth(int iCell) const noexcept { return CellUpper(iCell) - CellLower(iCell); }

  void PlaceByWeight(double iA, double iB, int iNb, double* oValues);
  bool KeepMinimalRatio(double iA, double iB, int iNb, double* ioValues) const;
  void Round(double iA, double iB, int iNb, double* ioValues) const;
  void SnapAll(QORMathApproxCutting* iCutting, double iA, double iB, int iNb, double* ioValues);
  void SnapToPreferredValues(double iA, double iB, int iNb, double* ioValues) const;
  void ConsultPreferredCuttings(double iA, double iB, int iNb, double* ioValues);

  QORMathApproxCutting* _SnapCutting = nullptr;
  QORMathApproxCutting* _PreferredCutting = nullptr;
  std::vector<double> _PreferredValues;
  std::vector<double> _Digits;  // weight of each cell
  std::vector<double> _Ti;      // cell boundaries, kinds 0 to 5
  double _InvMinimalRatio = 0.0;
  double _Start = 0.0;
  double _End = 0.0;
  double _CellWidth = 0.0;  // kinds 6 and above
  double _Scale = 1.0;
  int _LastCell = 0;
  int _NbCells = 0;
  int _Kind = 0;
};

/// A weight cutting of kind 0 over [iStart, iEnd] with iNbCells cells and ratio iRatio;
/// the caller deletes it. @return null for fewer than one cell or when memory runs out.
QOR_MORVANE_API QORMathApproxCuttingByWeightDistribution* CreateCuttingByWeight(int iNbCells,
                                                                                double iStart,
                                                                                double iEnd,
                                                                                double iRatio);
