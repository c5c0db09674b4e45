# The real executable without a display: a fatal start-up failure, reported, exit code 101.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${TOLVANE_BINARY}
    RESULT_VARIABLE code
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 30)
if(NOT code EQUAL 101)
    message(FATAL_ERROR "expected exit code 101, got '${code}' (stderr: ${err})")
endif()
if(NOT err MATCHES "error while running the application: the display could not be opened")
    message(FATAL_ERROR "unexpected message on stderr: ${err}")
endif()
