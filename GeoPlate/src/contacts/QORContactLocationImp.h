/*
 * Declares the two location classes, whose optional members record whether a value was ever given,
 * so that no special number has to stand for "not set".
 */
#pragma once
// The curve and point locations: data only.
#include <array>
#include <optional>

#include "QORCContactLocation.h"
#include "QORPContactLocation.h"
#include "geometry/QORGeoParams.h"

class QORCContactLocationImp final : public QORCContactLocation {
 public:
  QORCContactLocationImp() = default;
  void SetIsBound(const unsigned char* isBound) override;
  void SetCurve(QORCurve* iC, const QORCrvLimits* iLim) override;
  void SetPCurve(QORPCurve* iPC, const QORCrvLimits* iLim) override;
  void GetIsBound(unsigned char* oIsBound) override;
  void GetCurve(QORCurve** oC, QORCrvLimits* oLim) override;
  void GetPCurve(QORPCurve** oPC, QORCrvLimits* oLim) override;
  void SetIsProc(const unsigned char* isProc) override;
  void GetIsProc(unsigned char* oIsProc) override;

 private:
  // Private, so the object cannot live on the stack or be deleted directly through this type; it
  // has to be created with new.
  ~QORCContactLocationImp() override;
  QORCurve* _Curve = nullptr;
  QORPCurve* _PCurve = nullptr;
  // Empty until a non-null curve is set, and kept separately for the space curve and the curve on
  // a surface.
  std::optional<QORCrvLimits> _CurveLimits, _PCurveLimits;
  unsigned char _IsBound = 0;
  unsigned char _IsProc = 0;
};

class QORPContactLocationImp final : public QORPContactLocation {
 public:
  QORPContactLocationImp() = default;
  void Set2DPoint(const double* iUV) override;
  void SetPoint(const double* iP) override;
  void GetPoint(double* oP, unsigned char* oIsDefined) override;
  void Get2DPoint(double* oP2d, unsigned char* oIsDefined) override;

 private:
  ~QORPContactLocationImp() override = default;
  // Set2DPoint can empty this again, while _Point, once set, can only be replaced.
  std::optional<std::array<double, 2>> _UV;
  std::optional<std::array<double, 3>> _Point;
};
