#!/usr/bin/python3
"""Renders an OBJ mesh to a PNG.

    render_obj.py IN.obj OUT.png              shaded, as for the mesh guides
    render_obj.py --stripes IN.obj OUT.png    reflection stripes, one tint per group

Reflection stripes show the continuity of a surface: the view ray d is reflected on the
normal n, r = d - 2 (d.n) n, and lit by a row of parallel light tubes, so a stripe is a
line of equal angle of r around the tubes' axis. Where two patches meet with a common
tangent plane (G1) the stripes run on across the seam; a kink in them shows a curvature
jump, a break shows an angle between the normals. Normals come from the `vn` lines when
the file has them (the surfaces' own), otherwise from the faces around each vertex.
"""
import sys

import matplotlib
import numpy as np

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from mpl_toolkits.mplot3d.art3d import Poly3DCollection  # noqa: E402


class Mesh:
    """Triangles of an OBJ file: polygons are split into fans, groups kept by index."""

    def __init__(self, path):
        vertices, normals, groups = [], [], []
        self.names = []
        triangles, corner_normals = [], []
        for line in open(path):
            words = line.split()
            if not words:
                continue
            if words[0] == "v":
                vertices.append([float(x) for x in words[1:4]])
            elif words[0] == "vn":
                normals.append([float(x) for x in words[1:4]])
            elif words[0] in ("g", "o"):
                self.names.append(" ".join(words[1:]))
            elif words[0] == "f":
                corners = [w.split("/") for w in words[1:]]
                v = [int(c[0]) - 1 for c in corners]
                n = [int(c[2]) - 1 if len(c) > 2 and c[2] else -1 for c in corners]
                for k in range(1, len(v) - 1):
                    triangles.append([v[0], v[k], v[k + 1]])
                    corner_normals.append([n[0], n[k], n[k + 1]])
                    groups.append(max(len(self.names) - 1, 0))
        self.vertices = np.array(vertices)
        self.triangles = np.array(triangles)
        self.groups = np.array(groups)
        corner_normals = np.array(corner_normals)
        if normals and (corner_normals >= 0).all():
            self.corner_normals = unit(np.array(normals)[corner_normals])
        else:
            self.corner_normals = unit(self.vertex_normals()[self.triangles])

    def corners(self):
        return self.vertices[self.triangles]

    def face_normals(self):
        t = self.corners()
        return unit(np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0]))

    def vertex_normals(self):
        sums = np.zeros_like(self.vertices)
        for k in range(3):
            np.add.at(sums, self.triangles[:, k], self.face_normals())
        return unit(sums)


def unit(a):
    return a / (np.linalg.norm(a, axis=-1)[..., None] + 1e-300)


def shaded(mesh, out):
    triangles = mesh.corners()
    light = unit(np.array([0.4, -0.5, 0.77]))
    shade = 0.35 + 0.65 * np.clip(mesh.face_normals() @ light, 0, 1)
    colours = np.c_[0.85 * shade, 0.62 * shade, 0.45 * shade, np.ones_like(shade)]
    low, high = triangles.reshape(-1, 3).min(0), triangles.reshape(-1, 3).max(0)
    figure = plt.figure(figsize=(6, 3), dpi=120)
    axes = figure.add_subplot(111, projection="3d")
    axes.add_collection3d(Poly3DCollection(triangles, facecolors=colours, edgecolors="none"))
    for set_limits, a, b in zip((axes.set_xlim, axes.set_ylim, axes.set_zlim), low, high):
        set_limits(a, b)
    axes.set_box_aspect(high - low)
    axes.view_init(elev=22, azim=-60)
    axes.set_axis_off()
    plt.savefig(out, bbox_inches="tight", pad_inches=0, facecolor="white")


# Stripes: image width in pixels, supersampling per axis, stripes per radian of r, the
# tubes' direction in the image (degrees from the horizontal, oblique so that the stripes
# cross a seam of any direction), the camera's distance in mesh sizes, and a light from
# the upper left of the camera that shades the tints for depth.
WIDTH, SUPERSAMPLE, STRIPES, TUBES, DISTANCE = 960, 3, 12, 10, 2.5
LIGHT = (-0.4, 0.5, -0.77)  # towards the light, in (right, up, view)
# Light and dark stripe colours per group: the first group warm, the others cool.
TINTS = [((1.0, 0.9, 0.72), (0.36, 0.2, 0.1)), ((0.86, 0.92, 1.0), (0.1, 0.16, 0.3))]


