#pragma once
#include "math/QORMathPoint.h"

/// An axis-aligned box of space, empty until a point is added.
class QOR_KERNEL_API QORMathBox {
 public:
  /// The empty box.
  QORMathBox() noexcept = default;
  /// The box of corners iLow and iHigh; empty when a coordinate of iLow exceeds iHigh's.
  /// A coordinate that is not a number leaves the box not empty, with that coordinate.
  QORMathBox(const QORMathPoint& iLow, const QORMathPoint& iHigh) noexcept;

  bool IsEmpty() const noexcept { return _Empty; }
  /// The corners; both are the origin for an empty box.
  const QORMathPoint& GetLow() const noexcept { return _Low; }
  const QORMathPoint& GetHigh() const noexcept { return _High; }
  /// The centre; the origin for an empty box.
  QORMathPoint GetCenter() const noexcept;

  /// Grows the box to hold iPoint.
  void Add(const QORMathPoint& iPoint) noexcept;
  /// Grows the box to hold iBox; an empty box adds nothing.
  void Add(const QORMathBox& iBox) noexcept;
  /// Whether iPoint lies in the box, faces included.
  bool Contains(const QORMathPoint& iPoint) const noexcept;

 private:
  QORMathPoint _Low;
  QORMathPoint _High;
  bool _Empty = true;
};
