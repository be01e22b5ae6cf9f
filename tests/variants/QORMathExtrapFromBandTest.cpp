// The band extrapolator: nets rebuilt outside kept pole rows, checked against a bending
// energy written here from its formula, its finite differences and the input net.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "PlateFE/src/solvers/QORMathExtrapFromBandImp.h"
#include "math/QORMathNxNFullSymMatrix.h"
#include "math/QORMathPoint.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestSupport.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
using qortest::TraceCapture;

constexpr double kW = 0.001;  // weight of the second differences
constexpr double kU0 = 1.0, kU1 = 3.0, kV0 = -1.0, kV1 = 0.5;

// A bicubic form of nU × nV poles over [kU0, kU1] × [kV0, kV1] with poles P(i, j).
template <class Poles>
std::unique_ptr<QORDmxNurbsBipar> Net(int nU, int nV, Poles&& iPole) {
  const QORKnotVector ku(3, 0, nU - 3, kU0, kU1 - kU0);
  const QORKnotVector kv(3, 0, nV - 3, kV0, kV1 - kV0);
  std::vector<QORMathPoint> poles;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) poles.push_back(iPole(i, j));
  return std::make_unique<QORDmxNurbsBipar>(ku, kv, poles.data(), nullptr);
}

QORMathPoint Affine(int i, int j) {
  return {1.0 + 2.0 * i - 0.5 * j, -3.0 + 0.25 * i + 1.5 * j, 0.7 * i + 0.2 * j};
}

QORMathPoint Wavy(int i, int j) {
  return {1.0 * i, 1.0 * j, 0.3 * std::sin(1.1 * i) * std::cos(0.7 * j) + 0.05 * i * j};
}

// The bending energy from its definition, on the raw pole array (i·nV + j).
double Energy(const std::vector<QORMathPoint>& P, int nU, int nV) {
  auto at = [&](int i, int j) { return P[i * nV + j]; };
  double e = 0.0;
  for (int c = 0; c < 3; ++c) {
    for (int i = 1; i + 1 < nU; ++i)
      for (int j = 0; j < nV; ++j) {
        const double d = at(i - 1, j)[c] - 2 * at(i, j)[c] + at(i + 1, j)[c];
        e += kW * d * d;
      }
    for (int i = 0; i < nU; ++i)
      for (int j = 1; j + 1 < nV; ++j) {
        const double d = at(i, j - 1)[c] - 2 * at(i, j)[c] + at(i, j + 1)[c];
        e += kW * d * d;
      }
    for (int i = 0; i + 1 < nU; ++i)
      for (int j = 0; j + 1 < nV; ++j) {
        const double d = at(i, j)[c] - at(i + 1, j)[c] - at(i, j + 1)[c] + at(i + 1, j + 1)[c];
        e += d * d;
      }
  }
  return e;
}

std::vector<QORMathPoint> Poles(const QORMathNurbsBipar& iSurface) {
  const int n = iSurface.GetNumberOfCPsU() * iSurface.GetNumberOfCPsV();
  return {iSurface.GetControlPoints(), iSurface.GetControlPoints() + n};
}

struct BandCase {
  int side;
  int rows;
};

class OneBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(OneBand, ReproducesAnAffineNet) {
  auto surface = Net(7, 6, Affine);
  QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
  ASSERT_EQ(extrap.AddRowConstraint(GetParam().side, GetParam().rows), kSuccess);
  ASSERT_EQ(extrap.Run(), kSuccess);
  EXPECT_EQ(extrap.GetNumberOfFreeCorners(), 2);
  EXPECT_EQ(extrap.GetCaseNumber(), GetParam().side);
  std::unique_ptr<QORMathNurbsBipar> result(extrap.GetResult());
  ASSERT_TRUE(result);
  const auto in = Poles(*surface);
  const auto out = Poles(*result);
  for (std::size_t k = 0; k < in.size(); ++k) EXPECT_LT(in[k].DistanceTo(out[k]), 1e-9) << k;
  EXPECT_NEAR(Energy(out, 7, 6), 0.0, 1e-18);
}

