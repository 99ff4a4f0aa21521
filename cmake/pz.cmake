# Shared build helpers: dependencies, packaged files, libraries and tests.

macro(pz_find_dependencies)
  find_package(PkgConfig REQUIRED)
  find_package(Threads REQUIRED)
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(Freetype REQUIRED)
  find_package(SFML 2.5 COMPONENTS graphics window audio system REQUIRED)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
  pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
  pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
  pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbisfile)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
  # libjpeg-turbo (libjpeg62-turbo-dev) decodes JPEG.
  pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
endmacro()

set(PZ_FONT_NODE_MODULES ${CMAKE_SOURCE_DIR}/tools/fonts/node_modules/@expo-google-fonts)

# Fonts come from the npm font packages (tools/setup); data/ is copied as it is.
function(pz_package_assets)
  set(out ${CMAKE_BINARY_DIR}/assets/fonts)
  set(nunito ${PZ_FONT_NODE_MODULES}/nunito/700Bold/Nunito_700Bold.ttf)
  set(lilita ${PZ_FONT_NODE_MODULES}/lilita-one/400Regular/LilitaOne_400Regular.ttf)
  foreach(f ${nunito} ${lilita})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "Font file ${f} is missing: run tools/setup (it installs the npm font packages).")
    endif()
  endforeach()
  add_custom_command(OUTPUT ${out}/nunito.ttf ${out}/lilitaone.ttf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${nunito} ${out}/nunito.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${lilita} ${out}/lilitaone.ttf
    DEPENDS ${nunito} ${lilita}
    COMMENT "Packaging fonts")
  file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
  set(stamp ${CMAKE_BINARY_DIR}/data.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/data
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${data_files}
    COMMENT "Packaging data")
  # Pictures that are packaged as they stand (the feedback stamps).
  file(GLOB_RECURSE gameplay_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/gameplay/*)
  set(gameplay_stamp ${CMAKE_BINARY_DIR}/gameplay_assets.stamp)
  add_custom_command(OUTPUT ${gameplay_stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/gameplay ${CMAKE_BINARY_DIR}/assets/gameplay
    COMMAND ${CMAKE_COMMAND} -E touch ${gameplay_stamp}
    DEPENDS ${gameplay_files}
    COMMENT "Packaging gameplay pictures")
  # The menus' pictures: currency icons, branding and the prize wheel's art, SVG as they stand.
  set(menu_stamps)
  foreach(dir currency branding spin)
    file(GLOB_RECURSE menu_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/${dir}/*)
    set(menu_stamp ${CMAKE_BINARY_DIR}/${dir}_assets.stamp)
    add_custom_command(OUTPUT ${menu_stamp}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/${dir} ${CMAKE_BINARY_DIR}/assets/${dir}
      COMMAND ${CMAKE_COMMAND} -E touch ${menu_stamp}
      DEPENDS ${menu_files}
      COMMENT "Packaging ${dir} pictures")
    list(APPEND menu_stamps ${menu_stamp})
  endforeach()
  # 3D scenes (JSON), packaged under scenes/.
  file(GLOB_RECURSE scene_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/scenes/*)
  set(scene_stamp ${CMAKE_BINARY_DIR}/scene_assets.stamp)
  add_custom_command(OUTPUT ${scene_stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/scenes ${CMAKE_BINARY_DIR}/scenes
    COMMAND ${CMAKE_COMMAND} -E touch ${scene_stamp}
    DEPENDS ${scene_files}
    COMMENT "Packaging 3D scenes")
  add_custom_target(pz_assets ALL DEPENDS ${out}/nunito.ttf ${out}/lilitaone.ttf ${stamp} ${gameplay_stamp} ${menu_stamps}
                    ${scene_stamp})
endfunction()

# pz_library(NAME SOURCES ... LIBS ...): a static library whose headers are
# reached as "engine/<module>/x.hpp" or "<subsystem>/x.hpp" from src/.
function(pz_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# pz_test(NAME SOURCES ... LIBS ... [LABELS ...] [NO_MAIN]): one test program,
# run by CTest with a fresh XDG_DATA_HOME of its own. Tests labelled "render"
# run under Xvfb; every test under tests/engine is also labelled "engine".
function(pz_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  set(labels ${T_LABELS})
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests/engine" is_engine)
  if(is_engine EQUAL 0)
    list(APPEND labels engine)
    set_property(GLOBAL APPEND PROPERTY PZ_ENGINE_TESTS ${name})
  endif()
  # Tests may load packaged fonts and data, in the sanitizer tree as well.
  if(TARGET pz_assets)
    add_dependencies(${name} pz_assets)
  endif()
  if(NOT PZ_ENGINE_ONLY)
    add_dependencies(${name} pz_audio_assets)
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/with_home ${home} $<TARGET_FILE:${name}> ${T_ARGS}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "PZ_DATA_ROOT=${CMAKE_BINARY_DIR};PZ_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# pz_test_part(NAME PART FILTER): the cases of test program NAME that the
# gtest FILTER names, as a test of their own, NAME_PART, with a data folder of
# its own and NAME's labels, timeout and environment (call it after those are
# set). A long program is split so that each part ends well inside its
# timeout on a loaded machine; NAME itself leaves the parts out with
# ARGS --gtest_filter=-PART_FILTER:...
function(pz_test_part name part filter)
  set(test ${name}_${part})
  add_test(NAME ${test}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/with_home ${CMAKE_BINARY_DIR}/test-home/${test} $<TARGET_FILE:${name}>
            --gtest_filter=${filter}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  get_test_property(${name} LABELS labels)
  get_test_property(${name} TIMEOUT timeout)
  get_test_property(${name} ENVIRONMENT env)
  set_tests_properties(${test} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout} ENVIRONMENT "${env}")
endfunction()

# pz_fuzzer(NAME ENTRY file SOURCES ... REPLAY_SOURCES ... LIBS ... CORPUS dir PKGS ...):
# a libFuzzer input handler and its corpus.
# - NAME_replay, a test in every tree: ENTRY and REPLAY_SOURCES (a main that
#   feeds it each file of CORPUS) linked with LIBS.
# - NAME, where clang can build libFuzzer programs (not in the sanitizer tree,
#   which is GCC's): ENTRY and every source it needs (SOURCES, from src/)
#   compiled again by clang with the fuzzer, AddressSanitizer and UBSan, with
#   the compile and link flags of the pkg-config packages PKGS. Run it
#   with  build/.../NAME -max_total_time=600 <scratch dir> CORPUS  and fold what
#   it finds back with  -merge=1 CORPUS <scratch dir>.
function(pz_fuzzer name)
  cmake_parse_arguments(F "" "ENTRY;CORPUS" "SOURCES;REPLAY_SOURCES;LIBS;PKGS" ${ARGN})
  pz_test(${name}_replay SOURCES ${F_ENTRY} ${F_REPLAY_SOURCES} LIBS ${F_LIBS} NO_MAIN ARGS ${F_CORPUS})
  find_program(PZ_CLANGXX NAMES clang++ clang++-14)
  if(NOT PZ_CLANGXX OR PZ_SANITIZE)
    return()
  endif()
  if(NOT DEFINED CACHE{PZ_CLANG_FUZZER_WORKS})
    set(probe_src ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
    file(WRITE ${probe_src} "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(COMMAND ${PZ_CLANGXX} -fsanitize=fuzzer ${probe_src} -o ${CMAKE_BINARY_DIR}/fuzz_probe
      RESULT_VARIABLE probe_rc OUTPUT_QUIET ERROR_QUIET)
    if(probe_rc EQUAL 0)
      set(works ON)
    else()
      set(works OFF)
    endif()
    set(PZ_CLANG_FUZZER_WORKS ${works} CACHE INTERNAL "clang builds libFuzzer programs")
  endif()
  if(NOT PZ_CLANG_FUZZER_WORKS)
    return()
  endif()
  set(sources ${F_ENTRY})
  foreach(f ${F_SOURCES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${f})
  endforeach()
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  set(pkg_flags)
  foreach(pkg ${F_PKGS})
    execute_process(COMMAND pkg-config --cflags --libs ${pkg} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE pkg_rc)
    if(NOT pkg_rc EQUAL 0)
      message(FATAL_ERROR "pz_fuzzer(${name}): pkg-config knows no ${pkg}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(APPEND pkg_flags ${flags})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${PZ_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/tests -I${CMAKE_SOURCE_DIR}/tools ${sources} ${pkg_flags} -o ${out}
    DEPENDS ${sources}
    IMPLICIT_DEPENDS CXX ${sources}
    COMMENT "Building ${name} with clang")
  add_custom_target(${name} ALL DEPENDS ${out})
endfunction()

# pz_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program for `make bench`.
function(pz_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY PZ_BENCHES ${name})
endfunction()
