#pragma once
#include "system/QORList.h"

class QORSingleVarBB;

/// The local relaxation of a plate system: the poles around the parameters where
/// constraints are violated are re-solved with the others fixed. The containers register
/// those parameters, in solver parameters, as they find them.
class QORPlateFELocalRelax {
 public:
  /// The bases of the current system (not owned) and the initial capacity of the lists.
  QORPlateFELocalRelax(QORSingleVarBB* iU, QORSingleVarBB* iV, int iSize);

  /// Registers iUV[0], iUV[1]; the same parameter may be registered several times.
  /// @return 0.
  int AddUV(const double iUV[2]);

  const QORRawColldouble& GetListU() const noexcept { return _ListU; }
  const QORRawColldouble& GetListV() const noexcept { return _ListV; }

 private:
  QORSingleVarBB* _Ubb = nullptr;
  QORSingleVarBB* _Vbb = nullptr;
  QORRawColldouble _ListU;
  QORRawColldouble _ListV;
};
