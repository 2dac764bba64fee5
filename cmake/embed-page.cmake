# Makes the one self-contained page: the template with the page's script and
# the WebAssembly module (gzip, then base64) put in place of their markers.
# Compressed, the page is a third of the size, and the browser reads and
# decodes it that much sooner; gzip -n keeps the bytes free of a date.
#   cmake -DWASM=... -DTEMPLATE=... -DSCRIPT=... -DOUT=... -P embed-page.cmake
execute_process(COMMAND gzip -9n -c ${WASM} COMMAND base64 -w0 OUTPUT_VARIABLE module RESULTS_VARIABLE failed)
if(NOT failed STREQUAL "0;0")
  message(FATAL_ERROR "gzip and base64 of ${WASM} failed: ${failed}")
endif()
file(READ ${TEMPLATE} page)
file(READ ${SCRIPT} script)
string(REPLACE "@THERMTAB_SCRIPT@" "${script}" page "${page}")
string(REPLACE "@THERMTAB_WASM@" "${module}" page "${page}")
file(WRITE ${OUT} "${page}")