// The free poles sit at the minimum of E: fixed poles unchanged, E not above the input's,
// and every partial derivative of E over a free coordinate (central differences of the
// formula above) zero.
TEST_P(OneBand, FreePolesMinimiseTheEnergyWithFixedPolesKept) {
  const int nU = 8, nV = 7;
  auto surface = Net(nU, nV, Wavy);
  QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
  ASSERT_EQ(extrap.AddRowConstraint(GetParam().side, GetParam().rows), kSuccess);
  ASSERT_EQ(extrap.Run(), kSuccess);
  const auto in = Poles(*surface);
  EXPECT_NEAR(extrap.GetEnergy(0), Energy(in, nU, nV), 1e-12);
  std::unique_ptr<QORMathNurbsBipar> result(extrap.GetResult());
  auto out = Poles(*result);
  EXPECT_EQ(extrap.GetEnergy(1), 0.0);  // handed over: no result any more

  // The band's rows and the middle row and column are among the fixed poles.
  std::vector<bool> fixed(in.size(), false);
  for (int k : extrap.GetFixedPoles()) fixed[k] = true;
  const int n = GetParam().rows + 1;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const int side = GetParam().side;
      const bool inBand = (side == 1 && i < n) || (side == 3 && i >= nU - n) ||
                          (side == 2 && j < n) || (side == 4 && j >= nV - n);
      const bool middle = i == nU / 2 || i == nU / 2 - 1 || j == nV / 2;  // nU even, nV odd
      if (inBand || middle) {
        EXPECT_TRUE(fixed[i * nV + j]) << i << ' ' << j;
      }
    }
  for (std::size_t k = 0; k < in.size(); ++k)
    if (fixed[k]) {
      EXPECT_EQ(in[k].DistanceTo(out[k]), 0.0) << k;
    }
  ASSERT_FALSE(extrap.GetFreePoles().empty());

  EXPECT_LE(Energy(out, nU, nV), Energy(in, nU, nV));
  const double h = 1e-4;
  for (int k : extrap.GetFreePoles())
    for (int c = 0; c < 3; ++c) {
      auto plus = out, minus = out;
      plus[k][c] += h;
      minus[k][c] -= h;
      const double slope = (Energy(plus, nU, nV) - Energy(minus, nU, nV)) / (2 * h);
      EXPECT_NEAR(slope, 0.0, 1e-9) << "pole " << k << " coordinate " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, OneBand,
                         ::testing::Values(BandCase{1, 1}, BandCase{2, 0}, BandCase{3, 2},
                                           BandCase{4, 1}));

// xᵀ A x of the energy matrix is the energy of the net x (one coordinate at a time).
TEST(ExtrapFromBand, EnergyMatrixIsTheNormalMatrixOfTheEnergy) {
  const int nU = 5, nV = 4;  // too few poles for a closed-form stencil of 1, 5, 6, ...
  std::mt19937 random(7);
  std::uniform_real_distribution<double> pick(-1.0, 1.0);
  std::vector<QORMathPoint> x(nU * nV);
  for (auto& p : x) p = QORMathPoint(pick(random), 0.0, 0.0);
  auto surface = Net(nU, nV, [&](int i, int j) { return x[i * nV + j]; });
  QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
  const QORMathNxNFullSymMatrix* A = extrap.GetEnergyMatrix();
  ASSERT_TRUE(A);
  ASSERT_EQ(A->GetSize(), nU * nV);
  std::vector<double> first(nU * nV);
  for (int k = 0; k < nU * nV; ++k) first[k] = x[k][0];
  EXPECT_NEAR(A->QuadraticForm(first.data()), Energy(x, nU, nV), 1e-12);
}

