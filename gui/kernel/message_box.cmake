# The message box and the error message box: modal dialogs built from a window, an icon, text and command
# buttons, so they sit above the controls.
add_library(gui_dialogs message_box.cc)
target_include_directories(gui_dialogs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_dialogs PUBLIC gui_controls)

if(TARGET platform_host)
  # The test program: a caller window and the boxes named on its command line, driven by scripts.
  zv_helper_program(NAME message_box_demo
    SOURCES tests/message_box_demo.cc
    LIBS gui_dialogs platform_host)
endif()
if(TARGET message_box_demo)
  foreach(scenario icons lines keys clicks error restore overflow fatal)
    add_test(NAME gui_kernel_message_box_${scenario}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/message_box_test.sh $<TARGET_FILE:message_box_demo>
              ${ZV_SHARE_DIR}/kova ${scenario})
    set_tests_properties(gui_kernel_message_box_${scenario} PROPERTIES TIMEOUT 150 LABELS message_box)
  endforeach()
endif()

zv_test(NAME gui_kernel_message_box_tests
  SOURCES tests/message_box_test.cc
  LIBS gui_dialogs)
target_include_directories(gui_kernel_message_box_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/gui/hw/tests ${PROJECT_SOURCE_DIR}/gui/graphics/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
