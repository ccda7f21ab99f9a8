# The core's includes: only the standard library, the seams of platform/ and
# the folders below its own (HACKING.md). Checked on the tree, and the check
# itself against a table of slips.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME core_includes
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_core_includes.py
    ${PROJECT_SOURCE_DIR})
add_test(NAME core_includes_check_catches_slips
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_core_includes.py --self-test)
