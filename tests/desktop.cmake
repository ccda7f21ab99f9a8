# The desktop program's suites (label "desktop"): the input module against
# SDL's virtual joysticks, and the whole program in a real window under
# Xvfb with openbox, driven by xdotool. Both need no display of their own.
if(TARGET torvalune)
  add_executable(desktop_input ${CMAKE_CURRENT_LIST_DIR}/desktop_input.cpp
    ${PROJECT_SOURCE_DIR}/desktop/controller_sdl.cpp
    ${PROJECT_SOURCE_DIR}/desktop/keyboard_gtk.cpp)
  target_include_directories(desktop_input PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(desktop_input PRIVATE GETTEXT_PACKAGE="torvalune")
  target_link_libraries(desktop_input PRIVATE torvalune_core PkgConfig::GTK3 PkgConfig::SDL2
    GTest::gtest GTest::gtest_main)
  gtest_discover_tests(desktop_input DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS desktop ENVIRONMENT "SDL_AUDIODRIVER=dummy")

  # The settings file against hostile files and lines; its own main.
  add_executable(desktop_settings ${CMAKE_CURRENT_LIST_DIR}/desktop_settings.cpp
    ${PROJECT_SOURCE_DIR}/desktop/settings.cpp ${PROJECT_SOURCE_DIR}/desktop/controller_sdl.cpp
    ${PROJECT_SOURCE_DIR}/desktop/keyboard_gtk.cpp ${POSIX_STORAGE_SOURCES})
  target_include_directories(desktop_settings PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(desktop_settings PRIVATE GETTEXT_PACKAGE="torvalune")
  target_link_libraries(desktop_settings PRIVATE torvalune_core PkgConfig::GTK3 PkgConfig::SDL2
    GTest::gtest)
  gtest_discover_tests(desktop_settings DISCOVERY_TIMEOUT 60 PROPERTIES LABELS desktop TIMEOUT 60)
endif()

# One ctest per group, each with its own X server, so they run side by side.
if(TARGET torvalune AND TARGET torvalune-replay)
  foreach(group WindowTest PlayTest KeyboardTest PauseTest AboutBoxTest EnglishTest
                FullScreenTest MenuBarTest F11Test ZoomTest OptionsTest SettingsTest
                ActivationTest ExitTest RecordingTest PreferencesTest)
    add_test(NAME desktop_e2e_${group}
      COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/desktop_e2e.py
        --game $<TARGET_FILE:torvalune>
        --nosheet $<TARGET_FILE:torvalune-nosheet>
        --replay $<TARGET_FILE:torvalune-replay>
        --data ${PROJECT_SOURCE_DIR}/data
        --sheet ${PROJECT_SOURCE_DIR}/resources/GAMEBMP
        ${group})
    set_tests_properties(desktop_e2e_${group} PROPERTIES LABELS desktop TIMEOUT 600)
  endforeach()
endif()
