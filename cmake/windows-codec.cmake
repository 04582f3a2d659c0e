# The Windows cross build: the codec DLL and its tests only (the font toolkit needs FreeType,
# which has no mingw-w64 build here). Included by the top-level CMakeLists.txt.
add_subdirectory(cimglib)

if(QOV_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)

  # qov_add_test(NAME SOURCES... LIBS libs... [TIMEOUT seconds]) as for Linux, except that the
  # programs land beside the DLL, where Windows looks for it, CTest runs them through the
  # emulator (wine64), and a program may take longer than the usual 300 s a test.
  function(qov_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main Threads::Threads)
    target_compile_definitions(${name} PRIVATE QOV_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${T_TIMEOUT})
  endfunction()

  add_subdirectory(tests/cimglib)
endif()
