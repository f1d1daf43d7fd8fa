# cw_add_library(NAME DIR [DEPS ...]): a static library from every .cpp in DIR and its detail/
# folder, so adding a file to a folder needs no edit here. Subfolders with their own library
# (qt/, codec/) are not part of it.
function(cw_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/detail/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# cw_add_test_suite(NAME DIRS DIR... [SOURCES FILE...] [DEPS ...] [ENV VAR=VALUE ...]): one gtest
# executable from every *_test.cpp in each DIR and the .cpp files of its detail/ folder, each test
# registered with ctest (with ENV set when it runs), or the suite as CW_TEST_SHARDS shards.
# Fewer, larger suites link faster.
function(cw_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "DIRS;SOURCES;DEPS;ENV" ${ARGN})
  set(srcs ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/detail/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  cw_test_code_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(CW_TEST_SHARDS GREATER 0)
    math(EXPR last "${CW_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}/${shard} COMMAND ${name})
      set_tests_properties(${name}/${shard} PROPERTIES TIMEOUT 900 ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${CW_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};${ARG_ENV}")
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# cw_test_code_options(TARGET): test code is compiled without optimisation (the code under test
# keeps the build type's): it compiles in half the time, and its speed does not matter.
function(cw_test_code_options target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()
