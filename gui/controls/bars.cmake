# The stand-alone scroll bars and the pull-down menu bar.
target_sources(gui_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scroll_bar.cc
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar.cc
)

zv_test(NAME gui_scroll_bar_tests
  SOURCES tests/scroll_bar_test.cc
  LIBS gui_controls)
target_include_directories(gui_scroll_bar_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/gui/hw/tests ${PROJECT_SOURCE_DIR}/gui/graphics/tests)

zv_test(NAME gui_menu_bar_tests
  SOURCES tests/menu_bar_test.cc
  LIBS gui_controls)
target_include_directories(gui_menu_bar_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/gui/hw/tests ${PROJECT_SOURCE_DIR}/gui/graphics/tests)

if(TARGET platform_host)
  # The test program: a window with a menu bar and two scroll bars, driven by scripts.
  zv_helper_program(NAME menu_bar_panel
    SOURCES tests/menu_bar_panel.cc
    LIBS gui_controls platform_host)
endif()
if(TARGET menu_bar_panel)
  foreach(scenario arrows paging keys menu-click menu-alt menu-keys menu-esc menu-disabled)
    add_test(NAME gui_bars_panel_${scenario}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu_bar_test.sh $<TARGET_FILE:menu_bar_panel>
              ${ZV_SHARE_DIR}/kova ${scenario})
    set_tests_properties(gui_bars_panel_${scenario} PROPERTIES TIMEOUT 150 LABELS gui_controls)
  endforeach()
endif()
