# The public operations of the library and their tests. Part of the isam library, included by
# isam/CMakeLists.txt after it has defined the target and the test support library.
target_sources(isam PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api_create.cc
  ${CMAKE_CURRENT_LIST_DIR}/api_maintenance.cc
  ${CMAKE_CURRENT_LIST_DIR}/api_navigate.cc
  ${CMAKE_CURRENT_LIST_DIR}/api_open.cc
  ${CMAKE_CURRENT_LIST_DIR}/api_records.cc
  ${CMAKE_CURRENT_LIST_DIR}/frame.cc
  ${CMAKE_CURRENT_LIST_DIR}/record_keys.cc)

if(TARGET isam_test_support)
  add_library(ops_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/api_fixture.cc)
  target_link_libraries(ops_test_support PUBLIC isam_test_support)

  zv_helper_program(NAME isam_ops_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ops_peer_main.cc LIBS isam)

  zv_test(NAME api_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_block_copies_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_corruption_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_create_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_maintenance_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_mbf_keys_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_navigate_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_open_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_records_test.cc
      ${CMAKE_CURRENT_LIST_DIR}/tests/api_shared_test.cc
    LIBS isam ops_test_support)
  add_dependencies(api_tests isam_ops_peer)

  # The whole set again with room for only a few block copies (operations evict what they read) and with
  # none at all (every read goes to the file); the peer processes the cases start inherit the setting.
  foreach(kb 2 0)
    add_test(NAME api_tests_with_cache_kb_${kb} COMMAND api_tests)
    set_tests_properties(api_tests_with_cache_kb_${kb} PROPERTIES
      ENVIRONMENT ZOLVA_CACHE_KB=${kb} TIMEOUT 600 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
endif()
