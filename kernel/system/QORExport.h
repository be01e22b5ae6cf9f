#pragma once
// Symbols are hidden by default; these mark what each shared library exports.
#define QOR_KERNEL_API __attribute__((visibility("default")))
