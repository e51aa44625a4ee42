"""GLib's content-only guess for each path read from stdin: prints path, TAB, content type.

The guess sees the first 64 KiB and no file name (Gio.content_type_guess(None, data)), as
tarvok's sniff sees the bytes alone. Needs python3-gi and gir1.2-glib-2.0 (Debian's python3).
"""
import sys

from gi.repository import Gio

HEAD = 65536  # what sniff_files() reads by default

for line in sys.stdin:
    path = line.rstrip("\n")
    if not path:
        continue
    try:
        with open(path, "rb") as f:
            data = f.read(HEAD)
    except OSError:
        print(f"{path}\tERROR")
        continue
    kind, _uncertain = Gio.content_type_guess(None, data)
    print(f"{path}\t{kind}")
