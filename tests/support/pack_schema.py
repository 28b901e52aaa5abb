"""Checks the pack.json of texture packs against packaging/pack.schema.json.

As a program: pack_schema.py SCHEMA PACK... exits 0 when every pack's
manifest follows the schema, else prints what does not and exits 1. The
suites' other scripts import `check`.
"""

import json
import sys
import zipfile

import jsonschema


def manifest_of(pack):
    """pack.json at the top of the zip file, or inside the one folder that holds it, as the reader finds it."""
    with zipfile.ZipFile(pack) as z:
        names = z.namelist()
        inside = [n for n in names if n.count("/") == 1 and n.endswith("/pack.json")]
        name = "pack.json" if "pack.json" in names or len(inside) != 1 else inside[0]
        return json.loads(z.read(name))


def check(schema_path, pack):
    """The schema's complaints about the pack's manifest, one line each; empty when it follows the schema."""
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    return [f"{pack}: {'/'.join(map(str, error.absolute_path)) or 'pack.json'}: {error.message}"
            for error in validator.iter_errors(manifest_of(pack))]


def main():
    schema, *packs = sys.argv[1:]
    jsonschema.Draft202012Validator.check_schema(json.load(open(schema, encoding="utf-8")))
    problems = [line for pack in packs for line in check(schema, pack)]
    print("\n".join(problems) if problems else f"{len(packs)} packs follow {schema}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
