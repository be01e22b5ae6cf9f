#pragma once
#include <memory>
#include <vector>

#include "GeoPlate/src/constraints/QORICldConstraint.h"

class QORCldSinglePointContact;
class QORCldSinglePointLocation;
class QORIPContact;
class QORPContactLocation;

/// The constraint of one imposed point, presented as a set of one point (index 0). It
/// gathers the builder's arrays for the point and hands them to a plate solver, the
/// pinpoints at the point contact's level.
class QORPointConstraint final : public QORICldConstraint {
 public:
  /// Wraps each non-null argument in a single-point adapter.
  QORPointConstraint(QORPContactLocation* iLoc, QORIPContact* iContact,
                     QORIPContact* iSecondContact);
  ~QORPointConstraint() override;
  QORPointConstraint(const QORPointConstraint&) = delete;
  QORPointConstraint& operator=(const QORPointConstraint&) = delete;

  short SetLocation(QORICldLocation* iLoc) override;
  short SetContact(QORICldContact* iContact) override;
  short SetSecondContact(QORICldContact* iContact) override;
  QORICldContact* GetContact() override;
  QORICldContact* GetSecondContact() override;
  QORICldLocation* GetLocation() override;
  int GetNumberOfPoints() override { return 1; }
  void SetMode(short iMode) override { _Mode = iMode; }
  short AddLSCArray(QORIMathPlateLScalarCArray* iArray, double iAngle) override;
  short AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                    unsigned char iHard) override;
  short GetSlideUV(int, double&, double&) override;
  /// Pinpoints as plain (mode other than 1) or percent pinpoints; linear-scalar arrays of
  /// 1, 2 or 3 constraints with tolerances from the contact's G0, G1 (degrees) and G2.
  short LoadInPlateFE(QORMathPlateFE* iPlateFE) override;
  short LoadInPlateSolver(QORMathPlateSolver* iSolver) override;
  PPCList* GetPPCArrays() override { return &_PPCArrays; }
  short GetIsExcluded(int, unsigned char* oFlag) override;
  short SetIsExcluded(int, unsigned char iFlag) override;
  short GetUVToReset(int, unsigned char* oFlag) override;
  short SetUVToReset(int, unsigned char iFlag) override;
  short SetSlideUV(int, double, double) override;
  short SetSlideParameters(double, int) override;
  short Refresh() override;
  short ResetLoadedArrays() override;
  short ResetFilterTools() override;
  short SetIsFiltered(int iPoint, const unsigned char& iFlag) override;
  short GetIsFiltered(int iPoint, unsigned char* oFlag) override;
  short GetIsFilterable(int iPoint, unsigned char* oFlag) override;
  unsigned char IsAKindOf(const char* iClassName) const override;

  unsigned char IsIgnored() const { return _Ignored; }
  void SetIgnored(unsigned char iIgnored) { _Ignored = iIgnored; }

 private:
  short LoadLinearScalar(QORMathPlateFE& ioPlateFE);

  PPCList _PPCArrays;
  QORList<QORIMathPlateLScalarCArray*> _LSCArrays;
  std::vector<std::unique_ptr<double[]>> _PPCTolerances;  // one per pinpoint array, or null
  short _Mode = 0;
  QORICldLocation* _Location = nullptr;
  QORICldContact* _Contact = nullptr;
  QORICldContact* _SecondContact = nullptr;
  unsigned char _Excluded = 0;
  unsigned char _UVToReset = 0;
  unsigned char _Ignored = 0;
};
