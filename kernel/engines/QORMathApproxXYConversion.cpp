// The projection of the fitted surface onto the splines of the continuity asked, and the
// poles of a grid of patches.
#include <algorithm>
#include <array>
#include <vector>

#include "engines/QORMathApproxBezier.h"
#include "engines/QORMathApproxXYState.h"
#include "math/QORMathGaussRule.h"

namespace {

using Values = std::vector<double>;
// Sizes the stack arrays that hold the degree + 1 coefficients or basis values of one arc, so no
// degree may exceed kMaxDegreeXY.
constexpr int kMaxCoefs = qorapprox::kMaxDegreeXY + 1;

// The L2 projection in one direction from the splines of multiplicity iFrom to those of
// multiplicity iTo on the same breaks: Q = G⁻¹ M with G the Gram matrix of the target
// basis and M its products with the source basis, exact by Gauss at degree + 1 points.
Values Projection(std::span<const double> iBreaks, int iDegree, int iFrom, int iTo) {
  // The bases share the breaks and differ only in multiplicity: 3 arcs of degree 5 give 14
  // functions at multiplicity 4 and 12 at 3.
  const int arcs = static_cast<int>(iBreaks.size()) - 1;
  const int n1 = qorapprox::NumberOfPoles(arcs, iDegree, iFrom);
  const int n2 = qorapprox::NumberOfPoles(arcs, iDegree, iTo);
  const Values flat1 = qorapprox::FlatKnots(iBreaks, iDegree, iFrom);
  const Values flat2 = qorapprox::FlatKnots(iBreaks, iDegree, iTo);
  Values gram(static_cast<std::size_t>(n2 * n2), 0.0);
  Values mixed(static_cast<std::size_t>(n2 * n1), 0.0);
  // A product of two basis functions has degree 2p on an arc, and p + 1 Gauss points integrate up
  // to degree 2p + 1.
  const auto& rule = qormath::GetGaussRule(iDegree + 1);
  std::array<double, kMaxCoefs> b1{}, b2{};
  for (int k = 0; k < arcs; ++k) {
    const double a = iBreaks[k], h = iBreaks[k + 1] - a;
    // The last basis function that is nonzero on arc k. With degree 5, multiplicities 4 and 3 and
    // k = 2, these are 13 and 11, so functions 8 to 13 and 6 to 11 contribute.
    const int s1 = iDegree + k * iFrom, s2 = iDegree + k * iTo;
    for (std::size_t g = 0; g < rule.nodes.size(); ++g) {
      const double t = a + 0.5 * (rule.nodes[g] + 1.0) * h;
      // The factor h / 2 must stay: arcs of different lengths add into the same sums.
      const double w = 0.5 * h * rule.weights[g];
      qorapprox::BSplineBasis(flat1, iDegree, s1, t, b1.data());
      qorapprox::BSplineBasis(flat2, iDegree, s2, t, b2.data());
      for (int i = 0; i <= iDegree; ++i) {
        const int r = s2 - iDegree + i;
        for (int j = 0; j <= iDegree; ++j) {
          gram[r * n2 + s2 - iDegree + j] += w * b2[i] * b2[j];
          mixed[r * n1 + s1 - iDegree + j] += w * b2[i] * b1[j];
        }
      }
    }
  }
  // Solves for all n1 right-hand sides at once, in place: mixed then holds Q, one row of n1 source
  // weights per target pole.
  qorapprox::SolveSymmetric(n2, std::move(gram), n1, mixed.data());
  return mixed;
}

}  // namespace

// Each pole is read from a single patch, so the patches must already join with the continuity that
// the multiplicities imply; otherwise the pole would depend on the patch chosen.
void QORMathApproxXY::State::PolesOf(const std::vector<Patch>& iGrid, int iMultU, int iMultV,
                                     std::vector<double>& oPoles) const {
  const Direction& du = dir[0];
  const Direction& dv = dir[1];
  const int p = du.degree, q = dv.degree;
  const int nu = du.Arcs(), nv = dv.Arcs();
  const int np = qorapprox::NumberOfPoles(nu, p, iMultU);
  const int nq = qorapprox::NumberOfPoles(nv, q, iMultV);
  const Values flatU = qorapprox::FlatKnots(du.breaks, p, iMultU);
  const Values flatV = qorapprox::FlatKnots(dv.breaks, q, iMultV);
  oPoles.assign(static_cast<std::size_t>(np) * nq * dim, 0.0);
  std::array<double, kMaxCoefs * qorapprox::kDimXY> rows{};
  for (int i = 0; i < np; ++i) {
    const int au = qorapprox::ArcOfPole(i, nu, iMultU);
    for (int j = 0; j < nq; ++j) {
      const int av = qorapprox::ArcOfPole(j, nv, iMultV);
      // Patches are stored with the arc in v running fastest.
      const Patch& patch = iGrid[au * nv + av];
      // The tensor blossom: along v in each row of the net, then along u.
      for (int r = 0; r <= p; ++r)
        qorapprox::PoleFromArc(dv.breaks, flatV, q, dim, j, av, &patch.net[r * (q + 1) * dim],
                               &rows[r * dim]);
      qorapprox::PoleFromArc(du.breaks, flatU, p, dim, i, au, rows.data(),
                             &oPoles[(i * nq + j) * dim]);
    }
  }
}

