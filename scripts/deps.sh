# Sourced by scripts/play and scripts/test: installs the Debian packages the
# build needs, or prints the apt-get line when not root.
# Usage: brellows_deps PKG...
brellows_deps() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
            echo "apt-get install failed" >&2; return 1; }
    else
        echo "missing packages; run:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}

# Packages every native build needs.
BRELLOWS_BUILD_DEPS=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libstb-dev libfmt-dev libcli11-dev libglm-dev libcadical-dev
    libglfw3-dev libgles-dev libegl-dev libx11-dev libxext-dev libopenal-dev libvorbis-dev)
