# Registers a test that needs an X display: it runs against a private Xvfb server of its own
# (tools/with-xvfb.sh), so such tests run side by side and need no display on the machine.
#   ombrix_add_display_test(NAME name COMMAND cmd [args...] [WORKING_DIRECTORY dir])
function(ombrix_add_display_test)
  cmake_parse_arguments(ARG "" "NAME;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${ARG_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/tools/with-xvfb.sh ${ARG_COMMAND}
           WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
endfunction()
