# Compiles a text table of a layer into it: the file's text becomes a function
#   QString <function>();
# declared by the caller (see the table's reader). The build reconfigures when
# the table changes.
function(korvex_embed_text target file function)
  if(NOT TARGET ${target})
    return()
  endif()
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} KORVEX_EMBED_TEXT)
  if(KORVEX_EMBED_TEXT MATCHES "\\)KorvexTable\"")
    message(FATAL_ERROR "${file} holds the text that ends the embedded string")
  endif()
  set(KORVEX_EMBED_FUNCTION ${function})
  set(KORVEX_EMBED_FILE ${file})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/EmbedText.cpp.in
                 ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp)
endfunction()
