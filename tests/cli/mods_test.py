"""Mods at scale, as a modder runs them: copies of a texture found and written at once, packs found by content in
the other archive and in the next release, a stack of packs with a plan before any write, one undo for each, and
one command of the journal's history undone alone.

Writes archives that hold textures more than once with pluckor-forge --copies, edits exported PNG files with
Pillow, and reads the JSON plan with Python's json.
"""

import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

FORGE, CLI = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "..", "packaging", "pack.schema.json")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import pack_schema  # noqa: E402


def cli(*arguments, status=0):
    run = subprocess.run([CLI, *arguments], capture_output=True, text=True)
    assert run.returncode == status, (arguments, run.returncode, run.stdout, run.stderr)
    return run.stdout, run.stderr


def edit(archive, names, step, folder="."):
    """Exports the rows' PNG files in `folder`, moves their first pixel `step` palette entries on, imports them."""
    cli("-C", folder, "export", "--format", "png", archive, *names)
    for name in names:
        path = os.path.join(folder, name + ".png")
        with Image.open(path) as image:
            pixels = image.load()
            pixels[0, 0] = (pixels[0, 0] + step) % 16
            image.save(path)
    cli("-C", folder, "import", "--format", "png", archive, *names)


def make_pack(pack, archive, names, step, base=None):
    """A pack of `names` edited by `step`, made on a copy of `base` (the untouched archive by default)."""
    os.makedirs("making")
    shutil.copyfile(base or os.path.join("untouched", archive), os.path.join("making", archive))
    shutil.copyfile(os.path.join("making", archive), os.path.join("making", "before"))
    edit(archive, names, step, "making")
    cli("-C", "making", "pack", archive, "before", os.path.join("..", pack))
    shutil.rmtree("making")
    assert not pack_schema.check(SCHEMA, pack), pack_schema.check(SCHEMA, pack)


def pixels(archive, name, folder="."):
    cli("-C", folder, "export", "--format", "png", archive, name)
    path = os.path.join(folder, name + ".png")
    with Image.open(path) as image:
        data = image.tobytes(), image.getpalette()
    os.remove(path)
    return data


def rows_of(archive):
    header, *lines = cli("list", archive)[0].splitlines()
    return [line.split("\t") for line in lines]


def same(a, b):
    return filecmp.cmp(a, b, shallow=False)


def copies():
    out, _ = cli("copies", "CH.PAC")
    assert out == "CH.PAC:1:0_face\tCH.PAC:4:9_face\n", out
    out, _ = cli("copies", "CH.PAC", "CH2.PAC")
    assert out == ("CH.PAC:1:0_face\tCH.PAC:4:9_face\tCH2.PAC:2:0_face\n"
                   "CH.PAC:2:0_checker\tCH2.PAC:3:38_checker\n"
                   "CH.PAC:5:17_rings\tCH2.PAC:1:0_rings\n"), out


def import_every_copy():
    cli("export", "--format", "png", "CH.PAC", "0_face")
    with Image.open("0_face.png") as image:
        image.putpixel((3, 3), (image.getpixel((3, 3)) + 7) % 256)
        image.save("0_face.png")
    out, _ = cli("import", "--every-copy", "--format", "png", "CH.PAC", "0_face")
    assert "2 rows written into CH.PAC" in out and "1 copy written as well: 9_face" in out, out
    assert pixels("CH.PAC", "9_face") == pixels("CH.PAC", "0_face") != pixels("CH.PAC", "0_face", "untouched")
    # The copy's own header is kept, so the two rows are still copies.
    assert cli("copies", "CH.PAC")[0] == "CH.PAC:1:0_face\tCH.PAC:4:9_face\n"
    out, _ = cli("undo", "CH.PAC")
    assert 'Undone: "import" on 2 rows of CH.PAC: 0_face, 9_face' in out, out
    assert same("CH.PAC", "untouched/CH.PAC")


