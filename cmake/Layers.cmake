# One static library per layer folder. A layer's sources are every .cpp/.h
# below its folder (a module's tests/ folder excepted: tests/CMakeLists.txt
# builds those, and the fuzz/ and extension/ folders, which build programs
# of their own); a folder without sources yet defines no library, and a
# dependency on such a layer stands for the layers that one depends on.
#
# Each layer sees only its own headers and those of the layers below: its
# include root (build/include/<layer>) holds links to exactly those folders,
# so "#include "shell/X.h"" in a lower layer fails to compile.

set(KORVEX_PCH_HEADERS
  <QString> <QStringList> <QVariant> <QList> <QHash> <QMap> <QDateTime> <QDir>
  <QFile> <QObject> <QPointer> <memory> <optional> <string> <vector> <functional>)
set(KORVEX_PCH_WIDGET_HEADERS <QWidget> <QDialog> <QAction> <QLabel> <QLineEdit>)
# Measured: adding the platform's most used headers (and more Qt widgets)
# made a precompiled header a fifth larger and a small source of a business
# module compile nearly twice as slowly; these lists are the quicker ones.
# They serve the builds without unity units only.

# With unity units every layer uses one of two precompiled headers made once
# for all (korvex_layer_pch_core and korvex_layer_pch_widgets below): the
# standard and Qt headers the layers' sources include most. A layer unit
# spent about half its time reading them again; a header made per layer cost
# as much to make as it saved that layer's few units. The layers without
# widgets get one without QtGui and QtWidgets, so that their code cannot use
# a widget it does not include.
set(KORVEX_LAYER_PCH_CORE
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <exception> <functional>
  <initializer_list> <limits> <map> <memory> <mutex> <new> <optional> <set>
  <stdexcept> <string> <tuple> <unordered_map> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer>
  <QEvent> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QProcess>
  <QRegularExpression> <QSet> <QString> <QStringList> <QStringView>
  <QTemporaryDir> <QTimer> <QVariant> <QtEndian>)
set(KORVEX_LAYER_PCH_WIDGETS
  <QAbstractItemView> <QAction> <QApplication> <QButtonGroup> <QCheckBox>
  <QCloseEvent> <QComboBox> <QDialog> <QFont> <QFormLayout> <QFrame> <QGridLayout>
  <QGroupBox> <QGuiApplication> <QHBoxLayout> <QHeaderView> <QImage>
  <QItemSelectionModel> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget>
  <QMainWindow> <QMdiArea> <QMdiSubWindow> <QMenu> <QMenuBar> <QMouseEvent>
  <QPainter> <QPlainTextEdit> <QProgressBar> <QPushButton> <QRadioButton>
  <QScreen> <QSpinBox> <QSplitter> <QStackedWidget> <QTabWidget> <QTableView>
  <QToolBar> <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget>)
