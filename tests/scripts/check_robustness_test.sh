#!/usr/bin/env bash
# The robustness table's check passes rows whose tests and fuzz targets exist (wrapped and parameterised
# tests too) and names each row whose test is gone, misspelt, or missing altogether.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{docs,tests/engine,fuzz}
printf 'TEST_F(PrefsTest, KeepsIt) {}\nTEST_P(PrefsDamageTest,\n       MovesIt) {}\n' >"$tree/tests/engine/a_test.cpp"
: >"$tree/fuzz/profile_fuzz.cpp"
cat >"$tree/docs/robustness.md" <<'DOC'
| # | Input | Outcome | Backed by |
|---|---|---|---|
| 1 | a `"quoted"` input | kept | `PrefsTest.KeepsIt` `profile_fuzz` |
| 2 | damage | moved | `PrefsDamageTest.MovesIt/*` |
DOC
"$check" "$tree" || { echo "FAIL: a table whose tests exist was refused"; exit 1; }

cat >>"$tree/docs/robustness.md" <<'DOC'
| 3 | gone | - | `PrefsTest.WasRenamed` |
| 4 | no test | - | nothing |
| 5 | no target | - | `image_fuzz` |
DOC
set +e
out=$("$check" "$tree" 2>&1)
rc=$?
set -e
[[ $rc -ne 0 ]] || { echo "FAIL: rows without their tests passed"; exit 1; }
for want in 'row 3: no test PrefsTest.WasRenamed' 'row 4 names no test' 'row 5: no fuzz target image_fuzz'; do
  grep -qF "$want" <<<"$out" || { echo "FAIL: '$want' not in: $out"; exit 1; }
done
[[ $(wc -l <<<"$out") -eq 3 ]] || { echo "FAIL: extra lines: $out"; exit 1; }
echo "ok"