def by_content():
    make_pack("modA.zip", "CH.PAC", ["0_face", "0_checker"], 1)
    # By name and Offset a pack belongs to its own archive and release.
    _, err = cli("apply", "CH2.PAC", "modA.zip", status=1)
    assert "a texture pack for CH.PAC, not for CH2.PAC" in err, err
    _, err = cli("-C", "next", "apply", "CH.PAC", "../modA.zip", status=1)
    assert "row 0_face at offset 16592 is not in CH.PAC" in err, err

    out, _ = cli("apply", "--by-content", "--dry-run", "CH2.PAC", "modA.zip")
    assert out == "write\t2\t0_face\tmodA.zip\nwrite\t3\t38_checker\tmodA.zip\n", out
    out, _ = cli("apply", "--by-content", "CH2.PAC", "modA.zip")
    assert out.startswith("2 rows written into CH2.PAC from modA.zip; "), out
    out, _ = cli("apply", "--by-content", "CH2.PAC", "modA.zip")
    assert out == "Nothing written into CH2.PAC: all 2 rows of modA.zip already applied\n", out
    cli("apply", "CH.PAC", "modA.zip")
    assert pixels("CH2.PAC", "0_face") == pixels("CH.PAC", "0_face")
    assert pixels("CH2.PAC", "38_checker") == pixels("CH.PAC", "0_checker")

    # The next release: every row one further on, at other offsets.
    out, _ = cli("-C", "next", "apply", "--by-content", "CH.PAC", "../modA.zip")
    assert out.startswith("2 rows written into CH.PAC from modA.zip; "), out
    assert pixels("CH.PAC", "0_face", "next") == pixels("CH.PAC", "0_face")

    # A row that the archive does not hold is missing, and the others go in.
    make_pack("modW.zip", "CH.PAC", ["17_wide", "17_rings"], 2)
    out, _ = cli("apply", "--by-content", "--dry-run", "CH2.PAC", "modW.zip")
    assert out == "write\t1\t0_rings\tmodW.zip\nmissing\t-\t17_wide\tmodW.zip\n", out
    for archive in ("CH.PAC", "CH2.PAC"):
        cli("undo", archive)
    cli("-C", "next", "undo", "CH.PAC")
    for archive in ("CH.PAC", "CH2.PAC"):
        assert same(archive, os.path.join("untouched", archive))


def stack():
    """modA brings face and checker, modB face again and rings; modC, made on modA's face, face and stripes.
    Rings was changed in the archive since modB was made: a conflict."""
    make_pack("modB.zip", "CH.PAC", ["0_face", "17_rings"], 2)
    cli("apply", "CH.PAC", "modA.zip")
    shutil.copyfile("CH.PAC", "withA")
    cli("undo", "CH.PAC")
    make_pack("modC.zip", "CH.PAC", ["0_face"], 3, base="withA")
    edit("CH.PAC", ["17_rings"], 5)
    before = open("CH.PAC", "rb").read()

    out, _ = cli("apply", "--dry-run", "CH.PAC", "modA.zip", "modB.zip", "modC.zip")
    assert out == ("overridden\t1\t0_face\tmodA.zip\tmodC.zip\n"
                   "overridden\t1\t0_face\tmodB.zip\tmodC.zip\n"
                   "write\t1\t0_face\tmodC.zip\n"
                   "write\t2\t0_checker\tmodA.zip\n"
                   "conflict\t5\t17_rings\tmodB.zip\n"), out
    # Found by content, modC's face is found as what modA brings, and the
    # changed rings are nowhere.
    got, _ = cli("apply", "--by-content", "--dry-run", "CH.PAC", "modA.zip", "modB.zip", "modC.zip")
    assert got == out.replace("conflict\t5\t17_rings", "missing\t-\t17_rings"), got
    out, _ = cli("apply", "--dry-run", "--json", "CH.PAC", "modA.zip", "modB.zip", "modC.zip")
    assert out.splitlines()[0] == '{"row": 1, "name": "0_face", "action": "overridden", "pack": "modA.zip", "by": "modC.zip"}'
    assert [json.loads(line) for line in out.splitlines()] == [
        {"row": 1, "name": "0_face", "action": "overridden", "pack": "modA.zip", "by": "modC.zip"},
        {"row": 1, "name": "0_face", "action": "overridden", "pack": "modB.zip", "by": "modC.zip"},
        {"row": 1, "name": "0_face", "action": "write", "pack": "modC.zip"},
        {"row": 2, "name": "0_checker", "action": "write", "pack": "modA.zip"},
        {"row": 5, "name": "17_rings", "action": "conflict", "pack": "modB.zip"}], out

    _, err = cli("apply", "CH.PAC", "modA.zip", "modB.zip", "modC.zip", status=1)
    assert "row 17_rings: holds neither the texture modB.zip was made from (CRC-32 " in err, err
    assert ") nor the one it brings (CRC-32 " in err and "it is row 5 of the list" in err, err
    assert "--skip-conflicts" in err, err
    assert open("CH.PAC", "rb").read() == before

    out, err = cli("apply", "--json", "--skip-conflicts", "CH.PAC", "modA.zip", "modB.zip", "modC.zip")
    assert [json.loads(line)["action"] for line in out.splitlines()] == [
        "overridden", "overridden", "write", "write", "conflict"], out
    assert "2 rows written into CH.PAC from modA.zip, modB.zip and modC.zip (2 overridden, 1 skipped for a conflict)" in err, err
    assert "Skipped: CH.PAC: at byte " in err and "row 17_rings: holds neither" in err, err
    # modC's face went in over modA's, as it was made.
    os.makedirs("expected")
    shutil.copyfile("withA", "expected/CH.PAC")
    cli("-C", "expected", "apply", "CH.PAC", "../modC.zip")
    assert pixels("CH.PAC", "0_face") == pixels("CH.PAC", "0_face", "expected")
    shutil.rmtree("expected")
    # The whole stack is one command.
    out, _ = cli("undo", "CH.PAC")
    assert 'Undone: "apply" on 2 rows of CH.PAC' in out, out
    assert open("CH.PAC", "rb").read() == before
    cli("undo", "CH.PAC")
    assert same("CH.PAC", "untouched/CH.PAC")


