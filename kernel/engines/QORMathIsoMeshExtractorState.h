#pragma once
// The state of an iso-mesh extractor, shared by its operations and its record.
#include <array>

#include "engines/QORMathIsoMeshExtractor.h"
#include "engines/QORMathMarshExternSolElem.h"
#include "math/QORMathBox.h"

struct QORMathIsoMeshExtractor::Options {
  int order = 2;
  double valueTolerance = 0.0;  // 0: the default
  QORMathBox box;               // empty: the default
  int closure = 0;
  double thresholdLength = 0.0;
  double characteristicLength = 0.0;
  double anisotropyA = 1.0, anisotropyB = 1.0, anisotropyX = 0.0;
  std::array<double, 3> anglesDeg{};
  double optionA = 0.0, optionA2 = 0.0, optionA3 = 0.0, optionB = 0.0, optionC = 0.0;
  unsigned char optionD = 0;
  int optionI = 0, optionJ = 0, optionK = 0;
  bool optionF = false, optionG = false;
};

// The radial kernel installed by SetKernel; none means the polyharmonic one of the order.
struct QORMathIsoMeshExtractor::Kernel {
  bool installed = false;
  QORMathMarshExternSolElem* element = nullptr;  // a reference of its own
  double cf = 1.0;
  double parameter = 0.0;

  Kernel() = default;
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;
  ~Kernel() { Set(false, nullptr, 1.0, 0.0); }
  void Set(bool iInstalled, QORMathMarshExternSolElem* iElement, double iCf, double iParameter) {
    if (iElement) iElement->AddRef();
    if (element) element->Release();
    installed = iInstalled, element = iElement, cf = iCf, parameter = iParameter;
  }
};
