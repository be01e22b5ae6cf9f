#!/usr/bin/env python3
"""Fails when an include points upward through the layers of the source tree.

Layers, lowest first; a file may include a file of a lower layer, or of its own module
at the same or an earlier folder:

  0  kernel        system, math, nurbs, engines, geometry, operators, binding
  1  frame         report, replay
  2  GeoApprox     src
  2  PlateFE       localinterfaces, numerics, containers, engine, solvers, smoothing,
                   implicit
  3  GeoPlate      utilities, contacts, constraints, surface, checker, builder, operators
  4  frame         binding

GeoApprox and PlateFE share a layer and include neither each other. An exported header
(include/) belongs to the folder of the code it declares (EXPORTED_OWNERS below), and
reaches only the standard library, the kernel and other exported headers: those are what
an installation holds. Examples see only what is installed, and each other's helpers.
Tests and benchmarks may include anything.

Usage: check_includes.py [SOURCE_ROOT]; prints each upward include and exits 1 if any.
"""

import re
import sys
from pathlib import Path

KERNEL = ["system", "math", "nurbs", "engines", "geometry", "operators", "binding"]
PLATEFE = ["localinterfaces", "numerics", "containers", "engine", "solvers", "smoothing", "implicit"]
GEOPLATE = ["utilities", "contacts", "constraints", "surface", "checker", "builder", "operators"]

# Each exported header and the folder whose code it declares.
EXPORTED_OWNERS = {
    "QORMorvaneExport.h": "frame/src/report",
    "QORSurfGeoErrorMessg.h": "frame/src/report",
    "QORFillingDebugOptions.h": "frame/src/report",
    "QORSurfacicGeoFactory.h": "frame/src/replay",
    "QORApproxCurve.h": "GeoApprox/src",
    "QORApproxSurface.h": "GeoApprox/src",
    "QORPlateFEBasicFunction.h": "PlateFE/src/engine",
    "QORMathPlateFE.h": "PlateFE/src/solvers",
    "QORMathBeamFE.h": "PlateFE/src/solvers",
    "QORMathFEInterpol.h": "PlateFE/src/solvers",
    "QORPlateFEOptimUVOption.h": "PlateFE/src/solvers",
    "QORPowerCurveSmooth.h": "PlateFE/src/smoothing",
    "QORGeoIsoMeshExtractor.h": "PlateFE/src/implicit",
    "QORGeoRockMeshExtractor.h": "PlateFE/src/implicit",
    "QORMarshmallowSolElem.h": "PlateFE/src/implicit",
    "QORGeoPlateUtilities.h": "GeoPlate/src/utilities",
    "QORSurfacicGeoUtilities.h": "GeoPlate/src/utilities",
    "QORSurfacicDistanceUtilities.h": "GeoPlate/src/utilities",
    "QORCreateTryDistance.h": "GeoPlate/src/utilities",
    "QORGeoTopoSurfacicProgressBar.h": "GeoPlate/src/utilities",
    "QORICContact.h": "GeoPlate/src/contacts",
    "QORCContactDerivative.h": "GeoPlate/src/contacts",
    "QORCContactWithMap.h": "GeoPlate/src/contacts",
    "QORCContactLocation.h": "GeoPlate/src/contacts",
    "QORIPContact.h": "GeoPlate/src/contacts",
    "QORPContactLocation.h": "GeoPlate/src/contacts",
    "QORICldContact.h": "GeoPlate/src/contacts",
    "QORICldLocation.h": "GeoPlate/src/contacts",
    "QORPowerCldPolygon.h": "GeoPlate/src/contacts",
    "QORIPowerCldPolygon.h": "GeoPlate/src/contacts",
    "QORContactCreators.h": "GeoPlate/src/contacts",
    "QORFillingIncompatibility.h": "GeoPlate/src/constraints",
    "QORFillingSurfaceEnergy.h": "GeoPlate/src/surface",
    "QORBuildPlateDeform.h": "GeoPlate/src/builder",
    "QORGeoFilling.h": "GeoPlate/src/operators",
    "QORDmxFSImproveConnections.h": "GeoPlate/src/operators",
    "QORHYXOperatorItfImpl.h": "frame/src/binding",
    "QORGeoFillingItfImpl.h": "frame/src/binding",
    "QORIJYXGeoFillingImpl.h": "frame/src/binding",
    "QORIKYXGeoFillingImpl.h": "frame/src/binding",
    "QORIJYXPowerCurveSmoothImpl.h": "frame/src/binding",
}

# The search path of the build, after the including file's own folder.
SEARCH_PATH = ["include", "PlateFE/localinterfaces", ".", "kernel"]
LIBRARY_ROOTS = ["kernel", "frame/src", "GeoApprox/src", "PlateFE", "GeoPlate/src", "include"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def place(rel):
    """(layer, module, folder rank) of a file of the library, by its path from the root."""
    parts = rel.split("/")
    if parts[0] == "include":
        owner = EXPORTED_OWNERS.get(parts[-1])
        return place(owner + "/x.h") if owner else None
    if parts[0] == "kernel" and parts[1] in KERNEL:
        return (0, "kernel", KERNEL.index(parts[1]))
    if parts[0] == "frame" and len(parts) > 2:
        return {"report": (1, "frame", 0), "replay": (1, "frame", 1),
                "binding": (4, "frame", 2)}.get(parts[2])
    if parts[0] == "GeoApprox":
        return (2, "GeoApprox", 0)
    if parts[0] == "PlateFE":
        folder = parts[1] if parts[1] == "localinterfaces" else parts[2]
        return (2, "PlateFE", PLATEFE.index(folder)) if folder in PLATEFE else None
    if parts[0] == "GeoPlate" and parts[2] in GEOPLATE:
        return (3, "GeoPlate", GEOPLATE.index(parts[2]))
    return None


def may_include(user, used):
    if used[0] != user[0]:
        return used[0] < user[0]
    return used[1] == user[1] and used[2] <= user[2]


def resolve(root, source, name):
    for base in [source.parent] + [root / d for d in SEARCH_PATH]:
        candidate = (base / name).resolve()
        if candidate.is_file():
            return candidate.relative_to(root).as_posix()
    return None


def check_file(root, path, faults):
    rel = path.relative_to(root).as_posix()
    user = place(rel)
    top = user is None  # examples: only what is installed
    if rel.startswith("include/") and user is None:
        faults.append(f"{rel}: exported header without an owner in cmake/check_includes.py")
        return
    for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
        used_rel = resolve(root, path, name)
        if used_rel is None:
            faults.append(f'{rel}: "{name}" is not in the tree')
            continue
        installed = used_rel.startswith(("include/", "kernel/"))
        if top:
            if not installed and not used_rel.startswith("examples/"):
                faults.append(f'{rel}: "{name}" is not an exported or kernel header')
            continue
        if rel.startswith("include/") and not installed:
            faults.append(f'{rel}: "{name}" is not an exported or kernel header')
            continue
        used = place(used_rel)
        if used is None:
            faults.append(f'{rel}: "{name}" is outside the library')
        elif not may_include(user, used):
            faults.append(f'{rel}: "{name}" points upward ({used_rel})')


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent.parent).resolve()
    files = []
    for folder in LIBRARY_ROOTS + ["examples"]:
        files += sorted(p for p in (root / folder).rglob("*") if p.suffix in (".h", ".cpp"))
    faults = []
    for path in files:
        check_file(root, path, faults)
    for fault in faults:
        print(fault)
    print(f"includes of {len(files)} files: {len(faults)} pointing the wrong way")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
