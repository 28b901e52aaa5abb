"""Textures go out, through image editors nobody here wrote, and back in.

For both archive layouts (the small fixtures of pluckor-forge) and both file
formats, pluckor-cli exports every texture; Pillow, ImageMagick and GIMP (in
batch mode, default export settings) make a visible edit to a 256-colour
and two 16-colour textures and save over the file; pluckor-cli imports them.
Then what the archive holds must render to exactly what the editor saved:
the pixels' colours (alpha too, for PNG) and, where the editor kept an
indexed palette, its indices and palette order; every other byte of the
archive stays as it was. Untouched round trips must leave the archive
byte-identical, and rotated, top-down, 24-bit and RLE files must import
right or be refused by name with the archive unchanged.

All GIMP work runs in one gimp invocation, since GIMP is slow to start. The
GIMP cases are skipped, not failed, only where gimp is not installed.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

FORGE, CLI = sys.argv[1], sys.argv[2]
EDITED = ("_face", "_MYTEX", "_abcdefghijklmnop")  # 256 colours 16 x 16, 16 colours 16 x 16 and 32 x 8
PINK = (255, 0, 255)


class Texture:
    def __init__(self, line):
        self.text, filesize, offset, width, height, _clut, colors = line.split("\t")
        self.filesize, self.offset = int(filesize), int(offset)
        self.width, self.height, self.colors = int(width), int(height), int(colors)

    def file(self, fmt):
        return self.text + "." + fmt

    def rectangle(self):
        """The edited area, inclusive, in the picture as an editor shows it."""
        return self.width // 4, 0, self.width // 2, self.height // 2 - 1


def cli(*arguments, folder, check=True):
    run = subprocess.run([CLI, "-C", folder, *arguments], capture_output=True, text=True)
    if check and run.returncode != 0:
        raise AssertionError(f"pluckor-cli {' '.join(arguments)} failed: {run.stderr}")
    return run


def textures(folder, archive):
    header, *lines = cli("list", archive, folder=folder).stdout.splitlines()
    assert header.startswith("FileName\t"), header
    return [Texture(line) for line in lines]


def shown_alpha(alpha):
    return 255 if alpha >= 0x80 else (alpha * 255 + 64) // 128


def archive_picture(data, texture, fmt):
    """Indices and RGBA colours of the texture, rows as an editor shows its file."""
    record = data[texture.offset:texture.offset + texture.filesize]
    palette = record[texture.filesize - 4 * texture.colors:]
    row_bytes = texture.width if texture.colors == 256 else round(texture.width / 2)
    indices, colours = [], []
    for y in range(texture.height):
        archive_row = texture.height - 1 - y if fmt == "bmp" else y
        row = record[64 + archive_row * row_bytes:]
        for x in range(texture.width):
            index = row[x] if texture.colors == 256 else (row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15
            entry = palette[4 * index:4 * index + 4]
            indices.append(index)
            colours.append((entry[0], entry[1], entry[2], shown_alpha(entry[3])))
    return indices, colours, palette


def file_picture(path):
    with Image.open(path) as image:
        image.load()
        indexed = image.mode == "P"
        indices = list(image.getdata()) if indexed else None
        palette = image.getpalette() if indexed else None
        colours = list(image.convert("RGBA").getdata())
    return indices, palette, colours


def seen(colour, fmt):
    """What of a colour shows: RGB in a BMP, which carries no alpha for the console, and only the alpha of a
    fully transparent pixel."""
    if fmt == "bmp":
        return colour[:3]
    return colour[3] if colour[3] == 0 else colour


def expect_renders_as_saved(data, texture, fmt, path, where, before):
    """The archive shows what the editor saved, in the archive's palette order: a pixel whose colour did not
    change keeps its index; a file that kept that order gives its indices and palette as they are."""
    indices, colours, palette = archive_picture(data, texture, fmt)
    old_indices, old_colours, _ = archive_picture(before, texture, fmt)
    file_indices, file_palette, file_colours = file_picture(path)
    assert len(file_colours) == len(colours), (where, len(file_colours))
    for k, (got, saved) in enumerate(zip(colours, file_colours)):
        at = f"{where}: pixel {k % texture.width},{k // texture.width}"
        assert seen(got, fmt) == seen(saved, fmt), f"{at} is {got}, saved {saved}"
        if seen(saved, fmt) == seen(old_colours[k], fmt):
            assert indices[k] == old_indices[k], f"{at} kept its colour but moved from entry {old_indices[k]}"
    unchanged = [k for k in range(len(colours)) if seen(file_colours[k], fmt) == seen(old_colours[k], fmt)]
    if (file_indices is not None and max(file_indices) < texture.colors
            and all(file_indices[k] == old_indices[k] for k in unchanged)):
        assert indices == file_indices, f"{where}: indices differ from the file's"
        for i in range(min(texture.colors, len(file_palette) // 3)):
            assert list(palette[4 * i:4 * i + 3]) == file_palette[3 * i:3 * i + 3], f"{where}: palette entry {i}"


def expect_only_rows_changed(before, after, changed, where):
    assert len(after) == len(before), f"{where}: the archive's length changed"
    spans = sorted((t.offset + 64, t.offset + t.filesize) for t in changed)
    at = 0
    for first, end in spans + [(len(before), len(before))]:
        assert after[at:first] == before[at:first], f"{where}: bytes outside the imported records changed"
        at = end


def describe(path):
    """How the editor stored the file, for the log."""
    data = open(path, "rb").read()
    if data[:2] == b"BM":
        size, = struct.unpack_from("<I", data, 14)
        height, bits, compression = struct.unpack_from("<iHI", data, 22)[0], *struct.unpack_from("<HI", data, 28)
        order = " top-down" if height < 0 else ""
        return f"BMP {size}-byte header, {bits}-bit, compression {compression}{order}"
    depth, colour_type, _, _, interlace = data[24:29]
    kinds = {0: "grey", 2: "RGB", 3: "indexed", 4: "grey+alpha", 6: "RGBA"}
    return f"PNG {depth}-bit {kinds[colour_type]}" + (" interlaced" if interlace else "")


def edit_colour(texture, fmt, path):
    """A colour the picture already shows that differs from the rectangle's first pixel."""
    _, _, colours = file_picture(path)
    x0, y0, _, _ = texture.rectangle()
    first = colours[y0 * texture.width + x0]
    return next(c for c in colours if c[:3] != first[:3])[:3]


