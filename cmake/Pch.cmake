# Precompiled headers: verandel_pch(<holder> LIBRARIES <libraries> HEADERS <headers>) compiles
# the headers once, with the flags those libraries give; verandel_use_pch(<target> <holder>)
# makes a target of the same flags use them. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds
# without, to check that each file includes what it uses.
function(verandel_pch holder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES;HEADERS")
  # A file of its own to compile the header with: an empty one.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp CONTENT "")
  add_library(${holder} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
  set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${holder} PRIVATE ${arg_LIBRARIES})
  target_precompile_headers(${holder} PRIVATE ${arg_HEADERS})
endfunction()
function(verandel_use_pch target holder)
  if(TARGET ${holder})
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endif()
endfunction()
set(VERANDEL_PCH_STD <algorithm> <cstddef> <cstdint> <cstring> <functional> <memory> <optional> <string>
  <utility> <vector>)
set(VERANDEL_PCH_QT_CORE <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QList>
  <QObject> <QString> <QStringList> <QVariant>)
set(VERANDEL_PCH_QT_WIDGETS <QApplication> <QComboBox> <QLabel> <QLineEdit> <QMainWindow> <QPushButton>
  <QWidget>)

include(Layout)

# verandel_library(<name> <sources>... [LINK <libraries>...] [PCH core|widgets]): the one
# library of the folder it is called in; its sources are given, never found by a pattern.
function(verandel_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PCH" "LINK")
  add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_LINK})
  if(arg_PCH)
    verandel_use_pch(${name} verandel_pch_${arg_PCH})
  endif()
  verandel_layout(${name})
endfunction()
