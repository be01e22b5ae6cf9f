// A whole plate system: energy plus pinpoints, solved. An affine surface has no bending
// energy and meets pinpoints taken from it, so the solve must give back its poles, in
// every storage and with U and V exchanged or not.
#include <gtest/gtest.h>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "QORContainerFixtures.h"

namespace {

// Affine surfaces have zero bending energy, so the energy alone can't tell one from another; the
// pinpoints are what make the solution unique.
class AffinePlate : public testing::TestWithParam<qortest::Exchange> {
 protected:
  qortest::Plate plate{GetParam()};
  // g(u, v) = a + b·u + c·v per coordinate, in user parameters.
  double a[3] = {0.5, -1.0, 2.0}, b[3] = {1.0, 0.25, -0.5}, c[3] = {-2.0, 0.75, 1.5};

  // Builds 53 pinpoints: 30 positions on a 6 by 5 grid, 10 derivatives in u, 8 in v and 5 mixed
  // ones. All agree with g, so no compromise between them can shift the result.
  QORHolder<QORIMathPlatePPCArray> Pinpoints(std::vector<double>& oTolerances) const {
    std::vector<QORMathPlatePinpointConstraint> pins;
    for (int i = 0; i <= 5; ++i)
      for (int j = 0; j <= 4; ++j) {
        const double u = 0.4 * i, v = -1.0 + 0.5 * j;
        QORMathVector value, du, dv;
        for (int k = 0; k < 3; ++k)
          value[k] = a[k] + b[k] * u + c[k] * v, du[k] = b[k], dv[k] = c[k];
        pins.push_back({{u, v}, value, 0, 0});
        if ((i + j) % 3 == 0) pins.push_back({{u, v}, du, 1, 0});
        if ((i + j) % 4 == 1) pins.push_back({{u, v}, dv, 0, 1});
        // The mixed derivative of an affine surface is zero, hence the empty target.
        if (i == 2) pins.push_back({{u, v}, {}, 1, 1});
      }
    // The array takes its size at creation, so the pinpoints are gathered first.
    auto array =
        QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(static_cast<int>(pins.size())));
    for (size_t k = 0; k < pins.size(); ++k)
      array->SetPinpointConstraint(static_cast<int>(k), pins[k]);
    oTolerances.assign(pins.size(), 1e-3);
    return array;
  }

  // The poles of g in solver parameters: a + b·u + c·v at the Greville abscissae.
  std::vector<double> Expected() const {
    const auto gs = qortest::MonomialPoles(plate.solverU, 1),
               gt = qortest::MonomialPoles(plate.solverV, 1);
    // When exchanged, the first solver direction carries v, so u is read from the abscissae of the
    // second. Dividing by lu or lv returns to user parameters: with lu = 2, a solver value of 3 is
    // u = 1.5.
    const bool exchanged = GetParam().exchange != 0;
    std::vector<double> x(3 * static_cast<size_t>(plate.N()));
    for (int k = 0; k < plate.nv; ++k)
      for (int i = 0; i < plate.nu; ++i) {
        const double u = (exchanged ? gt[k] : gs[i]) / GetParam().lu;
        const double v = (exchanged ? gs[i] : gt[k]) / GetParam().lv;
        for (int d = 0; d < 3; ++d)
          x[d * plate.N() + k * plate.nu + i] = a[d] + b[d] * u + c[d] * v;
      }
    return x;
  }
};

TEST_P(AffinePlate, SolveGivesBackTheAffineSurface) {
  std::vector<double> tolerances;
  const auto array = Pinpoints(tolerances);
  QORAllPinpointConstraints container(3);
  ASSERT_EQ(container.AddPPCArray(array.get(), tolerances.data(), 0), 0);
  ASSERT_EQ(container.InitWeights(1.0, &plate.cv, false), 0);
  QOREnergy energy(2);
  energy.FillMatrix(plate.U.get(), plate.V.get());
  // The band width can be asked only once the container is loaded.
  const int n = plate.N(), band = container.GetBandWidth(plate.U.get(), plate.V.get());
  const std::vector<double> expected = Expected();

  // Each storage receives the energy before the loop, and the container then adds its pinpoint
  // terms to it. Working on a copy keeps those terms out of the energy's own matrix.
  QORFESparsePPMatrix pp(*energy._EnergySparsePP);
  QORFESparseLSCMatrix lsc(plate.U.get(), plate.V.get(), band, false, 3);
  lsc.Add(energy._EnergySparsePP.get());
  QORFEBandSymMatrix bandMatrix(n, band);
  energy._EnergySparsePP->FillMatrix(&bandMatrix);
  for (QORFEMatrix* m : std::initializer_list<QORFEMatrix*>{&pp, &lsc, &bandMatrix}) {
    // A zeroed right-hand side for each storage keeps the terms of an earlier pass out.
    std::vector<double> rhs(3 * static_cast<size_t>(n), 0.0), x(rhs.size());
    ASSERT_EQ(container.FillMatrix(m, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
    // The solver is created after the matrix is complete. One matrix serves the three coordinates,
    // stored as consecutive blocks of n like the expected poles.
    QORFESolver solver(m);
    const double* in[3] = {rhs.data(), rhs.data() + n, rhs.data() + 2 * n};
    double* out[3] = {x.data(), x.data() + n, x.data() + 2 * n};
    ASSERT_EQ(solver.Solve(3, in, out), 0);
    for (size_t k = 0; k < x.size(); ++k)
      EXPECT_NEAR(x[k], expected[k], 1e-8) << "storage " << m->GetMatrixType() << " entry " << k;
  }
}

// The name of each case becomes part of the test name, so it must be unique and alphanumeric for
// GoogleTest.
INSTANTIATE_TEST_SUITE_P(Exchanges, AffinePlate, testing::ValuesIn(qortest::Exchanges()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
