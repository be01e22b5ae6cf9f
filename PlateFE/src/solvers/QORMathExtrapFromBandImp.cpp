/*
 * Recomputes the poles of a surface's control net that lie outside the kept bands, and describes
 * the curve that goes with the rebuilt area. The constructor builds a quadratic form of the net's
 * bending energy from the pole counts. Run then copies the surface, flags the kept poles, counts
 * the free corners and goes on to a plate deformation, a linear solve or neither. The flags, the
 * index lists and the case number set during Run drive the later steps, and the boundary query
 * depends on them too, so it belongs after Run. The input surface is borrowed and only read;
 * changes go to the copy.
 */
#include "PlateFE/src/solvers/QORMathExtrapFromBandImp.h"

#include <cmath>
#include <new>

#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathNxNFullSymMatrix.h"
#include "math/QORMathPoint.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
// Each side takes one band at most, so this is both the highest side number and the largest number
// of bands.
constexpr int kMaxBands = 4;
constexpr int kBadSizes = 2;
constexpr int kBadCase = 3;
// The new boundary of one band turns back at this fraction of the range from the far side.
constexpr double kTurnFraction = 0.01;
// The point pulled to the free corner's pole lies at this share of the range from it.
constexpr double kCornerShare = 0.8;
constexpr double kCornerToleranceRatio = 1e-4;
// Both sample counts have to be odd, because the two sides of a corner boundary share the middle
// sample.
constexpr int kFineSamples = 41;
constexpr int kCoarseSamples = 9;
// Parameters of the three points of the row boundary.
constexpr double kRowParams[3] = {0.0, 6.0, 12.0};

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

// Calls iTerm(indices, coefficients, count, weight) for every term of the energy of an
// nU × nV net: each term is weight · |Σ coefficient_k · P(index_k)|², P(i, j) at i·nV + j.
template <class Term>
void ForEachEnergyTerm(int iNbU, int iNbV, double iSecondWeight, Term&& iTerm) {
  // A net that is linear in i and j gives zero for every term. A 3 × 3 net has 3 second
  // differences along U, 3 along V and 4 twists, 10 terms in all. A direction with fewer than
  // three poles has no second differences, because its inner loop never starts.
  const double second[3] = {1.0, -2.0, 1.0};
  const double twist[4] = {1.0, -1.0, -1.0, 1.0};
  for (int j = 0; j < iNbV; ++j)
    for (int i = 1; i + 1 < iNbU; ++i) {
      const int k[3] = {(i - 1) * iNbV + j, i * iNbV + j, (i + 1) * iNbV + j};
      iTerm(k, second, 3, iSecondWeight);
    }
  for (int i = 0; i < iNbU; ++i)
    for (int j = 1; j + 1 < iNbV; ++j) {
      const int k[3] = {i * iNbV + j - 1, i * iNbV + j, i * iNbV + j + 1};
      iTerm(k, second, 3, iSecondWeight);
    }
  // The twist P(i, j) − P(i+1, j) − P(i, j+1) + P(i+1, j+1) is zero when the cell is a
  // parallelogram; the order of k must match the signs in twist. Its weight is fixed at 1, so
  // iSecondWeight sets how much the second differences count against it.
  for (int i = 0; i + 1 < iNbU; ++i)
    for (int j = 0; j + 1 < iNbV; ++j) {
      const int k[4] = {i * iNbV + j, (i + 1) * iNbV + j, i * iNbV + j + 1, (i + 1) * iNbV + j + 1};
      iTerm(k, twist, 4, 1.0);
    }
}

double NetEnergy(const QORMathNurbsBipar& iSurface, double iSecondWeight) {
  const QORMathPoint* poles = iSurface.GetControlPoints();
  double energy = 0.0;
  ForEachEnergyTerm(iSurface.GetNumberOfCPsU(), iSurface.GetNumberOfCPsV(), iSecondWeight,
                    [&](const int* k, const double* c, int n, double w) {
                      // The difference vector of one term: three poles at x = 0, 1, 3 give 0 − 2 +
                      // 3 = 1, which adds w · 1 to the energy.
                      double d[3] = {0.0, 0.0, 0.0};
                      for (int t = 0; t < n; ++t)
                        for (int a = 0; a < 3; ++a) d[a] += c[t] * poles[k[t]][a];
                      energy += w * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    });
  return energy;
}

