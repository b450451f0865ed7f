# Keys and their typed comparison: part of the isam library, included by isam/CMakeLists.txt after it
# has defined the target.
target_sources(isam PRIVATE ${CMAKE_CURRENT_LIST_DIR}/key_compare.cc)

zv_test(NAME key_compare_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/key_compare_test.cc
  LIBS isam)
target_include_directories(key_compare_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The comparison's benchmark (not a test: speed is measured here, never asserted in tests).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(key_compare_bench ${CMAKE_CURRENT_LIST_DIR}/tests/key_compare_bench.cc)
  target_include_directories(key_compare_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(key_compare_bench PRIVATE isam benchmark::benchmark)
endif()
