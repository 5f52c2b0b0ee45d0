# Tests of "&Setup", "&RID2adozu", "&Run_Habit", "Calc. Face Angles" and
# "Calc. &P4p Xtal", through the recording kit with vorfax's real dialogs.
if(NOT TARGET shell_command_tests)
  add_executable(shell_command_tests
    ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/habit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plane_angle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/p4p_crystal_test.cpp
  )
  target_link_libraries(shell_command_tests PRIVATE shell kit_fake resources GTest::gtest_main)
  gtest_discover_tests(shell_command_tests)
endif()
