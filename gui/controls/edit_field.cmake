# The edit field and its input masks.
target_sources(gui_controls PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/edit_field_text.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/edit_field.cc)

zv_test(NAME gui_controls_edit_field_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/edit_field_text_test.cc
  LIBS gui_controls)
target_include_directories(gui_controls_edit_field_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
