/*
 * Copies geometry objects one by one and remembers which copy belongs to which original. Add
 * collects the sources, Run passes each to the virtual Copy with surfaces ahead of the rest, and
 * ReadImage looks up the result afterwards. Copy tests the dynamic type and rebuilds the object
 * through MakeIn; curves on surfaces ask ImageOrSelf for their support, which is why the order in
 * Run matters. The transformation manager overrides Copy to move the geometry and hands the types
 * it does not test to the base version.
 */
#include "geometry/QORCloneManager.h"

#include <algorithm>

#include "geometry/QORForeignSurface.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORPoint.h"
#include "geometry/QORSweepSurface.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {

// With a factory the object is made through Create; without one it comes from plain new and
// belongs to whoever receives the pointer.
template <class T, class... Args>
T* MakeIn(QORGeoFactory* f, Args&&... args) {
  return f ? f->Create<T>(std::forward<Args>(args)...) : new T(std::forward<Args>(args)...);
}

}  // namespace

QORCloneManager::QORCloneManager(QORGeoFactory* iFactory, int, QORSoftwareConfiguration*)
    : _Factory(iFactory) {}

QORCloneManager::~QORCloneManager() = default;

// Null and repeated objects are dropped, so an object added twice gets one image. The search is
// linear, which makes adding n objects cost about n²/2 comparisons.
void QORCloneManager::Add(QORGeoObject* iObject) {
  if (iObject && std::find(_Objects.begin(), _Objects.end(), iObject) == _Objects.end())
    _Objects.push_back(iObject);
}

// Falls back to iObject both when it was not added and when its copy failed, since a failed copy
// is stored as a null image. A curve can therefore end up on the original support.
QORGeoObject* QORCloneManager::ImageOrSelf(QORGeoObject* iObject) const {
  const auto it = _Images.find(iObject);
  return it != _Images.end() && it->second ? it->second : iObject;
}

int QORCloneManager::Run() {
  // Surfaces first, so that the curves on them find their images.
  std::vector<QORGeoObject*> order = _Objects;
  // The partition works on a local list and keeps the relative order inside both groups: curve A,
  // surface S, curve B become S, A, B.
  std::stable_partition(order.begin(), order.end(),
                        [](QORGeoObject* o) { return o->IsAKindOf("QORSurface") != 0; });
  int status = kSuccess;
  for (QORGeoObject* object : order) {
    QORGeoObject* image = nullptr;
    // One failure does not stop the others: a QORError becomes a null image and the loop goes on.
    // Exceptions of other types leave Run at once, with the later objects still uncopied.
    try {
      image = Copy(*object);
    } catch (const QORError&) {
      image = nullptr;
    }
    // The entry is written even for a null image. Running again copies every object anew and
    // replaces the earlier entries.
    _Images[object] = image;
    if (!image) status = kFailure;
  }
  return status;
}

QORGeoObject* QORCloneManager::ReadImage(const QORGeoObject* iObject) const {
  const auto it = _Images.find(iObject);
  return it == _Images.end() ? nullptr : it->second;
}

// The order of the tests matters: the first type that matches decides how the object is rebuilt,
// so specific types must stay ahead of the general ones they derive from. The result is not
// entered in the image map here; Run does that, for the added objects only.
QORGeoObject* QORCloneManager::Copy(const QORGeoObject& iObject) {
  if (const auto* sweep = dynamic_cast<const QORSweepSurface*>(&iObject)) {
    // Over the image of its NURBS surface, copied or moved as this manager does.
    auto* form = static_cast<QORNurbsSurface*>(Copy(*sweep->GetNurbsSurface()));
    // form comes from the virtual Copy, so under a transformation manager it is already moved when
    // the sweep is built over it. It is not recorded as an image: if the inner NURBS surface was
    // added too, that one gets a separate copy.
    QORSweepSurface* copy = MakeIn<QORSweepSurface>(_Factory, form);
    if (!_Factory) form->Release();  // without a factory the sweep alone holds it
    copy->SetLimits(sweep->GetLimits());
    return copy;
  }
  if (const auto* s = dynamic_cast<const QORNurbsSurface*>(&iObject)) {
    QORNurbsSurface* copy = MakeIn<QORNurbsSurface>(_Factory, s->GetForm());
    copy->SetLimits(s->GetLimits());
    return copy;
  }
  if (const auto* p = dynamic_cast<const QORPlane*>(&iObject))
    return MakeIn<QORPlane>(_Factory, p->GetOrigin(), p->GetFirstDirection(),
                            p->GetSecondDirection(), p->GetLimits());
  if (const auto* f = dynamic_cast<const QORForeignSurface*>(&iObject)) {
    std::unique_ptr<QORForeignGeometryData> data(f->GetData()->Clone(*this));
    // Clone may give null or data of another kind; both fail this cast, and the unique_ptr then
    // deletes whatever was cloned.
    if (!dynamic_cast<QORForeignSurfaceData*>(data.get())) return nullptr;
    // Ownership passes from the base-typed pointer to one of the derived type. The release comes
    // after the check, so the early return above cannot leak the clone.
    auto* surfaceData = static_cast<QORForeignSurfaceData*>(data.release());
    return MakeIn<QORForeignSurface>(_Factory, std::unique_ptr<QORForeignSurfaceData>(surfaceData));
  }
  if (const auto* l = dynamic_cast<const QORPLine*>(&iObject)) {
    auto* support = static_cast<QORSurface*>(ImageOrSelf(l->GetSupport()));
    return MakeIn<QORPLine>(_Factory, support, l->GetStartUV(), l->GetEndUV(), l->GetLimits());
  }
  if (const auto* n = dynamic_cast<const QORPNurbs*>(&iObject)) {
    auto* support = static_cast<QORSurface*>(ImageOrSelf(n->GetSupport()));
    QORPNurbs* copy = MakeIn<QORPNurbs>(_Factory, support, n->GetForm());
    copy->SetLimits(n->GetLimits());
    return copy;
  }
  // Reached only by curves in (u, v) that are neither QORPLine nor QORPNurbs, as those have
  // returned above. CopyOn is not given the factory, so its result is handed over through Adopt; a
  // null result is passed on and makes Run report a failure.
  if (const auto* other = dynamic_cast<const QORPCurve*>(&iObject)) {
    QORPCurve* copy = other->CopyOn(static_cast<QORSurface*>(ImageOrSelf(other->GetSupport())));
    return copy && _Factory ? _Factory->Adopt(copy) : copy;
  }
  if (const auto* c = dynamic_cast<const QORNurbsCurve*>(&iObject)) {
    QORNurbsCurve* copy = MakeIn<QORNurbsCurve>(_Factory, c->GetForm());
    copy->SetLimits(c->GetLimits());
    return copy;
  }
  if (const auto* line = dynamic_cast<const QORLine*>(&iObject))
    return MakeIn<QORLine>(_Factory, line->GetOrigin(), line->GetEnd(), line->GetLimits());
  if (const auto* point = dynamic_cast<const QORPoint*>(&iObject)) {
    // A point on a surface is also a QORPoint, so without this test it would be copied from its
    // coordinates alone and lose its surface.
    if (dynamic_cast<const QORPointOnSurface*>(point)) return nullptr;
    return MakeIn<QORPoint>(_Factory, point->GetCoordinates());
  }
  return nullptr;
}

