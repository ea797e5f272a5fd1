# One static library per layer folder. A layer's sources are every .cpp/.h
# below its folder; a folder without sources yet defines no library, and
# dependencies on layers that do not exist yet are dropped.

set(KORVEX_PCH_HEADERS
  <QString> <QStringList> <QVariant> <QList> <QHash> <QMap> <QDateTime> <QDir>
  <QFile> <QObject> <QPointer> <memory> <optional> <string> <vector> <functional>)
set(KORVEX_PCH_WIDGET_HEADERS <QWidget> <QDialog> <QAction> <QLabel> <QLineEdit>)

set(KORVEX_LAYERS "" CACHE INTERNAL "")

function(korvex_layer name folder)
  cmake_parse_arguments(L "WIDGETS" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  set(target korvex_${name})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  foreach(dep IN LISTS L_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  if(L_WIDGETS)
    target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS} ${KORVEX_PCH_WIDGET_HEADERS})
  else()
    target_precompile_headers(${target} PRIVATE ${KORVEX_PCH_HEADERS})
  endif()
  set(KORVEX_LAYERS ${KORVEX_LAYERS} ${target} CACHE INTERNAL "")
endfunction()
