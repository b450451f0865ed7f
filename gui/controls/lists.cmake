# The list family: list boxes (with their list files), file and directory lists, the combo box.
target_sources(gui_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/list_geometry.cc
  ${CMAKE_CURRENT_LIST_DIR}/list_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/list_view.cc
  ${CMAKE_CURRENT_LIST_DIR}/list_box.cc
  ${CMAKE_CURRENT_LIST_DIR}/file_list.cc
  ${CMAKE_CURRENT_LIST_DIR}/combo_box.cc
)

if(TARGET platform_host)
  # The test program: a window with every kind of list, driven by scripts.
  zv_helper_program(NAME list_panel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/list_panel.cc
    LIBS gui_controls platform_host)
endif()
