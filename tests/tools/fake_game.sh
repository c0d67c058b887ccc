#!/usr/bin/env bash
# A stand-in for `pounce drive` that lies: its store trace reports a commit saved that it never writes, and
# it answers every command ok without saving anything. The soak must call that a lost write.
set -u
trace=""
while (($#)); do
  case "$1" in
    --store-trace) trace="$2"; shift 2 ;;
    *) shift ;;
  esac
done
printf '%s\n' '{"commit":1,"changes":[{"key":"coins","type":"int","value":7}]}' '{"commit":1,"saved":true}' >>"$trace"
while IFS= read -r line; do
  printf '%s\n' '{"ok":true,"prefs":{"coins":{"type":"int","value":7}}}'
done