def history_and_undo_command():
    """Four alpha changes, the third over the first one's row; the second is taken back alone."""
    def history():
        lines = [line.split("\t") for line in cli("history", "CH.PAC")[0].splitlines()]
        assert all(len(time) == 20 and time.endswith("Z") for _, _, _, time, _ in lines), lines
        return [(number, command, rows, state) for number, command, rows, _, state in lines]

    assert cli("history", "CH.PAC")[0] == ""
    for alpha, rows in (("11", ["1", "2"]), ("22", ["3"]), ("33", ["2"]), ("44", ["5"])):
        cli("alpha", "CH.PAC", alpha, *rows)
    assert history() == [("1", "alpha", "2", "finished"), ("2", "alpha", "1", "finished"),
                         ("3", "alpha", "1", "finished"), ("4", "alpha", "1", "finished")]
    # What the archive holds without the second command.
    os.makedirs("without")
    shutil.copyfile("untouched/CH.PAC", "without/CH.PAC")
    for alpha, rows in (("11", ["1", "2"]), ("33", ["2"]), ("44", ["5"])):
        cli("-C", "without", "alpha", "CH.PAC", alpha, *rows)

    # Another program's change to its row refuses the undo.
    near = next(row for row in rows_of("CH.PAC") if row[0] == "9_near")
    last = int(near[2]) + int(near[1]) - 1
    with open("CH.PAC", "r+b") as archive:
        archive.seek(last)
        kept = archive.read(1)
        archive.seek(last)
        archive.write(bytes([kept[0] ^ 1]))
    _, err = cli("undo", "--command", "2", "CH.PAC", status=1)
    assert 'CH.PAC was changed after "alpha" (entry 2 of 4): its rows no longer hold what it wrote' in err, err
    with open("CH.PAC", "r+b") as archive:
        archive.seek(last)
        archive.write(kept)

    out, _ = cli("undo", "--command", "2", "CH.PAC")
    assert out.startswith('Undone: "alpha" on 1 row of CH.PAC: 9_near\n'), out
    assert same("CH.PAC", "without/CH.PAC")
    assert history()[1] == ("2", "alpha", "1", "undone")
    _, err = cli("undo", "--command", "2", "CH.PAC", status=1)
    assert 'command 2 ("alpha") is undone already' in err, err
    # The first command's row 0_checker was written again by the third.
    _, err = cli("undo", "--command", "1", "CH.PAC", status=1)
    assert 'command 1 ("alpha") cannot be undone alone: command 3 ("alpha") wrote into its row 0_checker since' in err, err
    assert same("CH.PAC", "without/CH.PAC")

    # Undo of the last commands passes over the one undone already.
    out, _ = cli("undo", "CH.PAC")
    assert out.startswith('Undone: "alpha" on 1 row of CH.PAC: 17_rings'), out
    out, _ = cli("undo", "CH.PAC")
    assert out.startswith('Undone: "alpha" on 1 row of CH.PAC: 0_checker'), out
    assert history() == [("1", "alpha", "2", "finished")]
    out, _ = cli("undo", "--command", "1", "CH.PAC")
    assert "CH.PAC.undo removed: nothing is left to undo" in out, out
    assert same("CH.PAC", "untouched/CH.PAC")
    shutil.rmtree("without")


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([FORGE, "--copies", folder], check=True, capture_output=True)
        os.chdir(folder)
        os.makedirs("untouched")
        for archive in ("CH.PAC", "CH2.PAC"):
            shutil.copyfile(archive, os.path.join("untouched", archive))
        copies()
        import_every_copy()
        by_content()
        stack()
        history_and_undo_command()
        print("copies found and written at once, packs applied by content and stacked, each undone, and one command undone alone")


if __name__ == "__main__":
    main()
