#!/bin/bash
# Wine programs of the tests never write into the home of whoever runs
# them.  With HOME pointed at an empty scratch folder, a program writes a
# file into its Documents folder: the file must land inside the test state
# (the prefix's own home) and the scratch folder must stay empty.  Then the
# prefix's Documents is turned into the link an older prefix had, to the
# caller's home: the next program run must point it back into the state
# before anything is written through it.
#
#   home_test.sh      (run by ctest: wine.home; VDX_WINE_RUN, VDX_WINE_STATE)
set -u
run=${VDX_WINE_RUN:?} state=${VDX_WINE_STATE:?}
scratch=$(mktemp -d)
probe=vdx-home-probe-$$.txt
docs=
fail() { echo "FAIL: $*"; exit 1; }
# Only what this test made: the scratch folder and its probe file.
trap 'rm -rf "$scratch"; [ -n "$docs" ] && rm -f "$docs/$probe"' EXIT

# The caller's environment points at the scratch folder, XDG folders too.
export HOME=$scratch XDG_CONFIG_HOME=$scratch/.config XDG_DOCUMENTS_DIR=$scratch/Documents
env=$("$run" --env) || fail "wine setup failed"
eval "$env"
state=$(readlink -m "$state")
case "$(readlink -m "$HOME")" in "$state"/*) ;; *) fail "the prefix's HOME $HOME lies outside $state" ;; esac
export HOME=$scratch

docs=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Documents ! -path '*/Public/*' | head -n1)
[ -n "$docs" ] || fail "no Documents folder in the prefix"

write_probe() {
  rm -f "$docs/$probe"
  "$run" cmd.exe /c "echo probe>%USERPROFILE%\\Documents\\$probe" || fail "cmd.exe could not write into Documents"
  [ -f "$docs/$probe" ] || fail "the probe file is not in the prefix's Documents"
  local where; where=$(readlink -m "$docs/$probe")
  case "$where" in "$state"/*) ;; *) fail "Documents leads to $where, outside the test state" ;; esac
  [ -z "$(find "$scratch" -mindepth 1 -print -quit)" ] || fail "the caller's home was written into: $(find "$scratch" -mindepth 1 | head -n3)"
}
write_probe
echo "ok: a program's Documents lies in the test state"

# A prefix made with the caller's home: its Documents links there.
link=$docs
[ -L "$link" ] || fail "Documents of the prefix is no link (did Wine change?)"
keep=$(readlink "$link")
rm -f "$docs/$probe"
rm -f -- "$link" && ln -s "$scratch" "$link" || fail "cannot make the old link"
write_probe
[ "$(readlink -m "$link")" = "$(readlink -m "$keep")" ] || fail "Documents now leads to $(readlink -m "$link"), not $keep"
echo "ok: an old link to the caller's home is pointed into the test state"
echo "PASS home_test"
