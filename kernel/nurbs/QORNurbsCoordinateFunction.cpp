/*
 * Evaluates NURBS curves and surfaces one coordinate at a time, while computing x, y and z
 * together. Each function asks its shared data for a frame of derivatives and picks its own
 * coordinate from it, so asking the three coordinates in turn at one parameter costs one
 * evaluation. The frame is returned by reference into the cache, and a later call at another
 * parameter overwrites it.
 */
#include "nurbs/QORNurbsCoordinateFunction.h"

#include <algorithm>
#include <cstring>

#include "nurbs/QORNurbsEval.h"

namespace {
constexpr int kLastOrder = qornurbs::kMaxOrder;
}

const double (&QORNurbsCurveData::Frame(double iT, int iOrder) const)[4][3] {
  // A higher cached order also serves lower ones, but the parameter must match exactly, with no
  // tolerance.
  if (lastOrder >= iOrder && lastT == iT) return frame;
  const int order = std::clamp(iOrder, 0, kLastOrder);
  double values[(kLastOrder + 1) * 3];
  qornurbs::EvalCurve(
      knots, 3, rational, iT, order,
      [this](int i, double* h) {
        const double* pole = poles.data() + 4 * i;
        h[0] = pole[0], h[1] = pole[1], h[2] = pole[2];
        if (rational) h[3] = pole[3];
      },
      values);
  for (int k = 0; k <= order; ++k) std::copy_n(values + 3 * k, 3, frame[k]);
  lastT = iT;
  // Rows above this order may still belong to an earlier parameter; lastOrder keeps them from
  // being read.
  lastOrder = order;
  return frame;
}

void QORNurbsCurveFunction::EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const {
  // An order of 5 is clamped to 3, so four values are written.
  const int order = std::clamp(iMaxOrder, 0, kLastOrder);
  const auto& frame = _Data->Frame(iX, order);
  for (int k = 0; k <= order; ++k) oValues[k] = frame[k][_Coordinate];
}

const double (&QORNurbsSurfaceData::Frame(double iU, double iV, int iOrder) const)[10][3] {
  if (lastOrder >= iOrder && lastU == iU && lastV == iV) return frame;
  const int order = std::clamp(iOrder, 0, kLastOrder);
  const int nV = knotsV.GetNumberOfVertices();
  double values[10 * 3];
  qornurbs::EvalSurface(
      knotsU, knotsV, rational, iU, iV, order,
      [this, nV](int i, int j, double* h) {
        // Poles keep a stride of 4 even without weights: with nV = 5, pole (2, 3) starts at 4 · 13
        // = 52.
        const double* pole = poles.data() + 4 * (static_cast<size_t>(i) * nV + j);
        h[0] = pole[0], h[1] = pole[1], h[2] = pole[2];
        if (rational) h[3] = pole[3];
      },
      values);
  // Entries of total order up to 2 number 3 · 4 / 2 = 6; order 3 gives all 10.
  const int count = (order + 1) * (order + 2) / 2;
  for (int k = 0; k < count; ++k) std::copy_n(values + 3 * k, 3, frame[k]);
  lastU = iU;
  lastV = iV;
  lastOrder = order;
  return frame;
}

double QORNurbsSurfaceFunction::Get(double iU, double iV, int iA, int iB) const {
  // For iA = 1, iB = 2 the index is 3 · 4 / 2 + 2 = 8, the entry EvalAllThirdDerivs returns as
  // oUUV's successor, oUVV.
  return _Data->Frame(iU, iV, iA + iB)[qornurbs::FrameIndex(iA, iB)][_Coordinate];
}

void QORNurbsSurfaceFunction::EvalAllThirdDerivs(const double& iX, const double& iY, double& oUUU,
                                                 double& oUUV, double& oUVV, double& oVVV) const {
  const auto& frame = _Data->Frame(iX, iY, 3);
  oUUU = frame[6][_Coordinate];
  oUUV = frame[7][_Coordinate];
  oUVV = frame[8][_Coordinate];
  oVVV = frame[9][_Coordinate];
}

void QORNurbsSurfaceFunction::Eval(const double& iX, const double& iY, int iOption,
                                   double* oValues) const {
  const int order = std::clamp(iOption, 0, kLastOrder);
  const auto& frame = _Data->Frame(iX, iY, order);
  const int count = (order + 1) * (order + 2) / 2;
  for (int k = 0; k < count; ++k) oValues[k] = frame[k][_Coordinate];
}

QORMathFunctionXY* QORNurbsSurfaceFunction::Duplicate() const {
  // The cache is not copied: lastOrder starts at -1, so the first call on the duplicate evaluates
  // afresh.
  auto data = std::make_shared<QORNurbsSurfaceData>();
  data->knotsU = _Data->knotsU;
  data->knotsV = _Data->knotsV;
  data->rational = _Data->rational;
  data->poles = _Data->poles;
  return new QORNurbsSurfaceFunction(std::move(data), _Coordinate);
}

int QORNurbsSurfaceFunction::IsAKindOf(const char* iClassName) const {
  return (iClassName && std::strcmp(iClassName, "QORNurbsSurfaceFunction") == 0) ||
         QORMathFunctionXY::IsAKindOf(iClassName);
}