TEST(ExtrapFromBand, RefusesBadBandsSecondRunsAndMissingCases) {
  auto surface = Net(6, 6, Wavy);
  EXPECT_EQ(CreateExtrapFromBand(nullptr, nullptr), nullptr);
  struct Refusal {
    int side;
    const char* message;
  };
  for (const Refusal& r :
       {Refusal{0, " IndexRow incorrecte!"}, Refusal{5, " IndexRow incorrecte!"}}) {
    QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
    TraceCapture trace;
    EXPECT_EQ(extrap.AddRowConstraint(r.side, 1), kFailure);
    EXPECT_NE(trace.Text().find(r.message), std::string::npos);
  }
  {
    QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
    for (int side = 1; side <= 4; ++side) ASSERT_EQ(extrap.AddRowConstraint(side, 0), kSuccess);
    TraceCapture trace;
    EXPECT_EQ(extrap.AddRowConstraint(1, 0), kFailure);
    EXPECT_NE(trace.Text().find(" Trop de contraintes!"), std::string::npos);
    // Four bands: no free corner, the result is the copy.
    ASSERT_EQ(extrap.Run(), kSuccess);
    EXPECT_EQ(extrap.GetNumberOfFreeCorners(), 0);
    std::unique_ptr<QORMathNurbsBipar> result(extrap.GetResult());
    EXPECT_EQ(Poles(*result)[14].DistanceTo(Poles(*surface)[14]), 0.0);
    EXPECT_EQ(extrap.GetResult(), nullptr);
    TraceCapture again;
    EXPECT_EQ(extrap.Run(), kFailure);
    EXPECT_NE(again.Text().find(" ReRun interdit!"), std::string::npos);
  }
  {
    QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
    ASSERT_EQ(extrap.AddRowConstraint(2, 1), kSuccess);
    EXPECT_EQ(extrap.AddRowConstraint(2, 3), kFailure);  // one band per side
  }
  {
    QORMathExtrapFromBandImp none(surface.get(), nullptr);
    EXPECT_EQ(none.Run(), 2);
    QORMathExtrapFromBandImp opposite(surface.get(), nullptr);
    opposite.AddRowConstraint(1, 0);
    opposite.AddRowConstraint(3, 0);
    EXPECT_EQ(opposite.Run(), 2);
    QORMathExtrapFromBandImp wide(surface.get(), nullptr);
    wide.AddRowConstraint(4, 6);  // 7 rows of a 6-row net
    TraceCapture trace;
    EXPECT_EQ(wide.Run(), kNotAvailable);
    EXPECT_NE(trace.Text().find(" ABW !"), std::string::npos);
  }
}

// Two adjacent bands leave one corner free: the plate keeps the bands' borders and pulls
// the surface, at the point 0.8 of the way towards that corner, onto the corner's pole.
TEST(ExtrapFromBand, TwoBandsPullTheFreeCornerWithTheBordersKept) {
  auto surface = Net(7, 6, Wavy);
  QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
  ASSERT_EQ(extrap.AddRowConstraint(3, 1), kSuccess);  // u high
  ASSERT_EQ(extrap.AddRowConstraint(4, 1), kSuccess);  // v high
  ASSERT_EQ(extrap.Run(), kSuccess);
  EXPECT_EQ(extrap.GetCaseNumber(), 1);
  std::unique_ptr<QORMathNurbsBipar> result(extrap.GetResult());
  ASSERT_TRUE(result);
  const QORMathPoint pole = *surface->GetOneControlPoint(1, 1);
  const double u = 0.8 * kU0 + 0.2 * kU1, v = 0.8 * kV0 + 0.2 * kV1;
  double before[3], after[3];
  surface->Eval(u, v, 0, before);
  result->Eval(u, v, 0, after);
  const double gap = pole.DistanceTo(QORMathPoint(before[0], before[1], before[2]));
  ASSERT_GT(gap, 0.1);
  EXPECT_LT(pole.DistanceTo(QORMathPoint(after[0], after[1], after[2])), 1e-2 * gap);
  // The kept borders: same points and same cross derivatives.
  for (int k = 0; k <= 20; ++k) {
    const double t = k / 20.0;
    for (const auto& [a, b] :
         {std::pair{kU1, kV0 + t * (kV1 - kV0)}, std::pair{kU0 + t * (kU1 - kU0), kV1}}) {
      double p[9], q[9];
      surface->Eval(a, b, 1, p);
      result->Eval(a, b, 1, q);
      for (int c = 0; c < 9; ++c) EXPECT_NEAR(p[c], q[c], 1e-6) << a << ' ' << b << ' ' << c;
    }
  }
}

