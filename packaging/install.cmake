# Installing and packaging: `cmake --install BUILD` puts the programs in bin,
# their man pages in share/man/man1, the documentation in share/doc/quendra
# and the example experiments in share/quendra/experiments; `cpack -G DEB`
# in the build makes a Debian package of the same tree.
include(GNUInstallDirs)

# quendra lab finds the example experiments from where the program itself is,
# so that an unpacked tree works wherever it lies.
set(QUENDRA_EXPERIMENTS_DIR ${CMAKE_INSTALL_DATADIR}/quendra/experiments)
file(RELATIVE_PATH experiments_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/quendra/experiments)
target_compile_definitions(quendra PRIVATE QUENDRA_EXPERIMENTS_FROM_BIN="${experiments_from_bin}")

install(TARGETS quendra quendra-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/experiments/ DESTINATION ${QUENDRA_EXPERIMENTS_DIR}
  FILES_MATCHING PATTERN "*.txt")
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_SOURCE_DIR}/CITATION.cff DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's links into docs/ hold in the installed tree too.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "experiments" EXCLUDE)

# --- man pages ----------------------------------------------------------------
# quendra, quendra sweep and quendra lab from their own --help by help2man, with
# the sections of packaging/man/*.h2m; quendra-sim, which takes its fourteen
# words and no option, written by hand.
find_program(QUENDRA_HELP2MAN help2man)
set(man_dir ${PROJECT_BINARY_DIR}/man)
set(man_pages ${PROJECT_SOURCE_DIR}/packaging/man/quendra-sim.1)
if(QUENDRA_HELP2MAN)
  function(quendra_man_page page command name summary)
    set(h2m ${PROJECT_SOURCE_DIR}/packaging/man/${page}.h2m)
    add_custom_command(OUTPUT ${man_dir}/${page}.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${QUENDRA_HELP2MAN} -DPROGRAM=$<TARGET_FILE:quendra>
        -DCOMMAND=${command} -DNAME=${name} "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION}
        -DINCLUDE=${h2m} -DOUT=${man_dir}/${page}.1 -P ${PROJECT_SOURCE_DIR}/packaging/man_page.cmake
      DEPENDS quendra ${h2m} ${PROJECT_SOURCE_DIR}/packaging/man_page.cmake VERBATIM)
    set(man_pages ${man_pages} ${man_dir}/${page}.1 PARENT_SCOPE)
  endfunction()
  quendra_man_page(quendra "" quendra "simulate a gas of hard spheres against kinetic theory")
  quendra_man_page(quendra-sweep sweep quendra-sweep
    "many runs of hard spheres at once, for the equation of state")
  quendra_man_page(quendra-lab lab quendra-lab "run a live experiment on a gas of hard spheres")
  add_custom_target(quendra-man-pages ALL DEPENDS ${man_pages})
else()
  message(WARNING "help2man not found: only quendra-sim's man page is installed "
    "(apt-get install help2man, then configure again)")
endif()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- the Debian package ---------------------------------------------------------
set(CPACK_PACKAGE_NAME quendra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quendra developers")
set(CPACK_PACKAGE_CONTACT "The Quendra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of a gas of hard spheres, for teaching")
set(CPACK_PACKAGE_DESCRIPTION
  "Quendra runs an exact event-driven simulation of a gas of hard spheres, animates it, and sets the measured pressure, collision rates and speeds against kinetic theory and hard spheres in the same box. A fast engine runs large gases headless, quendra lab runs live experiments from scripts and quendra sweep runs many gases for the equation of state.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# What the programs link, found by dpkg-shlibdeps (dpkg-dev), or else named for
# Debian 12. A window needs SDL2, the plots gnuplot: without them the programs
# run headless and write their CSV files, and say so.
find_program(QUENDRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUENDRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libpng16-16, libgif7")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, gnuplot-nox | gnuplot")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel")
include(CPack)
