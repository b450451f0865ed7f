# The stand-alone scroll bars and the pull-down menu bar.
target_sources(gui_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scroll_bar.cc
)

zv_test(NAME gui_scroll_bar_tests
  SOURCES tests/scroll_bar_test.cc
  LIBS gui_controls)
target_include_directories(gui_scroll_bar_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/gui/hw/tests ${PROJECT_SOURCE_DIR}/gui/graphics/tests)
