# The launcher's data directory: made safely, refused when a link or
# another user's directory stands in its place.
add_test(NAME launcher_data_directory
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/launcher_test.sh ${PROJECT_SOURCE_DIR}/packaging/torvalune.sh.in)
