#!/usr/bin/env bash
# The long fuzzing run: every target at once on every core, with corpora kept
# across runs outside the build tree, then what the run found and what it
# reached that tests/corpus does not, added to tests/corpus.
#
#   scripts/fuzz-long.sh [--jobs N] [--corpus DIR] [--build DIR] [--targets LIST] [--keep N] [--no-merge] [SECONDS]
#
#   SECONDS       how long the targets run, side by side (default 3600); 0
#                 only merges what the corpora hold into tests/corpus
#   --jobs N      worker processes in all, shared out among the targets
#                 (default every core: nproc)
#   --corpus DIR  where the corpora live, DIR/<target>, and every finding,
#                 DIR/findings/<target>/ (default $XDG_CACHE_HOME/zolf-fuzz,
#                 else ~/.cache/zolf-fuzz)
#   --build DIR   the build tree with the fuzz targets (default build/asan)
#   --targets     which of "probe decode superframe" (default all three)
#   --keep N      at most N inputs per target join tests/corpus (default 4)
#   --no-merge    fuzz only; leave tests/corpus as it is
#
# After the run, for each target:
# - every finding (crash, leak, timeout, out of memory) is minimised and
#   copied into tests/corpus (inputs of the super-frame target into
#   tests/corpus/superframe/) as <target>-<kind>-<hash>, to be fixed and
#   renamed for what it shows; every build replays it from then on;
# - the corpus is merged (-merge=1) against tests/corpus, and of the inputs
#   that reach edges tests/corpus does not, the --keep that add the most
#   (one at a time, each counted against those before it) are copied in,
#   named by what they show (zolf_fuzz_describe: decode-<fault>,
#   open-<refusal>, walk-not-zolf-<reason>, ...) and their hash.
#   libFuzzer's merge keeps the smallest input of each feature set, and its
#   corpora hold inputs it has already cut down.
# Then the replay tests (CorpusReplay.* and LibzolfCorpus.*, where the build
# has them, and the fuzz targets' own replay) run over tests/corpus. Exit
# status 1 when the run found anything or a replay failed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=3600
jobs=
corpora=${XDG_CACHE_HOME:-$HOME/.cache}/zolf-fuzz
build=build/asan
targets="probe decode superframe"
keep=4
merge=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --corpus) corpora=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --no-merge) merge=0; shift ;;
    -h|--help) sed -n '2,34p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) seconds=$1; shift ;;
  esac
