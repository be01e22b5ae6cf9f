#pragma once
// Symbols of QORMorvane are hidden by default; this marks what it exports.
#define QOR_MORVANE_API __attribute__((visibility("default")))
