# Checks on the sources themselves (HACKING.md). The core's includes: only
# the standard library, the seams of platform/ and the folders below its
# own; checked on the tree, and the check itself against a table of slips.
# The end-to-end tests: only the names the program keeps for them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME core_includes
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_core_includes.py
    ${PROJECT_SOURCE_DIR})
add_test(NAME core_includes_check_catches_slips
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_core_includes.py --self-test)
add_test(NAME e2e_names
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_e2e_names.py
    ${PROJECT_SOURCE_DIR})
