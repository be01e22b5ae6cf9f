#pragma once
// The adapters that present a cloud, or one point, as a numbered set of points.
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPContact.h"
#include "QORIPowerCldPolygon.h"
#include "QORPContactLocation.h"

/// The points of a cloud: position for every point, a tangent plane for its G1 points.
class QORCldPolygonContact final : public QORICldContact {
 public:
  QORCldPolygonContact(QORIPowerCldPolygon* iCloud, double iRatio);
  short IsOrderAvailable(int iPoint, short iOrder, unsigned char* oAvailable) override;
  short GetOrderFlag(short iOrder, unsigned char* oFlag) override;
  short GetToleranceG0(int iPoint, double* oTol) override;
  short GetToleranceG1(int iPoint, double* oTol) override;
  /// -1.0: no curvature tolerance.
  short GetToleranceG2(int iPoint, double* oTol) override;
  short D0(int iPoint, QORMathPoint* oPoint) override;
  short D1(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1, QORMathVector* oD2) override;
  /// Not available: 1.
  short D2(int, QORMathPoint*, QORMathVector*, QORMathVector*, QORMathVector*, QORMathVector*,
           QORMathVector*) override;
  int GetNumberOfPoints() override;
  double GetRatioObjective() override { return _Ratio; }
  /// The wrapped cloud, uncounted.
  QORIPowerCldPolygon* GetCloud() const noexcept { return _Cloud; }
  unsigned char IsAKindOf(const char* iClassName) const override;
  /// Refused.
  short SetIsFilterable(int iPoint, const unsigned char& iFlag) override;
  short GetIsFilterable(int iPoint, unsigned char* oFlag) override;
  short SetIsFiltered(int iPoint, const unsigned char& iFlag) override;
  short GetIsFiltered(int iPoint, unsigned char* oFlag) override;
  /// The cloud's answer; 1 (read as true) without a cloud.
  unsigned char IsFree(int iPoint) override;

 private:
  ~QORCldPolygonContact() override;
  QORIPowerCldPolygon* _Cloud = nullptr;
  double _Ratio = 0.0;
};

/// One point contact as a set of one point, index 0.
class QORCldSinglePointContact final : public QORICldContact {
 public:
  explicit QORCldSinglePointContact(QORIPContact* iContact);
  short IsOrderAvailable(int iPoint, short iOrder, unsigned char* oAvailable) override;
  short GetOrderFlag(short iOrder, unsigned char* oFlag) override;
  short GetToleranceG0(int iPoint, double* oTol) override;
  short GetToleranceG1(int iPoint, double* oTol) override;
  short GetToleranceG2(int iPoint, double* oTol) override;
  short D0(int iPoint, QORMathPoint* oPoint) override;
  short D1(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1, QORMathVector* oD2) override;
  short D2(int iPoint, QORMathPoint* oPoint, QORMathVector* oD1, QORMathVector* oD2,
           QORMathVector* oD11, QORMathVector* oD22, QORMathVector* oD12) override;
  int GetNumberOfPoints() override;
  double GetRatioObjective() override { return 1.0; }
  unsigned char IsAKindOf(const char* iClassName) const override;
  short SetIsFilterable(int iPoint, const unsigned char& iFlag) override;
  short GetIsFilterable(int iPoint, unsigned char* oFlag) override;
  short SetIsFiltered(int iPoint, const unsigned char& iFlag) override;
  short GetIsFiltered(int iPoint, unsigned char* oFlag) override;
  /// Never free.
  unsigned char IsFree(int) override { return 0; }

  /// The point contact's loading level; 0 without one.
  short GetMode();
  /// The wrapped point contact, uncounted.
  QORIPContact* GetPointContact() const noexcept { return _Contact; }
  /// Wraps iContact instead (counted; null allowed).
  void SetPointContact(QORIPContact* iContact);

 private:
  ~QORCldSinglePointContact() override;
  bool IsUsable(int iPoint) const { return _Contact && iPoint == 0; }
  QORIPContact* _Contact = nullptr;
  unsigned char _Filterable = 0;
  unsigned char _Filtered = 0;
};

/// Where the points of a cloud lie: the cloud's own points and (u, v).
class QORCldPolygonContactLocation final : public QORICldLocation {
 public:
  explicit QORCldPolygonContactLocation(QORIPowerCldPolygon* iCloud);
  int SetUV(int iPoint, double iU, double iV) override;
  int GetUV(int iPoint, double& oU, double& oV, unsigned char& oDefined) override;
  int SetPoint(int iPoint, double iX, double iY, double iZ) override;
  int GetPoint(int iPoint, double& oX, double& oY, double& oZ, unsigned char& oFound) override;
  int ResetUV() override;
  unsigned char IsAKindOf(const char* iClassName) const override;

  QORIPowerCldPolygon* GetPolygon() const noexcept { return _Cloud; }
  /// -1 without a cloud.
  int GetNumberOfPoints() const;

 private:
  ~QORCldPolygonContactLocation() override;
  QORIPowerCldPolygon* _Cloud = nullptr;
};

/// One point location as a set of one point, index 0.
class QORCldSinglePointLocation final : public QORICldLocation {
 public:
  explicit QORCldSinglePointLocation(QORPContactLocation* iLocation);
  int SetUV(int iPoint, double iU, double iV) override;
  int GetUV(int iPoint, double& oU, double& oV, unsigned char& oDefined) override;
  /// Sets the point whatever iPoint.
  int SetPoint(int iPoint, double iX, double iY, double iZ) override;
  int GetPoint(int iPoint, double& oX, double& oY, double& oZ, unsigned char& oFound) override;
  int ResetUV() override;
  unsigned char IsAKindOf(const char* iClassName) const override;

  /// Wraps iLoc instead (counted; null allowed).
  void SetPointLocation(QORPContactLocation* iLoc);
  /// The wrapped location, uncounted.
  QORPContactLocation* GetPointLocation() const noexcept { return _Location; }

 private:
  ~QORCldSinglePointLocation() override;
  QORPContactLocation* _Location = nullptr;
};
