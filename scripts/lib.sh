# Shared by scripts/run and scripts/test. Source it; do not run it.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
PYTHON=/usr/bin/python3   # Debian's, which has pytest and PIL

export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree=;mshtml="

build_project() {
    bash "$ROOT/scripts/setup"
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$BUILD_DIR" -j"$(nproc)" "$@"
}

ensure_wineprefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Creating the Wine prefix in $WINEPREFIX (once)..." >&2
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w
    fi
    install_wine_fonts
}

# Wine's own fonts (Marlett draws the caption buttons, Tahoma is the dialogs'
# face) are not found where Debian installs them, so a prefix made here has
# none: they are copied in, into an older prefix too, with a font for Chinese.
# The prefix is $WINEPREFIX or the one given.
#
# Wine draws a character that a face lacks only from the fonts the face links
# to (FontLink\SystemLink, by the face's full name: Tahoma's bold is "Tahoma
# Bold"), and it rewrites the links of Tahoma and Microsoft Sans Serif whenever
# the code page changes (a LANG of another script), always naming Microsoft
# YaHei UI in MSYH.TTC. So the Chinese font goes in under that file name and
# that face stands for it; the faces Wine leaves alone link to it the same way.
# It stands for it as a replacement, which Wine finds by any of the font's
# names: a substitute names one, and under a Chinese LANG the font's family is
# its Chinese name, so the links through a substitute found nothing there.
CJK_FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
CJK_FACE="WenQuanYi Micro Hei"
CJK_LINK="MSYH.TTC,Microsoft YaHei UI"
LINKED_FACES=(Tahoma "Tahoma Bold" "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI")
FONTS_KEY='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
install_wine_fonts() {
    local prefix="${1:-$WINEPREFIX}"
    local fonts="$prefix/drive_c/windows/Fonts" registry="$prefix/system.reg" font face
    local unlinked=() replacement="\"Microsoft YaHei UI\"=\"$CJK_FACE\""
    mkdir -p "$fonts"
    for font in /usr/share/wine/fonts/*; do
        [ -e "$fonts/${font##*/}" ] || cp "$font" "$fonts/"
    done
    [ -e "$CJK_FONT" ] || return 0
    [ -e "$fonts/msyh.ttc" ] || cp "$CJK_FONT" "$fonts/msyh.ttc"
    for face in "${LINKED_FACES[@]}"; do
        grep -F "\"$face\"=str(7):" "$registry" 2>/dev/null | grep -qF "$CJK_LINK\\0" || unlinked+=("$face")
    done
    if [ ${#unlinked[@]} -eq 0 ] && grep -qxF "$replacement" "$prefix/user.reg" 2>/dev/null &&
        ! grep -qxF "$replacement" "$registry" 2>/dev/null; then
        return 0
    fi
    (
        export WINEPREFIX="$prefix"
        for face in "${unlinked[@]}"; do
            wine reg add "$FONTS_KEY\\FontLink\\SystemLink" /v "$face" /t REG_MULTI_SZ /d "$CJK_LINK" /f \
                >/dev/null 2>&1 || true
        done
        wine reg delete "$FONTS_KEY\\FontSubstitutes" /v "Microsoft YaHei UI" /f >/dev/null 2>&1 || true
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Microsoft YaHei UI" /d "$CJK_FACE" /f \
            >/dev/null 2>&1 || true
        # Until the server ends and has written the registry, which the checks above read.
        wineserver -w
    )
}

# Starts a private Xvfb on the first free display from 90 up and exports DISPLAY.
XVFB_PID=""
start_xvfb() {
    local n=90 i
    while :; do
        while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
            n=$((n + 1))
        done
        # A session of its own: Ctrl+C on the script must not take the display
        # away from a program that is still saving its settings.
        setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        for i in $(seq 1 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.05
        done
        # Another run may have taken the same number a moment before us: its
        # server then holds the lock and ours has ended, so take the next one.
        if kill -0 "$XVFB_PID" 2>/dev/null; then
            break
        fi
        wait "$XVFB_PID" 2>/dev/null || true
        n=$((n + 1))
    done
    export DISPLAY=":$n"
}

stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}

# PulseAudio with a null sink when no sound server answers, so that Wine has an
# audio device to play into (listening, and the tests that play audio). Works as
# root too: PulseAudio only warns that it is not meant to run so. A server that
# was already running is used and left alone.
SOUND_SERVER_STARTED=""
start_sound_server() {
    if pactl info >/dev/null 2>&1; then
        return 0
    fi
    if ! pulseaudio --daemonize=yes --exit-idle-time=-1 -n --load="module-null-sink sink_name=null" \
        --load=module-native-protocol-unix >/dev/null 2>&1; then
        echo "Could not start PulseAudio: listening will fail with \"Can't play audio stream.\"" >&2
        return 0
    fi
    SOUND_SERVER_STARTED=1
    local i
    for i in $(seq 1 50); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
}

stop_sound_server() {
    if [ -n "$SOUND_SERVER_STARTED" ]; then
        # Ends the daemon of this user, which is the one started above.
        pulseaudio --kill >/dev/null 2>&1 || true
        SOUND_SERVER_STARTED=""
    fi
}