def camera(mesh):
    """The view down the mean normal of the first group, and the image's right and up,
    up as near the z axis as may be."""
    view = -unit(mesh.corner_normals[mesh.groups == 0].mean(axis=(0, 1)))
    up = unit(np.cross(np.cross(view, [0.0, 0.0, 1.0]), view))
    return view, unit(np.cross(view, up)), up


def rasterise(screen, depth, triangles, width, height):
    """Z-buffer: per pixel the nearest triangle and its barycentric weights."""
    nearest = np.full((height, width), np.inf)
    index = np.full((height, width), -1)
    weights = np.zeros((height, width, 3))
    for t, (a, b, c) in enumerate(screen[triangles]):
        x0, y0 = np.floor(np.minimum(np.minimum(a, b), c)).astype(int)
        x1, y1 = np.ceil(np.maximum(np.maximum(a, b), c)).astype(int)
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, width - 1), min(y1, height - 1)
        area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        if x1 < x0 or y1 < y0 or abs(area) < 1e-12:
            continue
        x, y = np.meshgrid(np.arange(x0, x1 + 1) + 0.5, np.arange(y0, y1 + 1) + 0.5)
        wb = ((x - a[0]) * (c[1] - a[1]) - (y - a[1]) * (c[0] - a[0])) / area
        wc = ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / area
        w = np.stack([1.0 - wb - wc, wb, wc], axis=-1)
        z = w @ depth[triangles[t]]
        window = nearest[y0 : y1 + 1, x0 : x1 + 1]
        hit = (w >= -1e-9).all(axis=-1) & (z < window)
        window[hit] = z[hit]
        index[y0 : y1 + 1, x0 : x1 + 1][hit] = t
        weights[y0 : y1 + 1, x0 : x1 + 1][hit] = w[hit]
    return index, weights


def stripes(mesh, out):
    view, right, up = camera(mesh)
    low, high = mesh.vertices.min(0), mesh.vertices.max(0)
    eye = (low + high) / 2 - DISTANCE * np.linalg.norm(high - low) * view
    q = mesh.vertices - eye
    depth = q @ view
    x, y = (q @ right) / depth, (q @ up) / depth  # perspective
    margin = 1.04
    width = WIDTH * SUPERSAMPLE
    scale = width / (np.ptp(x) * margin)
    height = int(np.ceil(np.ptp(y) * margin * scale / SUPERSAMPLE)) * SUPERSAMPLE
    screen = np.c_[(x - (x.min() + x.max()) / 2) * scale + width / 2,
                   ((y.min() + y.max()) / 2 - y) * scale + height / 2]
    index, weights = rasterise(screen, depth, mesh.triangles, width, height)

    hit = index >= 0
    w, t = weights[hit], index[hit]
    n = unit(np.einsum("pk,pkj->pj", w, mesh.corner_normals[t]))
    d = unit(np.einsum("pk,pkj->pj", w, mesh.corners()[t]) - eye)
    n *= np.where((n * d).sum(1) > 0, -1.0, 1.0)[:, None]  # face the camera
    r = d - 2.0 * (n * d).sum(1)[:, None] * n
    # The angle of r around the tubes sets the stripe.
    tubes = np.radians(TUBES)
    across = np.cos(tubes) * up - np.sin(tubes) * right
    light = np.sin(STRIPES * np.arctan2(r @ across, -(r @ view))) > 0
    lamp = unit(np.array(LIGHT) @ np.array([right, up, view]))
    diffuse = 0.6 + 0.4 * np.clip(n @ lamp, 0, 1)
    image = np.ones((height, width, 3))
    group = mesh.groups[t]
    colour = np.zeros((len(n), 3))
    for g in range(group.max() + 1):
        bright, dark = (np.array(c) for c in TINTS[min(g, len(TINTS) - 1)])
        mine = group == g
        colour[mine] = np.where(light[mine, None], bright, dark)
    image[hit] = colour * diffuse[:, None]
    image = image.reshape(height // SUPERSAMPLE, SUPERSAMPLE, width // SUPERSAMPLE,
                          SUPERSAMPLE, 3).mean(axis=(1, 3))
    plt.imsave(out, np.clip(image, 0, 1))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    draw = shaded
    if arguments and arguments[0] == "--stripes":
        draw, arguments = stripes, arguments[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    draw(Mesh(arguments[0]), arguments[1])
