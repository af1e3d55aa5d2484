# Shared by the README's script tests: a failure message, and a scratch copy of the source tree.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

# copy_source SOURCE DEST: the project's files (tracked, or new and not ignored) without any
# build or output folder, so a script run in DEST builds and writes only there.
copy_source() {
  local source=$1 dest=$2
  mkdir -p "$dest"
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
      tar --null -T - -cf -) | tar -xf - -C "$dest"
  else
    (cd "$source" && tar --exclude=./out --exclude='./build*' --exclude=./.git -cf - .) |
      tar -xf - -C "$dest"
  fi
}
