/*
 * Implements a sphere as foreign surface data by passing evaluation on to the Sphere of the test
 * shapes, so both share one set of formulas. The type registers itself during static
 * initialisation, which gives the stream code a creator for blank objects that UnStream then
 * fills. Radius, centre and limits are the whole state, and Stream, UnStream and Clone must each
 * carry all three.
 */
#include "QORTestForeignSphere.h"

#include <cmath>
#include <numbers>

#include "QORTestShapes.h"
#include "system/QORHYXStream.h"

namespace qortest {

QORHYXAttrId ForeignSphereData::_UAID;
QORHYXAttributeDef* ForeignSphereData::_Def = nullptr;

short ForeignSphereData::QORHYXAttrIdSecureInit() {
  // The static local makes the registration run once, however often this is called. The base type
  // goes first because its identifier is passed on as an argument.
  static const short number = [] {
    QORForeignSurfaceData::QORHYXAttrIdSecureInit();
    return _UAID.SecureInit(
        "ForeignSphereData", "QORTests", QORForeignSurfaceData::_UAID, 1,
        [] { return static_cast<QORHYXStreamAttribute*>(new ForeignSphereData()); }, 0, _Def);
  }();
  return number;
}

namespace {
// Must stay below the definition of _UAID: objects in one file are initialised in order of
// definition, and the registration uses that identifier.
const short kRegistered = ForeignSphereData::QORHYXAttrIdSecureInit();
}

ForeignSphereData::ForeignSphereData(double iRadius, QORMathPoint iCentre)
    : _R(iRadius),
      _C(iCentre),
      _Limits({0.0, -std::numbers::pi / 2}, {2 * std::numbers::pi, std::numbers::pi / 2}) {}

void ForeignSphereData::Stream(QORHYXStream& s) const {
  s.WriteDouble(_R);
  for (int k = 0; k < 3; ++k) s.WriteDouble(_C[k]);
  double e[4];
  _Limits.GetExtremities(e[0], e[1], e[2], e[3]);
  s.WriteDouble(e, 4);
}

// Reads in the order in which Stream writes: radius, three coordinates, four limits. A change to
// one needs the same change in the other.
void ForeignSphereData::UnStream(QORHYXStream& s) {
  s.ReadDouble(_R);
  for (int k = 0; k < 3; ++k) s.ReadDouble(_C[k]);
  double e[4] = {0, 0, 1, 1};
  s.ReadDouble(e, 4);
  _Limits = QORSurLimits({e[0], e[1]}, {e[2], e[3]});
}

QORForeignGeometryData* ForeignSphereData::Clone(QORCloneManager&) const {
  auto* copy = new ForeignSphereData(_R, _C);
  // The constructor sets the limits of the full sphere, so limits narrowed by SetLimits have to be
  // copied separately.
  copy->_Limits = _Limits;
  return copy;
}

void ForeignSphereData::Move3D(QORTransfoManager& ioManager) {
  _C = ioManager.GetTransformation() * _C;
}

// The formulas of the sphere of the shapes, about this centre.
namespace {
QORSurfaceFrame Frame(double r, const QORMathPoint& c, const QORSurParam& p) {
  Sphere sphere(r, c);
  QORSurfaceFrame f;
  // Order 3 is requested even for a point, so that one helper fills whatever the evaluators below
  // pick out.
  sphere.EvalFrame(p.GetParamU(), p.GetParamV(), 3, f);
  return f;
}
}  // namespace

void ForeignSphereData::EvalPoint(const QORSurParam& p, QORMathPoint& o) const {
  o = Frame(_R, _C, p).S;
}
void ForeignSphereData::EvalFirstDeriv(const QORSurParam& p, QORMathVector& su,
                                       QORMathVector& sv) const {
  const QORSurfaceFrame f = Frame(_R, _C, p);
  su = f.Su, sv = f.Sv;
}
void ForeignSphereData::EvalSecondDeriv(const QORSurParam& p, QORMathVector& suu,
                                        QORMathVector& suv, QORMathVector& svv) const {
  const QORSurfaceFrame f = Frame(_R, _C, p);
  suu = f.Suu, suv = f.Suv, svv = f.Svv;
}
void ForeignSphereData::EvalThirdDeriv(const QORSurParam& p, QORMathVector& a, QORMathVector& b,
                                       QORMathVector& c, QORMathVector& d) const {
  const QORSurfaceFrame f = Frame(_R, _C, p);
  a = f.Suuu, b = f.Suuv, c = f.Suvv, d = f.Svvv;
}

}  // namespace qortest