# --- The editors ---------------------------------------------------------

def paint_with_index(texture, path):
    """Paints the rectangle with a palette index the image shows other than at its first pixel; keeps tRNS."""
    with Image.open(path) as image:
        image.load()
        x0, y0, _, _ = texture.rectangle()
        first = image.getpixel((x0, y0))
        index = next(i for i in image.getdata() if i != first)
        ImageDraw.Draw(image).rectangle(texture.rectangle(), fill=index)
        image.save(path, **({"transparency": image.info["transparency"]} if "transparency" in image.info else {}))


def pillow_indexed(texture, fmt, path):
    """Paints with a palette index, as a pixel editor on an indexed image does."""
    paint_with_index(texture, path)


def pillow_truecolour(texture, fmt, path):
    """Converts to RGB and paints; 256-colour textures get a colour their palette lacks."""
    colour = PINK if texture.colors == 256 else edit_colour(texture, fmt, path)
    with Image.open(path) as image:
        rgb = image.convert("RGB")
    ImageDraw.Draw(rgb).rectangle(texture.rectangle(), fill=colour)
    rgb.save(path)


def permute_palette(path, size):
    """Saves the file's palette reversed and its indices to match, as a palette-sorting editor does; the image."""
    with Image.open(path) as image:
        image.load()
        palette = image.getpalette()[:3 * size]
        permuted = image.point([size - 1 - i if i < size else i for i in range(256)])
        permuted.putpalette([c for i in reversed(range(size)) for c in palette[3 * i:3 * i + 3]])
        alpha = image.info.get("transparency")
        options = {}
        if isinstance(alpha, bytes):
            options["transparency"] = bytes(reversed(alpha.ljust(size, b"\xff")[:size]))
        permuted.save(path, **options)
        return permuted


