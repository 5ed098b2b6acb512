# Installs the built project into a fresh prefix, configures and builds the
# consumer against that prefix alone and runs it on a deck.
#
#   cmake -DTRUV_BUILD_DIR=... -DCONSUMER_SOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=...
#         -DCXX=... -DBUILD_TYPE=... -DDECK=... -P run.cmake

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

step("installing" ${CMAKE_COMMAND} --install ${TRUV_BUILD_DIR} --prefix ${prefix})
if(NOT EXISTS ${prefix}/include/truv/truv.hpp)
  message(FATAL_ERROR "the public header was not installed")
endif()

# Only the fresh prefix may provide the package: no registries, no system
# paths, no build tree.
step("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build
  -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
  -Dtruv_DIR=)
step("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
step("running the consumer" ${WORK_DIR}/build/consumer ${DECK})
message(STATUS "${step_output}")
if(NOT step_output MATCHES "LA = 11\\.7321, PD = 171\\.00, RSH = 275\\.27[89][0-9]\n0 failures")
  message(FATAL_ERROR "unexpected consumer output:\n${step_output}")
endif()
