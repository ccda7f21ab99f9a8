# Fuzz targets for everything the program reads from outside, and their
# regression runs. Each target tests/fuzz/fuzz_NAME.cpp is built twice:
#  - always, as fuzz_regress_NAME, which replays the seed corpus
#    (tests/fuzz/corpus/NAME, written by make_corpus) and every input that
#    once broke it (tests/fuzz/regressions/NAME) in the normal test run;
#  - with -DTORVALUNE_FUZZ=ON and clang, as the libFuzzer program fuzz_NAME.
option(TORVALUNE_FUZZ "Build the libFuzzer targets (clang)" OFF)
set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz)
set(FUZZ_TARGETS bmp palette highscore script soundfont)

add_executable(fuzz_make_corpus ${FUZZ_DIR}/make_corpus.cpp)
target_include_directories(fuzz_make_corpus PRIVATE ${PROJECT_SOURCE_DIR})
add_test(NAME fuzz_corpus_matches_generator
  COMMAND sh -c "rm -rf '${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus' && \
${TORVALUNE_RUN} '$<TARGET_FILE:fuzz_make_corpus>' '${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus' && \
diff -r '${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus' '${FUZZ_DIR}/corpus'")
# `ninja fuzz_corpus` rewrites the committed seeds.
add_custom_target(fuzz_corpus
  COMMAND fuzz_make_corpus ${FUZZ_DIR}/corpus
  DEPENDS fuzz_make_corpus
  COMMENT "Writing the fuzz seed corpora into tests/fuzz/corpus")

# What a regression run replays: the seeds and whatever once broke the target.
function(fuzz_inputs name out)
  set(runs ${FUZZ_DIR}/corpus/${name})
  if(EXISTS ${FUZZ_DIR}/regressions/${name})
    list(APPEND runs ${FUZZ_DIR}/regressions/${name})
  endif()
  set(${out} ${runs} PARENT_SCOPE)
endfunction()

add_custom_target(fuzz_regressions)
foreach(name ${FUZZ_TARGETS})
  add_executable(fuzz_regress_${name} ${FUZZ_DIR}/fuzz_${name}.cpp ${FUZZ_DIR}/regression_main.cpp)
  target_link_libraries(fuzz_regress_${name} PRIVATE torvalune_headless torvalune_tunes
    torvalune_nosheet)
  target_include_directories(fuzz_regress_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(fuzz_regressions fuzz_regress_${name})
  fuzz_inputs(${name} runs)
  add_test(NAME fuzz_regress_${name} COMMAND fuzz_regress_${name} ${runs})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FUZZ_DIR}/regressions)

# The sound files go through the desktop audio, where SDL2_mixer is there.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(FUZZ_SDL_MIXER QUIET IMPORTED_TARGET sdl2 SDL2_mixer fluidsynth)
endif()
set(FUZZ_SOUND_SOURCES ${FUZZ_DIR}/fuzz_sound.cpp ${PROJECT_SOURCE_DIR}/desktop/playback_sdlmixer.cpp
  ${DESKTOP_SOUND_SOURCES}
  ${PROJECT_SOURCE_DIR}/headless/input_headless.cpp ${PROJECT_SOURCE_DIR}/headless/display_headless.cpp
  ${PROJECT_SOURCE_DIR}/headless/system_headless.cpp ${POSIX_STORAGE_SOURCES})
if(FUZZ_SDL_MIXER_FOUND)
  add_executable(fuzz_regress_sound ${FUZZ_SOUND_SOURCES} ${FUZZ_DIR}/regression_main.cpp)
  target_link_libraries(fuzz_regress_sound PRIVATE torvalune_tunes torvalune_core torvalune_nosheet
    PkgConfig::FUZZ_SDL_MIXER)
  target_include_directories(fuzz_regress_sound PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(fuzz_regressions fuzz_regress_sound)
  fuzz_inputs(sound runs)
  add_test(NAME fuzz_regress_sound COMMAND fuzz_regress_sound ${runs})
endif()

if(TORVALUNE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TORVALUNE_FUZZ needs clang (CXX=clang++)")
  endif()
  # Coverage for the fuzzer in the code under test, not only in the targets.
  foreach(lib torvalune_core torvalune_tunes torvalune_headless torvalune_nosheet)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  add_custom_target(fuzzers)
  foreach(name ${FUZZ_TARGETS})
    add_executable(fuzz_${name} ${FUZZ_DIR}/fuzz_${name}.cpp)
    target_link_libraries(fuzz_${name} PRIVATE torvalune_headless torvalune_tunes
      torvalune_nosheet)
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers fuzz_${name})
  endforeach()
  if(TARGET fuzz_regress_sound)
    add_executable(fuzz_sound ${FUZZ_SOUND_SOURCES})
    target_link_libraries(fuzz_sound PRIVATE torvalune_tunes torvalune_core torvalune_nosheet
      PkgConfig::FUZZ_SDL_MIXER)
    target_include_directories(fuzz_sound PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(fuzz_sound PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_sound PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers fuzz_sound)
  endif()
endif()
