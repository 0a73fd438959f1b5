# The two windows of the desktop program, their layout files and artwork.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(kestrano_forms STATIC
  ${CMAKE_CURRENT_LIST_DIR}/KestranoGen.h ${CMAKE_CURRENT_LIST_DIR}/KestranoGen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KestranoGen.ui
  ${CMAKE_CURRENT_LIST_DIR}/About.h ${CMAKE_CURRENT_LIST_DIR}/About.cpp
  ${CMAKE_CURRENT_LIST_DIR}/About.ui)
set_target_properties(kestrano_forms PROPERTIES AUTOMOC ON AUTOUIC ON)
# Users of the form headers need the generated ui_*.h next to them.
target_include_directories(kestrano_forms PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/kestrano_forms_autogen/include)
target_link_libraries(kestrano_forms PUBLIC kestrano_qt kestrano_calculate)

# The artwork, compiled in; the target form keeps it through static linking.
set(KESTRANO_ARTWORK_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources)
qt_add_resources(kestrano_forms kestrano_artwork
  PREFIX /icons
  BASE ${KESTRANO_ARTWORK_DIR}
  FILES ${KESTRANO_ARTWORK_DIR}/MAINICON.png ${KESTRANO_ARTWORK_DIR}/aboutglyph.png)