QORTransfoManager::QORTransfoManager(const QORMathTransformation& iTransformation, int,
                                     QORGeoFactory* iFactory)
    : QORCloneManager(iFactory, 1), _Transformation(iTransformation) {}

// Tests only the types whose coordinates must be transformed. Limits are carried over unchanged,
// because moving the geometry does not alter its parameters.
QORGeoObject* QORTransfoManager::Copy(const QORGeoObject& iObject) {
  const QORMathTransformation& m = _Transformation;
  if (const auto* s = dynamic_cast<const QORNurbsSurface*>(&iObject)) {
    QORDmxNurbsBipar form(s->GetForm());
    // The control points are walked as one flat array, so their U and V order is irrelevant: a 4
    // by 3 net is simply 12 points.
    const int count = form.GetNumberOfCPsU() * form.GetNumberOfCPsV();
    for (int k = 0; k < count; ++k) form.GetControlPoints()[k] = m * form.GetControlPoints()[k];
    QORNurbsSurface* copy = MakeIn<QORNurbsSurface>(_Factory, form);
    copy->SetLimits(s->GetLimits());
    return copy;
  }
  if (const auto* p = dynamic_cast<const QORPlane*>(&iObject))
    return MakeIn<QORPlane>(_Factory, m * p->GetOrigin(), m * p->GetFirstDirection(),
                            m * p->GetSecondDirection(), p->GetLimits());
  if (const auto* f = dynamic_cast<const QORForeignSurface*>(&iObject)) {
    std::unique_ptr<QORForeignGeometryData> data(f->GetData()->Clone(*this));
    if (!dynamic_cast<QORForeignSurfaceData*>(data.get())) return nullptr;
    auto* surfaceData = static_cast<QORForeignSurfaceData*>(data.release());
    // The move comes before the surface is built, because the constructor reads its limits from
    // the data it receives.
    surfaceData->Move3D(*this);
    return MakeIn<QORForeignSurface>(_Factory, std::unique_ptr<QORForeignSurfaceData>(surfaceData));
  }
  if (const auto* c = dynamic_cast<const QORNurbsCurve*>(&iObject)) {
    QORDmxNurbsMultiForm form(c->GetForm());
    double* poles = form.GetControlPoints();
    for (int k = 0; k < form.GetNumberOfControlPoints(); ++k) {
      // The poles are packed as x, y, z triples, so pole 2 occupies entries 6 to 8. The moved
      // point is complete before GetCoord overwrites the same three entries.
      const QORMathPoint moved = m * QORMathPoint(poles[3 * k], poles[3 * k + 1], poles[3 * k + 2]);
      moved.GetCoord(&poles[3 * k]);
    }
    QORNurbsCurve* copy = MakeIn<QORNurbsCurve>(_Factory, form);
    copy->SetLimits(c->GetLimits());
    return copy;
  }
  if (const auto* line = dynamic_cast<const QORLine*>(&iObject))
    return MakeIn<QORLine>(_Factory, m * line->GetOrigin(), m * line->GetEnd(), line->GetLimits());
  if (const auto* point = dynamic_cast<const QORPoint*>(&iObject)) {
    if (dynamic_cast<const QORPointOnSurface*>(point)) return nullptr;
    return MakeIn<QORPoint>(_Factory, m * point->GetCoordinates());
  }
  // Curves on surfaces keep their (u, v) on the moved support.
  return QORCloneManager::Copy(iObject);
}
