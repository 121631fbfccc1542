#!/usr/bin/env bash
# Writes sections of zolf's manual page for help2man's --include: COMMANDS,
# each command's --help as roff, one subsection per command, its options as
# tagged paragraphs (help2man itself reads only `zolf --help`, which lists
# the commands but none of their options); and EXAMPLES and EXIT STATUS from
# the help's footer, one example a line, in place of help2man's reading.
# Usage: man-commands.sh ZOLF OUTPUT
set -euo pipefail
zolf=$1 output=$2
commands=(info decode verify encode)

# awk functions that turn a line of help into roff text: prose keeps its
# hyphens; option names are bold, with roff minus signs.
roff_text='
  function esc(s) {
    gsub(/\\/, "\\e", s)
    sub(/^[.'"'"']/, "\\\\&&", s)
    return s
  }
  function name(s) {
    s = esc(s)
    gsub(/-/, "\\-", s)
    return "\\fB" s "\\fR"
  }
'

# CLI11 help: a description line, "Usage: ...", then headed lists
# ("Positionals:", "Options:") of "  NAME TYPE...   text" entries whose text
# may start on the next line, indented; the program's footer ("Examples:"
# and after) is printed with every command and is left to the main page.
help_to_roff() {
  awk "$roff_text"'
    /^Examples:/ { exit }
    NR == 1 { print esc($0); next }
    /^Usage: / { sub(/^Usage: /, ""); print ".PP"; print name($0); next }
    /^[A-Z][A-Za-z ]*:$/ { print ".PP"; print "\\fI" esc($0) "\\fR"; next }
    /^  [^ ]/ {
      line = $0; sub(/^  /, "", line)
      split_at = match(line, /   +/)
      print ".TP"
      if (split_at) {
        print name(substr(line, 1, split_at - 1))
        text = substr(line, split_at + RLENGTH)
        sub(/^ +/, "", text)
        print esc(text)
      } else {
        print name(line)
      }
      next
    }
    /^ +[^ ]/ { line = $0; sub(/^ +/, "", line); print esc(line); next }
    /^$/ { next }
    { print esc($0) }
  '
}

# The footer: "Examples:", indented example lines, then "Exit status: ...".
footer_to_roff() {
  awk "$roff_text"'
    /^Examples:/ { examples = 1; print "[=EXAMPLES]"; print ".nf"; next }
    /^Exit status: / { sub(/^Exit status: /, ""); print ".fi"; print "[EXIT STATUS]"; print esc($0); examples = 0; next }
    examples && /^  / { sub(/^  /, ""); print esc($0) }
  '
}

{
  echo "[COMMANDS]"
  for command in "${commands[@]}"; do
    echo ".SS \"zolf $command\""
    "$zolf" "$command" --help | help_to_roff
  done
  "$zolf" --help | footer_to_roff
} >"$output.tmp"
mv "$output.tmp" "$output"
