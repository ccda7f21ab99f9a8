# The browser page (label "web"): its pace and its picture's resampling are
# plain arithmetic checked in the headless suite; the page itself is built
# with Emscripten and played in headless Chromium against the replay tool
# (not in the sanitizer build: the page is compiled by Emscripten either way).
target_sources(torvalune_tests PRIVATE ${PROJECT_SOURCE_DIR}/web/pace.cpp
  ${PROJECT_SOURCE_DIR}/web/sharp_fit.cpp)

if(TARGET torvalune-replay AND NOT TORVALUNE_SANITIZE)
  find_program(EMCMAKE_PROGRAM emcmake)
  find_program(CHROMIUM_PROGRAM chromium)
  find_program(NODE_PROGRAM node)
  if(EMCMAKE_PROGRAM AND CHROMIUM_PROGRAM AND NODE_PROGRAM)
    add_test(NAME web_e2e
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/web_test.sh ${PROJECT_SOURCE_DIR}
        ${CMAKE_BINARY_DIR}/web-page $<TARGET_FILE:torvalune-replay>)
    set_tests_properties(web_e2e PROPERTIES LABELS web TIMEOUT 900
      ENVIRONMENT "CHROMIUM=${CHROMIUM_PROGRAM}")
  else()
    add_test(NAME web_e2e COMMAND sh -c
      "echo 'emcmake, chromium or node is missing: scripts/deps.sh test installs them'; exit 77")
    set_tests_properties(web_e2e PROPERTIES LABELS web SKIP_RETURN_CODE 77)
  endif()
endif()
