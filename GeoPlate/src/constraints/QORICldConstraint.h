#pragma once
// The gatherer of the arrays of a cloud of points or of one imposed point, which loads
// them into a plate solver.
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "system/QORList.h"

class QORICldContact;
class QORICldLocation;
class QORMathPlateFE;
class QORMathPlateSolver;

/// Points count from 0. Arrays handed to AddPPCArray and AddLSCArray are taken over
/// (no AddRef) and released by ResetLoadedArrays. Results: 0 success, 1 failure.
class QORICldConstraint {
 public:
  using PPCList = QORList<QORIMathPlatePPCArray*>;
  virtual ~QORICldConstraint() = default;
  virtual short SetLocation(QORICldLocation* iLoc) = 0;
  virtual short SetContact(QORICldContact* iContact) = 0;
  virtual short SetSecondContact(QORICldContact* iContact) = 0;
  virtual QORICldContact* GetContact() = 0;
  virtual QORICldContact* GetSecondContact() = 0;
  virtual QORICldLocation* GetLocation() = 0;
  virtual int GetNumberOfPoints() = 0;
  virtual void SetMode(short iMode) = 0;
  virtual short AddLSCArray(QORIMathPlateLScalarCArray* iArray, double iAngle) = 0;
  virtual short AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                            unsigned char iHard) = 0;
  /// Parameter sliding: provided by no implementation.
  virtual short GetSlideUV(int iPoint, double& oU, double& oV) = 0;
  virtual short LoadInPlateFE(QORMathPlateFE* iPlateFE) = 0;
  virtual short LoadInPlateSolver(QORMathPlateSolver* iSolver) = 0;
  virtual PPCList* GetPPCArrays() = 0;
  virtual short GetIsExcluded(int iPoint, unsigned char* oFlag) = 0;
  virtual short SetIsExcluded(int iPoint, unsigned char iFlag) = 0;
  virtual short GetUVToReset(int iPoint, unsigned char* oFlag) = 0;
  virtual short SetUVToReset(int iPoint, unsigned char iFlag) = 0;
  virtual short SetSlideUV(int iPoint, double iU, double iV) = 0;
  virtual short SetSlideParameters(double iStep, int iIterations) = 0;
  virtual short Refresh() = 0;
  virtual short ResetLoadedArrays() = 0;
  virtual short ResetFilterTools() = 0;
  virtual short SetIsFiltered(int iPoint, const unsigned char& iFlag) = 0;
  virtual short GetIsFiltered(int iPoint, unsigned char* oFlag) = 0;
  virtual short GetIsFilterable(int iPoint, unsigned char* oFlag) = 0;
  /// True for "QORICldConstraint".
  virtual unsigned char IsAKindOf(const char* iClassName) const;
};
