# Makes the one self-contained page: the template with the page's script and
# the WebAssembly module (base64) put in place of their markers.
#   cmake -DWASM=... -DTEMPLATE=... -DSCRIPT=... -DOUT=... -P embed-page.cmake
execute_process(COMMAND base64 -w0 ${WASM} OUTPUT_VARIABLE module RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "base64 of ${WASM} failed")
endif()
file(READ ${TEMPLATE} page)
file(READ ${SCRIPT} script)
string(REPLACE "@THERMTAB_SCRIPT@" "${script}" page "${page}")
string(REPLACE "@THERMTAB_WASM@" "${module}" page "${page}")
file(WRITE ${OUT} "${page}")
