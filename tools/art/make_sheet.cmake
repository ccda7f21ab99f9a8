# The art generator: draws the sprite sheet, the icons and the review
# picture. `ninja sheet_art` rewrites the committed files from it.
file(GLOB MAKE_SHEET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_sheet*.cpp)
add_executable(make_sheet ${MAKE_SHEET_SOURCES})
target_include_directories(make_sheet PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_sheet PRIVATE ZLIB::ZLIB)

add_custom_target(sheet_art
  COMMAND make_sheet
    --sheet ${PROJECT_SOURCE_DIR}/resources/GAMEBMP
    --icons ${PROJECT_SOURCE_DIR}/resources
    --review ${PROJECT_SOURCE_DIR}/docs/sprites.png
  DEPENDS make_sheet
  COMMENT "Drawing the sprite sheet, icons and review picture into the source tree")