done
jobs=${jobs:-$(nproc)}
read -ra target_list <<<"$targets"
if ! [[ $seconds =~ ^[0-9]+$ && $jobs =~ ^[0-9]+$ && $jobs -gt 0 && $keep =~ ^[0-9]+$ &&
        ${#target_list[@]} -gt 0 ]]; then
  echo "usage: scripts/fuzz-long.sh [--jobs N] [--corpus DIR] [--build DIR] [--targets LIST] [--keep N] [--no-merge] [SECONDS]" >&2
  exit 2
fi
for target in "${target_list[@]}"; do
  case $target in
    probe|decode|superframe) ;;
    *) echo "fuzz-long: no target $target" >&2; exit 2 ;;
  esac
done

per_target=$((jobs / ${#target_list[@]}))
[[ $per_target -ge 1 ]] || per_target=1
mkdir -p "$corpora"
root=$build/fuzz
log=$corpora/runs.log

found=0
if [[ $seconds -gt 0 ]]; then
  echo "== $(date -u '+%F %T') $seconds s, $per_target jobs per target, $(git rev-parse --short HEAD 2>/dev/null || echo '?')" |
    tee -a "$log"
  fuzz/run_fuzzers.sh --jobs "$per_target" --parallel --build "$build" --corpus "$corpora" --targets "$targets" \
    "$seconds" 2>&1 | tee -a "$log" || found=1
else
  if [[ ! -f $build/CMakeCache.txt && $build == build/asan ]]; then
    cmake --preset asan >/dev/null
  fi
  cmake --build "$build" --target zolf_fuzz >/dev/null
fi
mkdir -p "$root/logs"

# Where a target's inputs go in tests/corpus, and what they are called.
corpus_dir() { [[ $1 == superframe ]] && echo tests/corpus/superframe || echo tests/corpus; }
suffix() { [[ $1 == superframe ]] && echo .bin || echo .wav; }
short_hash() { sha1sum "$1" | cut -c1-8; }

# Every finding is kept with the corpora and, minimised, goes into tests/corpus.
for target in "${target_list[@]}"; do
  [[ -d $root/findings/$target ]] || continue
  while IFS= read -r -d '' finding; do
    kind=$(basename "$finding" | sed -E 's/-.*//')
    mkdir -p "$corpora/findings/$target"
    cp "$finding" "$corpora/findings/$target/"
    small=$(mktemp)
    # Minimising reruns the input; a finding that does not reproduce stays whole.
    if ! "$root/zolf_fuzz_$target" -minimize_crash=1 -runs=10000 -timeout=10 -exact_artifact_path="$small" \
         "$finding" >/dev/null 2>&1 || [[ ! -s $small ]]; then
      cp "$finding" "$small"
    fi
    out=$(corpus_dir "$target")/$target-$kind-$(short_hash "$small")$(suffix "$target")
    mv "$small" "$out"
    chmod 644 "$out"
    echo "finding: $out (from $finding)" | tee -a "$log"
  done < <(find "$root/findings/$target" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
             -o -name 'oom-*' -o -name 'deadly-*' \) -print0)
done

if [[ $merge -eq 1 ]]; then
  for target in "${target_list[@]}"; do
    [[ -d $corpora/$target ]] || continue
    work=$(mktemp -d)
    mkdir "$work/base"
    # What every build replays already: all of tests/corpus, as the targets' replay under ctest reads it.
    find tests/corpus -type f -exec cp -t "$work/base" {} +
    base_count=$(find "$work/base" -type f | wc -l)
    "$root/zolf_fuzz_$target" -merge=1 -merge_control_file="$work/control" -timeout=10 -rss_limit_mb=2048 \
      "$work/base" "$corpora/$target" >"$work/merge.log" 2>&1 || true
    [[ -f $work/control ]] || { echo "fuzz-long: the merge of $target failed, see $work/merge.log" >&2; found=1; continue; }
    # Greedy: the input reaching the most edges the chosen ones and tests/corpus do not, then the next.
    chosen=$(awk -v base="$base_count" -v keep="$keep" '
      NR == 1 { files = $1; next }
      NR == 2 { next }
      NR <= files + 2 { name[NR - 3] = $0; next }
      $1 == "COV" { i = $2; for (k = 3; k <= NF; k++) { if (i < base) seen[$k] = 1; else { edges[i] = edges[i] " " $k } } }
      END {
        for (round = 0; round < keep; round++) {
          best = -1; bestGain = 0
          for (i in edges) {
            if (i in taken) continue
            gain = 0; n = split(edges[i], e, " ")
            for (k = 1; k <= n; k++) if (!(e[k] in seen)) gain++
            if (gain > bestGain) { best = i; bestGain = gain }
          }
          if (best < 0) break
          taken[best] = 1; n = split(edges[best], e, " "); for (k = 1; k <= n; k++) seen[e[k]] = 1
          print bestGain "\t" name[best]
        }
      }' "$work/control")
    while IFS=$'\t' read -r gain input; do
      [[ -n $input ]] || continue
      shows=$("$root/zolf_fuzz_describe" "$target" "$input")
      [[ $target == probe ]] && shows=walk-$shows
      out=$(corpus_dir "$target")/$shows-$(short_hash "$input")$(suffix "$target")
      cp "$input" "$out"
      chmod 644 "$out"
      cp "$input" "$work/base/"
      echo "added: $out ($gain new edges)" | tee -a "$log"
    done <<<"$chosen"
    rm -rf "$work"
  done

  # Every build replays tests/corpus; the new files must pass there too.
  replay() {
    local binary=$1 filter=$2
    [[ -x $build/$binary ]] || return 0
    cmake --build "$build" --target "$(basename "$binary")" >/dev/null
    "$build/$binary" --gtest_filter="$filter" >"$root/logs/$(basename "$binary").corpus.log" 2>&1 ||
      { echo "fuzz-long: $filter fails on tests/corpus, see $root/logs/$(basename "$binary").corpus.log" >&2; found=1; }
  }
  replay zolf_tests 'CorpusReplay.*'
  replay libzolf/libzolf_tests 'LibzolfCorpus.*'
  for target in "${target_list[@]}"; do
    seeds=$root/seeds/stream
    [[ $target == superframe ]] && seeds=$root/seeds/superframe
    "$root/zolf_fuzz_$target" -runs=0 "$seeds" tests/corpus >"$root/logs/$target.corpus-replay.log" 2>&1 ||
      { echo "fuzz-long: zolf_fuzz_$target fails on tests/corpus, see $root/logs/$target.corpus-replay.log" >&2; found=1; }
  done
fi
exit "$found"
