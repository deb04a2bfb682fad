#!/usr/bin/env python3
"""Compares the sample data of two 32-bit float WAV files bit for bit (headers and other chunks
may differ); on a difference, says where and by how much."""
import struct
import sys


def samples(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    at = 12
    while at + 8 <= len(data):
        name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if name == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")


a, b = samples(sys.argv[1]), samples(sys.argv[2])
if a == b:
    print(f"{len(a) // 4} samples equal bit for bit")
    sys.exit(0)
if len(a) != len(b):
    print(f"lengths differ: {len(a) // 4} and {len(b) // 4} samples")
count = min(len(a), len(b)) // 4
fa = struct.unpack(f"<{count}f", a[:count * 4])
fb = struct.unpack(f"<{count}f", b[:count * 4])
differing = [i for i in range(count) if a[4 * i:4 * i + 4] != b[4 * i:4 * i + 4]]
if differing:
    first = differing[0]
    worst = max(abs(fa[i] - fb[i]) for i in differing)
    print(f"{len(differing)} of {count} samples differ; first at sample {first} "
          f"(frame {first // 2}): {fa[first]!r} and {fb[first]!r}; largest difference {worst!r}")
sys.exit(1)