set(KORVEX_LAYER_OPTIONS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(KORVEX_UNITY_BUILD)
  # The header is made from an empty source of a target of its own, with the
  # layers' options; a layer whose options would not take it stops the build
  # (-Werror=invalid-pch) rather than reading every header again unseen.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layer_pch.cpp CONTENT "// the layers' precompiled headers\n")
  foreach(kind core widgets)
    add_library(korvex_layer_pch_${kind} OBJECT ${CMAKE_BINARY_DIR}/layer_pch.cpp)
    target_compile_options(korvex_layer_pch_${kind} PRIVATE ${KORVEX_LAYER_OPTIONS})
    set_target_properties(korvex_layer_pch_${kind} PROPERTIES AUTOMOC OFF)
  endforeach()
  target_link_libraries(korvex_layer_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(korvex_layer_pch_core PRIVATE ${KORVEX_LAYER_PCH_CORE})
  target_link_libraries(korvex_layer_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(korvex_layer_pch_widgets PRIVATE ${KORVEX_LAYER_PCH_CORE} ${KORVEX_LAYER_PCH_WIDGETS})
endif()

set(KORVEX_LAYERS "" CACHE INTERNAL "")

# Unity builds: the .cpp files of a target compile together, a few at a time
# (KORVEX_UNITY_FILES per unit), so the headers they share are read once. A
# test program's unit holds files of one folder only. A layer's units hold
# KORVEX_LAYER_UNITY_FILES files each, across its module folders in the
# order of their paths: a layer unit spent most of its time on the headers
# and the inline code all its files share: with these units and the shared
# precompiled header the layers compile on about two fifths less CPU than in
# a folder's units of 8 each (a file added to a module may move its
# neighbours to another unit). Files in one unit share one translation unit,
# so two of them must not define the same name in an anonymous namespace or
# as static, nor bring in with "using namespace" a name a neighbour defines;
# a file that must keep a unit of its own (the test programs' main) says so
# with
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# -DKORVEX_UNITY_BUILD=OFF compiles every file on its own.

function(korvex_unity target size)
  cmake_parse_arguments(U "ACROSS_FOLDERS" "" "" ${ARGN})
  if(NOT KORVEX_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  # Each group of files shares units: the target's (ACROSS_FOLDERS) or a
  # folder's.
  set(groups "")
  foreach(s IN LISTS sources)
    if(U_ACROSS_FOLDERS)
      set(group ${target})
    else()
      get_filename_component(folder ${s} DIRECTORY)
      file(RELATIVE_PATH group ${CMAKE_SOURCE_DIR} ${folder})
    endif()
    string(MAKE_C_IDENTIFIER "${group}" group)
    list(APPEND files_${group} ${s})
    list(APPEND groups ${group})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(group IN LISTS groups)
    set(files ${files_${group}})
    list(LENGTH files count)
    if(count LESS 2)
      continue()
    endif()
    # Even units: 9 files at 8 a unit make units of 5 and 4, not 8 and 1.
    math(EXPR units "(${count} + ${size} - 1) / ${size}")
    math(EXPR per "(${count} + ${units} - 1) / ${units}")
    set(i 0)
    foreach(s IN LISTS files)
      math(EXPR unit "${i} / ${per}")
      set_property(SOURCE ${s} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${group}_${unit})
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

function(korvex_layer name folder)
  cmake_parse_arguments(L "WIDGETS" "STRINGBUILDER" "DEPS" ${ARGN})
  set(target korvex_${name})
  # The folders this layer sees, and the libraries it links in place of its
  # layer dependencies (a layer without a library passes on its own).
  set(visible ${folder})
  set(links "")
  set(others "")
  foreach(dep IN LISTS L_DEPS)
    get_property(dep_is_layer GLOBAL PROPERTY KORVEX_LAYER_${dep} SET)
    if(dep_is_layer)
      get_property(dep_visible GLOBAL PROPERTY KORVEX_VISIBLE_${dep})
      get_property(dep_links GLOBAL PROPERTY KORVEX_LINKS_${dep})
      list(APPEND visible ${dep_visible})
      list(APPEND links ${dep_links})
    else()
      list(APPEND others ${dep})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES visible)
  list(REMOVE_DUPLICATES links)
  set_property(GLOBAL PROPERTY KORVEX_LAYER_${target} TRUE)
  set_property(GLOBAL PROPERTY KORVEX_VISIBLE_${target} ${visible})
  set_property(GLOBAL PROPERTY KORVEX_LINKS_${target} ${links} ${others})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  list(FILTER sources EXCLUDE REGEX "/extension/")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  set_property(GLOBAL PROPERTY KORVEX_LINKS_${target} ${target})
  # STRINGBUILDER <folder>: the .cpp files of that folder put their texts
  # together from many pieces, with QStringBuilder (each concatenation
  # allocates once). The definition would keep them from the layer's
  # precompiled header, so they build as a part of their own with one made
  # with it.
  set(builder_sources "")
  if(L_STRINGBUILDER)
    file(GLOB builder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${L_STRINGBUILDER}/*.cpp)
    list(REMOVE_ITEM sources ${builder_sources})
  endif()
  add_library(${target} STATIC ${sources})
  if(builder_sources)
    add_library(${target}_stringbuilder OBJECT ${builder_sources})
    target_compile_definitions(${target}_stringbuilder PRIVATE QT_USE_QSTRINGBUILDER)
    target_include_directories(${target}_stringbuilder PRIVATE ${CMAKE_BINARY_DIR}/include/${name})
    target_link_libraries(${target}_stringbuilder PRIVATE ${links} ${others})
    target_compile_options(${target}_stringbuilder PRIVATE ${KORVEX_LAYER_OPTIONS})
    if(NOT KORVEX_UNITY_BUILD)
      target_precompile_headers(${target}_stringbuilder PRIVATE ${KORVEX_PCH_HEADERS})
    endif()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_stringbuilder>)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(f IN LISTS visible)
    get_filename_component(parent ${root}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${f} ${root}/${f} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${links} ${others})
  target_compile_options(${target} PRIVATE ${KORVEX_LAYER_OPTIONS})
  if(KORVEX_UNITY_BUILD)
    if(L_WIDGETS)
      target_precompile_headers(${target} REUSE_FROM korvex_layer_pch_widgets)
    else()
      target_precompile_headers(${target} REUSE_FROM korvex_layer_pch_core)
    endif()
    target_compile_options(${target} PRIVATE -Werror=invalid-pch)
  else()
    if(L_WIDGETS)
      target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS} ${KORVEX_PCH_WIDGET_HEADERS})
    else()
      target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS})
    endif()
  endif()
  korvex_unity(${target} ${KORVEX_LAYER_UNITY_FILES} ACROSS_FOLDERS)
  if(builder_sources)
    korvex_unity(${target}_stringbuilder ${KORVEX_UNITY_FILES})
  endif()
  set(KORVEX_LAYERS ${KORVEX_LAYERS} ${target} CACHE INTERNAL "")
endfunction()
