#pragma once
#include <memory>

#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"
#include "system/QORList.h"

class QORMathIsoField;
struct QORMathIsoMesh;

/// An implicit field fitted by an iso-mesh extractor, with the last mesh extracted from
/// it. Counted: it outlives the extractor that made it.
class QOR_KERNEL_API QORMathImplicit3DFunc : public QORBaseUnknown {
 public:
  /// Made by the extractor; the count starts at 1.
  QORMathImplicit3DFunc(std::shared_ptr<const QORMathIsoField> iField,
                        std::shared_ptr<const QORMathIsoMesh> iMesh);

  /// F at a point of model space.
  double Eval(const QORMathPoint& iPoint) const;
  /// The last mesh extracted from this field: vertices and 1-based vertex indices, three
  /// per triangle. 0; 1 when nothing was extracted.
  int GetMesh(QORListValQORMathPoint& oVertices, QORRawCollint& oTriangles) const;

  void SetName(const QORUnicodeString& iName) { _Name = iName; }
  const QORUnicodeString& GetName() const noexcept { return _Name; }

  const char* IsA() const override { return "QORMathImplicit3DFunc"; }

  /// Replaces the mesh (the extractor's last extraction).
  void SetMesh(std::shared_ptr<const QORMathIsoMesh> iMesh) { _Mesh = std::move(iMesh); }

 protected:
  ~QORMathImplicit3DFunc() override;

 private:
  std::shared_ptr<const QORMathIsoField> _Field;
  std::shared_ptr<const QORMathIsoMesh> _Mesh;
  QORUnicodeString _Name;
};
