# Run by CPack before it makes a package: the package ships thermtab.html,
# as the README, the manual and README-windows.txt say, or it is not made.
if(NOT CPACK_THERMTAB_PAGE OR NOT EXISTS "${CPACK_THERMTAB_PAGE}")
  message(FATAL_ERROR "thermtab.html is not built, so the package would lack it: build the page "
    "(cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DTHERMTAB_TESTS=OFF "
    "-DTHERMTAB_STATIC=OFF && cmake --build build-web) and configure with "
    "-DTHERMTAB_PAGE=\"$PWD/build-web/thermtab.html\"")
endif()