struct Boundary {
  QORMathSetOfPointsND* a = nullptr;
  QORMathSetOfPointsND* b = nullptr;
  QORMathSetOfPointsND* g = nullptr;
  QORMathSetOfPointsND* d = nullptr;
  double* params = nullptr;
  int sides[3] = {0, 0, 0};
  ~Boundary() {
    delete a;
    delete b;
    delete g;
    delete d;
    delete[] params;
  }
};

TEST(ExtrapFromBand, RowBoundaryTurnsBackNearTheOppositeSide) {
  struct RowCase {
    int side;
    double mid[2];
    int sides[3];
  };
  const double du = kU1 - kU0, dv = kV1 - kV0;
  const RowCase cases[] = {{1, {kU1 - 0.01 * du, 0.5 * (kV0 + kV1)}, {2, 3, -4}},
                           {2, {0.5 * (kU0 + kU1), kV1 - 0.01 * dv}, {1, 4, -3}},
                           {3, {kU0 + 0.01 * du, 0.5 * (kV0 + kV1)}, {-2, 1, 4}},
                           {4, {0.5 * (kU0 + kU1), kV0 + 0.01 * dv}, {-1, 2, 3}}};
  auto surface = Net(6, 6, Wavy);
  for (const RowCase& c : cases) {
    QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
    extrap.AddRowConstraint(c.side, 1);
    ASSERT_EQ(extrap.Run(), kSuccess);
    Boundary data;
    ASSERT_EQ(extrap.GetBoundaryData(data.a, data.b, data.g, data.d, data.params, data.sides),
              kSuccess);
    EXPECT_EQ(data.d, nullptr);
    ASSERT_EQ(data.a->GetNumberOfPoints(), 3);
    EXPECT_DOUBLE_EQ(data.a->GetCoordAtPoint(1, 0), c.mid[0]);
    EXPECT_DOUBLE_EQ(data.a->GetCoordAtPoint(1, 1), c.mid[1]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(data.sides[k], c.sides[k]) << c.side;
      EXPECT_EQ(data.params[k], 6.0 * k);
      EXPECT_EQ(data.g->GetCoordAtPoint(k, 0), 0.0);
    }
    // The ends are the two corners of the kept side, the turn towards its opposite.
    const double endU = data.a->GetCoordAtPoint(0, 0), endV = data.a->GetCoordAtPoint(0, 1);
    if (c.side == 1) {
      EXPECT_EQ(endU, kU0);
    }
    if (c.side == 4) {
      EXPECT_EQ(endV, kV1);
    }
  }
}

