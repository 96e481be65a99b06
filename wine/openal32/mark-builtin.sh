#!/bin/sh
# mark-builtin.sh <file.dll>
# Writes Wine's builtin signature behind the DOS header (offset 64, over the DOS stub), so that
# Wine treats the DLL as a builtin module and loads its Unix half from WINEDLLPATH.
set -eu
printf 'Wine builtin DLL\000' | dd of="$1" bs=1 seek=64 conv=notrunc status=none
