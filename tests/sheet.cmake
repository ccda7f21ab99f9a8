# The committed art must be exactly what the generator draws.
if(NOT TARGET make_sheet)
  return()
endif()
set(ART_OUT ${CMAKE_CURRENT_BINARY_DIR}/art)
set(ART_SRC ${PROJECT_SOURCE_DIR})
add_test(NAME sheet_art_matches_generator
  COMMAND sh -c "rm -rf '${ART_OUT}' && mkdir -p '${ART_OUT}' && \
'$<TARGET_FILE:make_sheet>' --sheet '${ART_OUT}/GAMEBMP' --icons '${ART_OUT}' \
--review '${ART_OUT}/sprites.png' && \
cmp '${ART_OUT}/GAMEBMP' '${ART_SRC}/resources/GAMEBMP' && \
cmp '${ART_OUT}/sprites.png' '${ART_SRC}/docs/sprites.png' && \
for f in icon107-32.png icon107-16.png icon108-16.png icons/torvalune-48.png \
icons/torvalune-64.png icons/torvalune-128.png icons/torvalune-256.png; do \
cmp \"${ART_OUT}/$f\" \"${ART_SRC}/resources/$f\" || exit 1; done")
add_dependencies(torvalune_tests make_sheet)
