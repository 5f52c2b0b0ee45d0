# Tests of the morphology side of pliron (absences, scan ranges, BFDH
# importance, importance menu, morphology aid) and of the kest stand-in.
add_executable(pliron_morphology_tests
  ${CMAKE_CURRENT_LIST_DIR}/support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/absences_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bfdh_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/importance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aid_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kest_test.cpp
)
target_link_libraries(pliron_morphology_tests PRIVATE kest_core GTest::gtest_main)
target_compile_definitions(pliron_morphology_tests PRIVATE
  PLIRON_EXE="$<TARGET_FILE:pliron>" KEST_EXE="$<TARGET_FILE:kest>")
add_dependencies(pliron_morphology_tests pliron kest)
gtest_discover_tests(pliron_morphology_tests)
