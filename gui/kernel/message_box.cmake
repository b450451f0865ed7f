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
