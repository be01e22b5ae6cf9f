/*
 * Pairs a fitted field with a mesh behind one counted object: evaluation goes straight to the
 * shared field, while mesh output converts whichever mesh is held at the time of the call into the
 * caller's lists.
 */
#include "engines/QORMathImplicit3DFunc.h"

#include "engines/QORMathIsoField.h"
#include "engines/QORMathIsoMesher.h"

QORMathImplicit3DFunc::QORMathImplicit3DFunc(std::shared_ptr<const QORMathIsoField> iField,
                                             std::shared_ptr<const QORMathIsoMesh> iMesh)
    : _Field(std::move(iField)), _Mesh(std::move(iMesh)) {}

QORMathImplicit3DFunc::~QORMathImplicit3DFunc() = default;

double QORMathImplicit3DFunc::Eval(const QORMathPoint& iPoint) const {
  return _Field->Eval(iPoint);
}

int QORMathImplicit3DFunc::GetMesh(QORListValQORMathPoint& oVertices,
                                   QORRawCollint& oTriangles) const {
  return QORMathIsoMeshOutput(_Mesh.get(), oVertices, oTriangles);
}
