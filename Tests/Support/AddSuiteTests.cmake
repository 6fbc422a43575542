# Run by ctest before the tests (a TEST_INCLUDE_FILES script): lists the test program's suites and adds one test per
# suite, so each suite runs in one process. `program`, `workdir` and `name` come from the including script.
if(NOT EXISTS "${program}")
  add_test("${name}.NotBuilt" "${program}")
  return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
  WORKING_DIRECTORY "${workdir}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  # A program that cannot list its tests fails as one test, with what it printed.
  add_test("${name}.ListsItsTests" "${program}" --gtest_list_tests)
  set_tests_properties("${name}.ListsItsTests" PROPERTIES WORKING_DIRECTORY "${workdir}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." (typed and parameterised suites add a comment).
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${workdir}")
  endif()
endforeach()
