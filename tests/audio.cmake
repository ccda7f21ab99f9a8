# The committed sound files must be exactly what the generator writes.
set(SOUNDS_OUT ${CMAKE_CURRENT_BINARY_DIR}/sounds)
add_test(NAME sound_files_match_generator
  COMMAND sh -c "rm -rf '${SOUNDS_OUT}' && mkdir -p '${SOUNDS_OUT}' && \
${TORVALUNE_RUN} '$<TARGET_FILE:make_sounds>' '${SOUNDS_OUT}' && \
for f in mecha09_r.wav puu78.wav power22.wav puu58.wav voice030.wav noise15.wav \
open13.wav voice005.wav torvalune.mid puu25.wav puu03.wav gameover.mid push01.wav \
pi24.wav chari08.wav cursor08.wav; do \
cmp \"${SOUNDS_OUT}/$f\" '${PROJECT_SOURCE_DIR}/data/'\"$f\" || exit 1; done")
add_dependencies(torvalune_tests make_sounds)

# The rest plays through SDL, which a cross build has not for its target.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

# The desktop audio on the real SDL2_mixer, measured through SDL's disk
# driver; its own executable, since the headless suite has no SDL.
find_package(PkgConfig REQUIRED)
pkg_check_modules(AUDIO_SDL REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer fluidsynth)
add_executable(torvalune_audio_tests
  ${CMAKE_CURRENT_LIST_DIR}/audio_sdl_check.cpp
  ${PROJECT_SOURCE_DIR}/desktop/playback_sdlmixer.cpp ${DESKTOP_SOUND_SOURCES} ${POSIX_STORAGE_SOURCES})
target_link_libraries(torvalune_audio_tests PRIVATE torvalune_tunes torvalune_core PkgConfig::AUDIO_SDL
  GTest::gtest GTest::gtest_main)
target_compile_definitions(torvalune_audio_tests PRIVATE
  TORVALUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(torvalune_audio_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=disk")

# The effects mixed over the tune on the timeline of replayed games, and
# the loudness of each sound.
add_executable(torvalune_mix_tests ${CMAKE_CURRENT_LIST_DIR}/mix_check.cpp)
target_link_libraries(torvalune_mix_tests PRIVATE torvalune_headless torvalune_tunes torvalune_nosheet PkgConfig::AUDIO_SDL
  GTest::gtest GTest::gtest_main)
target_compile_definitions(torvalune_mix_tests PRIVATE
  TORVALUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TORVALUNE_REPLAY="$<TARGET_FILE:torvalune-replay>"
  TORVALUNE_SOAK="$<TARGET_FILE:torvalune-soak>")
add_dependencies(torvalune_mix_tests torvalune-replay torvalune-soak)
gtest_discover_tests(torvalune_mix_tests DISCOVERY_TIMEOUT 60)