// The four corners as (i, j) in an nU × nV net, in their numbering 1 to 4.
int CornerIndex(int iCorner, int iNbU, int iNbV) {
  // In a 3 × 4 net the corners 1 to 4 have the indices 0, 3, 8 and 11.
  const int i = iCorner <= 2 ? 0 : iNbU - 1;
  const int j = iCorner % 2 == 1 ? 0 : iNbV - 1;
  return i * iNbV + j;
}

bool AreOpposite(int iSide1, int iSide2) {
  // Odd sides bound U and even sides bound V, so equal parity means 1 with 3 or 2 with 4. A side
  // paired with itself would also pass; AddRowConstraint rules that out by refusing duplicates.
  return iSide1 % 2 == iSide2 % 2;
}
}  // namespace

QORMathExtrapFromBand* CreateExtrapFromBand(QORMathNurbsBipar* iSurface,
                                            QORSoftwareConfiguration* iConfig) {
  if (!iSurface) return nullptr;
  // Only a failed allocation becomes null here; any other exception from the constructor reaches
  // the caller.
  try {
    return new QORMathExtrapFromBandImp(iSurface, iConfig);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

QORMathExtrapFromBandImp::QORMathExtrapFromBandImp(QORMathNurbsBipar* iSurface,
                                                   QORSoftwareConfiguration* iConfig)
    : _Surface(iSurface),
      _FineSampling(GetHYXLevel(iConfig, "Bid") >= QORHYXVersionLevel_ExtendPCCM_Level1) {
  BuildEnergyMatrix();
}

QORMathExtrapFromBandImp::~QORMathExtrapFromBandImp() = default;

// The matrix depends on the pole counts and not on the positions, so it holds for the copy that
// Run works on as well.
void QORMathExtrapFromBandImp::BuildEnergyMatrix() {
  if (!_Surface) {
    staticErrorPtrNULL(QOR_HERE, kNotAvailable);
    return;
  }
  const int nU = _Surface->GetNumberOfCPsU();
  const int nV = _Surface->GetNumberOfCPsV();
  // An empty net leaves _EnergyMatrix null, and Run then refuses to start.
  if (nU * nV <= 0) return;
  _EnergyMatrix = std::make_unique<QORMathNxNFullSymMatrix>(nU * nV);
  double* packed = _EnergyMatrix->GetPackedCoef();
  // A = Σ weight · c cᵀ over the terms, so that xᵀ A x is the energy of x.
  ForEachEnergyTerm(nU, nV, _SecondDifferenceWeight,
                    [&](const int* k, const double* c, int n, double w) {
                      for (int s = 0; s < n; ++s)
                        for (int t = 0; t < n; ++t) {
                          const int r = k[s];
                          const int q = k[t];
                          // Only the lower triangle is stored, with row r starting at r(r + 1)/2.
                          // The loops meet each off-diagonal pair in both orders, and the test r ≥
                          // q keeps one of them. The term P0 − 2·P1 + P2 adds w at (0, 0), −2w at
                          // (1, 0) and 4w at (1, 1), which are slots 0, 1 and 2. Summing this way
                          // relies on coefficients that start at zero.
                          if (r >= q) packed[r * (r + 1) / 2 + q] += w * c[s] * c[t];
                        }
                    });
}

// The row count is stored as given and measured against the net only in MarkBands, so a band that
// is too wide shows up as a status of Run, not here.
int QORMathExtrapFromBandImp::AddRowConstraint(int iSide, int iNbRows) {
  if (iSide < 1 || iSide > kMaxBands)
    return SurfGeoErrorMessg(" IndexRow incorrecte!", kFailure, nullptr, 0);
  if (static_cast<int>(_Bands.size()) >= kMaxBands)
    return SurfGeoErrorMessg(" Trop de contraintes!", kFailure, nullptr, 0);
  // A second band on one side would fix the rows of the larger only, while the plate and
  // the energy solves both ran on nets they do not share.
  for (const Band& band : _Bands)
    if (band.side == iSide) return SurfGeoErrorMessg(" Cote deja contraint!", kFailure, nullptr, 0);
  _Bands.push_back({iSide, iNbRows});
  return kSuccess;
}

int QORMathExtrapFromBandImp::Run() {
  return QORCallInFrame(kFailure, [this] { return RunUnframed(); });
}

int QORMathExtrapFromBandImp::RunUnframed() {
  // _PoleFlags stays filled after GetResult has emptied _Result, so a second run is refused even
  // when the result has already been handed over.
  if (!_Surface || !_EnergyMatrix || _Result || !_PoleFlags.empty())
    return SurfGeoErrorMessg(" ReRun interdit!", kFailure, nullptr, 0);
  // This refusal comes before the copy is made, so the object is still unused: the caller can add
  // another band and call Run again.
  if (_Bands.empty() || (_Bands.size() == 2 && AreOpposite(_Bands[0].side, _Bands[1].side)))
    return SurfGeoErrorMessg(" Missing Case ", kBadSizes, QOR_HERE);
  _Result = std::make_unique<QORDmxNurbsBipar>(*_Surface);

  if (const int status = MarkBands(); status != kSuccess) return status;
  ClassifyCorners();
  // One band of at least one row leaves two corners free, or none if it covers the net; two
  // adjacent ones leave at most one. So no more than one of the two solves runs. With three or
  // four such bands every corner is held and the result is the plain copy.
  if (_Bands.size() == 2)
    if (const int status = SolvePlateAtCorner(); status != kSuccess) return status;
  if (_NbFreeCorners == 2)
    if (const int status = SolveLeastEnergy(); status != kSuccess) return status;
  return kSuccess;
}

int QORMathExtrapFromBandImp::MarkBands() {
  const int size = _EnergyMatrix->GetSize();
  if (size <= 0) return SurfGeoErrorMessg(" Taille alloc <= 0 !", kBadSizes, QOR_HERE);
  const int nU = _Surface->GetNumberOfCPsU();
  const int nV = _Surface->GetNumberOfCPsV();
  // The matrix got its size at construction, while the pole counts are read afresh from the
  // borrowed surface, so a net that has grown since then is refused.
  if (size < nU * nV) return SurfGeoErrorMessg(" ABW !", kNotAvailable, QOR_HERE);
  _PoleFlags.assign(size, 0);
  for (const Band& band : _Bands) {
    // The stored number is the index of the last row kept, counted from the side. With rows = 1 on
    // side 3 of a net with nU = 6, n is 2, first is 4, and the poles with i = 4 and 5 are flagged.
    const int n = band.rows + 1;
    const bool alongU = band.side == 1 || band.side == 3;  // the band holds rows of constant i
    const int extent = alongU ? nU : nV;
    if (n < 0 || n > extent) return SurfGeoErrorMessg(" ABW !", kNotAvailable, QOR_HERE);
    const int first = band.side <= 2 ? 0 : extent - n;
    for (int r = first; r < first + n; ++r)
      for (int t = 0; t < (alongU ? nV : nU); ++t) _PoleFlags[alongU ? r * nV + t : t * nV + r] = 1;
  }
  return kSuccess;
}

void QORMathExtrapFromBandImp::ClassifyCorners() {
  const int nU = _Surface->GetNumberOfCPsU();
  const int nV = _Surface->GetNumberOfCPsV();
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  _Surface->GetLimitsU(u0, u1);
  _Surface->GetLimitsV(v0, v1);
  const double towards = kCornerShare;
  const double away = 1.0 - kCornerShare;

  int lastFree = 0;
  _NbFreeCorners = 0;
  for (int corner = 1; corner <= 4; ++corner) {
    if (_PoleFlags[CornerIndex(corner, nU, nV)]) continue;
    ++_NbFreeCorners;
    lastFree = corner;
    const bool lowU = corner <= 2;
    const bool lowV = corner % 2 == 1;
    // The point lies inside the domain, near the corner: with both ranges 0 to 10, corner 4 gives
    // (8, 8) and corner 1 gives (2, 2).
    _CornerParams[0] = lowU ? towards * u0 + away * u1 : away * u0 + towards * u1;
    _CornerParams[1] = lowV ? towards * v0 + away * v1 : away * v0 + towards * v1;
  }

  if (_NbFreeCorners == 1) {
    // _Case is a corner number when one corner is free and the first band's side number otherwise.
    // GetBoundaryData uses _NbFreeCorners to choose the table it indexes.
    _Case = lastFree;
    const int k = CornerIndex(lastFree, nU, nV);
    _Surface->GetControlPoints()[k].GetCoord(_CornerPole);
    _PoleFlags[k] = 1;
  } else {
    _Case = _Bands.front().side;
  }
  // An even count has two middle rows and an odd count one: nV = 6 holds j = 2 and 3, nV = 5 holds
  // only j = 2. These flags must come after the corners are counted, since on a net two poles wide
  // they would cover the free corners.
  if (_NbFreeCorners == 2) {
    // The middle column(s) and row(s) hold the shape of the net between the free corners.
    for (int j = nV / 2 - (nV % 2 == 0 ? 1 : 0); j <= nV / 2 && j < nV; ++j)
      for (int i = 0; i < nU; ++i) _PoleFlags[i * nV + j] = 1;
    for (int i = nU / 2 - (nU % 2 == 0 ? 1 : 0); i <= nU / 2 && i < nU; ++i)
      for (int j = 0; j < nV; ++j) _PoleFlags[i * nV + j] = 1;
  } else if (_NbFreeCorners != 1) {
    for (int corner = 1; corner <= 4; ++corner) _PoleFlags[CornerIndex(corner, nU, nV)] = 1;
  }

  // Each pole lands in exactly one list, in ascending order. Entry r of _FreePoles is unknown r of
  // the linear system in SolveLeastEnergy.
  _FixedPoles.clear();
  _FreePoles.clear();
  for (int k = 0; k < static_cast<int>(_PoleFlags.size()); ++k)
    (_PoleFlags[k] ? _FixedPoles : _FreePoles).push_back(k);
}

int QORMathExtrapFromBandImp::SolvePlateAtCorner() {
  double at[3] = {0.0, 0.0, 0.0};
  // The constraint is a displacement, the old corner pole minus the copy's point at _CornerParams.
  // A point at (1, 0, 0) and a pole at (4, 4, 0) give (3, 4, 0), of length 5, and so a tolerance
  // of 0.0005.
  _Result->Eval(_CornerParams[0], _CornerParams[1], 0, at);
  const QORMathVector target(_CornerPole[0] - at[0], _CornerPole[1] - at[1],
                             _CornerPole[2] - at[2]);
  const double tolerance = kCornerToleranceRatio * target.Norm();

  std::unique_ptr<QORMathPlateFE> plate(CreatePlateFE(5, 5, 3));
  if (!plate) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // Rows kept at each border, in the plate's order U-start, U-end, V-start, V-end.
  int fixed[4] = {0, 0, 0, 0};
  for (const Band& band : _Bands) {
    // Maps a side number to its place in fixed; entry 0 is padding because sides start at 1. Side
    // 2 with rows = 1 and side 3 with rows = 0 give {0, 1, 2, 0}.
    const int entry[5] = {0, 0, 2, 1, 3};
    fixed[entry[band.side]] = band.rows + 1;
  }
  plate->SetSurface(_Result.get(), 1.0, 50.0);
  plate->SetFixedBoundaries(fixed);
  // The tolerance is declared outside this block, so the address passed on stays valid while the
  // plate runs.
  if (QORIMathPlatePPCArray* array = CreatePPCArray(1)) {
    array->SetPinpointConstraint(
        0, QORMathPlatePinpointConstraint(QORMathPoint2D(_CornerParams[0], _CornerParams[1]),
                                          target, 0, 0));
    plate->AddPinpointConstraints(array, &tolerance, 0);
    array->Release();
  }
  plate->SetDefineInit(1);
  plate->SetIterationsOfSteps(3, 0, 0, 0);
  plate->SetCodeLevel(8);
  plate->Run();  // a failed solve leaves the copy as the result
  plate->Dump(1);
  QORMathNurbsBipar* solved = nullptr;
  // The plate was given the copy held by _Result, so that copy is replaced only after the run, and
  // only by a non-null surface, which _Result then owns.
  plate->GetResultSurface(solved);
  if (solved) _Result.reset(solved);
  return kSuccess;
}

// Minimising xᵀ A x with the fixed poles held gives Aff · xF = −AfK · xK, solved for three
// coordinates with one factorisation. A alone is singular, because nets linear in i and j cost
// nothing; the held poles are what can make Aff solvable. Poles are written only after the solve
// has succeeded, so a failure leaves the copy unchanged.
int QORMathExtrapFromBandImp::SolveLeastEnergy() {
  const int nF = static_cast<int>(_FreePoles.size());
  const int nK = static_cast<int>(_FixedPoles.size());
  if (nF == 0) return kSuccess;
  const QORMathNxNFullSymMatrix& A = *_EnergyMatrix;

  QORMathNxNFullSymMatrix Aff(nF);
  for (int r = 0; r < nF; ++r)
    for (int c = 0; c <= r; ++c) Aff.SetValue(r, c, A.GetValue(_FreePoles[r], _FreePoles[c]));
  if (Aff.Factorize() != 0)
    return SurfGeoErrorMessg(" Factorisation impossible ", kFailure, QOR_HERE);

  QORMathPoint* poles = _Result->GetControlPoints();
  // One block of nF values per coordinate: with nF = 4, the y value of unknown 2 sits at 1 · 4 + 2
  // = 6. Solve replaces the right-hand sides with the solution in place.
  std::vector<double> rhs(3 * static_cast<std::size_t>(nF), 0.0);
  for (int r = 0; r < nF; ++r)
    for (int c = 0; c < nK; ++c) {
      // The free index can be smaller or larger than the fixed one, so this lookup needs both
      // orders of row and column to work. Poles that share no energy term have a zero entry and
      // are skipped.
      const double a = A.GetValue(_FreePoles[r], _FixedPoles[c]);
      if (a == 0.0) continue;
      const QORMathPoint& p = poles[_FixedPoles[c]];
      for (int x = 0; x < 3; ++x) rhs[x * nF + r] -= a * p[x];
    }
  double* columns[3] = {rhs.data(), rhs.data() + nF, rhs.data() + 2 * nF};
  if (Aff.Solve(3, columns) != 0)
    return SurfGeoErrorMessg(" Factorisation impossible ", kFailure, QOR_HERE);
  for (int r = 0; r < nF; ++r)
    poles[_FreePoles[r]].SetCoord(columns[0][r], columns[1][r], columns[2][r]);
  return kSuccess;
}

double QORMathExtrapFromBandImp::GetEnergy(unsigned char iResult) {
  // Once GetResult has handed the net over, the result's energy reads 0.0, so it has to be asked
  // for first.
  const QORMathNurbsBipar* net = iResult ? _Result.get() : _Surface;
  return net ? NetEnergy(*net, _SecondDifferenceWeight) : 0.0;
}

QORMathNurbsBipar* QORMathExtrapFromBandImp::GetResult() {
  return _Result.release();
}

int QORMathExtrapFromBandImp::GetCornerPoint(QORMathPoint& oPoint) {
  oPoint.SetCoord(_CornerPole);
  return kSuccess;
}

int QORMathExtrapFromBandImp::GetBoundaryData(QORMathSetOfPointsND*& oA, QORMathSetOfPointsND*& oB,
                                              QORMathSetOfPointsND*& oG, QORMathSetOfPointsND*& oD,
                                              double*& oParams, int* oSides) {
  // The outputs are cleared before any check, so a refused call leaves null pointers; in the row
  // case oD simply stays null.
  oA = oB = oG = oD = nullptr;
  oParams = nullptr;
  if (!_Surface || !oSides) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  if (_Case < 1 || _Case > 4) {
    Trace() << " Invalide Case Number :" << _Case << QORendl;
    return SurfGeoErrorMessg(_NbFreeCorners == 2 ? " Missing Row " : " Missing Corner Type ",
                             kBadCase, QOR_HERE);
  }
  // oSides needs room for three codes in the row case and two in the corner case.
  return _NbFreeCorners == 2 ? RowBoundary(oA, oB, oG, oParams, oSides)
                             : CornerBoundary(oA, oB, oG, oD, oParams, oSides);
}

// One band: a U-turn from one end of the band's side to the other, through a point near
// the opposite side.
int QORMathExtrapFromBandImp::RowBoundary(QORMathSetOfPointsND*& oA, QORMathSetOfPointsND*& oB,
                                          QORMathSetOfPointsND*& oG, double*& oParams,
                                          int* oSides) const {
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  _Surface->GetLimitsU(u0, u1);
  _Surface->GetLimitsV(v0, v1);
  const double du = u1 - u0, dv = v1 - v0;
  const double um = 0.5 * (u0 + u1), vm = 0.5 * (v0 + v1);
  struct Row {
    double a[3][2];
    double b[3][2];
    int sides[3];
  };
  // Indexed by the band's side. For side 1 with both ranges 0 to 1, the path leaves (0, 0) along
  // +u, passes (0.99, 0.5) along +v and returns to (0, 1) along −u. Its codes 2, 3, −4 say that
  // the last piece runs against side 4.
  const Row rows[4] = {
      {{{u0, v0}, {u1 - kTurnFraction * du, vm}, {u0, v1}}, {{1, 0}, {0, 1}, {-1, 0}}, {2, 3, -4}},
      {{{u0, v0}, {um, v1 - kTurnFraction * dv}, {u1, v0}}, {{0, 1}, {1, 0}, {0, -1}}, {1, 4, -3}},
      {{{u1, v0}, {u0 + kTurnFraction * du, vm}, {u1, v1}}, {{-1, 0}, {0, 1}, {1, 0}}, {-2, 1, 4}},
      {{{u0, v1}, {um, v0 + kTurnFraction * dv}, {u1, v1}}, {{0, -1}, {1, 0}, {0, 1}}, {-1, 2, 3}}};
  const Row& row = rows[_Case - 1];
  auto a = std::make_unique<QORMathSetOfPointsND>(2, 3);
  auto b = std::make_unique<QORMathSetOfPointsND>(2, 3);
  auto g = std::make_unique<QORMathSetOfPointsND>(2, 3);
  auto params = std::make_unique<double[]>(3);
  for (int k = 0; k < 3; ++k) {
    a->SetCoordAtPoint(k, 0, row.a[k][0]);
    a->SetCoordAtPoint(k, 1, row.a[k][1]);
    b->SetCoordAtPoint(k, 0, row.b[k][0]);
    b->SetCoordAtPoint(k, 1, row.b[k][1]);
    params[k] = kRowParams[k];
    oSides[k] = row.sides[k];
  }
  oA = a.release();
  oB = b.release();
  oG = g.release();
  oParams = params.release();
  return kSuccess;
}

// One free corner: the path along the two sides that meet at it, sampled on the input.
int QORMathExtrapFromBandImp::CornerBoundary(QORMathSetOfPointsND*& oA, QORMathSetOfPointsND*& oB,
                                             QORMathSetOfPointsND*& oG, QORMathSetOfPointsND*& oD,
                                             double*& oParams, int* oSides) const {
  const int m = _FineSampling ? kFineSamples : kCoarseSamples;
  if (m < 1) return SurfGeoErrorMessg("bad sample numder", kMissingTable, QOR_HERE);
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  _Surface->GetLimitsU(u0, u1);
  _Surface->GetLimitsV(v0, v1);
  struct Corner {
    double first[2], last[2];
    double firstDir[2], lastDir[2];
    int sides[2];
  };
  // Indexed by the free corner, which is where the two pieces meet. For corner 1 the path starts
  // at (u1, v0), runs against side 2 to (u0, v0), then along side 1 to (u0, v1), hence the codes
  // −2 and 1.
  const Corner corners[4] = {{{u1, v0}, {u0, v1}, {-1, 0}, {0, 1}, {-2, 1}},
                             {{u0, v0}, {u1, v1}, {0, 1}, {1, 0}, {1, 4}},
                             {{u0, v0}, {u1, v1}, {1, 0}, {0, 1}, {2, 3}},
                             {{u0, v1}, {u1, v0}, {1, 0}, {0, -1}, {4, -3}}};
  const Corner& corner = corners[_Case - 1];
  // The sets stay owned here until both sides are sampled, so a failing SampleSide frees them and
  // the outputs remain null.
  auto a = std::make_unique<QORMathSetOfPointsND>(2, m);
  auto b = std::make_unique<QORMathSetOfPointsND>(2, m);
  auto g = std::make_unique<QORMathSetOfPointsND>(2, m);
  auto d = std::make_unique<QORMathSetOfPointsND>(3, m);
  auto params = std::make_unique<double[]>(m);
  for (int c = 0; c < 2; ++c) {
    a->SetCoordAtPoint(0, c, corner.first[c]);
    a->SetCoordAtPoint(m - 1, c, corner.last[c]);
    b->SetCoordAtPoint(0, c, corner.firstDir[c]);
    b->SetCoordAtPoint(m - 1, c, corner.lastDir[c]);
  }
  // Each side gets h points and the corner belongs to both: m = 9 gives h = 5, with indices 0 to 4
  // and 4 to 8. An even m would leave the last index without a sample.
  const int h = (m - 1) / 2 + 1;
  // The parameter grows evenly over the whole path, whatever the lengths of the two sides. With
  // ranges of 3 and 1 and m = 9 the step is 4 / 8 = 0.5, so the corner gets 2 and the end 4.
  const double step = (u1 - u0 + v1 - v0) / (2 * h - 2);
  for (int half = 0; half < 2; ++half)
    if (const int status =
            SampleSide(corner.sides[half], h, half * ((m - 1) / 2), *d, params.get(), step);
        status != kSuccess)
      return status;
  oSides[0] = corner.sides[0];
  oSides[1] = corner.sides[1];
  oA = a.release();
  oB = b.release();
  oG = g.release();
  oD = d.release();
  oParams = params.release();
  return kSuccess;
}

// Samples iCount points of the input along side |iSide| (against it when negative) into
// ioD from index iFirst, with the parameter g · iStep of global index g.
int QORMathExtrapFromBandImp::SampleSide(int iSide, int iCount, int iFirst,
                                         QORMathSetOfPointsND& ioD, double* ioParams,
                                         double iStep) const {
  const int side = std::abs(iSide);
  if (side < 1 || side > 4) return SurfGeoErrorMessg(" Missing Corner Type ", kBadCase, QOR_HERE);
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  _Surface->GetLimitsU(u0, u1);
  _Surface->GetLimitsV(v0, v1);
  const bool runsInV = side == 1 || side == 3;
  const double fixedValue = side == 1 ? u0 : side == 2 ? v0 : side == 3 ? u1 : v1;
  const double low = runsInV ? v0 : u0;
  const double high = runsInV ? v1 : u1;
  const double start = iSide > 0 ? low : high;
  // The count must be at least 2, as it is divided by iCount − 1. Side −3 with v from 0 to 1 and 5
  // points starts at v = 1 and steps by −0.25 down to 0, with u held at u1.
  const double delta = (iSide > 0 ? 1.0 : -1.0) * (high - low) / (iCount - 1);
  for (int k = 0; k < iCount; ++k) {
    const double t = start + k * delta;
    const double u = runsInV ? fixedValue : t;
    const double v = runsInV ? t : fixedValue;
    double at[3] = {0.0, 0.0, 0.0};
    _Surface->Eval(u, v, 0, at);
    // Using the global index gives the shared corner sample the same parameter from both calls, so
    // the second write does not change it.
    const int g = iFirst + k;
    ioD.SetPoint(g, QORMathPoint(at[0], at[1], at[2]));
    ioParams[g] = g * iStep;
  }
  return kSuccess;
}