// Takes the patches in fits to poles, projects these along u and then v, and leaves the result
// both as poles and as Bézier nets in converted; fits itself is not changed.
void QORMathApproxXY::State::Convert() {
  const Direction& du = dir[0];
  const Direction& dv = dir[1];
  const int p = du.degree, q = dv.degree;
  const int nu = du.Arcs(), nv = dv.Arcs();
  // Multiplicity is degree less continuity: degree 4 fitted at continuity 1 gives 3.
  const int fromU = p - du.fitted, fromV = q - dv.fitted;
  const int toU = du.Mult(), toV = dv.Mult();
  Values source;
  PolesOf(fits, fromU, fromV, source);
  int n1u = qorapprox::NumberOfPoles(nu, p, fromU);
  int n1v = qorapprox::NumberOfPoles(nv, q, fromV);
  // The code after the projections indexes by n2u and n2v even when a direction was not projected,
  // so there both multiplicities must agree.
  const int n2u = qorapprox::NumberOfPoles(nu, p, toU);
  const int n2v = qorapprox::NumberOfPoles(nv, q, toV);
  if (du.Converts()) {
    const Values proj = Projection(du.breaks, p, fromU, toU);
    Values next(static_cast<std::size_t>(n2u * n1v * dim), 0.0);
    for (int i = 0; i < n2u; ++i)
      for (int k = 0; k < n1u; ++k) {
        const double w = proj[i * n1u + k];
        if (w == 0.0) continue;
        // A whole row of poles in v is combined as one vector, since the weight depends on i and k
        // only.
        for (int jc = 0; jc < n1v * dim; ++jc)
          next[i * n1v * dim + jc] += w * source[k * n1v * dim + jc];
      }
    source = std::move(next);
    // The pass in v must see the new number of rows.
    n1u = n2u;
  }
  if (dv.Converts()) {
    const Values proj = Projection(dv.breaks, q, fromV, toV);
    Values next(static_cast<std::size_t>(n1u * n2v * dim), 0.0);
    for (int i = 0; i < n1u; ++i)
      for (int j = 0; j < n2v; ++j)
        for (int k = 0; k < n1v; ++k) {
          const double w = proj[j * n1v + k];
          if (w == 0.0) continue;
          // Source rows still have n1v poles while target rows have n2v, hence the two strides.
          for (int c = 0; c < dim; ++c)
            next[(i * n2v + j) * dim + c] += w * source[(i * n1v + k) * dim + c];
        }
    source = std::move(next);
  }
  poles = std::move(source);

  // Back to Bézier nets, patch by patch, for the measure and the criterion.
  const Values flatU = qorapprox::FlatKnots(du.breaks, p, toU);
  const Values flatV = qorapprox::FlatKnots(dv.breaks, q, toV);
  // Starts from fresh patches so that no result measured on the fits is carried over.
  converted.assign(fits.size(), Patch{});
  Values rowNets(static_cast<std::size_t>(n2u * (q + 1) * dim));
  Values column(static_cast<std::size_t>(n2u * dim));
  std::array<double, kMaxCoefs * qorapprox::kDimXY> coefs{};
  // The arc in v is the outer loop because rowNets, computed once for it, serves all nu patches
  // along u.
  for (int av = 0; av < nv; ++av) {
    for (int i = 0; i < n2u; ++i)
      qorapprox::ArcFromPoles(dv.breaks, flatV, q, dim, toV, av, &poles[i * n2v * dim],
                              &rowNets[i * (q + 1) * dim]);
    for (int au = 0; au < nu; ++au) {
      Patch& patch = converted[au * nv + av];
      patch.net.assign(static_cast<std::size_t>(NetSize()), 0.0);
      for (int j = 0; j <= q; ++j) {
        // Gathers coefficient j of every row, as the conversion along u reads its poles
        // contiguously.
        for (int i = 0; i < n2u; ++i)
          for (int c = 0; c < dim; ++c) column[i * dim + c] = rowNets[(i * (q + 1) + j) * dim + c];
        qorapprox::ArcFromPoles(du.breaks, flatU, p, dim, toU, au, column.data(), coefs.data());
        for (int i = 0; i <= p; ++i)
          for (int c = 0; c < dim; ++c) patch.net[(i * (q + 1) + j) * dim + c] = coefs[i * dim + c];
      }
      // Only the net and this flag are filled here; the deviation still has to be measured.
      patch.fitted = true;
    }
  }
}
