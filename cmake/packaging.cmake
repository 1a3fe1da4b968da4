# Installation and packages: the shared library with its SONAME, the public headers, a CMake
# package (pax::pax with a version file), pax.pc, the tools, and `cpack -G DEB`.
include(CMakePackageConfigHelpers)

set(PAX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pax)
set(PAX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS pax EXPORT paxTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(DIRECTORY include/pax DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT paxTargets NAMESPACE pax:: DESTINATION ${PAX_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/paxConfig.cmake.in
  ${CMAKE_BINARY_DIR}/paxConfig.cmake INSTALL_DESTINATION ${PAX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/paxConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/paxConfig.cmake ${CMAKE_BINARY_DIR}/paxConfigVersion.cmake
  DESTINATION ${PAX_CMAKE_DIR} COMPONENT development)

# pax.pc finds its prefix from its own place, so an install under any --prefix works.
file(RELATIVE_PATH PAX_PC_TO_PREFIX /${PAX_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" PAX_PC_TO_PREFIX "${PAX_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pax.pc.in ${CMAKE_BINARY_DIR}/pax.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pax.pc DESTINATION ${PAX_PKGCONFIG_DIR} COMPONENT development)

# The tools find the library beside them in any prefix.
foreach(tool paxctl paxsim)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

set(CPACK_PACKAGE_NAME libpax)
set(CPACK_PACKAGE_VENDOR "libpax")
set(CPACK_PACKAGE_CONTACT "libpax maintainers <libpax@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client library of multi-axis motion controllers, with its tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "libpax talks to multi-axis motion controllers over TCP or a serial line.
The package holds the shared library, its C headers, the CMake package and
pax.pc, the Python binding, the paxctl tool and the paxsim virtual controller.")
set(CPACK_GENERATOR DEB)
# Packing or installing never rebuilds the tree first: the packaging test runs beside tests
# that load the very library a rebuild would relink under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

# Tests: install into a prefix inside the build tree, then consume it from there.
if(PAX_BUILD_TESTS)
  set(PAX_CONSUME ${CMAKE_SOURCE_DIR}/tests/packaging/consume.sh)
  set(PAX_TEST_PREFIX ${CMAKE_BINARY_DIR}/packaging-test/prefix)
  set(PAX_TEST_WORK ${CMAKE_BINARY_DIR}/packaging-test)
  set(PAX_CONSUMER_FLAGS "")
  if(PAX_SANITIZE)
    set(PAX_CONSUMER_FLAGS "-fsanitize=address,undefined")
  endif()
  add_test(NAME packaging_install COMMAND bash ${PAX_CONSUME} install ${CMAKE_BINARY_DIR} ${PAX_TEST_PREFIX})
  add_test(NAME packaging_find_package COMMAND bash ${PAX_CONSUME} cmake ${PAX_TEST_PREFIX} ${PAX_TEST_WORK}/cmake ${CMAKE_C_COMPILER})
  add_test(NAME packaging_c99 COMMAND bash ${PAX_CONSUME} c99 ${PAX_TEST_PREFIX} ${PAX_TEST_WORK}/c99 ${CMAKE_C_COMPILER})
  add_test(NAME packaging_pkg_config COMMAND bash ${PAX_CONSUME} pkgconf ${PAX_TEST_PREFIX} ${PAX_TEST_WORK}/pc
    ${CMAKE_C_COMPILER} ${PROJECT_VERSION})
  add_test(NAME packaging_deb COMMAND bash ${PAX_CONSUME} deb ${CMAKE_BINARY_DIR} ${PAX_TEST_WORK}/deb)
  set_tests_properties(packaging_install PROPERTIES FIXTURES_SETUP pax_installed)
  set_tests_properties(packaging_find_package packaging_c99 packaging_pkg_config PROPERTIES
    FIXTURES_REQUIRED pax_installed ENVIRONMENT "EXTRA_CFLAGS=${PAX_CONSUMER_FLAGS}")
  set_tests_properties(packaging_install packaging_find_package packaging_c99 packaging_pkg_config packaging_deb
    PROPERTIES TIMEOUT 300 LABELS packaging)
endif()
