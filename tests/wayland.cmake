# The desktop program on Wayland (labels "desktop" and "wayland"): a
# headless sway per test group, screenshots with grim, keys with wtype and,
# for keys by their place on other layouts and for the pointer, a small
# virtual keyboard and pointer client; one group under weston's headless
# backend. The sharp scale mode's expected picture is made with cairo.
# Under root the tests run the compositor and the game as a user they make.
find_program(WAYLAND_SCANNER wayland-scanner)
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
  pkg_check_modules(XKBCOMMON IMPORTED_TARGET xkbcommon)
  pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
endif()
if(TARGET torvalune AND TARGET torvalune-replay AND WAYLAND_SCANNER AND WAYLAND_CLIENT_FOUND
   AND XKBCOMMON_FOUND AND CAIRO_FOUND)
  # wayland-scanner writes the protocol's code in C.
  enable_language(C)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  set(protocol_code "")
  foreach(protocol virtual-keyboard-unstable-v1 wlr-virtual-pointer-unstable-v1)
    set(xml ${CMAKE_CURRENT_LIST_DIR}/wayland/${protocol}.xml)
    add_custom_command(
      OUTPUT ${generated}/${protocol}-client-protocol.h ${generated}/${protocol}-protocol.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${generated}/${protocol}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${generated}/${protocol}-protocol.c
      DEPENDS ${xml})
    list(APPEND protocol_code ${generated}/${protocol}-protocol.c)
  endforeach()
  add_executable(torvalune-wayland-keys ${CMAKE_CURRENT_LIST_DIR}/wayland/wayland_keys.cpp
    ${protocol_code})
  target_include_directories(torvalune-wayland-keys PRIVATE ${generated})
  target_link_libraries(torvalune-wayland-keys PRIVATE PkgConfig::WAYLAND_CLIENT
    PkgConfig::XKBCOMMON)
  add_executable(torvalune-sharp-reference ${CMAKE_CURRENT_LIST_DIR}/wayland/sharp_reference.cpp)
  target_link_libraries(torvalune-sharp-reference PRIVATE PkgConfig::CAIRO)

  foreach(group WaylandWindowTest WaylandFramesTest WaylandKeysTest WaylandPauseTest
                WaylandFullScreenTest WaylandZoomTest WaylandModesTest WaylandHiDpiTest
                WaylandFractionalScaleTest
                WaylandPreferencesTest WestonTest WaylandGtkPaintTest
                WaylandMenuTest WaylandHiddenTest)
    add_test(NAME wayland_e2e_${group}
      COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/wayland_e2e.py
        --game $<TARGET_FILE:torvalune>
        --replay $<TARGET_FILE:torvalune-replay>
        --keys $<TARGET_FILE:torvalune-wayland-keys>
        --sharp $<TARGET_FILE:torvalune-sharp-reference>
        --data ${PROJECT_SOURCE_DIR}/data
        ${group})
    set_tests_properties(wayland_e2e_${group} PROPERTIES LABELS "desktop;wayland" TIMEOUT 600)
  endforeach()
endif()
