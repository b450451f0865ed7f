# The index engine: index selection, tree search, key insertion and deletion, duplicate lists and the
# index consistency check. Part of the isam library, included by isam/CMakeLists.txt after it has defined
# the target.
target_sources(isam PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dup_list.cc
  ${CMAKE_CURRENT_LIST_DIR}/index_blocks.cc
  ${CMAKE_CURRENT_LIST_DIR}/index_check.cc
  ${CMAKE_CURRENT_LIST_DIR}/index_select.cc
  ${CMAKE_CURRENT_LIST_DIR}/tree_delete.cc
  ${CMAKE_CURRENT_LIST_DIR}/tree_insert.cc
  ${CMAKE_CURRENT_LIST_DIR}/tree_node.cc
  ${CMAKE_CURRENT_LIST_DIR}/tree_search.cc)

if(TARGET isam_test_support)
  add_library(index_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/index_fixture.cc)
  target_link_libraries(index_test_support PUBLIC isam_test_support)

  zv_test(NAME index_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/index_select_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_search_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/tree_change_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/dup_list_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/index_corruption_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/index_model_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/index_shared_test.cc
    LIBS isam index_test_support)
  zv_helper_program(NAME isam_index_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/index_peer_main.cc LIBS isam)
  add_dependencies(index_tests isam_index_peer)
endif()

# The engine's benchmark (not a test: speed is measured here, never asserted in tests).
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET index_test_support)
  add_executable(index_bench ${CMAKE_CURRENT_LIST_DIR}/tests/index_bench.cc)
  set_target_properties(index_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(index_bench PRIVATE isam index_test_support benchmark::benchmark)
endif()
