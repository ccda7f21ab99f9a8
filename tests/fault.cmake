# The desktop program under faults (broken files, no sound device, a
# read-only working directory, a crash while saving, a pad pulled out), under Xvfb with the
# desktop suite's helpers. One ctest per group, so they run side by side.
if(TARGET torvalune AND TARGET torvalune-nosheet)
  foreach(group SoundFileTest ControllerTest SheetFileTest HighScoreFileTest SaveFaultTest
      SpecialSoundFileTest SpecialHighScoreFileTest SpecialSheetFileTest)
    add_test(NAME fault_e2e_${group}
      COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/fault/fault_e2e.py
        --game $<TARGET_FILE:torvalune>
        --nosheet $<TARGET_FILE:torvalune-nosheet>
        --data ${PROJECT_SOURCE_DIR}/data
        --sheet ${PROJECT_SOURCE_DIR}/resources/GAMEBMP
        ${group})
    set_tests_properties(fault_e2e_${group} PROPERTIES LABELS "desktop;fault" TIMEOUT 600)
  endforeach()
endif()
