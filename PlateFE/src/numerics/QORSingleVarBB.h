#pragma once
#include <memory>
#include <vector>

#include "math/QORMathPolynomX.h"
#include "nurbs/QORKnotVector.h"

/// The one-variable B-spline basis of a knot vector, with every table that assembly needs
/// ready to index: the polynomial piece of each basis function on each arc for the
/// derivative orders 0..D, the range of vertices coupled with each vertex, and the Gram
/// matrices G_d[i][j] = ∫ B_i^(d) B_j^(d) over the whole knot range.
///
/// Vertices (basis functions) and arcs count from 1 in every interface; storage counts
/// from 0. On arc a, exactly degree + 1 basis functions are non-zero: the knot vector's
/// FirstVertexForOneArc(a) and the degree following ones; the local index of a vertex on an
/// arc is its number minus that first vertex. Pieces are polynomials of the local
/// parameter x − t[a−1], not of a parameter on [0, 1].
class QORSingleVarBB {
 public:
  /// Copies iKnots and builds every table for derivative orders 0..iDerivativeOrder. A null
  /// knot vector is a fatal error.
  QORSingleVarBB(const QORKnotVector* iKnots, int iDerivativeOrder);
  ~QORSingleVarBB();
  QORSingleVarBB(const QORSingleVarBB&) = delete;
  QORSingleVarBB& operator=(const QORSingleVarBB&) = delete;

  short GetDegree() const noexcept { return _Degree; }
  int GetNumberOfVertices() const noexcept { return _NbVertices; }
  int GetNumberOfArcs() const noexcept { return _NbArcs; }
  /// The highest derivative order D kept in the tables.
  int GetDerivativeOrder() const noexcept { return _DerivativeOrder; }
  /// The basis's own copy of the knot vector.
  const QORKnotVector* GetKnotVector() const noexcept { return &_KnotVector; }

  /// The first and last vertices (from 1) whose supports share an arc with vertex iVertex.
  void GetIMinMax(int iVertex, int& oMin, int& oMax) const;

  /// For d = 0..iMaxDeriv, oTab[d][r] (r = 0..degree) receives the order-d derivative at iX
  /// of the basis function of local index r on the arc of iX; oFirstVertex the first vertex
  /// (from 1) of that arc. iMaxDeriv above D is a fatal error.
  /// @return 1.
  int EvalBasis(int iMaxDeriv, double iX, int& oFirstVertex, double** oTab) const;
  /// The same for the single order iDerivOrder, into oValues[0..degree].
  /// @return 1.
  int EvalBasisDeriv(int iDerivOrder, double iX, int& oFirstVertex, double* oValues) const;

  /// G_d entry of vertices iI and iJ (from 1); 0 for vertices that share no arc. Also
  /// refreshes the per-arc products of that pair.
  double ProductIntegrated(int iI, int iJ, int iOrder);
  /// Σ over the arcs shared by vertices iI and iJ (from 1) of ∫ B_i^(k1) B_j^(k2) x^q, x the
  /// global parameter. 0 when an order exceeds D or q > 10. For q < 0 the arc that touches
  /// 0 keeps only the regular part of the integrand (its |q| lowest powers are dropped).
  double LocalProductIntegrated(int iI, int iJ, int iK1, int iK2, int iQ);

  /// G_d[i][j] with 0-based vertices, for a pair that shares an arc (the coupled band).
  double GramEntry(int iOrder, int iI, int iJ) const noexcept {
    return _ProductIntegrated[_GramBlock * iOrder + _GramRowStart[iI] + iJ - _IMin[iI] + 1];
  }
  /// ∫ over arc iArc (from 1) of the order-d derivatives of the local basis functions r, s.
  double LocalGramEntry(int iOrder, int iArc, int iR, int iS) const noexcept {
    return _LocalProductIntegrated[iOrder * _ArcBlockSize + (iArc - 1) * _SquareOrder +
                                   iR * _Order + iS];
  }

 private:
  const QORMathPolynomX& Piece(int iOrder, int iArc, int iLocal) const noexcept {
    return *_Pieces[(iOrder * _NbArcs + iArc - 1) * _Order + iLocal];
  }
  void BuildCoupledRanges();
  void BuildPieces();
  void ComputeProductIntegrated();
  /// The arcs shared by vertices iI ≤ iJ; false when there is none.
  bool SharedArcs(int iI, int iJ, int& oFirst, int& oLast) const;
  double IntegrateOnArc(int iArc, int iQ);

  QORKnotVector _KnotVector;
  short _Degree = 0;
  std::vector<int> _IMin;  // per vertex, the first coupled vertex (from 1)
  std::vector<int> _IMax;  // per vertex, the last coupled vertex (from 1)
  // Gram matrices, stored inside the coupled band only: row i holds columns
  // _IMin[i]−1 .. _IMax[i]−1, order d after order d−1.
  std::vector<double> _ProductIntegrated;
  std::vector<int> _GramRowStart;
  int _GramBlock = 0;
  std::vector<double> _LocalProductIntegrated;
  int _DerivativeOrder = 0;
  int _NbVertices = 0;
  int _NbKnots = 0;
  int _NbArcs = 0;
  int _Order = 0;
  int _SquareOrder = 0;
  int _ArcBlockSize = 0;
  // Pieces of orders 0..D, arc after arc; order 0 belongs to the knot vector.
  std::vector<const QORMathPolynomX*> _Pieces;
  std::vector<std::unique_ptr<QORMathPolynomX>> _OwnedPieces;
  QORMathPolynomX _product{0, nullptr, 0.0};
};
