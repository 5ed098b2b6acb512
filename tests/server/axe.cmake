# Installs axe-core, the accessibility checker the browser test runs in the
# page, from npm into the build tree (once; later runs find it there).
#
#   cmake -DNPM=/usr/bin/npm -DPREFIX=dir -P axe.cmake
if(EXISTS "${PREFIX}/node_modules/axe-core/axe.min.js")
  return()
endif()
if(NOT NPM)
  # Without it the browser test says that it skips its accessibility checks;
  # in continuous integration that is a failure.
  if(DEFINED ENV{TRUV_REQUIRE_BROWSER})
    message(FATAL_ERROR "npm is not installed (Debian: npm): the browser test needs axe-core from npm")
  endif()
  message(WARNING "npm is not installed (Debian: npm): the browser test cannot check accessibility")
  return()
endif()
file(MAKE_DIRECTORY "${PREFIX}")
execute_process(COMMAND "${NPM}" install --no-save --no-audit --no-fund --prefix "${PREFIX}" axe-core@4
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS "${PREFIX}/node_modules/axe-core/axe.min.js")
  message(FATAL_ERROR "npm install axe-core@4 failed (${status})")
endif()
