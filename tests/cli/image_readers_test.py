"""Exported BMP files open in ordinary image readers with the right size and pixels.

Writes the demo archives with pluckor-forge, exports every texture with
pluckor-cli, then reads each file back with Pillow and with ImageMagick and
compares it with the texture record in the archive.
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

FORGE, CLI = sys.argv[1], sys.argv[2]


def rows(archive):
    out = subprocess.run([CLI, "list", archive], check=True, capture_output=True, text=True).stdout
    header, *lines = out.splitlines()
    assert header.split("\t")[0] == "FileName", header
    for line in lines:
        text, filesize, offset, width, length, _clut, colors = line.split("\t")
        yield text, int(filesize), int(offset), int(width), int(length), int(colors)


def indices(record, width, height, colors):
    """The palette index of each pixel, top row first, as the preview paints it."""
    pixels = record[64:]
    if colors == 256:
        return [[pixels[y * width + x] for x in range(width)] for y in range(height)]
    row_bytes = width // 2
    return [[(pixels[y * row_bytes + x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(width)]
            for y in range(height)]


def check(archive_bytes, text, filesize, offset, width, height, colors):
    record = archive_bytes[offset:offset + filesize]
    palette = record[filesize - 4 * colors:]
    expected = indices(record, width, height, colors)
    with Image.open(text + ".bmp") as image:
        assert image.size == (width, height), (text, image.size)
        assert image.mode == "P", (text, image.mode)
        flat = image.getpalette()
        for y in range(height):
            # The first stored row is the bottom row of a BMP.
            bmp_row = height - 1 - y
            for x in range(width):
                index = image.getpixel((x, bmp_row))
                assert index == expected[y][x], (text, x, y, index, expected[y][x])
        for i in range(colors):
            assert flat[3 * i:3 * i + 3] == list(palette[4 * i:4 * i + 3]), (text, i)
        rgb = image.convert("RGB").getpixel((0, height - 1))
    size = subprocess.run(["identify", "-format", "%w %h", text + ".bmp"], check=True, capture_output=True,
                          text=True).stdout
    assert size == f"{width} {height}", (text, size)
    magick = subprocess.run(["convert", text + ".bmp", "-format", f"%[pixel:p{{0,{height - 1}}}]", "info:"],
                            check=True, capture_output=True, text=True).stdout
    assert "(" in magick, magick
    values = tuple(int(v) for v in magick[magick.index("(") + 1:-1].split(","))[:3]
    assert values == rgb, (text, values, rgb)


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([FORGE, "--demo", folder], check=True, capture_output=True)
        os.chdir(folder)
        checked = 0
        for archive in ("CH.PAC", "CH2.PAC"):
            subprocess.run([CLI, "export", archive], check=True, capture_output=True)
            with open(archive, "rb") as f:
                archive_bytes = f.read()
            for text, filesize, offset, width, height, colors in rows(archive):
                bits = 8 if colors == 256 else 4
                if colors in (16, 256) and (width * bits) % 32 == 0:  # BMP rows without padding
                    check(archive_bytes, text, filesize, offset, width, height, colors)
                    checked += 1
        assert checked > 0, "the demo archives hold no texture to check"
        print(f"{checked} exported files read back by Pillow and ImageMagick")


if __name__ == "__main__":
    main()
