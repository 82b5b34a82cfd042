# The page's programs and the libraries each links. web/CMakeLists.txt makes
# them from this list; the native build reads it so that the layer test checks
# their includes against these links too.
set(quendra_web_programs quendra-web quendra-lab-web)
set(quendra-web_source apps/quendra_web.cpp)
set(quendra-web_links quendra_request quendra_platform)
set(quendra-lab-web_source apps/quendra_lab_web.cpp)
set(quendra-lab-web_links quendra_lab quendra_request)
