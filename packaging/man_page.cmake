# Writes one man page by help2man from a program's --help (see install.cmake).
# Called with -DHELP2MAN, -DPROGRAM, -DCOMMAND (the subcommand, or empty),
# -DNAME, -DSUMMARY, -DVERSION, -DINCLUDE and -DOUT. What the help says of the
# machine it runs on (the sweep's default of one run per processor, counted)
# is said in general words: the page is read on other machines.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${HELP2MAN} --no-info "--name=${SUMMARY}" "--help-option=${COMMAND} --help"
    "--version-string=${NAME} (quendra) ${VERSION}" --include=${INCLUDE} --output=${OUT}.new ${PROGRAM}
  RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "help2man could not make ${OUT} from ${PROGRAM} ${COMMAND} --help")
endif()
file(READ ${OUT}.new page)
string(REGEX REPLACE "\\[[0-9]+: the processors\\]" "[one per processor]" page "${page}")
file(WRITE ${OUT} "${page}")
file(REMOVE ${OUT}.new)
