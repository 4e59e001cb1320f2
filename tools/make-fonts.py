#!/usr/bin/python3
"""Makes the static font files in resources/fonts/ from the variable fonts of the Fontsource
packages on npm (Latin subset), with each family's licence beside them.

Qt 6.4 cannot set the axes of a variable font, so every weight and optical size the screens use
is shipped as a static instance of its own. An optical-size instance of "Fraunces" is named by
its size ("Fraunces 30pt"), as the family's own static releases are; the kit's Fonts::font maps
a request to the nearest instance. Run once by hand when the set changes; needs npm, Debian's
woff2 (woff2_decompress) and python3-fonttools:

    tools/make-fonts.py [--output resources/fonts]
"""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

# (npm package, woff2 file inside it, family, file stem, [(weight, optical size or None)]).
# Keep this in step with the instance table of src/kit/Fonts.cpp.
FAMILIES = [
    ("@fontsource-variable/inter-tight", "inter-tight-latin-wght-normal.woff2",
     "Inter Tight", "InterTight", [(600, None), (700, None)]),
    ("@fontsource-variable/inter", "inter-latin-opsz-normal.woff2",
     "Inter", "Inter", [(400, 14)]),
    ("@fontsource-variable/fraunces", "fraunces-latin-full-normal.woff2",
     "Fraunces", "Fraunces", [(500, 15), (500, 18), (500, 22), (500, 30), (500, 58)]),
    ("@fontsource-variable/caveat", "caveat-latin-wght-normal.woff2",
     "Caveat", "Caveat", [(700, None)]),
    ("@fontsource-variable/jetbrains-mono", "jetbrains-mono-latin-wght-normal.woff2",
     "JetBrains Mono", "JetBrainsMono", [(400, None), (500, None)]),
]

WEIGHT_NAMES = {400: "Regular", 500: "Medium", 600: "SemiBold", 700: "Bold"}


def fetch(package, folder):
    """npm pack the package into folder and unpack it; returns the package folder."""
    result = subprocess.run(["npm", "pack", "--silent", package], cwd=folder, check=True,
                            capture_output=True, text=True)
    tarball = folder / result.stdout.strip().splitlines()[-1]
    target = folder / tarball.stem
    with tarfile.open(tarball) as archive:
        archive.extractall(target, filter="data") if sys.version_info >= (3, 12) \
            else archive.extractall(target)
    return target / "package"


def set_names(font, family, style, weight):
    """Family/subfamily names such that fontconfig and Qt see one family per optical size with
    its weights as styles: name 1/2 as legacy family and style, 16/17 as typographic names."""
    name = font["name"]
    legacy_family = family if style == "Regular" else f"{family} {style}"
    legacy_style = "Regular"
    full = family if style == "Regular" else f"{family} {style}"
    postscript = f"{family.replace(' ', '')}-{style}"
    for record in list(name.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17, 21, 22, 25):
            name.removeNames(nameID=record.nameID)
    for name_id, text in ((1, legacy_family), (2, legacy_style), (3, f"{postscript};quorrel"),
                          (4, full), (6, postscript), (16, family), (17, style)):
        name.setName(text, name_id, 3, 1, 0x409)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    # Regular (bit 6) for the legacy family; bold bit only for the bold weight.
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (0b100000 if weight >= 700 else 0b1000000)
    font["head"].macStyle = 1 if weight >= 700 else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", default=str(pathlib.Path(__file__).resolve().parent.parent
                                                / "resources" / "fonts"))
    args = parser.parse_args()
    output = pathlib.Path(args.output)
    output.mkdir(parents=True, exist_ok=True)

    with tempfile.TemporaryDirectory() as temp:
        temp = pathlib.Path(temp)
        for package, woff2, family, stem, instances in FAMILIES:
            root = fetch(package, temp)
            source = temp / (stem + ".woff2")
            shutil.copy(root / "files" / woff2, source)
            subprocess.run(["woff2_decompress", str(source)], check=True)
            variable = TTFont(source.with_suffix(".ttf"))
            axes = {axis.axisTag: axis for axis in variable["fvar"].axes}
            for weight, optical in instances:
                location = {"wght": weight}
                instance_family = family
                if optical is not None:
                    opsz = axes["opsz"]
                    location["opsz"] = min(max(optical, opsz.minValue), opsz.maxValue)
                    if family == "Fraunces":
                        instance_family = f"{family} {optical}pt"
                # Every other axis stays at its default, as an unset axis does.
                for tag, axis in axes.items():
                    location.setdefault(tag, axis.defaultValue)
                font = instancer.instantiateVariableFont(TTFont(source.with_suffix(".ttf")),
                                                         location)
                style = WEIGHT_NAMES[weight]
                set_names(font, instance_family, style, weight)
                file_stem = instance_family.replace(" ", "")
                path = output / f"{file_stem}-{style}.ttf"
                font.save(path)
                print(f"{path.name}: {instance_family} {weight}", file=sys.stderr)
            shutil.copy(root / "LICENSE", output / f"{stem}-OFL.txt")
            del variable


if __name__ == "__main__":
    main()
