#pragma once
// Shared shapes and oracles of the finite-element tests: knot vectors, a dense view of any
// finite-element matrix, and the poles of polynomials.
#include <memory>
#include <numeric>
#include <vector>

#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "nurbs/QORKnotVector.h"

namespace qortest {

/// A knot vector of distinct values and inner multiplicities (ends get degree + 1).
inline QORKnotVector Knots(int iDegree, std::vector<double> iValues, std::vector<int> iInner = {}) {
  std::vector<int> mult(iValues.size(), 1);
  mult.front() = mult.back() = iDegree + 1;
  for (size_t k = 0; k < iInner.size(); ++k) mult[k + 1] = iInner[k];
  return QORKnotVector(iDegree, 0, static_cast<int>(iValues.size()), iValues.data(), mult.data());
}

/// The cases of knot vectors that the identities must survive.
struct KnotCase {
  const char* name;
  int degree;
  std::vector<double> values;
  std::vector<int> inner;
};

inline std::vector<KnotCase> KnotCases() {
  return {{"UniformCubic", 3, {0, 1, 2, 3, 4, 5}, {}},
          {"UnevenCubic", 3, {-0.5, 0.1, 0.25, 1.7, 2.0}, {}},
          {"DoubleKnotCubic", 3, {0, 0.3, 1.1, 2.0}, {2, 1}},
          {"TripleKnotQuartic", 4, {1.0, 1.4, 2.5, 3.0}, {3, 1}},
          {"Quadratic", 2, {0, 0.2, 0.9, 1.0}, {}},
          {"Linear", 1, {0, 0.5, 2.0}, {}},
          {"Bezier5", 5, {0, 2.5}, {}}};
}

/// Column by column through MultiplyVector: the dense n × n matrix (row-major).
inline std::vector<double> Dense(QORFEMatrix& iM) {
  const int n = iM.GetSizeOfMatrix();
  std::vector<double> dense(static_cast<size_t>(n) * n), e(n, 0.0), column(n);
  for (int c = 0; c < n; ++c) {
    e[c] = 1.0;
    iM.MultiplyVector(e.data(), column.data());
    e[c] = 0.0;
    for (int r = 0; r < n; ++r) dense[static_cast<size_t>(r) * n + c] = column[r];
  }
  return dense;
}

/// The poles of the monomial t^iPower (iPower ≤ 2) on a basis: its blossom at the degree
/// knots that follow each pole, from the flat knots.
inline std::vector<double> MonomialPoles(const QORKnotVector& iKnots, int iPower) {
  const auto flat = iKnots.GetFlatKnots();
  const int p = iKnots.GetDegree(), n = iKnots.GetNumberOfVertices();
  std::vector<double> poles(n);
  for (int i = 0; i < n; ++i) {
    const double* t = flat.data() + i + 1;
    double sum = 0.0, pairs = 0.0;
    for (int a = 0; a < p; ++a) sum += t[a];
    for (int a = 0; a < p; ++a)
      for (int b = a + 1; b < p; ++b) pairs += t[a] * t[b];
    poles[i] = iPower == 0 ? 1.0 : (iPower == 1 ? sum / p : pairs / (p * (p - 1) / 2.0));
  }
  return poles;
}

}  // namespace qortest
