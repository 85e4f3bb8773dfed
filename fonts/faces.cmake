# The faces the game carries (CarriedFace in host/look/look.h), made at build time
# by fonts/cut.py: each installed source face cut down to the characters of the
# game's texts and renamed, with its licence (fonts/<stem>-OFL.txt) beside it. The desktop build embeds
# them in the program as TrueType, the page's build serves them as WOFF2; both cut
# the same characters, from the same texts.

# The stems of their files; cut.py fails by name when the game's table says otherwise.
set(BOTORON_CARRIED_FACES BotoronPop BotoronPGothic)

# Debian's Python modules (fontTools, and brotli for WOFF2) import under Debian's own python3.
find_program(BOTORON_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT BOTORON_SYSTEM_PYTHON)
  find_program(BOTORON_SYSTEM_PYTHON NAMES python3 REQUIRED)
endif()

# What the faces are cut from: the stand-ins, the carried faces and every text of
# the definitions, printed by the game's own tables (natively, or under node for
# the page). The handlers' texts are read from the scenes' sources, and the page's
# own from its script and markup.
if(NOT TARGET botoron_facts)
  add_executable(botoron_facts ${CMAKE_CURRENT_LIST_DIR}/facts.cpp)
  target_link_libraries(botoron_facts PRIVATE forms_look botoron_scenes)
  target_compile_options(botoron_facts PRIVATE ${BOTORON_WARNINGS})
  if(EMSCRIPTEN)
    target_link_options(botoron_facts PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)
    set_target_properties(botoron_facts PROPERTIES SUFFIX .js)
  endif()
endif()

# Cuts the carried faces as FORMAT (ttf or woff2) into OUT_DIR; sets the variables
# named by FACES_VAR and LICENCES_VAR to the files made. MANIFEST, when given, is
# the page's table of families and files.
function(botoron_cut_faces format out_dir faces_var licences_var)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "MANIFEST" "")
  set(facts ${CMAKE_CURRENT_BINARY_DIR}/faces-facts.json)
  add_custom_command(OUTPUT ${facts}
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:botoron_facts> > ${facts}
    DEPENDS botoron_facts
    VERBATIM)
  file(GLOB scene_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scenes/*.cpp)
  set(text_sources ${scene_sources} ${PROJECT_SOURCE_DIR}/host/web/page/index.html
      ${PROJECT_SOURCE_DIR}/host/web/page/page.js)
  set(faces "")
  set(licences "")
  set(file_args "")
  set(licence_sources "")
  foreach(stem IN LISTS BOTORON_CARRIED_FACES)
    list(APPEND file_args --file ${stem})
    list(APPEND faces ${out_dir}/${stem}.${format})
    list(APPEND licences ${out_dir}/${stem}-OFL.txt)
    list(APPEND licence_sources ${PROJECT_SOURCE_DIR}/fonts/${stem}-OFL.txt)
  endforeach()
  set(manifest_args "")
  set(manifest_output "")
  if(arg_MANIFEST)
    set(manifest_args --manifest ${arg_MANIFEST})
    set(manifest_output ${arg_MANIFEST})
  endif()
  set(cut ${PROJECT_SOURCE_DIR}/fonts/cut.py)
  add_custom_command(OUTPUT ${faces} ${licences} ${manifest_output}
    COMMAND ${BOTORON_SYSTEM_PYTHON} ${cut} --facts ${facts} --format ${format} --out ${out_dir}
            ${file_args} ${manifest_args} ${text_sources}
    DEPENDS ${cut} ${licence_sources} ${facts} ${text_sources}
    COMMENT "Cutting the faces the game carries (${format})"
    VERBATIM)
  set(${faces_var} ${faces} PARENT_SCOPE)
  set(${licences_var} ${licences} PARENT_SCOPE)
endfunction()
