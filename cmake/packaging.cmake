# Installed like a command-line tool: the manual page truv(1), the bash
# completion, the example decks, and a Debian package of them with the
# program (cpack -G DEB in the build tree).
#
# Install components: "program" is what a user of the command line needs
# (the program, its manual page, completion and examples), the one the
# Debian package holds; "development" is the library, its headers and the
# CMake package configuration; "python" the Python package.  A plain
# cmake --install installs them all.

# The manual page, with the program's version; compressed as Debian keeps
# manual pages, when gzip is there.
set(TRUV_MAN_PAGE ${PROJECT_BINARY_DIR}/man/truv.1)
configure_file(${PROJECT_SOURCE_DIR}/man/truv.1 ${TRUV_MAN_PAGE} @ONLY)
find_program(TRUV_GZIP gzip)
if(TRUV_GZIP)
  add_custom_command(OUTPUT ${TRUV_MAN_PAGE}.gz
    COMMAND ${TRUV_GZIP} -9 -n -c ${TRUV_MAN_PAGE} > ${TRUV_MAN_PAGE}.gz
    DEPENDS ${TRUV_MAN_PAGE}
    COMMENT "Compressing the manual page")
  add_custom_target(truv_man_page ALL DEPENDS ${TRUV_MAN_PAGE}.gz)
  set(_man_installed ${TRUV_MAN_PAGE}.gz)
else()
  set(_man_installed ${TRUV_MAN_PAGE})
endif()
install(FILES ${_man_installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES completion/truv.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME truv COMPONENT program)
file(GLOB _example_decks CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.deck)
install(FILES ${_example_decks} DESTINATION ${CMAKE_INSTALL_DATADIR}/truv/examples COMPONENT program)

if(TRUV_BUILD_TESTS)
  # The manual page against the help texts, and that check itself on a
  # page with gaps; the completion called as bash calls it; an install of
  # the program component as a user gets it.
  find_program(TRUV_BASH bash)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND AND TRUV_BASH)
    set(_checker ${PROJECT_SOURCE_DIR}/tests/packaging/man_page_options.py)
    add_test(NAME man_page_options
      COMMAND ${Python3_EXECUTABLE} ${_checker} $<TARGET_FILE:truv> ${PROJECT_SOURCE_DIR}/man/truv.1)
    add_test(NAME man_page_options_catches_gaps
      COMMAND ${TRUV_BASH} ${PROJECT_SOURCE_DIR}/tests/packaging/man_page_gaps_test.sh
              ${Python3_EXECUTABLE} ${_checker} $<TARGET_FILE:truv> ${PROJECT_SOURCE_DIR}/man/truv.1)
    add_test(NAME bash_completion
      COMMAND ${TRUV_BASH} --norc --noprofile ${PROJECT_SOURCE_DIR}/tests/packaging/completion_test.sh
              ${PROJECT_SOURCE_DIR}/completion/truv.bash $<TARGET_FILE:truv> ${PROJECT_SOURCE_DIR})
    add_test(NAME installed_tool
      COMMAND ${TRUV_BASH} ${PROJECT_SOURCE_DIR}/tests/packaging/installed_test.sh
              ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  else()
    message(WARNING "python3 or bash not found: the manual page, the completion and the install "
                    "are not tested")
  endif()
endif()

# The Debian package: cpack -G DEB in the build tree gives
# truv_VERSION_ARCH.deb.  The program is linked statically, so it depends on
# nothing; dpkg-shlibdeps works out the dependencies of a dynamically linked
# one (TRUV_STATIC_PROGRAM=OFF).
set(TRUV_PACKAGE_CONTACT "truv maintainers <truv@localhost>" CACHE STRING
  "Maintainer of the Debian package")
set(CPACK_PACKAGE_NAME truv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "truv")
set(CPACK_PACKAGE_CONTACT ${TRUV_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "design calculation of a skew reinforced-concrete box culvert with wing walls")
set(CPACK_PACKAGE_DESCRIPTION
  "truv reads an input deck of a skew box culvert (dimensions, thicknesses, cover, skew and wing-wall angles, soil reaction coefficients, wheel load, surcharge, slope ratios, wing-wall length) and writes the two-page design report, a JSON document, an SVG drawing or a CSV parameter sweep; truv serve is its web explorer. With the manual page truv(1), bash completion and example decks.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