TEST(ExtrapFromBand, CornerBoundarySamplesTheTwoSidesAroundTheFreeCorner) {
  auto surface = Net(6, 6, Wavy);
  QORSoftwareConfiguration* newest = QORCreateSoftwareConfiguration();
  QORSoftwareConfiguration* older = QORCreateSoftwareConfiguration();
  ForceHYXLevelInSoftwareConfiguration(older, QORHYXVersionLevel_ExtendPCCM_Level1 - 1);
  for (int samples : {41, 9}) {
    QORSoftwareConfiguration* config = samples == 41 ? newest : older;
    QORMathExtrapFromBandImp extrap(surface.get(), config);
    // Bands on sides 3 and 4 leave corner 1 (u low, v low) free.
    ASSERT_EQ(extrap.AddRowConstraint(3, 1), kSuccess);
    ASSERT_EQ(extrap.AddRowConstraint(4, 1), kSuccess);
    ASSERT_EQ(extrap.Run(), kSuccess);
    EXPECT_EQ(extrap.GetCaseNumber(), 1);
    QORMathPoint corner;
    extrap.GetCornerPoint(corner);
    EXPECT_EQ(corner.DistanceTo(*surface->GetOneControlPoint(1, 1)), 0.0);
    Boundary data;
    ASSERT_EQ(extrap.GetBoundaryData(data.a, data.b, data.g, data.d, data.params, data.sides),
              kSuccess);
    ASSERT_TRUE(data.d);
    ASSERT_EQ(data.d->GetNumberOfPoints(), samples);
    EXPECT_EQ(data.sides[0], -2);
    EXPECT_EQ(data.sides[1], 1);
    const double length = (kU1 - kU0) + (kV1 - kV0);
    const int h = (samples - 1) / 2;
    for (int g = 0; g < samples; ++g) {
      EXPECT_NEAR(data.params[g], g * length / (samples - 1), 1e-12);
      // First half along v low from u high to u low, second along u low upwards.
      const double u = g <= h ? kU1 - (kU1 - kU0) * g / h : kU0;
      const double v = g <= h ? kV0 : kV0 + (kV1 - kV0) * (g - h) / h;
      double at[3];
      surface->Eval(u, v, 0, at);
      EXPECT_LT(data.d->GetPoint(g).DistanceTo(QORMathPoint(at[0], at[1], at[2])), 1e-12) << g;
    }
    EXPECT_EQ(data.a->GetCoordAtPoint(0, 0), kU1);
    EXPECT_EQ(data.a->GetCoordAtPoint(samples - 1, 1), kV1);
    EXPECT_EQ(data.b->GetCoordAtPoint(0, 0), -1.0);
    EXPECT_EQ(data.b->GetCoordAtPoint(samples - 1, 1), 1.0);
  }
  QORSoftwareConfigurationRelease(newest);
  QORSoftwareConfigurationRelease(older);
}

}  // namespace

// With one band the middle rows stay too: on a net of 6 rows (middle rows 2 and 3) the
// depths 1 to 3 keep rows 0 to 3 and give one net, depth 0 leaves row 1 free, and depth 4
// keeps row 4 as well.
TEST(ExtrapFromBand, OneBandKeepsTheMiddleRowsSoShallowDepthsGiveOneNet) {
  const int nU = 6, nV = 7;
  auto surface = Net(nU, nV, Wavy);
  const auto in = Poles(*surface);
  std::vector<std::vector<QORMathPoint>> nets;
  for (int depth = 0; depth <= 4; ++depth) {
    QORMathExtrapFromBandImp extrap(surface.get(), nullptr);
    ASSERT_EQ(extrap.AddRowConstraint(1, depth), kSuccess);
    ASSERT_EQ(extrap.Run(), kSuccess);
    std::unique_ptr<QORMathNurbsBipar> result(extrap.GetResult());
    ASSERT_TRUE(result);
    nets.push_back(Poles(*result));
    // A row stays when it is in the band or in the middle; every other row moves.
    for (int i = 0; i < nU; ++i) {
      double moved = 0.0;
      for (int j = 0; j < nV; ++j)
        if (j != nV / 2)
          moved = std::max(moved, in[i * nV + j].DistanceTo(nets.back()[i * nV + j]));
      const bool kept = i <= depth || i == 2 || i == 3;
      if (kept) {
        EXPECT_EQ(moved, 0.0) << "depth " << depth << " row " << i;
      } else {
        EXPECT_GT(moved, 1e-6) << "depth " << depth << " row " << i;
      }
    }
  }
  for (int depth = 2; depth <= 3; ++depth)
    for (std::size_t k = 0; k < in.size(); ++k)
      EXPECT_EQ(nets[depth][k].DistanceTo(nets[1][k]), 0.0);
}
