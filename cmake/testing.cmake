if(HOURBOOK_TESTS)
  enable_testing()
  include(GoogleTest)
endif()

# hourbook_test(<name> LIBS <libs...>): builds <name>.cpp of the current folder
# into a GoogleTest executable and registers its tests with CTest. The target is
# named after the folder and the file, html_test.cpp in pkg/invoice/report
# becoming report_html_test; a file named after its folder (issue_test.cpp in
# pkg/invoice/issue) keeps its name.
function(hourbook_test name)
  if(NOT HOURBOOK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    message(FATAL_ERROR "hourbook_test(${name}): ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp does not exist")
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(source ${name})
  if(NOT name MATCHES "^${folder}_")
    set(name ${folder}_${name})
  endif()
  add_executable(${name} ${source}.cpp ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    HOURBOOK_BINARY="$<TARGET_FILE_DIR:hourbook>/hourbook"
    HOURBOOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
