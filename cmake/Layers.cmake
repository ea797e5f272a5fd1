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
# They serve the builds without unity units only: with a folder's files
# compiled together a layer's header cost as much to precompile as it saved
# its few units (trade and admin: 134 s of CPU with theirs, 130 s without),
# and each took 150 MB of the build tree.

set(KORVEX_LAYERS "" CACHE INTERNAL "")

# Unity builds: the .cpp files of one folder of a target compile together, a
# few at a time (KORVEX_UNITY_FILES per unit), so the headers they share are
# read once. A unit holds files of one folder only: a file added to a module
# changes no other module's units. Files in one unit share one translation
# unit, so two of them must not define the same name in an anonymous
# namespace or as static; a file that cannot share keeps its own unit with
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# (the property is read at generation, so the call may follow the target),
# or is named in the list below.
# -DKORVEX_UNITY_BUILD=OFF compiles every file on its own.
set(KORVEX_UNITY_ALONE
  # a helper or a constant of the same name as one of a neighbour's
  src/admin/rights/UserRightEdit.cpp
  src/admin/upgrade/UpgradeDatabase.cpp
  src/forms/Select.cpp
  src/framework/finders/RootSelectOrder.cpp
  src/masterdata/basefamily/CategoryDialogs.cpp
  src/masterdata/basefamily/RecordEditors.cpp
  src/masterdata/lookups/Lookups.cpp
  tests/forms/PrintMenuTest.cpp
  tests/forms/SetColumnsTest.cpp
  tests/platform/files/SpreadsheetExportTest.cpp
  tests/platform/files/XlsWriterTest.cpp
  # the test programs' main: an archive member of its own, which a benchmark
  # linking the test support leaves out for its own main
  tests/support/main.cpp
  # a name of its own that a neighbour's "using namespace" makes ambiguous
  src/framework/documents/tests/DocumentHooksTest.cpp
  src/warehouse/inspection/tests/InspectionRulesTest.cpp)
list(TRANSFORM KORVEX_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
# Files that clash with the rest of their folder but not with each other:
# they compile together in units of their own, apart from their neighbours.
set(KORVEX_UNITY_APART
  # the parts of the document window's line grid, each with helpers named as
  # the other document sources name theirs
  src/framework/documents/RootOrderBill.cpp
  src/framework/documents/RootOrderBillArithmetic.cpp
  src/framework/documents/RootOrderBillFill.cpp
  src/framework/documents/RootOrderBillGoods.cpp
  src/framework/documents/RootOrderBillGrid.cpp
  src/framework/documents/RootOrderBillImport.cpp
  src/framework/documents/RootOrderBillLineLookups.cpp
  src/framework/documents/RootOrderBillPickers.cpp
  src/framework/documents/RootOrderBillPrinting.cpp
  src/framework/documents/RootOrderBillSettlement.cpp
  src/framework/documents/RootOrderBillValidation.cpp)
list(TRANSFORM KORVEX_UNITY_APART PREPEND ${CMAKE_SOURCE_DIR}/)

function(korvex_unity target size)
  if(NOT KORVEX_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(REMOVE_ITEM sources ${KORVEX_UNITY_ALONE})
  set(folders "")
  foreach(s IN LISTS sources)
    get_filename_component(folder ${s} DIRECTORY)
    if(s IN_LIST KORVEX_UNITY_APART)
      string(APPEND folder "/apart")
    endif()
    list(APPEND files_${folder} ${s})
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    set(files ${files_${folder}})
    list(LENGTH files count)
    if(count LESS 2)
      continue()
    endif()
    # Even units: 9 files at 8 a unit make units of 5 and 4, not 8 and 1.
    math(EXPR units "(${count} + ${size} - 1) / ${size}")
    math(EXPR per "(${count} + ${units} - 1) / ${units}")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${rel}" group)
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
    target_compile_options(${target}_stringbuilder PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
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
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  if(NOT KORVEX_UNITY_BUILD)
    if(L_WIDGETS)
      target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS} ${KORVEX_PCH_WIDGET_HEADERS})
    else()
      target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS})
    endif()
  endif()
  korvex_unity(${target} ${KORVEX_UNITY_FILES})
  if(builder_sources)
    korvex_unity(${target}_stringbuilder ${KORVEX_UNITY_FILES})
  endif()
  set(KORVEX_LAYERS ${KORVEX_LAYERS} ${target} CACHE INTERNAL "")
endfunction()
