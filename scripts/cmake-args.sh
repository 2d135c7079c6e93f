# Sourced by the build scripts; sets MJ_CMAKE_ARGS to the CMake arguments every build shares:
# - compile through ccache where it is installed (MJ_CCACHE=0 turns it off), with paths taken
#   relative to the checkout, so that clones in other folders share the cache;
# - MJ_DEBUG_INFO=full|lines|none picks the debug information (default full; CI uses lines).
MJ_CMAKE_ARGS=(-DMJ_DEBUG_INFO="${MJ_DEBUG_INFO:-full}")
if command -v ccache >/dev/null 2>&1 && [ "${MJ_CCACHE:-1}" != 0 ]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  MJ_CMAKE_ARGS+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
