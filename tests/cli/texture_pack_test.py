"""A texture pack is a plain zip file that other programs read, and carries a mod from one copy to another.

Writes the demo archives with pluckor-forge, edits three textures of each
through exported PNG files and Pillow, imports them, packs the changes with
pluckor-cli, then opens the pack with Python's zipfile and its PNG files with
Pillow, checks its pack.json against the JSON Schema, applies it to a fresh
untouched copy, twice, and undoes it; and applies it re-made the ways other
zip tools make packs.
"""

import filecmp
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from PIL import Image

FORGE, CLI, SCHEMA = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pack_schema  # noqa: E402


def cli(*arguments, status=0):
    run = subprocess.run([CLI, *arguments], capture_output=True, text=True)
    assert run.returncode == status, (arguments, run.returncode, run.stdout, run.stderr)
    return run.stdout + run.stderr


def rows(archive):
    header, *lines = cli("list", archive).splitlines()
    return [line.split("\t") for line in lines]


def edit_three(archive):
    """Three rows' exported PNG files changed in Pillow and imported; their names."""
    names = [row[0] for row in rows(archive) if row[6] in ("16", "256")][:3]
    cli("export", "--format", "png", archive, *names)
    for name in names:
        with Image.open(name + ".png") as image:
            assert image.mode == "P", (name, image.mode)
            pixels = image.load()
            pixels[0, 0] = (pixels[0, 0] + 1) % 16
            image.save(name + ".png")
    cli("import", "--format", "png", archive, *names)
    return names


def check_pack(pack, archive, names):
    with zipfile.ZipFile(pack) as z:
        assert z.testzip() is None, pack
        files = [name + ".png" for name in names]
        assert z.namelist() == ["pack.json"] + files, z.namelist()
        manifest = json.loads(z.read("pack.json"))
        assert (manifest["format"], manifest["version"], manifest["archive"]) == ("pluckor-pack", 1, archive)
        listed = {row[0]: row for row in rows(archive)}
        # Into a folder of its own: over the edited files, which show the same
        # pictures, the export would leave them as they are.
        os.makedirs("fresh", exist_ok=True)
        cli("export", "--format", "png", "--dir", "fresh", archive, *names)
        for row, file in zip(manifest["rows"], files):
            text, filesize, offset, width, length, _clut, colors = listed[row["name"]]
            assert (row["offset"], row["filesize"], row["width"], row["length"], row["colors"]) == (
                int(offset), int(filesize), int(width), int(length), int(colors)), row
            assert row["file"] == file, row
            assert len(row["crc32"]) == 8 and row["crc32"] != row["original_crc32"], row
            data = z.read(file)
            with open(os.path.join("fresh", file), "rb") as exported:
                assert data == exported.read(), f"{file} in the pack is not the export's file"
            with Image.open(io.BytesIO(data)) as image:
                assert image.size == (int(width), int(length)), (file, image.size)
                assert image.mode == "P", (file, image.mode)
                image.load()


def rezipped(pack, how):
    """The pack as a modder re-makes it with other zip tools; the new pack's name."""
    out = os.path.abspath(f"{how}.zip")
    unpacked = os.path.abspath(f"{how}-files")
    with zipfile.ZipFile(pack) as z:
        z.extractall(unpacked)
        names = z.namelist()
    if how == "zip-fd":  # every entry with a data descriptor after its data
        subprocess.run(["zip", "-q", "-fd", out, *names], cwd=unpacked, check=True)
    elif how == "zip-r":  # the folder zipped whole: a folder entry, the pack inside it
        subprocess.run(["zip", "-q", "-r", out, os.path.basename(unpacked)], cwd=os.path.dirname(unpacked), check=True)
    elif how == "upper-case":  # CRCs in upper-case hex, by hand
        with open(os.path.join(unpacked, "pack.json")) as f:
            manifest = json.load(f)
        for row in manifest["rows"]:
            row["crc32"], row["original_crc32"] = row["crc32"].upper(), row["original_crc32"].upper()
        with zipfile.ZipFile(out, "w") as z:
            z.writestr("pack.json", json.dumps(manifest))
            for name in names[1:]:
                z.write(os.path.join(unpacked, name), name)
    elif how == "in-a-folder":  # the manifest names its files inside a folder
        with open(os.path.join(unpacked, "pack.json")) as f:
            manifest = json.load(f)
        with zipfile.ZipFile(out, "w") as z:
            z.writestr("textures/", b"")
            for row in manifest["rows"]:
                z.write(os.path.join(unpacked, row["file"]), "textures/" + row["file"])
                row["file"] = "textures/" + row["file"]
            z.writestr("pack.json", json.dumps(manifest))
    shutil.rmtree(unpacked)
    return out


def check_schema(pack):
    problems = pack_schema.check(SCHEMA, pack)
    assert not problems, problems


def zip_tools_packs_apply(pack, archive):
    """The pack re-made with zip -fd, zip -r, upper-case CRCs or its files in a folder still applies."""
    for how in ("zip-fd", "zip-r", "upper-case", "in-a-folder"):
        other = rezipped(pack, how)
        check_schema(other)
        os.mkdir("third")
        shutil.copyfile("untouched", os.path.join("third", archive))
        out = cli("-C", "third", "apply", archive, other)
        assert out.startswith(f"3 rows written into {archive} from {os.path.basename(other)}; "), (how, out)
        assert filecmp.cmp(os.path.join("third", archive), archive, shallow=False), how
        shutil.rmtree("third")
        os.remove(other)


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([FORGE, "--demo", folder], check=True, capture_output=True)
        os.chdir(folder)
        for archive in ("CH.PAC", "CH2.PAC"):
            shutil.copyfile(archive, "untouched")
            out = cli("pack", archive, "untouched", "mod.zip", status=1)
            assert f"nothing to pack: {archive} and untouched hold the same textures" in out, out
            assert not os.path.exists("mod.zip")

            names = edit_three(archive)
            out = cli("pack", archive, "untouched", "mod.zip")
            assert out == f"3 rows of {archive} packed into {os.path.join(os.getcwd(), 'mod.zip')}\n", out
            check_pack("mod.zip", archive, names)
            check_schema("mod.zip")
            zip_tools_packs_apply("mod.zip", archive)

            os.mkdir("third")
            shutil.copyfile("untouched", os.path.join("third", archive))
            out = cli("-C", "third", "apply", archive, "../mod.zip")
            assert out.startswith(f"3 rows written into {archive} from mod.zip; undo journal {archive}.undo: 1 command, "), out
            assert filecmp.cmp(os.path.join("third", archive), archive, shallow=False)
            out = cli("-C", "third", "apply", archive, "../mod.zip")
            assert out == f"Nothing written into {archive}: all 3 rows of mod.zip already applied\n", out
            cli("-C", "third", "undo", archive)
            assert filecmp.cmp(os.path.join("third", archive), "untouched", shallow=False)
            shutil.rmtree("third")
            os.remove("mod.zip")
        print("texture packs read by zipfile and Pillow, applied and undone for CH.PAC and CH2.PAC")


if __name__ == "__main__":
    main()
