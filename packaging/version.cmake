# The version every program states: the project version and, when built from
# a checkout, the commit as `git describe` names it. The header is written
# anew at each build and touched only when its text changes, so that a new
# commit rebuilds only what states the version.
set(QUENDRA_VERSION_HEADER ${PROJECT_BINARY_DIR}/generated/quendra_version.h)
find_package(Git QUIET)
set(write_version ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${QUENDRA_VERSION_HEADER}
  -DVERSION=${PROJECT_VERSION} -DGIT=${GIT_EXECUTABLE} -P ${CMAKE_CURRENT_LIST_DIR}/write_version.cmake)
execute_process(COMMAND ${write_version})
add_custom_target(quendra_version_header COMMAND ${write_version} BYPRODUCTS ${QUENDRA_VERSION_HEADER}
  COMMENT "" VERBATIM)
add_library(quendra_version INTERFACE)
target_include_directories(quendra_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
add_dependencies(quendra_version quendra_version_header)
