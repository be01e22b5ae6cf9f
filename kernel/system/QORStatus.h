#pragma once
// Status codes shared across the library. Operations return an int: 0 for success,
// a positive value for a failure, and a few negative values that carry a meaning of
// their own. A subsystem may add local codes next to its operations.

/// The operation succeeded.
inline constexpr int kSuccess = 0;
/// Refused input or failed step.
inline constexpr int kFailure = 1;
/// A finite-element run missed its tolerances; its result is still built.
inline constexpr int kToleranceMissed = -1;
/// The user interrupted through the progress bar. Always passed straight up.
inline constexpr int kInterrupted = -110;
/// The operation is not available for the object, or a computation failed.
inline constexpr int kNotAvailable = 666;
/// An internal table is missing.
inline constexpr int kMissingTable = 999;
