# The soak: the core played for millions of ticks by a generated player,
# its invariants checked after every tick. A short run is part of the
# tests; test.sh runs a longer one in the sanitizer build.
add_executable(torvalune-soak ${CMAKE_CURRENT_LIST_DIR}/soak.cpp
  ${PROJECT_SOURCE_DIR}/tools/replay/replay_output.cpp)
target_link_libraries(torvalune-soak PRIVATE torvalune_headless torvalune_sheet)
if(TORVALUNE_PNG)
  target_link_libraries(torvalune-soak PRIVATE PNG::PNG)
  target_compile_definitions(torvalune-soak PRIVATE TORVALUNE_PNG=1)
endif()
add_test(NAME soak_short COMMAND torvalune-soak --ticks 150000 --seed 7 --quiet)
