#!/usr/bin/env bash
# The layer check refuses an include that goes up a layer, names the file and the include, and lets the
# allowed directions, third-party paths and same-folder includes pass.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{engine,platform,level,rewards,content,app}

printf '#include "engine/log.h"\n#include <vector>\n#include "nlohmann/json.hpp"\n#include "local.h"\n' >"$tree/platform/ok.cpp"
printf '#include "rewards/analytics.h"\n#include "platform/x.h"\n' >"$tree/level/ok.cpp"
printf '#include "level/a.h"\n' >"$tree/content/ok.cpp"
printf '#include "content/a.h"\n' >"$tree/app/ok.cpp"
"$check" "$tree" || { echo "FAIL: allowed includes were refused"; exit 1; }

printf '// engine sees nothing of ours\n#include "platform/damageable.h"\n' >"$tree/engine/bad.h"
printf '#  include "content/scenes.h"\n' >"$tree/level/bad.cpp"
set +e
out=$("$check" "$tree")
rc=$?
set -e
[[ $rc -ne 0 ]] || { echo "FAIL: upward includes passed"; exit 1; }
grep -qF 'engine/bad.h:2: engine/ must not include platform/' <<<"$out" || { echo "FAIL: got: $out"; exit 1; }
grep -qF 'level/bad.cpp:1: level/ must not include content/' <<<"$out" || { echo "FAIL: got: $out"; exit 1; }
[[ $(wc -l <<<"$out") -eq 2 ]] || { echo "FAIL: extra lines: $out"; exit 1; }
echo "ok"
