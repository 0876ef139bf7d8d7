# shellcheck shell=bash
# Sourced by the page's tests (tests/scripts/web_*.sh), which all take the same arguments
# and drive Debian's chromium through Debian's python3 and its Selenium.
#   web_start VELK SOURCE_DIR SITE FILE...   sets velk, source_dir and site (absolute) and
#                                            python, and fails with a message where the
#                                            browser's tools or one of the site's FILEs are
#                                            missing
#   fail MESSAGE                             ends the test as failed

fail() { echo "FAIL: $*"; exit 1; }

# The variables are the sourcing test's.
# shellcheck disable=SC2034
web_start() {
  velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  source_dir=$(cd "$2" && pwd)
  site=$3
  shift 3
  # Debian's own python3, whose Selenium drives Debian's chromium and chromedriver.
  python=/usr/bin/python3
  local tool file
  for tool in "$python" /usr/bin/chromium /usr/bin/chromedriver; do
    [ -x "$tool" ] || fail "$tool is missing (tools/install-deps.sh test installs it)"
  done
  "$python" -c 'import selenium' 2>/dev/null ||
    fail "python3-selenium is missing (tools/install-deps.sh test installs it)"
  for file in "$@"; do
    [ -f "$site/$file" ] || fail "$site/$file is missing: the page is built by the target velk_page"
  done
}
