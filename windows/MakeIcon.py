#!/usr/bin/env python3
"""MakeIcon.py OUTPUT.ico IMAGE.png...: writes an icon file holding the PNG images as they are,
one entry each, in the order given (an icon file may hold PNG images since Windows Vista)."""
import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"MakeIcon.py: {name} is not a PNG image")
    return struct.unpack(">II", data[16:24])


def main():
    output, *inputs = sys.argv[1:]
    images = []
    for name in inputs:
        with open(name, "rb") as f:
            data = f.read()
        width, height = png_size(data, name)
        if width > 256 or height > 256:
            sys.exit(f"MakeIcon.py: {name} is larger than 256 x 256")
        images.append((width, height, data))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for width, height, data in images:
        # 256 is written as 0; the colour count and planes say a 32-bit image.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset)
        offset += len(data)
    with open(output, "wb") as f:
        f.write(header + entries + b"".join(data for _, _, data in images))


if __name__ == "__main__":
    main()
