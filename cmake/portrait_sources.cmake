# cmake -DSRC=<source dir> -DOUT=<header> -P portrait_sources.cmake
# Writes the digests of the code that shapes a hero portrait into a header,
# so that a changed source changes the portrait cache's tag and the same
# build keeps it. A component's digest is the MD5 of its files (header and
# sources, sorted by path) joined end to end.
set(components cat_model legacy_face legacy_animal_face legacy_kitty_face cat_view render_cache
    zuzu_reference_model dudi_cute_model ruv_cute_model dodi_cute_model viva_cute_model)
get_filename_component(outdir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${outdir})
set(body "")
foreach(c IN LISTS components)
  file(GLOB files RELATIVE ${SRC}
    ${SRC}/src/*/${c}.hpp ${SRC}/src/*/${c}.cpp ${SRC}/src/*/${c}_*.hpp ${SRC}/src/*/${c}_*.cpp)
  list(SORT files)
  set(digest "")
  if(files)
    set(joined ${OUT}.${c}.tmp)
    set(abs "")
    foreach(f IN LISTS files)
      list(APPEND abs ${SRC}/${f})
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${abs} OUTPUT_FILE ${joined} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "portrait sources: could not read ${abs}")
    endif()
    file(MD5 ${joined} digest)
    file(REMOVE ${joined})
  endif()
  list(JOIN files ";" listed)
  string(APPEND body "    {\"${c}\", \"${digest}\", \"${listed}\"},\n")
endforeach()
set(text "#pragma once\n// Generated at build time from the sources it names; do not edit.\nnamespace pz::portrait_sources {\nstruct Entry {\n    const char* component;\n    const char* md5;    // \"\" when the component has no source\n    const char* files;  // relative to the source tree, \";\"-separated\n};\ninline constexpr Entry ENTRIES[] = {\n${body}};\n}  // namespace pz::portrait_sources\n")
# Rewritten only when it changes, so that an unchanged tree rebuilds nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
