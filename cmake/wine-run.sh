#!/bin/sh
# Runs a Windows program under Wine for CTest. The caller sets up the
# prefix (WINEPREFIX, WINEDEBUG, TMPDIR) and starts the wineserver first.
exec wine "$@"