def pillow_permuted(texture, fmt, path):
    """A reversed palette, then a rectangle painted with an index."""
    permute_palette(path, texture.colors)
    paint_with_index(texture, path)


RECOLOUR = (18, 154, 86)


def recoloured_colour(texture, path):
    """The colour of the rectangle's first pixel, when one palette entry alone holds it: the one a recolour replaces."""
    with Image.open(path) as image:
        image.load()
        palette = image.getpalette()[:3 * texture.colors]
        x0, y0, _, _ = texture.rectangle()
        index = image.getpixel((x0, y0))
    entries = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]
    colour = entries[index]
    assert entries.count(colour) == 1 and RECOLOUR not in entries, (path, colour)
    return colour


def pillow_recolour(texture, fmt, path):
    """Replaces every pixel of one colour with a new one in a truecolour copy, saved as truecolour."""
    old = recoloured_colour(texture, path)
    with Image.open(path) as image:
        picture = image.convert("RGB" if fmt == "bmp" else "RGBA")
    picture.putdata([RECOLOUR + p[3:] if p[:3] == old else p for p in picture.getdata()])
    picture.save(path)


def magick_recolour(texture, fmt, path):
    """convert -fill NEW -opaque OLD, saved as a 24-bit BMP or a truecolour PNG."""
    old = recoloured_colour(texture, path)
    out = ("BMP3:" if fmt == "bmp" else "PNG32:") + path
    subprocess.run(["convert", path, "-type", "TrueColor" if fmt == "bmp" else "TrueColorAlpha",
                    "-fill", "rgb(%d,%d,%d)" % RECOLOUR, "-opaque", "rgb(%d,%d,%d)" % old, out],
                   check=True, capture_output=True)


def expect_recolour_kept_its_entry(before, after, texture, fmt, where):
    """A recolour changes one palette entry's colour and no index."""
    old_indices, _, old_palette = archive_picture(before, texture, fmt)
    indices, _, palette = archive_picture(after, texture, fmt)
    assert indices == old_indices, f"{where}: a recolour moved pixels to other entries"
    changed = [i for i in range(texture.colors) if palette[4 * i:4 * i + 3] != old_palette[4 * i:4 * i + 3]]
    assert len(changed) == 1 and tuple(palette[4 * changed[0]:4 * changed[0] + 3]) == RECOLOUR, (where, changed)


def magick(options, prefix=""):
    def edit(texture, fmt, path):
        r, g, b = edit_colour(texture, fmt, path)
        x0, y0, x1, y1 = texture.rectangle()
        subprocess.run(["convert", path, "-fill", f"rgb({r},{g},{b})", "-draw", f"rectangle {x0},{y0} {x1},{y1}",
                        *options, prefix + path], check=True, capture_output=True)
    return edit


class Gimp:
    """Collects edits and runs them all in one batch-mode GIMP."""

    def __init__(self):
        self.jobs = []

    def __call__(self, texture, fmt, path):
        x0, y0, x1, y1 = texture.rectangle()
        self.jobs.append((os.path.abspath(path), (x0, y0, x1 - x0 + 1, y1 - y0 + 1), edit_colour(texture, fmt, path)))

    def run(self, home):
        if not self.jobs:
            return
        lines = ["""(define (edit in out x y w h colour)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE in in)))
         (drawable (car (gimp-image-get-active-drawable image))))
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE x y w h)
    (gimp-context-set-foreground colour)
    (gimp-drawable-edit-fill drawable FILL-FOREGROUND)
    (gimp-selection-none image)
    (gimp-file-save RUN-NONINTERACTIVE image drawable out out)
    (gimp-image-delete image)))"""]
        for path, (x, y, w, h), (r, g, b) in self.jobs:
            out = saved_name(path)
            lines.append(f'(edit "{path}" "{out}" {x} {y} {w} {h} \'({r} {g} {b}))')
        lines.append("(gimp-quit 0)")
        environment = dict(os.environ, GIMP2_DIRECTORY=home)
        subprocess.run(["gimp", "-i", "-n", "--batch-interpreter=plug-in-script-fu-eval", "-b", "-"],
                       input="\n".join(lines), text=True, capture_output=True, env=environment, timeout=240)
        for path, _, _ in self.jobs:
            out = saved_name(path)
            assert os.path.exists(out), f"GIMP did not save {out}"
            os.replace(out, path)


