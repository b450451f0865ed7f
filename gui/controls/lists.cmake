# The list family: list boxes (with their list files), file and directory lists, the combo box.
target_sources(gui_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/list_geometry.cc
  ${CMAKE_CURRENT_LIST_DIR}/list_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/list_view.cc
  ${CMAKE_CURRENT_LIST_DIR}/list_box.cc
)
