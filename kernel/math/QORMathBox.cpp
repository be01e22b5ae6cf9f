#include "math/QORMathBox.h"

#include <algorithm>

QORMathBox::QORMathBox(const QORMathPoint& iLow, const QORMathPoint& iHigh) noexcept
    : _Low(iLow), _High(iHigh) {
  // Only corners in the wrong order make the empty box: a corner that is not a number
  // keeps its value, for the box's users to refuse it rather than take it for "no box".
  _Empty = iLow.GetX() > iHigh.GetX() || iLow.GetY() > iHigh.GetY() || iLow.GetZ() > iHigh.GetZ();
  if (_Empty) _Low = _High = QORMathPoint();
}

QORMathPoint QORMathBox::GetCenter() const noexcept {
  if (_Empty) return {};
  return {0.5 * (_Low.GetX() + _High.GetX()), 0.5 * (_Low.GetY() + _High.GetY()),
          0.5 * (_Low.GetZ() + _High.GetZ())};
}

void QORMathBox::Add(const QORMathPoint& iPoint) noexcept {
  if (_Empty) {
    _Low = _High = iPoint;
    _Empty = false;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    _Low[i] = std::min(_Low[i], iPoint[i]);
    _High[i] = std::max(_High[i], iPoint[i]);
  }
}

void QORMathBox::Add(const QORMathBox& iBox) noexcept {
  if (iBox._Empty) return;
  Add(iBox._Low);
  Add(iBox._High);
}

bool QORMathBox::Contains(const QORMathPoint& iPoint) const noexcept {
  if (_Empty) return false;
  for (int i = 0; i < 3; ++i)
    if (!(iPoint[i] >= _Low[i] && iPoint[i] <= _High[i])) return false;
  return true;
}
