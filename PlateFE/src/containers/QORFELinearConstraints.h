#pragma once
#include <vector>

#include "PlateFE/src/containers/QORFEAllConstraints.h"
#include "PlateFE/src/containers/QORFEOuterProduct.h"
#include "PlateFE/src/containers/QORFETensorBasis.h"

class QORSingleVarBB;
class QORMathPlatePinpointConstraint;
class QORFEMatrix;
class QORMathNxNBandSymMatrix;

/// What the two linear-constraint containers of surfaces (linear-scalar and linear-XYZ)
/// hold alike: the accumulate switch and code level, one current and one previous weight
/// per constraint within their bounds, the highest orders of all pinpoints (user
/// parameters), the largest constraint, the load status, and the work space of the
/// outer-product assembly, kept between calls so that the loops allocate nothing.
class QORFELinearConstraints : public QORFEAllConstraints {
 public:
  virtual ~QORFELinearConstraints() = default;
  QORFELinearConstraints(const QORFELinearConstraints&) = delete;
  QORFELinearConstraints& operator=(const QORFELinearConstraints&) = delete;

  virtual int SetCodeLevel(const int& iLevel) { return _CodeLevel = iLevel; }
  /// The highest total order of the pinpoints in solver parameters; −2 without iCV.
  int GetMaxTotalOrder(QORChangementVariables* iCV) const;
  /// The highest order in u (v) in solver parameters; throws without iCV.
  int GetMaxOrderU(QORChangementVariables* iCV) const;
  int GetMaxOrderV(QORChangementVariables* iCV) const;

  /// By the storage: 1 (linear-constraint) or 2 (band). @return 1 after a report before
  /// any array, for a null matrix or an unknown storage; else the storage's own result.
  int FillMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                 QORSingleVarBB* iVBB, QORChangementVariables* iCV);
  virtual int FillBandMatrix(QORMathNxNBandSymMatrix* ioM, double* ioSecondMember,
                             QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                             QORChangementVariables* iCV) = 0;
  virtual int FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                                  QORSingleVarBB* iVBB, QORChangementVariables* iCV) = 0;

  unsigned char _AccumulateInMatrix = 0;
  int _CodeLevel = 0;

 protected:
  /// What each container reports: iMissingMessage before GetMaxOrderU and GetMaxOrderV
  /// throw, iUnknownStorage when FillMatrix meets a storage it cannot fill.
  QORFELinearConstraints(int iCodeLevel, const char* iMissingMessage, const char* iUnknownStorage)
      : _CodeLevel(iCodeLevel),
        _MissingMessage(iMissingMessage),
        _UnknownStorage(iUnknownStorage) {}

  bool IsLoaded() const noexcept { return _Status != -1; }
  /// The tables depend on the orders, the degrees and the largest constraint: any growth
  /// asks for new ones.
  bool HasBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) const noexcept;
  /// The basis tables for the highest order, and one ψ per pinpoint of the largest
  /// constraint, each with room for the (degree U + 1)(degree V + 1) functions of a point.
  void BuildBasisTables(QORSingleVarBB& iUBB, QORSingleVarBB& iVBB);
  /// ψ_p, the derivative of the orders of pinpoint p (solver parameters) of the
  /// tensor-product basis at its (u, v), for the first iM pinpoints.
  void EvalPsi(const std::vector<QORMathPlatePinpointConstraint>& iPPCs, int iM,
               QORSingleVarBB& iUBB, QORSingleVarBB& iVBB);

  double _MaxWeight = 100000.0;
  double _MinWeight = 0.001;
  std::vector<double> _CurrentWeights;
  std::vector<double> _PreventWeights;
  int _MaxOrderU = 0;
  int _MaxOrderV = 0;
  int _Status = -1;
  int _MaxPPCPerLSC = 0;
  QORFETensorBasis _TabUV;  // the tables _TabU and _TabV
  std::vector<QORFESparseVector> _Psi;
  QORFESparseVector _Row;
  QORFESparseCombination _Combination;

 private:
  const char* _MissingMessage;
  const char* _UnknownStorage;
};
