# The game on the other Debian architectures (label "cross"): the core, the
# headless platform, the replay tool and the headless suite cross-built and
# run under qemu-user, against the native replay tool's golden mash.
if(CMAKE_CROSSCOMPILING OR TORVALUNE_SANITIZE)
  return()
endif()
set(CROSS_DIR ${PROJECT_BINARY_DIR}/cross)
add_test(NAME cross_native_reference
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cross_test.sh reference
    $<TARGET_FILE:torvalune-replay> ${CROSS_DIR}/native)
set_tests_properties(cross_native_reference PROPERTIES
  LABELS cross FIXTURES_SETUP cross_reference
  ENVIRONMENT TORVALUNE_SOURCE_DIR=${PROJECT_SOURCE_DIR})
# Each builds with a quarter of the cores, and ctest counts them so.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR cross_jobs "(${cores} + 3) / 4")
foreach(arch s390x arm64 armhf i386)
  # On a small machine the 32-bit ones play a third of the mash, no suite.
  set(mode full)
  if(arch STREQUAL armhf OR arch STREQUAL i386)
    set(mode small-short)
  endif()
  add_test(NAME cross_${arch}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cross_test.sh ${arch} ${PROJECT_SOURCE_DIR}
      ${CROSS_DIR}/${arch} ${CROSS_DIR}/native ${mode})
  set_tests_properties(cross_${arch} PROPERTIES
    LABELS cross FIXTURES_REQUIRED cross_reference
    ENVIRONMENT TORVALUNE_CROSS_JOBS=${cross_jobs}
    PROCESSORS ${cross_jobs} SKIP_RETURN_CODE 77 TIMEOUT 2700)
endforeach()
