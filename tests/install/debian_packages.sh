#!/usr/bin/env bash
# The Debian packages, built and used as a user of the distribution would:
# for amd64 and i386, dpkg-buildpackage on a copy of the source tree,
# lintian (no errors), the packages unpacked into a scratch root (dpkg-deb
# -x: nothing is installed onto this machine), and the examples built
# against that root through the CMake package and through pkg-config, and
# run.
#
#   debian_packages.sh <source dir> <scratch dir> [jobs]
set -euo pipefail
src=$1
scratch=$2
jobs=${3:-2}
rm -rf "$scratch"
mkdir -p "$scratch"

check_output() {  # program name
  cmake -DPROGRAM="$1" -DEXPECTED="$src/examples/$2.expected" -P "$src/examples/check_output.cmake"
}

for arch in amd64 i386; do
  echo "== $arch: packages"
  work=$scratch/$arch
  mkdir -p "$work/nuqch"
  tar -C "$src" --exclude=./build --exclude=./dist --exclude=./.git --exclude='./obj-*' \
      --exclude=./debian/tmp -cf - . | tar -C "$work/nuqch" -xf -
  if ! (cd "$work/nuqch" && dpkg-buildpackage -b -us -uc -d -a"$arch" -j"$jobs") > "$work/build.log" 2>&1; then
    tail -40 "$work/build.log"
    echo "dpkg-buildpackage failed for $arch" >&2
    exit 1
  fi
  grep '^export check: ' "$work/build.log"
  # The dispatcher and the module of every processor class, each checked
  # as packaged and shipped.
  triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  modules=(libnuqch)
  for code in $(sed -n 's/^  NUQ_CLASS(\([a-z][0-9]\),.*/\1/p' "$src/src/frame/processor_classes.h"); do
    modules+=("libnuqch$code")
  done
  [ ${#modules[@]} -gt 1 ] || { echo "no processor class in src/frame/processor_classes.h" >&2; exit 1; }
  runtime=$(dpkg-deb -c "$work"/libnuqch4_*_"$arch".deb)
  dev=$(dpkg-deb -c "$work"/libnuqch-dev_*_"$arch".deb)
  for base in "${modules[@]}"; do
    grep -q "^export check: $base\.so\." "$work/build.log" ||
      { echo "no export check of $base in the $arch build" >&2; exit 1; }
    grep -q "/usr/lib/$triplet/$base\.so\.4\.[0-9.]*$" <<<"$runtime" ||
      { echo "libnuqch4 ($arch) does not ship $base" >&2; exit 1; }
    grep -q "/usr/lib/$triplet/$base\.so -> " <<<"$dev" ||
      { echo "libnuqch-dev ($arch) lacks the link $base.so" >&2; exit 1; }
  done
  echo "libnuqch4 ($arch) ships ${modules[*]}, each export-checked as packaged"
  lintian --fail-on error --suppress-tags shared-library-lacks-prerequisites "$work"/*.changes

  root=$work/root
  for deb in "$work"/libnuqch4_*_"$arch".deb "$work"/libnuqch-dev_*_"$arch".deb; do
    dpkg-deb -x "$deb" "$root"
  done
  libdir=$root/usr/lib/$triplet
  for f in libnuqch.so.4 libnuqchm1.so.4 libnuqchs4.so.4 libnuqchv2.so.4 libnuqch.so cmake/nuqch/nuqchConfig.cmake \
           pkgconfig/nuqch.pc; do
    [ -e "$libdir/$f" ] || { echo "the packages lack usr/lib/$triplet/$f" >&2; exit 1; }
  done

  echo "== $arch: the examples through find_package"
  toolchain=()
  cflags=()
  if [ "$arch" = i386 ]; then
    toolchain=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/linux32.cmake")
    cflags=(-m32)
  fi
  for module in nuqch m1; do
    build=$work/cmake-$module
    cmake -S "$src/examples" -B "$build" "${toolchain[@]}" -DCMAKE_PREFIX_PATH="$root/usr" \
          -DNUQCH_MODULE=$module > "$build.log"
    found=$(sed -n 's/^nuqch_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
    [ "$found" = "$libdir/cmake/nuqch" ] || { echo "found another nuqch package: $found" >&2; exit 1; }
    cmake --build "$build" -j"$jobs" >> "$build.log"
    ctest --test-dir "$build" --output-on-failure
  done

  echo "== $arch: the examples through pkg-config"
  for ex in "$src"/examples/*.c "$src"/examples/*.cpp; do
    name=$(basename "${ex%.*}")
    case $ex in
      *.cpp) cc=(g++ -std=c++20) ;;
      *) cc=(gcc) ;;
    esac
    # shellcheck disable=SC2046
    "${cc[@]}" "${cflags[@]}" -o "$work/$name" "$ex" \
      $(PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH= pkg-config --cflags --libs nuqch)
    LD_LIBRARY_PATH=$libdir check_output "$work/$name" "$name"
  done
done
echo "Debian packages: built, lintian clean of errors, examples built and run on amd64 and i386"
