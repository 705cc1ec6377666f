"""Prints where `cmake --install` puts the package under the prefix it names, relative to
that prefix, for the interpreter that runs this script.

Under the user's base (``~/.local``) it is the user's site-packages, the one place there
that Debian's python3 searches; under any other prefix it is the interpreter's place for
packages with that prefix for its base (Debian: ``lib/python3.X/dist-packages``, found
as is under ``/usr/local``).
"""

import os
import site
import sys
import sysconfig


def relative_site(prefix):
    user_base = site.getuserbase()
    if os.path.realpath(prefix) == os.path.realpath(user_base):
        return os.path.relpath(site.getusersitepackages(), user_base)
    purelib = sysconfig.get_path("purelib")
    bases = ("/usr/local", sys.prefix)
    base = next((b for b in bases if purelib.startswith(b + os.sep)), sys.prefix)
    return os.path.relpath(purelib, base)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: site_for_prefix.py PREFIX")
    print(relative_site(sys.argv[1]))
