# Sourced by the build scripts: compile through ccache where it is installed (MJ_CCACHE=0 turns
# it off), with paths taken relative to the checkout, so that clones in other folders share the
# cache. Sets MJ_LAUNCHER to the CMake arguments.
MJ_LAUNCHER=()
if command -v ccache >/dev/null 2>&1 && [ "${MJ_CCACHE:-1}" != 0 ]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  MJ_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
