# Sourced by run.sh and test.sh: installs, with apt-get, whatever of the build
# and test tools is missing. Quick when everything is there.
corvane_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
                  fonts-dejavu-core iproute2 ccache
                  # the acceptance test: an X server, X input, the accessibility bus
                  xvfb xdotool dbus-daemon at-spi2-core python3-pyatspi)

corvane_ensure_deps() {
    local missing=()
    local p
    for p in "${corvane_packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# corvane_build <build dir> [cmake options...]
corvane_build() {
    local dir=$1
    shift
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)"
}
