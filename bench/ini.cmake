# bench_ini measures libinih beside the INI store when libinih is installed.
# libinih's ini_parse has the same name as the store's, so the benchmark links
# a copy of its static library with its entry points renamed.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PAX_INIH QUIET inih)
endif()
find_library(PAX_INIH_ARCHIVE NAMES libinih.a HINTS ${PAX_INIH_LIBRARY_DIRS})

if(TARGET bench_ini AND PAX_INIH_ARCHIVE AND CMAKE_OBJCOPY)
  set(pax_inih_renamed ${CMAKE_CURRENT_BINARY_DIR}/libinih_ref.a)
  add_custom_command(OUTPUT ${pax_inih_renamed}
    COMMAND ${CMAKE_OBJCOPY}
      --redefine-sym ini_parse=inih_ref_parse
      --redefine-sym ini_parse_file=inih_ref_parse_file
      --redefine-sym ini_parse_stream=inih_ref_parse_stream
      --redefine-sym ini_parse_string=inih_ref_parse_string
      ${PAX_INIH_ARCHIVE} ${pax_inih_renamed}
    DEPENDS ${PAX_INIH_ARCHIVE}
    VERBATIM)
  add_custom_target(bench_ini_inih DEPENDS ${pax_inih_renamed})
  add_dependencies(bench_ini bench_ini_inih)
  target_link_libraries(bench_ini PRIVATE ${pax_inih_renamed})
  target_compile_definitions(bench_ini PRIVATE PAX_BENCH_INIH=1)
  message(STATUS "bench_ini: comparing with ${PAX_INIH_ARCHIVE}")
elseif(TARGET bench_ini)
  message(STATUS "bench_ini: libinih not found; its reference figures are left out")
endif()
