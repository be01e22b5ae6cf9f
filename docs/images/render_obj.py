#!/usr/bin/python3
"""Renders a triangle mesh in OBJ form to a shaded PNG: render_obj.py IN.obj OUT.png"""
import sys

import matplotlib
import numpy as np

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from mpl_toolkits.mplot3d.art3d import Poly3DCollection  # noqa: E402

vertices, faces = [], []
for line in open(sys.argv[1]):
    words = line.split()
    if words and words[0] == "v":
        vertices.append([float(x) for x in words[1:4]])
    elif words and words[0] == "f":
        faces.append([int(x) - 1 for x in words[1:4]])
triangles = np.array(vertices)[np.array(faces)]
normals = np.cross(triangles[:, 1] - triangles[:, 0], triangles[:, 2] - triangles[:, 0])
normals /= np.linalg.norm(normals, axis=1)[:, None] + 1e-300
light = np.array([0.4, -0.5, 0.77]) / np.linalg.norm([0.4, -0.5, 0.77])
shade = 0.35 + 0.65 * np.clip(normals @ light, 0, 1)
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
plt.savefig(sys.argv[2], bbox_inches="tight", pad_inches=0, facecolor="white")
