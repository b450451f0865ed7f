# The edit field and its input masks.
target_sources(gui_controls PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/edit_field_text.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/edit_field.cc)

zv_test(NAME gui_controls_edit_field_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/edit_field_text_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/edit_field_turn_test.cc
  LIBS gui_controls)
target_include_directories(gui_controls_edit_field_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/gui/hw/tests ${PROJECT_SOURCE_DIR}/gui/graphics/tests)

if(TARGET platform_host)
  # The test program: a window of edit fields driven by scripts.
  zv_helper_program(NAME edit_field_panel
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/edit_field_panel.cc
    LIBS gui_controls platform_host)
endif()
if(TARGET edit_field_panel)
  foreach(scenario typing editing masks results click autotab readonly window)
    add_test(NAME gui_controls_edit_field_${scenario}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/edit_field_panel_test.sh $<TARGET_FILE:edit_field_panel>
              ${ZV_SHARE_DIR}/kova ${scenario})
    set_tests_properties(gui_controls_edit_field_${scenario} PROPERTIES TIMEOUT 150 LABELS gui_controls)
  endforeach()
endif()
