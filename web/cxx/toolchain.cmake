# The WebAssembly toolchain's standard library has no conversions of doubles
# in <charconv>; the header in this folder adds them, on fast_float from the
# host's headers. Both go on the include path of every source, ahead of the
# toolchain's own headers; the host's folders are reached through links so
# that nothing else of the host's headers is seen.
find_path(QUENDRA_FAST_FLOAT_INCLUDE fast_float/fast_float.h PATHS /usr/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(quendra_host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${quendra_host_headers})
file(CREATE_LINK ${QUENDRA_FAST_FLOAT_INCLUDE}/fast_float ${quendra_host_headers}/fast_float SYMBOLIC)
# The option reading's CLI11, header-only, from the host too.
find_path(QUENDRA_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(CREATE_LINK ${QUENDRA_CLI11_INCLUDE}/CLI ${quendra_host_headers}/CLI SYMBOLIC)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR} ${quendra_host_headers})
