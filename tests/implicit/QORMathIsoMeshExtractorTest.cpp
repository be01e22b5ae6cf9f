/*
 * Checks an extractor that fits a scalar field to valued points and meshes one of its levels, by
 * comparing the meshes with shapes whose topology and volume are known. Most tests take the same
 * path: build from samples, choose a kernel, Run to fit, Extract a level, then read the mesh
 * through Output, which also measures its topology. Settings such as the kernel and the box go in
 * before Run, while a new closure mode only needs another Extract. Later tests cover degenerate
 * data, refused arguments, object lifetimes and the binary record, including cut and altered ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "QORImplicitMeshChecks.h"
#include "engines/QORMathImplicit3DFunc.h"
#include "engines/QORMathIsoMeshExtractor.h"
#include "engines/QORMathMarshExternSolElem.h"
#include "math/QORMathBox.h"
#include "math/QORMathTransformation.h"
#include "system/QORMathStream.h"

namespace {

using qortest::Analyse;
using qortest::Samples;
constexpr double kPi = 3.14159265358979323846;

// Callers often pass a temporary Samples that dies at the end of the statement, so these tests
// depend on the extractor no longer needing the two arrays once it is built. Empty samples are
// allowed too and must still give an object.
std::unique_ptr<QORMathIsoMeshExtractor> Make(const Samples& s) {
  return std::unique_ptr<QORMathIsoMeshExtractor>(
      QORMathIsoMeshExtractor::MathIsoMeshExtractor(s.points.data(), s.values.data(), s.Count()));
}

// An element that follows the asymptotic kernel of decay k on [0, 20] by cubic Hermite
// arcs: what a numerically computed kernel looks like to the extractor.
QORMathMarshExternSolElem* AsymptoticLikeElement(double k) {
  constexpr int kArcs = 200;
  constexpr double kEnd = 20.0;
  // The element starts with a reference count of zero, so whoever receives it has to take a
  // reference before anything releases it.
  QORMathMarshExternSolElem* e = CreateQORMathMarshExternSolElemPWP(3, kArcs, 1);
  // This is (1 - e^(-kr)) / (kr) - 1. The expm1 call keeps the digits that 1 - e^(-kr) would lose
  // for small kr, and below 1e-9 the first Taylor term -kr/2 replaces a quotient that would be 0/0
  // at r = 0.
  const auto f = [k](double r) {
    return r < 1e-9 ? -k * r / 2 : -std::expm1(-k * r) / (k * r) - 1.0;
  };
  // A central difference of step 1e-6. Close to zero the lower point is clamped to 0, so the
  // divisor shrinks to the width really spanned: at r = 0 it is 1e-6, not 2e-6.
  const auto df = [&](double r) {
    return (f(r + 1e-6) - f(std::max(0.0, r - 1e-6))) / (r < 1e-6 ? r + 1e-6 : 2e-6);
  };
  double* knots = GetKnotsQORMathMarshExternSolElemPWP(e);
  double* coef = GetCoefPolQORMathMarshExternSolElemPWP(e);
  double* shift = GetShiftPolQORMathMarshExternSolElemPWP(e);
  // One more knot than arcs: 201 knots at a spacing of 20 / 200 = 0.1.
  for (int a = 0; a <= kArcs; ++a) knots[a] = kEnd * a / kArcs;
  for (int a = 0; a < kArcs; ++a) {
    const double x0 = knots[a], h = knots[a + 1] - x0;
    const double f0 = f(x0), f1 = f(x0 + h), d0 = df(x0), d1 = df(x0 + h);
    shift[a] = x0;
    coef[4 * a] = f0;
    coef[4 * a + 1] = d0;
    // The four coefficients are in rising powers of r - x0 and match value and slope at both ends
    // of the arc, so neighbouring arcs join smoothly. For r^3 on [0, 1], with f0 = 0, f1 = 1, d0 =
    // 0 and d1 = 3, this line gives 3 - 3 = 0 and the next gives 3 - 2 = 1.
    coef[4 * a + 2] = (3 * (f1 - f0) / h - 2 * d0 - d1) / h;
    coef[4 * a + 3] = (d0 + d1 - 2 * (f1 - f0) / h) / (h * h);
  }
  return e;
}

// The kernels every shape must mesh alike.
enum class KernelCase { Order2, Order3, Element, Asymptotic };

// Returns the code of the kernel setter, so a test can assert on it. The second argument of
// SetKernel is the size of the data divided by range, which makes it follow the scale of the
// samples: a range of 5 gives four times the factor that 20 gives.
int Install(QORMathIsoMeshExtractor& x, KernelCase k, double range) {
  double size = 0.0;
  QORMathPoint centre;
  x.GetSizeAndCenter(size, centre);
  switch (k) {
    case KernelCase::Order2:
      return x.SetKernelOrder(2);
    case KernelCase::Order3:
      return x.SetKernelOrder(3);
    case KernelCase::Element: {
      QORMathMarshExternSolElem* e = AsymptoticLikeElement(std::sqrt(50.0));
      // This reference keeps the element alive across SetKernel. After the Release below it lives
      // on only through a reference held by the extractor, and Run, which comes later, needs it.
      e->AddRef();
      const int code = x.SetKernel(e, size / range, 0.0);
      e->Release();
      return code;
    }
    case KernelCase::Asymptotic:
      return x.SetKernel(nullptr, size / range, 0.0);
  }
  // Reached only for a value outside the enumeration; it is nonzero so that the caller's assertion
  // fails.
  return 1;
}

struct Mesh {
  QORListValQORMathPoint vertices;
  QORRawCollint triangles;
  qortest::MeshTopology topology;
};

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. After a failed read the topology is still computed from whatever the
// lists hold.
Mesh Output(const QORMathIsoMeshExtractor& x) {
  Mesh m;
  EXPECT_EQ(x.GetOutput(m.vertices, m.triangles, 0), 0);
  m.topology = Analyse(m.vertices, m.triangles);
  return m;
}

class IsoShapes : public testing::TestWithParam<KernelCase> {};

// Linear data must be reproduced exactly by each kernel, away from the samples as well: the probes
// reach out to 12 while the samples stay within 10, so extrapolation is tested too.
TEST_P(IsoShapes, LinearDataGiveTheirPlane) {
  Samples s;
  const auto plane = [](const QORMathPoint& p) {
    return 0.3 * p.GetX() - 0.5 * p.GetY() + 0.8 * p.GetZ() + 2.0;
  };
  // Sines of unrelated frequencies scatter the points without a random generator, so a failure
  // repeats with the same data.
  for (int i = 0; i < 60; ++i) {
    const QORMathPoint p(10 * std::sin(1.3 * i), 10 * std::cos(2.1 * i + 0.5),
                         10 * std::sin(0.7 * i + 1.0));
    s.Add(p, plane(p));
  }
  auto x = Make(s);
  ASSERT_EQ(Install(*x, GetParam(), 20.0), 0);
  ASSERT_EQ(x->Run(), 0);
  QORListValQORMathPoint probes;
  for (int i = 0; i < 50; ++i)
    probes.Append(
        QORMathPoint(12 * std::cos(0.9 * i), 12 * std::sin(1.7 * i), 9 * std::cos(0.4 * i)));
  QORRawColldouble values;
  ASSERT_EQ(x->EvalValues(probes, values), 0);
  ASSERT_EQ(values.Size(), probes.Size());
  // The library's lists count from 1, unlike the std::vector members of Samples.
  for (int i = 1; i <= probes.Size(); ++i) EXPECT_NEAR(values[i], plane(probes[i]), 1e-6);

  ASSERT_EQ(x->Extract(2.0), 0);
  const Mesh m = Output(*x);
  // Without this check an empty mesh would pass the loop below unnoticed.
  ASSERT_GT(m.topology.triangles, 0);
  for (const QORMathPoint& v : m.vertices) EXPECT_NEAR(plane(v), 2.0, 1e-6);
}

TEST_P(IsoShapes, SphereIsOneClosedOutwardShell) {
  const double radius = 10.0;
  auto x = Make(qortest::SphereSamples({1, 2, 3}, radius, 400));
  ASSERT_EQ(Install(*x, GetParam(), 5.0), 0);
  ASSERT_EQ(x->Run(), 0);
  ASSERT_EQ(x->Extract(0.0), 0);
  const Mesh m = Output(*x);
  EXPECT_TRUE(m.topology.closed);
  EXPECT_TRUE(m.topology.oriented);
  EXPECT_EQ(m.topology.euler, 2);
  EXPECT_EQ(m.topology.shells, 1);
  // A ratio, so the tolerance is one percent of about 4188.8. The volume is signed, so a shell
  // facing inwards would give about -1 and fail.
  EXPECT_NEAR(m.topology.volume / (4.0 / 3.0 * kPi * radius * radius * radius), 1.0, 0.01);
}

TEST_P(IsoShapes, TorusHasGenusOne) {
  Samples s;
  const double big = 10.0, small = 4.0;
  for (int i = 0; i < 48; ++i)
    for (int j = 0; j < 16; ++j) {
      // For i = 12 and j = 0, ring and normal are both (0, 1, 0), axis is (0, 10, 0) and the
      // surface sample is (0, 14, 0). The sum i + j is even, so its companion is (0, 15, 0) with
      // value -1.
      const double u = 2 * kPi * i / 48, v = 2 * kPi * j / 16;
      const QORMathVector ring(std::cos(u), std::sin(u), 0.0),
          normal = std::cos(v) * ring + QORMathVector(0, 0, std::sin(v));
      const QORMathPoint axis = QORMathPoint() + big * ring;
      s.Add(axis + small * normal, 0.0);
      // Samples of value 0 alone would be met by a field that is zero everywhere. Companions one
      // unit off the surface, +1 inside and -1 outside in a checkerboard, fix the sign and slope
      // without doubling up at each place.
      if ((i + j) % 2)
        s.Add(axis + (small - 1.0) * normal, 1.0);
      else
        s.Add(axis + (small + 1.0) * normal, -1.0);
    }
  auto x = Make(s);
  ASSERT_EQ(Install(*x, GetParam(), 5.0), 0);
  ASSERT_EQ(x->Run(), 0);
  ASSERT_EQ(x->Extract(0.0), 0);
  const Mesh m = Output(*x);
  EXPECT_TRUE(m.topology.closed);
  EXPECT_TRUE(m.topology.oriented);
  // A closed orientable surface of genus g has Euler number 2 - 2g, so 0 means one hole.
  EXPECT_EQ(m.topology.euler, 0);
  EXPECT_GT(m.topology.volume, 0.0);
}

TEST_P(IsoShapes, TwoBodiesGiveTwoShells) {
  // The spheres span x from -18 to -6 and from 6 to 18, so a gap of 12 separates them and any
  // bridge or stray sheet shows up in the shell count.
  Samples s = qortest::SphereSamples({-12, 0, 0}, 6.0, 200);
  const Samples other = qortest::SphereSamples({12, 0, 0}, 6.0, 200);
  for (int i = 0; i < other.Count(); ++i) s.Add(other.points[i], other.values[i]);
  auto x = Make(s);
  ASSERT_EQ(Install(*x, GetParam(), 5.0), 0);
  ASSERT_EQ(x->Run(), 0);
  ASSERT_EQ(x->Extract(0.0), 0);
  const Mesh m = Output(*x);
  EXPECT_TRUE(m.topology.closed);
  EXPECT_EQ(m.topology.shells, 2);
  // Each closed shell contributes at most 2, so a total of 4 over two shells means that both are
  // spheres.
  EXPECT_EQ(m.topology.euler, 4);
}

// The returned text ends the test's name, as in Kernels/IsoShapes.TorusHasGenusOne/Cubic. Gtest
// requires these names to be unique and made of letters, digits or underscores.
std::string KernelName(const testing::TestParamInfo<KernelCase>& info) {
  switch (info.param) {
    case KernelCase::Order2:
      return "MinusR";
    case KernelCase::Order3:
      return "Cubic";
    case KernelCase::Element:
      return "Element";
    case KernelCase::Asymptotic:
      return "Asymptotic";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Kernels, IsoShapes,
                         testing::Values(KernelCase::Order2, KernelCase::Order3,
                                         KernelCase::Element, KernelCase::Asymptotic),
                         KernelName);

TEST(IsoMeshExtractor, BoxCutsAndClosureCaps) {
  const double radius = 10.0;
  auto x = Make(qortest::SphereSamples({0, 0, 0}, radius, 400));
  ASSERT_EQ(x->SetKernelOrder(3), 0);
  // The box ends at z = 0, through the centre of the sphere, so just the lower half is meshed and
  // its rim stays open until a closure mode is set.
  ASSERT_EQ(x->SetBox(QORMathBox({-15, -15, -15}, {15, 15, 0})), 0);
  ASSERT_EQ(x->Run(), 0);
  ASSERT_EQ(x->Extract(0.0), 0);
  Mesh open = Output(*x);
  EXPECT_FALSE(open.topology.closed);
  for (const QORMathPoint& v : open.vertices) EXPECT_LE(v.GetZ(), 1e-12);

  ASSERT_EQ(x->SetClosureMode(-1), 0);  // caps the inside, where F > 0
  ASSERT_EQ(x->Extract(0.0), 0);
  const Mesh capped = Output(*x);
  EXPECT_TRUE(capped.topology.closed);
  EXPECT_TRUE(capped.topology.oriented);
  EXPECT_EQ(capped.topology.euler, 2);
  // Half a ball of radius 10 holds about 2094.4.
  EXPECT_NEAR(capped.topology.volume / (2.0 / 3.0 * kPi * radius * radius * radius), 1.0, 0.01);

  ASSERT_EQ(x->SetClosureMode(1), 0);  // caps the outside, up to the box
  ASSERT_EQ(x->Extract(0.0), 0);
  const Mesh outside = Output(*x);
  EXPECT_TRUE(outside.topology.closed);
  // The triangles still face away from the side where F > 0, which is into the region now
  // enclosed, so the signed volume is negative. Its size is 13500 - 2094.4 = 11405.6, with 135
  // allowed either way.
  EXPECT_NEAR(-outside.topology.volume,
              30.0 * 30.0 * 15.0 - 2.0 / 3.0 * kPi * radius * radius * radius, 0.01 * 30 * 30 * 15);
  EXPECT_EQ(x->SetClosureMode(2), 1);
}

TEST(IsoMeshExtractor, ThicknessMeshesTheShellBetweenTwoLevels) {
  auto x = Make(qortest::SphereSamples({0, 0, 0}, 10.0, 400));
  ASSERT_EQ(x->SetKernelOrder(3), 0);
  ASSERT_EQ(x->SetOptionA(0.5), 0);  // three cells across the shell
  ASSERT_EQ(x->Run(), 0);
  const double levels[2] = {0.75, -0.75};
  ASSERT_EQ(x->ExtractIsoThickness(levels), 0);
  const Mesh m = Output(*x);
  EXPECT_TRUE(m.topology.closed);
  EXPECT_TRUE(m.topology.oriented);
  // The levels 0.75 and -0.75 each give a sphere, one inside the other; both have Euler number 2,
  // hence the 4 below.
  EXPECT_EQ(m.topology.shells, 2);
  EXPECT_EQ(m.topology.euler, 4);
  QORRawColldouble f;
  ASSERT_EQ(x->EvalValues(m.vertices, f), 0);
  // The levels lie 1.5 apart, so that refinement leaves about 1.5e-4, well inside the tolerance
  // here.
  for (double v : f) EXPECT_NEAR(std::abs(v), 0.75, 1e-3);  // refined to 1e-4 of the jump
  EXPECT_GT(m.topology.volume, 0.0);
}

TEST(IsoMeshExtractor, AnisotropyStretchesTheField) {
  // With r^3 and a linear polynomial the fit commutes with affine changes of scale, so
  // the anisotropic field is the isotropic field of the pulled-back points.
  const Samples s = qortest::SphereSamples({1, 0, 0}, 5.0, 120);
  auto x = Make(s);
  ASSERT_EQ(x->SetKernelOrder(3), 0);
  ASSERT_EQ(x->SetAnisotropy(2.0, 0.5, 30.0, -20.0, 10.0, 0.0), 0);
  QORMathTransformation t, inverse;
  // The transformation depends on the anisotropy, so it is read after SetAnisotropy. It is
  // available before Run.
  ASSERT_EQ(x->GetTransformation(t), 0);
  ASSERT_EQ(t.GetInverse(inverse), 0);
  Samples pulled;
  // Only the positions are pulled back; the values stay. The field of x at p must then equal the
  // field of y at inverse * p, which is why the probes below are kept in pairs.
  for (int i = 0; i < s.Count(); ++i) pulled.Add(inverse * s.points[i], s.values[i]);
  auto y = Make(pulled);
  ASSERT_EQ(y->SetKernelOrder(3), 0);
  ASSERT_EQ(x->Run(), 0);
  ASSERT_EQ(y->Run(), 0);
  QORListValQORMathPoint probes, pulledProbes;
  for (int i = 0; i < 30; ++i) {
    const QORMathPoint p(6 * std::cos(1.1 * i), 6 * std::sin(0.7 * i), 6 * std::cos(2.3 * i));
    probes.Append(p), pulledProbes.Append(inverse * p);
  }
  QORRawColldouble fx, fy;
  ASSERT_EQ(x->EvalValues(probes, fx), 0);
  ASSERT_EQ(y->EvalValues(pulledProbes, fy), 0);
  for (int i = 1; i <= fx.Size(); ++i) EXPECT_NEAR(fx[i], fy[i], 1e-6);
  // The point 1 of the data's axis b is stretched by b about the centre.
  double size = 0;
  QORMathPoint centre;
  ASSERT_EQ(x->GetSizeAndCenter(size, centre), 0);
  const QORMathPoint image = t * centre;
  // The stretching and turning take place about the centre, so the centre maps onto itself.
  EXPECT_NEAR(image.DistanceTo(centre), 0.0, 1e-12);
  EXPECT_EQ(x->SetAnisotropy(0.0, 1.0, 0, 0, 0, 0), 1);
  EXPECT_EQ(x->SetAnisotropy(1.0, -1.0, 0, 0, 0, 0), 1);
}

TEST(IsoMeshExtractor, DegenerateDataGiveACodeOrASoundField) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Samples data;
    // The expected return of Run, and below it the number of centres left after coincident points
    // are merged, which stays 0 when Run refuses the data.
    int code;
    int centres;
  };
  Samples one, twice, collinear, coplanar, notFinite, pointNotFinite;
  one.Add({1, 2, 3}, 4.0);
  // Ten points at five places, both copies with the same value, so merging them loses nothing and
  // leaves five centres.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 5; ++j) twice.Add({double(j), double(j * j), 1.0}, double(j));
  for (int j = 0; j < 6; ++j) collinear.Add({double(j), 2.0 * j, -1.0 * j}, double(j % 2));
  for (int j = 0; j < 9; ++j) coplanar.Add({double(j % 3), double(j / 3), 0.0}, double(j % 2));
  notFinite = collinear;
  notFinite.values[2] = nan;
  pointNotFinite = collinear;
  pointNotFinite.points[3].SetY(std::numeric_limits<double>::infinity());
  const Case cases[] = {{"none", Samples{}, 1, 0},
                        {"one point", one, 1, 0},
                        {"coincident", twice, 0, 5},
                        {"collinear", collinear, 0, 6},
                        {"coplanar", coplanar, 0, 9},
                        {"value not finite", notFinite, 1, 0},
                        {"point not finite", pointNotFinite, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int order : {2, 3}) {
      auto x = Make(c.data);
      ASSERT_NE(x, nullptr);
      ASSERT_EQ(x->SetKernelOrder(order), 0);
      EXPECT_EQ(x->Run(), c.code);
      EXPECT_EQ(x->GetResultCount(), c.centres);
      if (c.code != 0) {
        // After a refused Run there is no field, so extraction fails and no function is handed
        // out.
        EXPECT_EQ(x->Extract(0.0), 1);
        EXPECT_EQ(x->GetImplicitFunction(), nullptr);
        continue;
      }
      QORListValQORMathPoint at;
      for (const QORMathPoint& p : c.data.points) at.Append(p);
      // Lies off the line and off the plane of the flat cases, where the data leave the linear
      // part of the field undetermined. No value can be expected there, only a finite one, so the
      // loop below stops before this last entry.
      at.Append({0.5, 0.25, 7.0});
      QORRawColldouble f;
      ASSERT_EQ(x->EvalValues(at, f), 0);
      for (int i = 1; i < at.Size(); ++i) EXPECT_NEAR(f[i], c.data.values[i - 1], 1e-6);
      EXPECT_TRUE(std::isfinite(f[at.Size()]));
    }
  }
}

TEST(IsoMeshExtractor, TooManyCentresAreRefusedBeforeAllocating) {
  Samples s;
  // z grows with i, so no two points coincide and merging cannot bring the count down.
  for (int i = 0; i < 8001; ++i) s.Add({std::cos(i * 1.0), std::sin(i * 1.3), i * 1e-3}, 0.0);
  auto x = Make(s);
  EXPECT_EQ(x->Run(), 1);
}

TEST(IsoMeshExtractor, ExtractNeedsARunAndMayBeEmpty) {
  auto x = Make(qortest::SphereSamples({0, 0, 0}, 10.0, 100));
  EXPECT_EQ(x->Extract(0.0), 1);
  QORListValQORMathPoint v;
  QORRawCollint t;
  EXPECT_EQ(x->GetOutput(v, t, 0), 1);
  ASSERT_EQ(x->Run(), 0);
  // No value comes near this level. An empty mesh counts as success, unlike a missing Run or a
  // level that is not a number.
  ASSERT_EQ(x->Extract(1e6), 0);
  EXPECT_EQ(x->GetOutput(v, t, 0), 0);
  EXPECT_EQ(t.Size(), 0);
  EXPECT_EQ(x->Extract(std::numeric_limits<double>::quiet_NaN()), 1);
}

TEST(IsoMeshExtractor, ImplicitFunctionOutlivesItsExtractor) {
  auto x = Make(qortest::SphereSamples({0, 0, 0}, 10.0, 200));
  ASSERT_EQ(x->Run(), 0);
  ASSERT_EQ(x->Extract(0.0), 0);
  QORHolder<QORMathImplicit3DFunc> f =
      QORHolder<QORMathImplicit3DFunc>::Adopt(x->GetImplicitFunction());
  ASSERT_TRUE(f);
  f->SetName("granite");
  // The mesh and the expected value are taken while the extractor exists, because after the reset
  // the function has to answer from what it holds itself.
  const Mesh m = Output(*x);
  QORRawColldouble expected;
  QORListValQORMathPoint probe;
  probe.Append({1, 2, 3});
  ASSERT_EQ(x->EvalValues(probe, expected), 0);
  x.reset();
  EXPECT_EQ(f->GetName(), "granite");
  EXPECT_DOUBLE_EQ(f->Eval({1, 2, 3}), expected[1]);
  QORListValQORMathPoint v;
  QORRawCollint t;
  ASSERT_EQ(f->GetMesh(v, t), 0);
  EXPECT_EQ(v, m.vertices);
  EXPECT_EQ(t, m.triangles);
}

TEST(IsoMeshExtractor, StoredOptionsAcceptFiniteValues) {
  auto x = Make(qortest::SphereSamples({0, 0, 0}, 10.0, 50));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Negative numbers are accepted here; what these setters refuse is a value that is not finite.
  EXPECT_EQ(x->SetOptionA(-4.0), 0);
  EXPECT_EQ(x->SetOptionB(0.1), 0);
  EXPECT_EQ(x->SetOptionC(-3.0), 0);
  EXPECT_EQ(x->SetThresholdLength(2.0), 0);
  EXPECT_EQ(x->SetOptionB(nan), 1);
  EXPECT_EQ(x->SetThresholdLength(nan), 1);
  EXPECT_EQ(x->SetValueTolerance(0.0), 1);
  EXPECT_EQ(x->SetKernelOrder(4), 1);
  EXPECT_EQ(x->SetKernel(nullptr, 0.0, 0.0), 1);
  x->SetOptionI(7);
  EXPECT_EQ(x->GetOptionI(), 7);
  EXPECT_FALSE(x->IsOptionH());
  // The refused 0.0 above has left the earlier tolerance in place.
  EXPECT_DOUBLE_EQ(x->GetValueTolerance(), 1e-6);
  ASSERT_EQ(x->SetValueTolerance(1e-3), 0);
  EXPECT_DOUBLE_EQ(x->GetValueTolerance(), 1e-3);
}

TEST(MarshExternSolElem, CountsFromZeroAndHoldsItsArcs) {
  EXPECT_EQ(CreateQORMathMarshExternSolElemPWP(-1, 3, 0), nullptr);
  EXPECT_EQ(CreateQORMathMarshExternSolElemPWP(2, 0, 0), nullptr);
  QORMathMarshExternSolElem* e = CreateQORMathMarshExternSolElemPWP(2, 2, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetRefCount(), 0);
  double* k = GetKnotsQORMathMarshExternSolElemPWP(e);
  double* c = GetCoefPolQORMathMarshExternSolElemPWP(e);
  double* s = GetShiftPolQORMathMarshExternSolElemPWP(e);
  k[0] = 0, k[1] = 1, k[2] = 3;
  // (r - 0)^2 on [0, 1]; 1 + 2 (r - 1) on [1, 3]
  c[0] = 0, c[1] = 0, c[2] = 1, c[3] = 1, c[4] = 2, c[5] = 0;
  s[0] = 0, s[1] = 1;
  EXPECT_DOUBLE_EQ(e->Eval(0.5), 0.25);
  EXPECT_DOUBLE_EQ(e->Eval(2.0), 3.0);
  EXPECT_DOUBLE_EQ(e->Eval(10.0), 5.0);  // constant beyond the last knot
  e->SetTypeEnergy(QORMathMarshExternSolElem::TypeEnergyMixed12);
  EXPECT_EQ(e->GetTypeEnergy(), 16);
  e->AddRef();
  EXPECT_EQ(e->Release(), 0);  // deleted: the sanitizers see any later use
}

}  // namespace

namespace {

// Sets many options away from simple values so that a record which drops one is more likely to
// change the mesh. The extractor is returned without a Run, which one record test relies on.
std::unique_ptr<QORMathIsoMeshExtractor> Configured() {
  auto x = Make(qortest::SphereSamples({1, -2, 0.5}, 8.0, 150));
  // The element arrives with no reference taken here, so the extractor's own is the only one.
  EXPECT_EQ(x->SetKernel(AsymptoticLikeElement(5.0), 3.0, 0.0), 0);
  EXPECT_EQ(x->SetAnisotropy(1.5, 0.8, 10, 20, 30, 0.25), 0);
  EXPECT_EQ(x->SetBox(QORMathBox({-12, -12, -10}, {12, 12, 10})), 0);
  EXPECT_EQ(x->SetClosureMode(-1), 0);
  EXPECT_EQ(x->SetOptionA(1.0, 2.0, 3.0), 0);
  EXPECT_EQ(x->SetOptionB(0.1), 0);
  x->SetOptionI(4);
  EXPECT_EQ(x->SetValueTolerance(1e-5), 0);
  return x;
}

TEST(IsoMeshRecord, ReadBackGivesTheSameMesh) {
  auto x = Configured();
  ASSERT_EQ(x->Run(), 0);
  ASSERT_EQ(x->Extract(0.0), 0);
  const Mesh before = Output(*x);
  ASSERT_GT(before.topology.triangles, 0);
  QORMathStream stream;
  ASSERT_EQ(x->Stream(stream, 0), 0);
  std::unique_ptr<QORMathIsoMeshExtractor> y(
      QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(stream));
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->GetOptionI(), 4);
  EXPECT_EQ(y->GetClosureMode(), -1);
  EXPECT_DOUBLE_EQ(y->GetValueTolerance(), 1e-5);
  ASSERT_EQ(y->Extract(0.0), 0);  // the reader fitted again
  const Mesh after = Output(*y);
  // Compared without a tolerance: the second fit starts from the same stored numbers and must
  // repeat the first bit for bit.
  EXPECT_EQ(after.vertices, before.vertices);
  EXPECT_EQ(after.triangles, before.triangles);
}

TEST(IsoMeshRecord, ACutOrForeignRecordGivesNull) {
  auto x = Configured();
  QORMathStream whole;
  ASSERT_EQ(x->Stream(whole, 0), 0);
  const std::vector<std::uint8_t>& bytes = whole.GetBytes();
  // Tries each proper prefix, from no bytes to all but the last, so a read that runs out is tested
  // within each field of the record.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    QORMathStream part(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
    ASSERT_EQ(QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(part), nullptr)
        << "cut at " << cut;
  }
  QORMathStream unrun(bytes);
  std::unique_ptr<QORMathIsoMeshExtractor> y(
      QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(unrun));
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->Extract(0.0), 1);  // it had not run

  QORMathStream foreign;
  foreign.WriteString("QORSomethingElse", "");
  // The version is right, so the tag alone must cause the refusal.
  foreign.WriteShort(QORMathIsoMeshExtractor::kRecordVersion, "");
  EXPECT_EQ(QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(foreign), nullptr);
  std::vector<std::uint8_t> future = bytes;
  future[4 + 23] = 9;  // the version short after the tag's count and 23 letters
  QORMathStream later(future);
  EXPECT_EQ(QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(later), nullptr);
  std::vector<std::uint8_t> huge = bytes;
  // After the four bytes of the tag's length, the 23 letters and the two of the version comes the
  // four-byte point count. Setting its last, highest byte to 0x7f asks for at least 2,130,706,432
  // points, which the reader must refuse by comparing with the bytes left.
  huge[4 + 23 + 2 + 3] = 0x7f;  // a point count far beyond the bytes left
  QORMathStream lying(huge);
  EXPECT_EQ(QORMathIsoMeshExtractor::CreateMathIsoMeshExtractor(lying), nullptr);
}

}  // namespace
