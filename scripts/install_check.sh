#!/usr/bin/env bash
# Installs seqmeter into a temporary prefix and uses it as a user would: the
# example run, both manual pages, a plot of the example's result file and the
# plot script's refusals; then builds the Debian package and lists it.
#   bash scripts/install_check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/seqmeter bin/seqmeter-plot bin/seqmeter-bd bin/seqmeter-align share/man/man1/seqmeter.1 \
            share/man/man1/seqmeter-plot.1 share/man/man1/seqmeter-bd.1 share/man/man1/seqmeter-align.1; do
    [ -f "$work/prefix/$file" ] || fail "$file was not installed"
done

# No program links FFmpeg's libraries: the decoding module alone does, and
# only a run that decodes loads it.
for program in "$work"/prefix/bin/*; do
    [ "$(head -c 4 "$program")" = $'\x7fELF' ] || continue
    ! ldd "$program" | grep -q libav || fail "$(basename "$program") links FFmpeg's libraries"
done
module=$(find "$work/prefix" -name libseqmeter-decode.so)
decodes=$([ -n "$module" ] && command -v ffmpeg >/dev/null && echo yes || true)
if [ -n "$decodes" ]; then
    ffmpeg -nostdin -v error -i examples/org.y4m -c:v ffv1 "$work/lossless.mkv"
    "$work/prefix/bin/seqmeter" -a 0 -b -1 -s examples/org.y4m -r "$work/lossless.mkv" >"$work/decoded.txt" ||
        fail "the installed seqmeter did not decode an .mkv"
    "$work/prefix/bin/seqmeter" -a 0 -b -1 -s examples/org.y4m -r examples/org.y4m | cmp -s - "$work/decoded.txt" ||
        fail "the installed seqmeter decoded another .mkv"
fi

# No program links libvmaf either; the installed one measures VMAF as the
# build tree's does, through its installed module.
for program in "$work"/prefix/bin/*; do
    [ "$(head -c 4 "$program")" = $'\x7fELF' ] || continue
    ! ldd "$program" | grep -q libvmaf || fail "$(basename "$program") links libvmaf"
done
# Neither module finds libvmaf through the working folder (an empty or a
# relative entry of its RUNPATH), and the installed one never through the
# clone, whose build folders go.
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
installed_vmaf=$(find "$work/prefix" -name libseqmeter-vmaf.so)
if [ -n "$installed_vmaf" ]; then
    for module_file in "$build/libseqmeter-vmaf.so" "$installed_vmaf"; do
        path=$(runpath "$module_file")
        [ -z "$path" ] && continue
        case ":$path:" in *::*) fail "$module_file's RUNPATH $path has an empty entry" ;; esac
        IFS=: read -r -a entries <<<"$path"
        for entry in "${entries[@]}"; do
            case $entry in /* | '$ORIGIN' | '$ORIGIN'/*) ;; *) fail "$module_file's RUNPATH $path names $entry" ;; esac
        done
    done
    case ":$(runpath "$installed_vmaf")" in *":$PWD"*) fail "the installed module finds libvmaf in the clone" ;; esac
    ! ldd "$installed_vmaf" | grep -q "libvmaf.*=> $PWD" || fail "the installed module loads the clone's libvmaf"
    vmaf_run=(-a 0 -b -1 -s "$PWD/examples/org.y4m" -r "$PWD/examples/rec.y4m" -m vmaf,psnr_hvs)
    "$build/seqmeter" "${vmaf_run[@]}" >"$work/vmaf.txt" || fail "seqmeter did not measure VMAF"
    "$work/prefix/bin/seqmeter" "${vmaf_run[@]}" | cmp -s - "$work/vmaf.txt" ||
        fail "the installed seqmeter did not measure VMAF as the build tree's does"
    # A libvmaf.so.3 in the working folder is never loaded: this one is no
    # library at all.
    mkdir "$work/trap" && echo "not a library" >"$work/trap/libvmaf.so.3"
    for program in "$(realpath "$build")/seqmeter" "$work/prefix/bin/seqmeter"; do
        (cd "$work/trap" && "$program" "${vmaf_run[@]}") | cmp -s - "$work/vmaf.txt" ||
            fail "$program took libvmaf from the working folder"
    done
fi

"$work/prefix/bin/seqmeter" -a 0 -b 4 -s examples/org%03d.y -r examples/rec%03d.y -o "$work/example.txt" >"$work/stdout"
cmp -s "$work/stdout" examples/expected-output.txt || fail "installed seqmeter printed something else"
cmp -s "$work/example.txt" examples/expected-output.txt || fail "installed seqmeter wrote another result file"

for page in seqmeter seqmeter-plot seqmeter-bd seqmeter-align; do
    warnings=$(groff -ww -man -z "$work/prefix/share/man/man1/$page.1" 2>&1)
    [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
    MANPATH="$work/prefix/share/man" man "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page shows no page"
done

"$work/prefix/bin/seqmeter-bd" examples/bd/mpeg4.txt examples/bd/x264.txt >"$work/stdout"
cmp -s "$work/stdout" examples/bd/expected-bd.txt || fail "installed seqmeter-bd printed something else"

# The example's frames are in order: the list is 0 1 2.
"$work/prefix/bin/seqmeter-align" examples/org.y4m examples/rec.y4m >"$work/stdout" 2>"$work/stderr"
[ "$(cat "$work/stdout")" = "$(printf '0\n1\n2')" ] || fail "installed seqmeter-align printed another list"

plot="$work/prefix/bin/seqmeter-plot"
# One version for the whole family, the script's written by hand.
version=$("$work/prefix/bin/seqmeter" --version)
for program in seqmeter-bd seqmeter-align seqmeter-plot; do
    [ "$("$work/prefix/bin/$program" --version)" = "$program ${version#seqmeter }" ] ||
        fail "$program --version is not ${version#seqmeter }"
done
"$plot" -o "$work/example.png" "$work/example.txt"
[ -s "$work/example.png" ] || fail "the plot is empty"
[ "$(head -c 8 "$work/example.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the plot is not a PNG"

# Frames with a format: the installed tool on the YUV4MPEG2 example, and the
# plot of one of its columns, whose legend says which.
"$work/prefix/bin/seqmeter" -a 0 -b 2 -s examples/org.y4m -r examples/rec.y4m -o "$work/planes.txt" >"$work/stdout"
cmp -s "$work/stdout" examples/expected-y4m-output.txt || fail "installed seqmeter printed other planes"
"$plot" -c v -o "$work/planes.svg" "$work/planes.txt"
grep -q "planes.txt (V, mean 34.07 dB)" "$work/planes.svg" || fail "the legend does not name the V column"
"$plot" -o "$work/planes.svg" "$work/planes.txt" "$work/example.txt"
grep -q "planes.txt (Y, mean 37.24 dB)" "$work/planes.svg" || fail "the first column is not the default"
grep -q "example.txt (mean 54.24 dB)" "$work/planes.svg" || fail "a one-column file is labelled otherwise"
"$work/prefix/bin/seqmeter" -a 0 -b 2 -s examples/org.y4m -r examples/rec.y4m -j "$work/planes.json" >/dev/null
"$plot" -c u -o "$work/report.svg" "$work/planes.json"
grep -q "planes.json (U, mean 34.87 dB, global 34.81 dB)" "$work/report.svg" || fail "a report is labelled otherwise"
"$work/prefix/bin/seqmeter" -a 0 -b 2 -s examples/org.y4m -r examples/rec.y4m -m psnr,ssim -j "$work/ssim.json" >/dev/null
"$plot" -m ssim -o "$work/ssim.svg" "$work/ssim.json"
grep -q "ssim.json (Y, mean 0.972876)" "$work/ssim.svg" || fail "an SSIM report is labelled otherwise"
if message=$("$plot" -m ssim -o "$work/bad.png" "$work/planes.json" 2>&1); then fail "plotted SSIM that is not there"; fi
[ "$message" = "seqmeter-plot: $work/planes.json holds no ssim values" ] || fail "missing SSIM message: $message"
if message=$("$plot" -c u -o "$work/bad.png" "$work/example.txt" 2>&1); then fail "plotted a missing column"; fi
[ "$message" = "seqmeter-plot: $work/example.txt has no column u" ] || fail "missing column message: $message"
printf '40.000000 41.000000\n40.000000\n' >"$work/uneven.txt"
if message=$("$plot" -o "$work/bad.png" "$work/uneven.txt" 2>&1); then fail "plotted uneven columns"; fi
[ "$message" = "seqmeter-plot: $work/uneven.txt:2 has 1 columns, not 2 as the first line" ] ||
    fail "uneven columns message: $message"

printf '40.000000\nframe 2: 41.5\n' >"$work/bad.txt"
if message=$("$plot" -o "$work/bad.png" "$work/bad.txt" 2>&1); then fail "a bad line was plotted"; fi
[ "$message" = "seqmeter-plot: $work/bad.txt:2 is not a value line: frame 2: 41.5" ] || fail "bad line message: $message"
if message=$(PATH=/nonexistent /bin/bash "$plot" "$work/example.txt" 2>&1); then fail "plotted without gnuplot"; fi
[ "$message" = "seqmeter-plot: gnuplot is not installed (Debian: apt-get install gnuplot-nox)" ] ||
    fail "missing gnuplot message: $message"

bash scripts/plot_check.sh "$plot"

(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/seqmeter_*.deb)
echo "Debian package $(basename "$package"):"
dpkg-deb --field "$package" Package Version Architecture Depends Recommends
# Listed once into a variable: grep -q ends early, which pipefail would
# count against the listing.
contents=$(dpkg-deb --contents "$package")
awk '{ print "  " $NF }' <<<"$contents"
for file in ./usr/bin/seqmeter ./usr/bin/seqmeter-plot ./usr/share/man/man1/seqmeter.1; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
dpkg-deb --field "$package" Depends | grep -q libc6 || fail "the package names no dependencies"
# A build that decodes needs FFmpeg's run-time libraries where it is installed.
if [ -n "$module" ]; then
    for library in libavformat libavcodec libavutil libswscale; do
        dpkg-deb --field "$package" Depends | grep -q "$library" || fail "the package does not depend on $library"
    done
fi
dpkg-deb -x "$package" "$work/unpacked"
"$work/unpacked/usr/bin/seqmeter" -a 0 -b 4 -s examples/org%03d.y -r examples/rec%03d.y | cmp -s - examples/expected-output.txt ||
    fail "the packaged seqmeter printed something else"
if [ -n "$decodes" ]; then
    "$work/unpacked/usr/bin/seqmeter" -a 0 -b -1 -s examples/org.y4m -r "$work/lossless.mkv" | cmp -s - "$work/decoded.txt" ||
        fail "the packaged seqmeter did not decode the .mkv"
fi
echo "install check: passed"
