# The apt sources of this machine, for a chroot of any Debian release: the
# same archives and mirrors, each suite renamed from this machine's release
# to the one asked for (bookworm-updates to trixie-updates, ...). Sourced by
# the checks that make chroots.
#   . packaging/apt-sources.sh
#   sources_for RELEASE DIR     the files, one a line, written in DIR

sources_for() {
  local release=$1 dir=$2 file own
  own=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$dir"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed -E "s/\b$own(-[a-z]+)?\b/$release\1/g" "$file" > "$dir/$(basename "$file")"
    echo "$dir/$(basename "$file")"
  done
}
