#!/usr/bin/env python3
"""Counts the include edges between the layers of the core (and foundation)
and says which direction each points: a layer may include only from itself
and the layers below it, which the build enforces through each layer's
include path. Run from anywhere: python3 tools/layer-includes.py
Exits 1 if any edge points upward."""
import collections
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
# Bottom up, as CMakeLists.txt builds them.
LAYERS = ['foundation', 'base', 'crypto', 'objects', 'fonts', 'graphics', 'document']


def folder(layer):
    return os.path.join(ROOT, layer if layer == 'foundation' else os.path.join('core', layer))


def main():
    where = {}
    for layer in LAYERS:
        for name in os.listdir(folder(layer)):
            where[name] = layer
    edges = collections.Counter()
    for layer in LAYERS:
        for name in sorted(os.listdir(folder(layer))):
            with open(os.path.join(folder(layer), name), errors='replace') as f:
                for line in f:
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if m and m.group(1) in where and where[m.group(1)] != layer:
                        edges[(layer, where[m.group(1)])] += 1
    upward = 0
    for (a, b), n in sorted(edges.items(), key=lambda e: (LAYERS.index(e[0][0]), LAYERS.index(e[0][1]))):
        down = LAYERS.index(b) < LAYERS.index(a)
        upward += 0 if down else n
        print('%-10s -> %-10s %4d %s' % (a, b, n, 'down' if down else 'UP'))
    print('%d edges between layers, %d upward' % (sum(edges.values()), upward))
    return 1 if upward else 0


if __name__ == '__main__':
    sys.exit(main())