def saved_name(path):
    stem, extension = os.path.splitext(path)
    return stem + ".gimp" + extension


# --- The suite -----------------------------------------------------------

class Case:
    def __init__(self, root, fixtures, archive, fmt, editor_name, edit):
        self.archive, self.fmt, self.editor_name, self.edit = archive, fmt, editor_name, edit
        self.recolour = edit in (pillow_recolour, magick_recolour)
        self.folder = os.path.join(root, f"{editor_name}-{fmt}-{archive}")
        os.makedirs(self.folder)
        shutil.copy(os.path.join(fixtures, archive), self.folder)
        self.where = f"{editor_name}, {fmt}, {archive}"

    def prepare(self):
        self.before = read(self.folder, self.archive)
        self.textures = textures(self.folder, self.archive)
        self.edited = [t for t in self.textures if t.text.endswith(EDITED)]
        assert len(self.edited) == 3, self.where
        cli("export", "--format", self.fmt, self.archive, folder=self.folder)
        for texture in self.edited:
            self.edit(texture, self.fmt, os.path.join(self.folder, texture.file(self.fmt)))

    def finish(self):
        for texture in self.edited:
            saved = os.path.join(self.folder, texture.file(self.fmt))
            _, colours, _ = archive_picture(self.before, texture, self.fmt)
            _, _, file_colours = file_picture(saved)
            assert any(a[:3] != b[:3] for a, b in zip(colours, file_colours)), f"{self.where}: no visible edit"
        print(f"{self.where}: " + "; ".join(describe(os.path.join(self.folder, t.file(self.fmt))) for t in self.edited))
        run = cli("import", "--format", self.fmt, self.archive, *[t.text for t in self.edited], folder=self.folder)
        assert run.stdout.startswith("Files Imported Successfully!\n3 rows written into"), run.stdout
        after = read(self.folder, self.archive)
        expect_only_rows_changed(self.before, after, self.edited, self.where)
        for texture in self.edited:
            expect_renders_as_saved(after, texture, self.fmt, os.path.join(self.folder, texture.file(self.fmt)),
                                    f"{self.where}, {texture.text}", self.before)
            if self.recolour:
                expect_recolour_kept_its_entry(self.before, after, texture, self.fmt, f"{self.where}, {texture.text}")


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def untouched_round_trips(root, fixtures, archive):
    folder = os.path.join(root, "untouched-" + archive)
    os.makedirs(folder)
    shutil.copy(os.path.join(fixtures, archive), folder)
    original = read(folder, archive)
    rows = f"1-{len(textures(folder, archive))}"
    cli("export", "--format", "png", archive, folder=folder)
    cli("import", "--format", "png", archive, rows, folder=folder)
    assert read(folder, archive) == original, f"{archive}: an untouched PNG round trip changed the archive"
    # A palette that Pillow saves in another order changes no index and no
    # palette byte, and the message says the file's order was not used.
    for texture in textures(folder, archive):
        if texture.colors in (16, 256):
            permute_palette(os.path.join(folder, texture.file("png")), texture.colors)
    said = cli("import", "--format", "png", archive, rows, folder=folder).stdout
    assert "so the file's order was not used" in said, said
    assert read(folder, archive) == original, f"{archive}: a permuted palette changed the archive"
    # BMP files carry no alpha: the import gives every entry 80 hex, so a
    # palette that already has it comes back byte for byte.
    cli("alpha", archive, "80", rows, folder=folder)
    with_alpha = read(folder, archive)
    cli("export", archive, folder=folder)
    cli("import", archive, rows, folder=folder)
    assert read(folder, archive) == with_alpha, f"{archive}: an untouched BMP round trip changed the archive"


