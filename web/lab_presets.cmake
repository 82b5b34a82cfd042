# Writes OUT, a script that defines labPresets: the name and text of each
# experiment script in SCRIPTS (a list of files).
set(js "// Made by the build from docs/experiments: the lab page's presets.\n\"use strict\";\nconst labPresets = [\n")
foreach(file ${SCRIPTS})
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(APPEND js "  { name: \"${name}\", text: \"${text}\" },\n")
endforeach()
string(APPEND js "];\n")
file(WRITE ${OUT} "${js}")
