# Writes the manual page PAGE and its compressed copy PAGE.gz from TEMPLATE, with the synopsis,
# the options and the exit statuses in roff as the tool SECTIONS writes them: it makes them from
# the rows of the options that dragon --help is made from, so that the page and the help cannot
# drift apart. Run with:
#   cmake -DSECTIONS=dragon_manual_page -DTEMPLATE=dragon.1.in -DPAGE=dragon.1 -DVERSION=2.1
#         -DGZIP=gzip -P manual_page.cmake

cmake_policy(VERSION 3.25)

foreach(section synopsis options exit_status)
    execute_process(COMMAND "${SECTIONS}" ${section} OUTPUT_VARIABLE ${section}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR "${${section}}" STREQUAL "")
        message(FATAL_ERROR "${SECTIONS} ${section} ended with ${status}")
    endif()
    string(REGEX REPLACE "\n$" "" ${section} "${${section}}")
endforeach()
configure_file("${TEMPLATE}" "${PAGE}" @ONLY)
execute_process(COMMAND "${GZIP}" -9nc INPUT_FILE "${PAGE}" OUTPUT_FILE "${PAGE}.gz"
                COMMAND_ERROR_IS_FATAL ANY)
