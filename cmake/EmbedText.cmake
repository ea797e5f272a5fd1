# Compiles a text table of a layer into it: the file's text becomes a function
#   QString <function>();
# declared by the caller (see the table's reader). The build reconfigures when
# the table changes.
function(korvex_embed_text target file function)
  if(NOT TARGET ${target})
    return()
  endif()
  if(IS_ABSOLUTE ${file})
    set(source ${file})
  else()
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} KORVEX_EMBED_TEXT)
  if(KORVEX_EMBED_TEXT MATCHES "\\)KorvexTable\"")
    message(FATAL_ERROR "${file} holds the text that ends the embedded string")
  endif()
  set(KORVEX_EMBED_FUNCTION ${function})
  file(RELATIVE_PATH KORVEX_EMBED_FILE ${CMAKE_SOURCE_DIR} ${source})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/EmbedText.cpp.in
                 ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp)
  # A target's tables compile as one unit: each alone cost a parse of QString.
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp TARGET_DIRECTORY ${target}
               PROPERTY UNITY_GROUP embedded_tables)
endfunction()

# A table a module's manifest names under `key` ("reports:", "stock:"),
# compiled into the target as QString <name><suffix>(), <name> the module's name.
function(korvex_embed_manifest_table target manifest key suffix)
  file(STRINGS ${manifest} entry REGEX "^${key}:")
  if(NOT entry)
    return()
  endif()
  file(STRINGS ${manifest} name REGEX "^name:")
  string(REGEX REPLACE "^name:[ \t]*([a-z0-9_]+).*$" "\\1" name "${name}")
  string(REGEX REPLACE "^${key}:[ \t]*([^ \t]+).*$" "\\1" file "${entry}")
  get_filename_component(folder ${manifest} DIRECTORY)
  korvex_embed_text(${target} ${folder}/${file} ${name}${suffix})
endfunction()

# A module's table of its reports ("reports:" of its manifest), compiled into
# the target as QString <name>ReportTable(), <name> the module's name.
function(korvex_embed_report_table target manifest)
  korvex_embed_manifest_table(${target} ${manifest} reports ReportTable)
endfunction()

# A module's table of its stock lines ("stock:" of its manifest), compiled
# into the target as QString <name>StockTable().
function(korvex_embed_stock_table target manifest)
  korvex_embed_manifest_table(${target} ${manifest} stock StockTable)
endfunction()
