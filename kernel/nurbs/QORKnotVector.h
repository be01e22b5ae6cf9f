#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "system/QORError.h"
#include "system/QORExport.h"

class QORMathPolynomX;

/// A knot vector: the distinct knot values with their multiplicities.
///
/// Conventions. The array of distinct values counts from 0. Knot indices, arcs and
/// vertices (control points) count from 1: with n knots the inner ones are 2 to n − 1,
/// there are n − 1 arcs, and arc a spans the values a − 1 to a of the array. The end
/// multiplicity is degree + 1 and an inner one 1 to degree; the degree is 1 to
/// kMaxDegree. The periodicity flag (0 or 1) is kept and handed on; the basis is the
/// clamped one in both cases.
class QOR_KERNEL_API QORKnotVector {
 public:
  /// The highest degree of any knot vector, and so of any form: evaluation works in
  /// fixed-size buffers of kMaxDegree + 1 entries.
  static constexpr int kMaxDegree = 25;

  /// A Bézier knot vector of degree 1 on [0, 1].
  QORKnotVector();
  /// A Bézier knot vector of degree iDegree on [0, 1].
  explicit QORKnotVector(int iDegree);
  /// From the distinct values and their multiplicities; iIndexOffset is 0.
  /// @throws QORMathInputError on values that do not increase or are not finite,
  /// multiplicities out of range or wrong counts.
  QORKnotVector(int iDegree, int iPeriodic, int iNbKnots, const double* iKnots,
                const int* iMultiplicities, int iIndexOffset = 0);
  /// The same, but a refusal is handed back in oError (null on success) instead of
  /// thrown; values closer than iTolerance are refused as not increasing. A refused
  /// vector is the default one.
  QORKnotVector(std::unique_ptr<QORError>& oError, double iTolerance, int iDegree, int iPeriodic,
                int iNbKnots, const double* iKnots, const int* iMultiplicities,
                int iIndexOffset = 0);
  /// iNbArcs uniform arcs from iStart over iLength, simple inner knots.
  QORKnotVector(int iDegree, int iPeriodic, int iNbArcs, double iStart, double iLength);
  /// A copy of iSource with every value t mapped to t·iScale + iOffset (a negative scale
  /// reverses the order). @throws QORMathInputError when mapped values come closer
  /// than iTolerance.
  QORKnotVector(const QORKnotVector& iSource, double iScale, double iOffset, double iTolerance);
  QORKnotVector(const QORKnotVector& iOther);
  QORKnotVector& operator=(const QORKnotVector& iOther);
  QORKnotVector(QORKnotVector&&) noexcept;
  QORKnotVector& operator=(QORKnotVector&&) noexcept;
  ~QORKnotVector();

  int GetDegree() const noexcept { return _Degree; }
  int IsPeriodic() const noexcept { return _Periodic; }
  int GetNumberOfKnots() const noexcept { return static_cast<int>(_Knots.size()); }
  int GetNumberOfArcs() const noexcept { return GetNumberOfKnots() - 1; }
  int GetNumberOfVertices() const noexcept { return _NbVertices; }
  /// The distinct values, from 0.
  const double* GetKnots() const noexcept { return _Knots.data(); }
  /// The value of knot iKnot, from 1.
  double GetKnot(int iKnot) const;
  /// The multiplicity of knot iKnot, from 1.
  int GetKnotMultiplicity(int iKnot) const;
  /// The knots repeated by their multiplicity, from 0: the usual flat sequence of
  /// degree + vertices + 1 values.
  std::span<const double> GetFlatKnots() const noexcept { return _Flat; }

  /// The index, from 0 in the flat knots, of the last knot at the start of arc iArc:
  /// the span of the usual recurrences. Vertices span − degree .. span (from 0) are
  /// non-zero on the arc.
  int GetSpanOfArc(int iArc) const;
  /// The index, from 1, of the distinct knot equal to iValue within iTolerance; 0 when
  /// there is none.
  int LocateKnot(double iValue, double iTolerance) const;

  /// The first of the degree + 1 vertices that are non-zero on arc iArc.
  int FirstVertexForOneArc(int iArc) const;
  /// The first and last arcs on which vertex iVertex is non-zero.
  void ArcsDependingOnOneVertex(int iVertex, int& oFirstArc, int& oLastArc) const;
  /// The arc of parameter iT, clamped to the arcs that exist. A parameter on an inner
  /// knot belongs to the arc that starts there.
  int SearchArcFromParameter(double iT) const;
  /// iT minus the start of its arc (the same arc as SearchArcFromParameter), and the arc.
  double ConvertGlobalToLocalParameter(double iT, int& oArc) const;

  /// The degree + 1 basis polynomials of arc iArc in the global parameter, new and owned
  /// by the caller, written to oBasis[0..degree].
  void GetPolynomialBasisForOneArc(int iArc, QORMathPolynomX** oBasis) const;
  /// The same in the local parameter t − start of the arc (shift 0, not normalised).
  void GetShiftedPolynomialBasisForOneArc(int iArc, QORMathPolynomX** oBasis) const;
  /// arcs × (degree + 1) shifted polynomials, arc after arc. The knot vector owns them.
  QORMathPolynomX** GetShiftedPolynomialBasisForAllArcs() const;

  friend bool operator==(const QORKnotVector& a, const QORKnotVector& b) noexcept;

 private:
  /// Checks and installs; an empty string on success, else the reason of the refusal.
  std::string Build(int iDegree, int iPeriodic, int iNbKnots, const double* iKnots,
                    const int* iMultiplicities, double iTolerance);
  void BuildOrThrow(int iDegree, int iPeriodic, int iNbKnots, const double* iKnots,
                    const int* iMultiplicities, double iTolerance);
  void CheckArc(int iArc) const;

  int _Degree = 1;
  int _Periodic = 0;
  int _NbVertices = 0;
  std::vector<double> _Knots;
  std::vector<int> _Multiplicities;
  std::vector<double> _Flat;
  std::vector<int> _SpanOfArc;
  mutable std::vector<std::unique_ptr<QORMathPolynomX>> _ShiftedBasis;
  mutable std::vector<QORMathPolynomX*> _ShiftedBasisPointers;
};
