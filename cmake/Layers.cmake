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

set(KORVEX_LAYERS "" CACHE INTERNAL "")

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
    target_precompile_headers(${target}_stringbuilder PRIVATE ${KORVEX_PCH_HEADERS})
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
  if(L_WIDGETS)
    target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS} ${KORVEX_PCH_WIDGET_HEADERS})
  else()
    target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS})
  endif()
  set(KORVEX_LAYERS ${KORVEX_LAYERS} ${target} CACHE INTERNAL "")
endfunction()
