#pragma once
#include <memory>
#include <vector>

#include "PlateFE/src/solvers/QORMathExtrapFromBand.h"

class QORMathNxNFullSymMatrix;

/// The band extrapolator. Its discrete bending energy of a net P, with w the weight of the
/// second differences, is
///
///   E(P) = w (Σ |P(i-1,j) - 2P(i,j) + P(i+1,j)|² + Σ |P(i,j-1) - 2P(i,j) + P(i,j+1)|²)
///          + Σ |P(i,j) - P(i+1,j) - P(i,j+1) + P(i+1,j+1)|²,
///
/// zero exactly on affine nets (P(i,j) = a + i b + j c). Its normal matrix A, over all
/// poles and the same for the three coordinates, gives E = Σ_c x_cᵀ A x_c.
///
/// One band leaves two corners free: the middle pole row(s) and column(s) stay too, and
/// the free poles minimise E with every other pole fixed (A_ff x_f = -A_fk x_k). Two
/// adjacent bands leave one corner free: a plate deformation of the whole surface keeps
/// the bands' rows and pulls the surface, at a point near that corner, to the corner's
/// old pole.
class QORMathExtrapFromBandImp final : public QORMathExtrapFromBand {
 public:
  /// Builds the energy matrix of iSurface's net (nothing for an empty net).
  QORMathExtrapFromBandImp(QORMathNurbsBipar* iSurface, QORSoftwareConfiguration* iConfig);
  ~QORMathExtrapFromBandImp() override;
  QORMathExtrapFromBandImp(const QORMathExtrapFromBandImp&) = delete;
  QORMathExtrapFromBandImp& operator=(const QORMathExtrapFromBandImp&) = delete;

  int AddRowConstraint(int iSide, int iNbRows) override;
  int Run() override;
  double GetEnergy(unsigned char iResult) override;
  QORMathNurbsBipar* GetResult() override;
  int GetCornerPoint(QORMathPoint& oPoint) override;
  int GetBoundaryData(QORMathSetOfPointsND*& oA, QORMathSetOfPointsND*& oB,
                      QORMathSetOfPointsND*& oG, QORMathSetOfPointsND*& oD, double*& oParams,
                      int* oSides) override;

  /// The normal matrix of E over the input net (null for an empty net).
  const QORMathNxNFullSymMatrix* GetEnergyMatrix() const noexcept { return _EnergyMatrix.get(); }
  /// The case of the last run: the free corner's number, else the first band's side.
  int GetCaseNumber() const noexcept { return _Case; }
  int GetNumberOfFreeCorners() const noexcept { return _NbFreeCorners; }
  /// The pole indices (i·nV + j of the input net) the run kept and moved.
  const std::vector<int>& GetFixedPoles() const noexcept { return _FixedPoles; }
  const std::vector<int>& GetFreePoles() const noexcept { return _FreePoles; }

 private:
  // The body of Run, which runs it under the error frame.
  int RunUnframed();
  struct Band {
    int side = 0;  // 1 to 4
    int rows = 0;  // extra rows: rows + 1 stay
  };

  void BuildEnergyMatrix();
  int MarkBands();
  void ClassifyCorners();
  int SolvePlateAtCorner();
  int SolveLeastEnergy();
  int RowBoundary(QORMathSetOfPointsND*& oA, QORMathSetOfPointsND*& oB, QORMathSetOfPointsND*& oG,
                  double*& oParams, int* oSides) const;
  int CornerBoundary(QORMathSetOfPointsND*& oA, QORMathSetOfPointsND*& oB,
                     QORMathSetOfPointsND*& oG, QORMathSetOfPointsND*& oD, double*& oParams,
                     int* oSides) const;
  int SampleSide(int iSide, int iCount, int iFirst, QORMathSetOfPointsND& ioD, double* ioParams,
                 double iStep) const;

  double _CornerPole[3] = {0.0, 0.0, 0.0};
  std::vector<Band> _Bands;
  std::vector<int> _FreePoles;
  std::vector<int> _FixedPoles;
  QORMathNurbsBipar* _Surface = nullptr;  // borrowed
  std::unique_ptr<QORMathNurbsBipar> _Result;
  std::unique_ptr<QORMathNxNFullSymMatrix> _EnergyMatrix;
  std::vector<unsigned char> _PoleFlags;  // 1 fixed; made by the run
  double _CornerParams[2] = {0.0, 0.0};
  double _SecondDifferenceWeight = 0.001;
  int _Case = 0;
  int _NbFreeCorners = 0;
  bool _FineSampling = false;
};
