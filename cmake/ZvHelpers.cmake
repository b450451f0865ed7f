# zv_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
# Builds one GoogleTest executable (into build/tests, not build/bin) and registers its cases with CTest.
function(zv_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(props TIMEOUT 600)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${props})
endfunction()

# zv_helper_program(NAME <name> SOURCES <files...> [LIBS <targets...>])
# A small program that tests start as a separate process (build/tests, never installed).
function(zv_helper_program)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} Threads::Threads)
endfunction()

# zv_scripted_runs(PROGRAM <target> RUNNER <script> PREFIX <name> SCENARIOS <names...>
#                  [DATA_DIR <dir>] [TIMEOUT <seconds>] [LABELS <labels...>])
# Registers one CTest test per scenario: RUNNER PROGRAM-FILE [DATA_DIR] SCENARIO, named PREFIX_SCENARIO.
function(zv_scripted_runs)
  cmake_parse_arguments(ARG "" "PROGRAM;RUNNER;PREFIX;DATA_DIR;TIMEOUT" "SCENARIOS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 150)
  endif()
  foreach(scenario IN LISTS ARG_SCENARIOS)
    add_test(NAME ${ARG_PREFIX}_${scenario}
      COMMAND ${ARG_RUNNER} $<TARGET_FILE:${ARG_PROGRAM}> ${ARG_DATA_DIR} ${scenario})
    set_tests_properties(${ARG_PREFIX}_${scenario} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
      set_tests_properties(${ARG_PREFIX}_${scenario} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  endforeach()
endfunction()

# zv_panel_program(NAME <name> SOURCES <files...> [LIBS <targets...>]
#                  [RUNNER <script> PREFIX <name> SCENARIOS <names...> [DATA_DIR <dir>] [LABELS <labels...>]
#                   [TIMEOUT <s>]])
# A panel program: a small graphical program that shows one part of the toolkit at work, built into
# build/bin beside the other programs (so that scripts/run NAME starts it) together with the data files
# it reads (build/share/kova, which it finds by itself). With RUNNER, its scripted runs are registered
# through zv_scripted_runs (DATA_DIR as there).
function(zv_panel_program)
  cmake_parse_arguments(ARG "" "NAME;RUNNER;PREFIX;TIMEOUT;DATA_DIR" "SOURCES;LIBS;SCENARIOS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} platform_host)
  # The data files are generated in tools/, which may come later in the tree.
  add_dependencies(${ARG_NAME} kova_data)
  if(ARG_RUNNER)
    set(extra)
    if(ARG_TIMEOUT)
      list(APPEND extra TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_LABELS)
      list(APPEND extra LABELS ${ARG_LABELS})
    endif()
    if(ARG_DATA_DIR)
      list(APPEND extra DATA_DIR ${ARG_DATA_DIR})
    endif()
    zv_scripted_runs(PROGRAM ${ARG_NAME} RUNNER ${ARG_RUNNER} PREFIX ${ARG_PREFIX} SCENARIOS ${ARG_SCENARIOS}
      ${extra})
  endif()
endfunction()
