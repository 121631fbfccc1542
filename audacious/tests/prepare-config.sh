#!/usr/bin/env bash
# Writes a fresh Audacious configuration in which the player writes what it
# plays to WAVE files with filewriter, and runs without a display or a
# sound card: the output plugin is chosen in the plugin registry (its
# "enabled 1"), which Audacious completes on its first start (a stamp of 0
# has it read the plugin again; the plugin is known by the name of its file,
# which the registry must give with a folder); a line in the config file
# alone does not choose it.
# Usage: prepare-config.sh CONFIG_HOME OUTPUT_DIR [SECTION.NAME=VALUE...]
#   CONFIG_HOME  becomes $XDG_CONFIG_HOME: audacious/ is written below it
#   OUTPUT_DIR   where filewriter writes NAME.wav for a file NAME.wav played
#   SECTION.NAME=VALUE  more settings, e.g. zolf.factor=2 or
#                audacious.output_bit_depth=16
set -euo pipefail
[[ $# -ge 2 ]] || { sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
config_home=$1 output_dir=$2
shift 2
mkdir -p "$config_home/audacious" "$output_dir"
output_dir=$(cd "$output_dir" && pwd)

cat >"$config_home/audacious/plugin-registry" <<REGISTRY
format 11
output Output/filewriter.so
stamp 0
enabled 1
REGISTRY

declare -A settings=(
  # Floating point out, as the plugin gives it by default: no conversion.
  [audacious.output_bit_depth]=-1
  [filewriter.fileext]=0
  [filewriter.file_path]="file://$output_dir"
  [filewriter.save_original]=FALSE
  [filewriter.filenamefromtags]=FALSE
  [filewriter.use_suffix]=FALSE
  [filewriter.prependnumber]=FALSE
)
for setting; do
  [[ $setting == *.*=* ]] || { echo "prepare-config: '$setting' is not SECTION.NAME=VALUE" >&2; exit 2; }
  settings[${setting%%=*}]=${setting#*=}
done

config=$config_home/audacious/config
: >"$config"
for section in $(printf '%s\n' "${!settings[@]}" | sed 's/\..*//' | sort -u); do
  echo "[$section]" >>"$config"
  for key in $(printf '%s\n' "${!settings[@]}" | sort); do
    [[ $key == "$section".* ]] && echo "${key#*.}=${settings[$key]}" >>"$config"
  done
  echo >>"$config"
done
