/*
 * Shortens a source path to a module-based report name and keeps one shared copy of each distinct
 * name, so equal names give the same pointer.
 */
#include "system/QORSourcePath.h"

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace {

// ".../Module/src/sub/Stem.cpp" -> "Module/src/Stem"; ".../kernel/sub/Stem.cpp" ->
// "kernel/src/Stem"; anything else -> its stem.
std::string DeriveReportPath(std::string_view path) {
  const auto slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = file.find_last_of('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);

  static constexpr std::string_view kModules[] = {"GeoApprox", "PlateFE", "GeoPlate", "frame",
                                                  "kernel"};
  std::string_view best;
  std::size_t bestAt = std::string_view::npos;
  for (std::string_view module : kModules) {
    for (std::size_t at = path.find(module); at != std::string_view::npos;
         at = path.find(module, at + 1)) {
      const bool starts = at == 0 || path[at - 1] == '/';
      // The name must fill a whole directory component: "GeoPlate" does not match inside
      // "GeoPlateX/".
      const bool ends = at + module.size() < path.size() && path[at + module.size()] == '/';
      // The rightmost module wins, whatever the table order: "/kernel/x/GeoPlate/src/A.cpp" gives
      // "GeoPlate/src/A".
      if (starts && ends && (bestAt == std::string_view::npos || at > bestAt))
        best = module, bestAt = at;
    }
  }
  if (best.empty()) return std::string(file);
  return std::string(best) + "/src/" + std::string(file);
}

}  // namespace

const char* QORReportPath(const char* iFile) {
  static std::mutex mutex;
  static std::set<std::string> interned;
  const std::lock_guard lock(mutex);
  // Set nodes stay put when others are inserted and nothing is erased, so earlier pointers remain
  // valid. A null path yields an empty name.
  return interned.insert(DeriveReportPath(iFile ? iFile : "")).first->c_str();
}
