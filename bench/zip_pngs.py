"""Zips the PNG files a texture pack's manifest names, as a pack holds them:
pack.json first, deflated, then each PNG stored, in the manifest's order."""

import json
import sys
import zipfile


def main(folder, manifest, out):
    with open(manifest, "rb") as f:
        text = f.read()
    with zipfile.ZipFile(out, "w") as pack:
        pack.writestr("pack.json", text, compress_type=zipfile.ZIP_DEFLATED)
        for row in json.loads(text)["rows"]:
            pack.write(f"{folder}/{row['file']}", row["file"], compress_type=zipfile.ZIP_STORED)


if __name__ == "__main__":
    main(*sys.argv[1:])
