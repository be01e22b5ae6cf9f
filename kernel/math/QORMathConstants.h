#pragma once

inline constexpr double QORPI = 3.14159265358979323846;
/// A length larger than any model, yet finite: its square and its sums stay finite.
inline constexpr double QORMathInfinite = 1.0e15;
