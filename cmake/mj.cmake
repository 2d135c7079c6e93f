# Shared build rules. Every folder under src/ is one static library; its sources are globbed
# so that adding a file needs no edit here.

set(MJ_WARNINGS -Wall -Wextra -Wshadow)

# Programs carry full debug information, and there are some two hundred of them (one per test
# file, every benchmark); compressed, they take a third of the disk.
add_link_options(-Wl,--compress-debug-sections=zlib)
# Two hundred programs, most of them linking the framework whole: LLVM's lld links each in a
# third to a quarter of the time GNU ld takes. Used where the compiler accepts it (Debian's lld
# package, scripts/install-deps.sh); MJ_LLD=OFF keeps the system linker.
option(MJ_LLD "Link with lld where the compiler accepts -fuse-ld=lld" ON)
if(MJ_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld MJ_HAVE_LLD)
  if(MJ_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
# MJ_DEBUG_INFO: "full" (-g, the default), "lines" (-g1: file and line in stack traces and
# sanitizer reports, a fraction of the size; what CI builds) or "none".
set(MJ_DEBUG_INFO "full" CACHE STRING "Debug information in RelWithDebInfo builds: full, lines or none")
set_property(CACHE MJ_DEBUG_INFO PROPERTY STRINGS full lines none)
if(MJ_DEBUG_INFO STREQUAL "lines")
  set(mj_g "-g1")
elseif(MJ_DEBUG_INFO STREQUAL "none")
  set(mj_g "")
else()
  set(mj_g "-g")
endif()
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O2 ${mj_g} -DNDEBUG" CACHE STRING "" FORCE)
endforeach()

if(MJ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# A fuzz build instruments every library for coverage, so that libFuzzer sees the code it
# drives and not only the harness. The ignore list names the few files that clang 14 cannot
# instrument (see the list for why).
if(MJ_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/tests/fuzz/coverage-ignore.txt)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
if(MJ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Target name of a src folder: platform/engine -> platform_engine, core -> core.
function(mj_target_name out folder)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# mj_library(DEPS <targets...>) inside src/<folder>/CMakeLists.txt.
function(mj_library)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  mj_target_name(name ${folder})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${MJ_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# mj_program(<name> DEPS <targets...>): an executable from the .cpp files of the current folder.
function(mj_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${MJ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# mj_link_framework(<target>): links the whole framework into a program, every object file of
# every library (MJ_FRAMEWORK_LIBS, set by the top CMakeLists.txt), as the shipped client has it.
# Component types and script classes register from static initialisers in their own object
# files; a plain static link keeps only the files that something else references, and drops
# the rest without a word.
function(mj_link_framework target)
  target_link_libraries(${target} PRIVATE mj_framework)
  list(JOIN MJ_FRAMEWORK_LIBS "," libs)
  set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${libs}")
endfunction()
