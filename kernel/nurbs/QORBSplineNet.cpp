#include "nurbs/QORBSplineNet.h"

#include <algorithm>
#include <cmath>

#include "nurbs/QORBSplineBasis.h"
#include "system/QORError.h"

namespace {

// Knots of one form that differ by less than this fraction of the size of the range
// come from rounding (a range scaled and scaled back), not from the geometry.
constexpr double kKnotRoundingRelative = 1e-11;

[[noreturn]] void Refuse(const char* iWhy, int iLine) {
  QORMathInputError(0, std::string("QORBSplineNet: ") + iWhy).Throw(QORReportPath(__FILE__), iLine);
}

struct Distinct {
  std::vector<double> knots;
  std::vector<int> mults;
};

Distinct DistinctOf(const QORKnotVector& iKnots) {
  Distinct d;
  for (int k = 1; k <= iKnots.GetNumberOfKnots(); ++k) {
    d.knots.push_back(iKnots.GetKnot(k));
    d.mults.push_back(iKnots.GetKnotMultiplicity(k));
  }
  return d;
}

QORKnotVector VectorOf(int iDegree, int iPeriodic, const Distinct& iD) {
  return QORKnotVector(iDegree, iPeriodic, static_cast<int>(iD.knots.size()), iD.knots.data(),
                       iD.mults.data());
}

// Row operations on strided vectors.
void Combine(double* oOut, double iA, const double* iX, double iB, const double* iY, int n) {
  for (int c = 0; c < n; ++c) oOut[c] = iA * iX[c] + iB * iY[c];
}

double Binomial(int n, int k) {
  double c = 1.0;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

// Raises every Bézier piece of a net whose inner knots all have multiplicity p by
// iRaise: Q_i = Σ_j C(p, j) C(t, i − j) / C(p + t, i) P_j, a convex combination.
void ElevateBezierPieces(QORBSplineNet& ioNet, int iRaise) {
  const int p = ioNet.knots.GetDegree();
  const int q = p + iRaise;
  const int n = ioNet.stride;
  const int pieces = ioNet.knots.GetNumberOfArcs();
  Distinct d = DistinctOf(ioNet.knots);
  for (int& m : d.mults) m = q;
  d.mults.front() = d.mults.back() = q + 1;
  std::vector<double> values(static_cast<size_t>(pieces * q + 1) * n, 0.0);
  for (int s = 0; s < pieces; ++s)
    for (int i = 0; i <= q; ++i) {
      double* out = values.data() + static_cast<size_t>(s * q + i) * n;
      std::fill_n(out, n, 0.0);
      for (int j = std::max(0, i - iRaise); j <= std::min(p, i); ++j) {
        const double c = Binomial(p, j) * Binomial(iRaise, i - j) / Binomial(q, i);
        const double* in = ioNet.Row(s * p + j);
        for (int k = 0; k < n; ++k) out[k] += c * in[k];
      }
    }
  ioNet.knots = VectorOf(q, ioNet.knots.IsPeriodic(), d);
  ioNet.values = std::move(values);
}

// Removes one occurrence of the inner knot iKnot (from 1). The poles Q of the reduced
// form satisfy P_i = α_i Q_i + (1 − α_i) Q_{i−1} on the affected range, one equation
// more than unknowns. α decreases along the range: the poles are solved forward while
// α ≥ 1/2 (dividing by α) and backward beyond (dividing by 1 − α), so that no step
// amplifies errors by more than 2. The pole where both sweeps meet is computed from
// both sides and the two estimates are weighted by their stability; they agree when the
// knot is removable, and the mean approximates the form otherwise.
void RemoveOnce(QORBSplineNet& ioNet, int iKnot) {
  const int p = ioNet.knots.GetDegree();
  const int n = ioNet.stride;
  const int s = ioNet.knots.GetKnotMultiplicity(iKnot);
  const double u = ioNet.knots.GetKnot(iKnot);
  Distinct d = DistinctOf(ioNet.knots);
  if (--d.mults[iKnot - 1] == 0) {
    d.knots.erase(d.knots.begin() + iKnot - 1);
    d.mults.erase(d.mults.begin() + iKnot - 1);
  }
  QORKnotVector reduced = VectorOf(p, ioNet.knots.IsPeriodic(), d);
  const double* t = reduced.GetFlatKnots().data();
  const int r = ioNet.knots.GetSpanOfArc(iKnot);  // last flat index of u in the old knots
  const int first = r - p;
  const int last = r - s;
  const int c = last - first;  // unknown poles Q_first .. Q_{last−1}
  const auto alpha = [&](int i) { return (u - t[i]) / (t[i + p] - t[i]); };
  std::vector<double> q(static_cast<size_t>(reduced.GetNumberOfVertices()) * n);
  for (int i = 0; i < first; ++i) std::copy_n(ioNet.Row(i), n, q.data() + i * n);
  for (int i = last + 1; i < ioNet.Rows(); ++i)
    std::copy_n(ioNet.Row(i), n, q.data() + (i - 1) * n);
  if (c > 0) {
    int meet = first;
    while (meet + 1 <= last - 1 && alpha(meet + 1) >= 0.5) ++meet;
    for (int i = first; i <= meet; ++i) {
      const double a = alpha(i);
      Combine(q.data() + i * n, 1.0 / a, ioNet.Row(i), -(1.0 - a) / a, q.data() + (i - 1) * n, n);
    }
    std::vector<double> fromRight(n);
    for (int i = last; i >= meet + 1; --i) {
      const double a = alpha(i);
      double* out = i - 1 == meet ? fromRight.data() : q.data() + (i - 1) * n;
      Combine(out, 1.0 / (1.0 - a), ioNet.Row(i), -a / (1.0 - a), q.data() + i * n, n);
    }
    const double left = alpha(meet);
    const double right = 1.0 - alpha(meet + 1);
    Combine(q.data() + meet * n, left / (left + right), q.data() + meet * n, right / (left + right),
            fromRight.data(), n);
  }
  ioNet.knots = std::move(reduced);
  ioNet.values = std::move(q);
}

// Cholesky solve of the dense symmetric positive system ioA x = ioB for iRhs
// right-hand sides; ioB receives x.
void SolveSymmetric(std::vector<double>& ioA, std::vector<double>& ioB, int iSize, int iRhs) {
  const int m = iSize;
  for (int j = 0; j < m; ++j) {
    double diag = ioA[j * m + j];
    for (int k = 0; k < j; ++k) diag -= ioA[j * m + k] * ioA[j * m + k];
    if (!(diag > 0.0)) Refuse("singular fit", __LINE__);
    diag = std::sqrt(diag);
    ioA[j * m + j] = diag;
    for (int i = j + 1; i < m; ++i) {
      double v = ioA[i * m + j];
      for (int k = 0; k < j; ++k) v -= ioA[i * m + k] * ioA[j * m + k];
      ioA[i * m + j] = v / diag;
    }
  }
  for (int c = 0; c < iRhs; ++c) {
    for (int i = 0; i < m; ++i) {
      double v = ioB[i * iRhs + c];
      for (int k = 0; k < i; ++k) v -= ioA[i * m + k] * ioB[k * iRhs + c];
      ioB[i * iRhs + c] = v / ioA[i * m + i];
    }
    for (int i = m - 1; i >= 0; --i) {
      double v = ioB[i * iRhs + c];
      for (int k = i + 1; k < m; ++k) v -= ioA[k * m + i] * ioB[k * iRhs + c];
      ioB[i * iRhs + c] = v / ioA[i * m + i];
    }
  }
}

}  // namespace

double QORKnotMergeTolerance(const QORKnotVector& iKnots) {
  const double a = iKnots.GetKnot(1);
  const double b = iKnots.GetKnot(iKnots.GetNumberOfKnots());
  return kKnotRoundingRelative * std::max({b - a, std::abs(a), std::abs(b)});
}

void QORBSplineNet::Evaluate(double iT, int iOrder, double* oValues) const {
  const int p = knots.GetDegree();
  const int order = std::clamp(iOrder, 0, p);
  const int span = knots.GetSpanOfArc(knots.SearchArcFromParameter(iT));
  double ders[(QORKnotVector::kMaxDegree + 1) * (QORKnotVector::kMaxDegree + 1)];
  QOREvalBSplineBasisOnSpan(knots.GetFlatKnots().data(), p, span, iT, order, ders);
  std::fill_n(oValues, static_cast<size_t>(iOrder + 1) * stride, 0.0);
  for (int k = 0; k <= order; ++k)
    for (int r = 0; r <= p; ++r) {
      const double b = ders[k * (p + 1) + r];
      const double* row = Row(span - p + r);
      for (int c = 0; c < stride; ++c) oValues[k * stride + c] += b * row[c];
    }
}

void QORBSplineNet::InsertKnot(double iT, int iMult) {
  if (iMult <= 0) return;
  const int nk = knots.GetNumberOfKnots();
  const double a = knots.GetKnot(1);
  const double b = knots.GetKnot(nk);
  const double tol = QORKnotMergeTolerance(knots);
  if (!std::isfinite(iT) || iT < a - tol || iT > b + tol)
    Refuse("knot outside the range", __LINE__);
  if (iT <= a + tol || iT >= b - tol) return;
  const int p = knots.GetDegree();
  Distinct d = DistinctOf(knots);
  int index = knots.LocateKnot(iT, tol);
  double u = iT;
  if (index == 0) {
    const auto at = std::upper_bound(d.knots.begin(), d.knots.end(), iT);
    index = static_cast<int>(at - d.knots.begin()) + 1;
    d.mults.insert(d.mults.begin() + (index - 1), 0);
    d.knots.insert(at, iT);
  } else {
    u = d.knots[index - 1];
  }
  const int times = std::min(iMult, p - d.mults[index - 1]);
  for (int once = 0; once < times; ++once) {
    // Boehm: Q_i = α_i P_i + (1 − α_i) P_{i−1} on the p − s poles around the span.
    const int s = d.mults[index - 1];
    const double* t = knots.GetFlatKnots().data();
    const int k = static_cast<int>(std::upper_bound(t, t + knots.GetFlatKnots().size(), u) - t) - 1;
    std::vector<double> q(values.size() + stride);
    for (int i = 0; i <= k - p; ++i) std::copy_n(Row(i), stride, q.data() + i * stride);
    for (int i = k - p + 1; i <= k - s; ++i) {
      const double alpha = (u - t[i]) / (t[i + p] - t[i]);
      Combine(q.data() + i * stride, alpha, Row(i), 1.0 - alpha, Row(i - 1), stride);
    }
    for (int i = k - s + 1; i <= Rows(); ++i)
      std::copy_n(Row(i - 1), stride, q.data() + i * stride);
    ++d.mults[index - 1];
    knots = VectorOf(p, knots.IsPeriodic(), d);
    values = std::move(q);
  }
}

// Through the Bézier pieces: every inner knot is inserted up to the degree, each piece
// is raised, and the knots are removed back down to their old multiplicity plus the
// raise. Insertion and raising are convex combinations; the removals are exact because
// the raised form keeps the continuity of the original at every knot, and stable
// because of the way RemoveOnce sweeps.
void QORBSplineNet::ElevateDegree(int iDegree) {
  if (iDegree > QORKnotVector::kMaxDegree) Refuse("degree above the maximum", __LINE__);
  const int p = knots.GetDegree();
  if (iDegree <= p) return;
  const Distinct before = DistinctOf(knots);
  for (size_t k = 1; k + 1 < before.knots.size(); ++k) InsertKnot(before.knots[k], p);
  ElevateBezierPieces(*this, iDegree - p);
  for (size_t k = 1; k + 1 < before.knots.size(); ++k)
    RemoveKnot(static_cast<int>(k) + 1, p - before.mults[k]);
}

void QORBSplineNet::SetDegree(int iDegree) {
  if (iDegree < 1 || iDegree > QORKnotVector::kMaxDegree) Refuse("degree out of range", __LINE__);
  const int p = knots.GetDegree();
  if (iDegree >= p) {
    ElevateDegree(iDegree);
    return;
  }
  // Continuity p − m at a knot of multiplicity m becomes, at degree q, multiplicity
  // q − (p − m), between 1 and q.
  Distinct d = DistinctOf(knots);
  for (int& m : d.mults) m = std::clamp(iDegree - (p - m), 1, iDegree);
  d.mults.front() = d.mults.back() = iDegree + 1;
  ProjectOnto(VectorOf(iDegree, knots.IsPeriodic(), d));
}

void QORBSplineNet::RemoveKnot(int iKnot, int iMult) {
  if (iKnot <= 1 || iKnot >= knots.GetNumberOfKnots()) Refuse("not an inner knot", __LINE__);
  const double u = knots.GetKnot(iKnot);
  const int times = std::min(iMult, knots.GetKnotMultiplicity(iKnot));
  for (int once = 0; once < times; ++once) RemoveOnce(*this, knots.LocateKnot(u, 0.0));
}

void QORBSplineNet::ProjectOnto(const QORKnotVector& iTarget) {
  const int m = iTarget.GetNumberOfVertices();
  const int q = iTarget.GetDegree();
  QORBSplineNet result{iTarget, stride, std::vector<double>(static_cast<size_t>(m) * stride)};
  std::copy_n(Row(0), stride, result.Row(0));
  std::copy_n(Row(Rows() - 1), stride, result.Row(m - 1));
  const int unknowns = m - 2;
  if (unknowns > 0) {
    // Samples on every arc of both knot vectors, enough for either degree.
    std::vector<double> breaks;
    for (int k = 1; k <= knots.GetNumberOfKnots(); ++k) breaks.push_back(knots.GetKnot(k));
    for (int k = 1; k <= iTarget.GetNumberOfKnots(); ++k) breaks.push_back(iTarget.GetKnot(k));
    std::sort(breaks.begin(), breaks.end());
    const int perArc = std::max(q, knots.GetDegree()) + 3;
    std::vector<double> normal(static_cast<size_t>(unknowns) * unknowns, 0.0);
    std::vector<double> rhs(static_cast<size_t>(unknowns) * stride, 0.0);
    std::vector<double> point(stride);
    QORBSplineBasisValues basis;
    for (size_t k = 0; k + 1 < breaks.size(); ++k) {
      if (!(breaks[k + 1] > breaks[k])) continue;
      for (int s = 0; s < perArc; ++s) {
        const double t = breaks[k] + (breaks[k + 1] - breaks[k]) * (s + 0.5) / perArc;
        Evaluate(t, 0, point.data());
        QOREvalBSplineBasis(iTarget, t, 0, basis);
        const double* nb = basis.values[0];
        // Residual target: the sample minus the part of the two fixed end poles.
        for (int r = 0; r <= q; ++r) {
          const int v = basis.firstVertex + r;
          if (v == 0 || v == m - 1)
            for (int c = 0; c < stride; ++c) point[c] -= nb[r] * result.Row(v)[c];
        }
        for (int r = 0; r <= q; ++r) {
          const int v = basis.firstVertex + r - 1;
          if (v < 0 || v >= unknowns) continue;
          for (int r2 = 0; r2 <= q; ++r2) {
            const int w = basis.firstVertex + r2 - 1;
            if (w < 0 || w >= unknowns) continue;
            normal[static_cast<size_t>(v) * unknowns + w] += nb[r] * nb[r2];
          }
          for (int c = 0; c < stride; ++c)
            rhs[static_cast<size_t>(v) * stride + c] += nb[r] * point[c];
        }
      }
    }
    SolveSymmetric(normal, rhs, unknowns, stride);
    std::copy(rhs.begin(), rhs.end(), result.Row(1));
  }
  *this = std::move(result);
}

void QORBSplineNet::Reparametrize(double iStart, double iEnd) {
  const double a = knots.GetKnot(1);
  const double b = knots.GetKnot(knots.GetNumberOfKnots());
  if (!(iEnd > iStart)) Refuse("empty range", __LINE__);
  const double scale = (iEnd - iStart) / (b - a);
  QORKnotVector mapped(knots, scale, iStart - a * scale, 0.0);
  Distinct d = DistinctOf(mapped);
  d.knots.front() = iStart;
  d.knots.back() = iEnd;
  knots = VectorOf(knots.GetDegree(), knots.IsPeriodic(), d);
}

void QORBSplineNet::ChangeKnotVector(const QORKnotVector& iTarget, double iMergeTolerance) {
  const Distinct target = DistinctOf(iTarget);
  // Same range, then the knots of both that are one take the target's values.
  if (std::abs(knots.GetKnot(1) - target.knots.front()) > iMergeTolerance ||
      std::abs(knots.GetKnot(knots.GetNumberOfKnots()) - target.knots.back()) > iMergeTolerance)
    Reparametrize(target.knots.front(), target.knots.back());
  Distinct d = DistinctOf(knots);
  for (double& t : d.knots)
    for (double v : target.knots)
      if (std::abs(t - v) <= iMergeTolerance) t = v;
  knots = VectorOf(knots.GetDegree(), knots.IsPeriodic(), d);
  const int q = iTarget.GetDegree();
  if (q > knots.GetDegree()) ElevateDegree(q);
  const auto targetMult = [&](double v) {
    for (size_t k = 0; k < target.knots.size(); ++k)
      if (target.knots[k] == v) return target.mults[k];
    return 0;
  };
  for (int k = knots.GetNumberOfKnots() - 1; k >= 2; --k) {
    const int excess = knots.GetKnotMultiplicity(k) - targetMult(knots.GetKnot(k));
    if (excess > 0) RemoveKnot(k, excess);
  }
  for (size_t k = 1; k + 1 < target.knots.size(); ++k) {
    const int have = knots.LocateKnot(target.knots[k], 0.0);
    const int missing = target.mults[k] - (have ? knots.GetKnotMultiplicity(have) : 0);
    if (missing > 0) InsertKnot(target.knots[k], missing);
  }
  if (q < knots.GetDegree() || !(knots == iTarget)) ProjectOnto(iTarget);
  knots = iTarget;
}

void QORBSplineNet::Reverse() {
  const double a = knots.GetKnot(1);
  const double b = knots.GetKnot(knots.GetNumberOfKnots());
  Distinct d = DistinctOf(knots);
  std::reverse(d.knots.begin(), d.knots.end());
  std::reverse(d.mults.begin(), d.mults.end());
  for (double& t : d.knots) t = a + b - t;
  d.knots.front() = a;
  d.knots.back() = b;
  knots = VectorOf(knots.GetDegree(), knots.IsPeriodic(), d);
  for (int i = 0, j = Rows() - 1; i < j; ++i, --j)
    std::swap_ranges(Row(i), Row(i) + stride, Row(j));
}

std::pair<QORBSplineNet, QORBSplineNet> QORBSplineNet::Split(double iT) const {
  const int p = knots.GetDegree();
  QORBSplineNet whole = *this;
  whole.InsertKnot(iT, p);
  const int index = whole.knots.LocateKnot(iT, QORKnotMergeTolerance(knots));
  const Distinct d = DistinctOf(whole.knots);
  const int shared = whole.knots.GetSpanOfArc(index) - p;  // the pole at iT
  Distinct low{{d.knots.begin(), d.knots.begin() + index},
               {d.mults.begin(), d.mults.begin() + index}};
  Distinct high{{d.knots.begin() + index - 1, d.knots.end()},
                {d.mults.begin() + index - 1, d.mults.end()}};
  low.mults.back() = p + 1;
  high.mults.front() = p + 1;
  QORBSplineNet below{VectorOf(p, 0, low), stride, {}};
  QORBSplineNet above{VectorOf(p, 0, high), stride, {}};
  below.values.assign(whole.values.begin(),
                      whole.values.begin() + static_cast<size_t>(shared + 1) * stride);
  above.values.assign(whole.values.begin() + static_cast<size_t>(shared) * stride,
                      whole.values.end());
  return {std::move(below), std::move(above)};
}

std::vector<QORBSplineNet> QORBSplineNet::Explode(const double* iValues, int iCount) const {
  const double a = knots.GetKnot(1);
  const double b = knots.GetKnot(knots.GetNumberOfKnots());
  const double tol = QORKnotMergeTolerance(knots);
  if (iCount < 0 || (iCount > 0 && !iValues)) return {};
  for (int k = 0; k < iCount; ++k)
    if (!(iValues[k] > a + tol && iValues[k] < b - tol) ||
        (k > 0 && !(iValues[k] > iValues[k - 1] + tol)))
      return {};
  std::vector<QORBSplineNet> pieces;
  pieces.reserve(static_cast<size_t>(iCount) + 1);
  QORBSplineNet rest = *this;
  for (int k = 0; k < iCount; ++k) {
    auto [below, above] = rest.Split(iValues[k]);
    pieces.push_back(std::move(below));
    rest = std::move(above);
  }
  pieces.push_back(std::move(rest));
  return pieces;
}
