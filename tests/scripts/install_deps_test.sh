#!/usr/bin/env bash
# scripts/install-deps.sh installs everything the scripts and the builds
# need on a bare Debian 12: each tool the scripts and the tests' scripts call
# is found, each library the builds link (the CMake packages a host build
# found, the sanitizer, fuzzer and cross-compiler runtimes) is installed, and
# the package that holds either comes with the list, as a package of it or
# one that a package of it depends on (which apt installs with it, where a
# recommended one is not), or one that every Debian system has.
#
#   install_deps_test.sh SOURCE_DIR HOST_BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
failures=0
fail() {
    echo "install-deps: $*" >&2
    failures=$((failures + 1))
}

mapfile -t listed < <(bash "$source_dir/scripts/install-deps.sh" --list)
if [ ${#listed[@]} -eq 0 ]; then
    echo "install-deps: --list printed no package" >&2
    exit 1
fi

# The packages the list brings: its own, and every installed package they
# depend on, through every alternative, as far as it goes.
closure=$(dpkg-query -W -f='${Package}\t${Depends}, ${Pre-Depends}\n' 2>/dev/null | awk -F '\t' -v roots="${listed[*]}" '
    { deps[$1] = $2; installed[$1] = 1 }
    END {
        n = split(roots, queue, " ")
        for (i = 1; i <= n; i++) seen[queue[i]] = 1
        for (i = 1; i <= n; i++) {
            count = split(deps[queue[i]], items, /[,|]/)
            for (j = 1; j <= count; j++) {
                name = items[j]
                sub(/\(.*/, "", name); gsub(/[ \t]/, "", name); sub(/:.*/, "", name)
                if (name != "" && installed[name] && !(name in seen)) { seen[name] = 1; queue[++n] = name }
            }
        }
        for (name in seen) print name
    }')

# The package that holds a file, without its architecture.
holder() {
    local path=$1 found
    for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "$(readlink -f "$path" | sed 's|^/usr||')"; do
        found=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | sed 's/[:,].*//') && [ -n "$found" ] && break
    done
    echo "$found"
}

brought() {
    local package=$1
    grep -qx "$package" <<<"$closure" && return 0
    # Essential and required packages are on every Debian system.
    case $(dpkg-query -W -f='${Essential} ${Priority}' "$package" 2>/dev/null) in
    yes\ * | *\ required) return 0 ;;
    esac
    return 1
}

check_file() {
    local what=$1 path=$2 package
    if [ ! -e "$path" ]; then
        fail "$what: $path is not installed"
        return
    fi
    package=$(holder "$path")
    if [ -z "$package" ]; then
        fail "$what: no package holds $path"
    elif ! brought "$package"; then
        fail "$what: $path is in the package $package, which the list does not bring"
    fi
}

# The tools that scripts/, cmake/wine-run.sh, bench/replay-throughput.sh and
# the tests' own scripts call, and the programs the builds' find_program
# calls require.
tools=(
    cmake ctest make gcc g++ clang clang++
    i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-windres i686-w64-mingw32-objdump
    llvm-dlltool llvm-readobj llvm-ar lld-link
    wine wineserver wineboot Xvfb
    xmllint rsvg-convert pkg-config zip unzip /usr/bin/time
    dpkg-query dpkg apt-get flock setsid nproc awk sed grep diff cmp find sort head tail cut tr wc mktemp date env
)
for tool in "${tools[@]}"; do
    path=$(command -v "$tool") || { fail "the tool $tool is not found"; continue; }
    check_file "the tool $tool" "$path"
done

# The CMake packages the host build found (GoogleTest, Google Benchmark,
# the JSON and command-line libraries), by their configuration files.
while IFS= read -r dir; do
    config=$(find "$dir" -maxdepth 1 -name '*Config.cmake' -o -maxdepth 1 -name '*-config.cmake' | head -n 1)
    check_file "the CMake package in $dir" "${config:-$dir}"
done < <(sed -n 's/^[A-Za-z0-9_]*_DIR:PATH=\(\/usr\/.*\)/\1/p' "$build_dir/CMakeCache.txt")

# The runtimes the sanitizer presets link (g++), the fuzz preset links
# (clang: libFuzzer, address and undefined-behaviour), the cross build links
# statically, and the GoogleTest source the cross build compiles.
for library in libasan.so libubsan.so libtsan.so; do
    check_file "g++'s $library" "$(g++ -print-file-name=$library)"
done
runtime_dir=$(clang -print-runtime-dir)
for library in fuzzer fuzzer_no_main asan ubsan_standalone; do
    check_file "clang's $library runtime" "$runtime_dir/libclang_rt.$library-x86_64.a"
done
for library in libstdc++.a libgcc.a libwinpthread.a; do
    check_file "the cross compiler's $library" "$(readlink -f "$(i686-w64-mingw32-g++-posix -print-file-name=$library)")"
done
check_file "the GoogleTest source" /usr/src/googletest/CMakeLists.txt

[ "$failures" -eq 0 ] && echo "install-deps: ${#listed[@]} packages bring ${#tools[@]} tools and every library the builds link"
exit $((failures > 0))