def has_private_chunk(path):
    data = read(os.path.dirname(path), os.path.basename(path))
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if kind == b"tpAL":
            return True
        at += 12 + length
    return False


def resaved_round_trips(root, fixtures, archive):
    """Editors drop the export's private chunk, and with it the alpha bytes above 80 hex that tRNS shows as
    opaque: a save with no visible change still leaves the archive as it was, and an alpha the modder changed
    is the only byte written."""
    folder = os.path.join(root, "resaved-" + archive)
    os.makedirs(folder)
    shutil.copy(os.path.join(fixtures, archive), folder)
    listed = textures(folder, archive)
    rows = f"1-{len(listed)}"
    cli("alpha", archive, "40", "1", folder=folder)  # translucent entries beside the fixtures' high bytes
    original = read(folder, archive)
    paletted = [t for t in listed if t.colors in (16, 256)]
    resaves = [
        ("Pillow", lambda path: Image.open(path).save(path)),
        ("ImageMagick", lambda path: subprocess.run(["convert", path, path], check=True)),
    ]
    for editor, resave in resaves:
        cli("export", "--format", "png", archive, folder=folder)
        for texture in paletted:
            path = os.path.join(folder, texture.file("png"))
            resave(path)
            assert not has_private_chunk(path), f"{editor} kept the private chunk of {texture.file('png')}"
        cli("import", "--format", "png", archive, rows, folder=folder)
        assert read(folder, archive) == original, f"{archive}: a {editor} save with no visible change changed it"
    # Entry 0 of one texture made clear in Pillow: that byte alone changes.
    texture = next(t for t in paletted if t.colors == 16)
    path = os.path.join(folder, texture.file("png"))
    cli("export", "--format", "png", archive, folder=folder)
    with Image.open(path) as image:
        image.load()
        alpha = image.info.get("transparency", b"")
        alpha = alpha if isinstance(alpha, bytes) else b""
        image.save(path, transparency=b"\x00" + alpha.ljust(texture.colors, b"\xff")[1:texture.colors])
    cli("import", "--format", "png", archive, rows, folder=folder)
    expected = bytearray(original)
    expected[texture.offset + texture.filesize - 4 * texture.colors + 3] = 0
    assert read(folder, archive) == bytes(expected), f"{archive}: clearing one entry's alpha wrote other bytes"


def odd_files(root, fixtures, archive):
    """Rotated, top-down, 24-bit and RLE files: imported right or refused by name."""
    folder = os.path.join(root, "odd-" + archive)
    os.makedirs(folder)
    shutil.copy(os.path.join(fixtures, archive), folder)
    all_rows = textures(folder, archive)
    wide = next(t for t in all_rows if t.text.endswith("_abcdefghijklmnop"))  # 32 x 8
    face = next(t for t in all_rows if t.text.endswith("_face"))
    for fmt in ("bmp", "png"):
        cli("export", "--format", fmt, archive, folder=folder)
        path = os.path.join(folder, wide.file(fmt))
        subprocess.run(["convert", path, "-rotate", "90", path], check=True)
        before = read(folder, archive)
        run = cli("import", "--format", fmt, archive, wide.text, folder=folder, check=False)
        assert run.returncode == 1, run.stdout
        assert f"{wide.file(fmt)} is 8 × 32, but the texture is 32 × 8" in run.stderr, run.stderr
        assert read(folder, archive) == before, f"{archive}: a refused {fmt} file changed the archive"

    def imports_right(texture, make, what):
        cli("export", archive, texture.text, folder=folder)
        path = os.path.join(folder, texture.file("bmp"))
        make(path)
        before = read(folder, archive)
        cli("import", archive, texture.text, folder=folder)
        after = read(folder, archive)
        expect_only_rows_changed(before, after, [texture], f"{what}, {archive}")
        expect_renders_as_saved(after, texture, "bmp", path, f"{what}, {archive}", before)

    def top_down(path):
        data = bytearray(read(folder, path))
        (offset,) = struct.unpack_from("<I", data, 10)
        width, height = struct.unpack_from("<ii", data, 18)
        (bits,) = struct.unpack_from("<H", data, 28)
        stride = (width * bits + 31) // 32 * 4
        rows = [data[offset + y * stride:offset + (y + 1) * stride] for y in range(height)]
        data[offset:] = b"".join(reversed(rows))
        struct.pack_into("<i", data, 22, -height)
        write(folder, path, bytes(data))

    imports_right(face, top_down, "top-down")
    imports_right(wide, top_down, "top-down")
    imports_right(face, lambda p: subprocess.run(["convert", p, "-type", "TrueColor", "BMP3:" + p], check=True),
                  "24-bit")
    imports_right(face, lambda p: subprocess.run(["convert", p, "-compress", "RLE", "BMP3:" + p], check=True), "RLE8")
    with Image.open(os.path.join(folder, face.file("bmp"))) as image:
        assert image.info.get("compression") == 1, "ImageMagick wrote no RLE8 file"


