# Nothing is allocated inside a tick or a draw: the whole game on the
# headless seams under a counting allocator. Its own executable, since it
# replaces the process's allocation functions.
add_executable(torvalune_alloc_tests
  ${CMAKE_CURRENT_LIST_DIR}/alloc_check.cpp
  ${PROJECT_SOURCE_DIR}/bench/crowd.cpp)
target_include_directories(torvalune_alloc_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(torvalune_alloc_tests PRIVATE torvalune_headless torvalune_sheet
  GTest::gtest GTest::gtest_main)
target_compile_definitions(torvalune_alloc_tests PRIVATE
  TORVALUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(torvalune_alloc_tests DISCOVERY_TIMEOUT 60)
