# bench_exchange compares with libmodbus's TCP client and server when libmodbus is installed;
# without it the benchmark still builds and says that comparison is left out.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PAX_LIBMODBUS QUIET libmodbus)
endif()

if(TARGET bench_exchange AND PAX_LIBMODBUS_FOUND)
  target_include_directories(bench_exchange PRIVATE ${PAX_LIBMODBUS_INCLUDE_DIRS})
  target_link_libraries(bench_exchange PRIVATE ${PAX_LIBMODBUS_LINK_LIBRARIES})
  target_compile_definitions(bench_exchange PRIVATE PAX_BENCH_LIBMODBUS=1)
  message(STATUS "bench_exchange: comparing with libmodbus ${PAX_LIBMODBUS_VERSION}")
elseif(TARGET bench_exchange)
  message(STATUS "bench_exchange: libmodbus not found; its comparison is left out")
endif()
