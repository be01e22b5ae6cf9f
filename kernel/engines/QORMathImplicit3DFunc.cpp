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
  oVertices.RemoveAll();
  oTriangles.RemoveAll();
  if (!_Mesh) return 1;
  for (const QORMathPoint& p : _Mesh->vertices) oVertices.Append(p);
  for (const auto& t : _Mesh->triangles)
    for (int v : t) oTriangles.Append(v + 1);
  return 0;
}