def many_colours(root, fixtures, archive):
    """More colours than a 16-colour palette holds: reduced to near ones, and the message says so."""
    folder = os.path.join(root, "quantised-" + archive)
    os.makedirs(folder)
    shutil.copy(os.path.join(fixtures, archive), folder)
    texture = next(t for t in textures(folder, archive) if t.text.endswith("_MYTEX"))
    cli("export", "--format", "png", archive, texture.text, folder=folder)
    path = os.path.join(folder, texture.file("png"))
    picture = Image.new("RGB", (texture.width, texture.height))
    picture.putdata([(16 * (x % 16), 16 * y, 128) for y in range(texture.height) for x in range(texture.width)])
    picture.save(path)
    run = cli("import", "--format", "png", archive, texture.text, folder=folder)
    said = f"{texture.text} ({texture.file('png')}, RGB PNG, reduced to 16 colours, entries 0-15 changed)"
    assert said in run.stdout, run.stdout
    _, colours, _ = archive_picture(read(folder, archive), texture, "png")
    for got, saved in zip(colours, picture.getdata()):
        assert all(abs(a - b) <= 48 for a, b in zip(got[:3], saved)), (got, saved)


def version(command):
    return subprocess.run(command, capture_output=True, text=True).stdout.splitlines()[0]


def main():
    import PIL
    have_gimp = shutil.which("gimp") is not None
    print(f"Pillow {PIL.__version__}; {version(['convert', '-version'])}")
    print(version(["gimp", "--version"]) if have_gimp else "SKIP: gimp is not installed, so its cases do not run")
    with tempfile.TemporaryDirectory() as root:
        fixtures = os.path.join(root, "fixtures")
        subprocess.run([FORGE, "--small", fixtures], check=True, capture_output=True)
        gimp = Gimp()
        both = ("bmp", "png")
        editors = [
            ("pillow-indexed", pillow_indexed, both),
            ("pillow-rgb", pillow_truecolour, both),
            ("magick", magick([]), both),
            ("magick-palette", magick(["-type", "Palette"]), both),
            ("magick-bmp3", magick([], "BMP3:"), ("bmp",)),
            ("magick-png8", magick([], "PNG8:"), ("png",)),
            ("magick-png32-interlaced", magick(["-interlace", "PNG"], "PNG32:"), ("png",)),
            ("pillow-permuted", pillow_permuted, both),
            ("pillow-recolour", pillow_recolour, both),
            ("magick-recolour", magick_recolour, both),
        ] + ([("gimp", gimp, both)] if have_gimp else [])
        cases = [Case(root, fixtures, archive, fmt, name, edit)
                 for archive in ("CH.PAC", "CH2.PAC") for name, edit, formats in editors for fmt in formats]
        for case in cases:
            case.prepare()
        gimp.run(os.path.join(root, "gimp-profile"))
        for case in cases:
            case.finish()
        for archive in ("CH.PAC", "CH2.PAC"):
            untouched_round_trips(root, fixtures, archive)
            resaved_round_trips(root, fixtures, archive)
            odd_files(root, fixtures, archive)
            many_colours(root, fixtures, archive)
        print(f"{len(cases)} editor round trips, both layouts, both formats: all render as the editors saved them")


if __name__ == "__main__":
    main()
