# Sourced by the test and benchmark scripts: where pkg-config finds no
# libvmaf 3.0 or newer, builds libvmaf 3.2.0 from the source kept beside the
# project (it is in no Debian release) into build/libvmaf, a folder of its
# own, and puts it on PKG_CONFIG_PATH. Says in one line where there is none.
if ! pkg-config --exists 'libvmaf >= 3.0' 2>/dev/null; then
    vmaf_source=
    for candidate in "$PWD/../shared/third_party/vmaf-3.2.0"; do
        [ -x "$candidate/build.sh" ] && { vmaf_source=$candidate; break; }
    done
    if [ -n "$vmaf_source" ]; then
        vmaf_prefix=$PWD/build/libvmaf
        [ -n "$(find "$vmaf_prefix" -name libvmaf.pc 2>/dev/null)" ] || bash "$vmaf_source/build.sh" "$vmaf_prefix"
        PKG_CONFIG_PATH="$(bash "$vmaf_source/build.sh" --pkgconfig "$vmaf_prefix")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
        export PKG_CONFIG_PATH
    else
        echo "libvmaf: none found and no source to build it from: its metrics are left out"
    fi
fi
