# The program's texts: the desktop's menu, about box and messages in each
# language (label "desktop": it starts its own Xvfb), and the catalogues
# holding every marked text of the sources.
# Built beside the program, where the build's catalogue is found.
if(TARGET torvalune)
  add_executable(desktop_texts ${CMAKE_CURRENT_LIST_DIR}/desktop_texts.cpp
    ${PROJECT_SOURCE_DIR}/desktop/about_gtk.cpp
    ${PROJECT_SOURCE_DIR}/desktop/messages.cpp)
  target_include_directories(desktop_texts PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(desktop_texts PRIVATE GETTEXT_PACKAGE="torvalune"
    TORVALUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(desktop_texts PRIVATE PkgConfig::GTK3 GTest::gtest GTest::gtest_main)
  set_target_properties(desktop_texts PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TORVALUNE_BUILD_LOCALEDIR}/..)
  add_dependencies(desktop_texts translations)
  gtest_discover_tests(desktop_texts DISCOVERY_TIMEOUT 60 PROPERTIES LABELS desktop)
endif()

add_test(NAME translations_hold_every_text COMMAND ${PROJECT_SOURCE_DIR}/po/update.sh --check)
