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

# A scripted run of the real vorfax with the console kit through the same
# commands.
if(NOT TARGET shell_commands_run_tests)
  add_executable(shell_commands_run_tests ${CMAKE_CURRENT_LIST_DIR}/commands_run_test.cpp)
  target_compile_definitions(shell_commands_run_tests PRIVATE VORFAX_EXE="$<TARGET_FILE:vorfax>")
  target_link_libraries(shell_commands_run_tests PRIVATE GTest::gtest_main)
  add_dependencies(shell_commands_run_tests vorfax)
  gtest_discover_tests(shell_commands_run_tests)
endif()
