# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Protobuf REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# Optional: the zip extractor inflates entries of up to a bound in one piece with it (quicker than
# zlib's stream); without it every entry streams through zlib.
pkg_check_modules(LIBDEFLATE IMPORTED_TARGET libdeflate)
if(MJ_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MJ_BENCH)
  find_package(benchmark REQUIRED)
endif()

# stb is header-only; its headers live in /usr/include/stb.
add_library(mj_stb INTERFACE)
target_include_directories(mj_stb SYSTEM INTERFACE /usr/include/stb)

# cpp-httplib (Debian builds it as a library); used by loopback test servers only.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(mj_httplib INTERFACE)
target_link_libraries(mj_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
