# The sound generator: the 14 effects and the 2 tunes under data/.
# `ninja sounds` rewrites the committed files from it.
add_executable(make_sounds ${CMAKE_CURRENT_LIST_DIR}/make_sounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/make_sounds_midi.cpp)
target_include_directories(make_sounds PRIVATE ${PROJECT_SOURCE_DIR})
# Bit-exact output on every build: no fused multiply-add, no fast maths.
target_compile_options(make_sounds PRIVATE -ffp-contract=off -fno-fast-math)
# On 32-bit x86 the doubles in SSE2 registers too: x87's 80-bit
# intermediates round otherwise, and the files would differ.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  target_compile_options(make_sounds PRIVATE -msse2 -mfpmath=sse)
endif()

add_custom_target(sounds
  COMMAND make_sounds ${PROJECT_SOURCE_DIR}/data
  DEPENDS make_sounds
  COMMENT "Synthesising the effects and writing the tunes into data/")

# The review picture of all 16 sounds (needs sox, imagemagick, fluidsynth).
add_custom_target(sounds_sheet
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make_sounds_sheet.sh
    ${PROJECT_SOURCE_DIR}/data ${PROJECT_SOURCE_DIR}/docs/sounds.png
  COMMENT "Drawing the spectrograms of the sounds into docs/sounds.png")
