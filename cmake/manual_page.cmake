# Writes the manual page PAGE and its compressed copy PAGE.gz from TEMPLATE, with the synopsis,
# the options and the exit statuses taken from what PROGRAM --help says, so that the page and the
# help cannot drift apart. Run with:
#   cmake -DPROGRAM=dragon -DTEMPLATE=dragon.1.in -DPAGE=dragon.1 -DVERSION=2.1 -DGZIP=gzip
#         -P manual_page.cmake
#
# The help is read as it is written: a block that begins with "Usage:" gives the synopsis, one
# form a line, each with what it does after two blanks or more; the block that follows gives the
# options, after a heading line, each option on a line of its own that begins with "  -", its
# description after two blanks or more and on the deeper-indented lines below it (a line that
# begins with a number and a colon is a row of a table and keeps its own line); the paragraph
# after them is a note on the options, up to a line that begins with "Exit status:", which lists
# the statuses as "N meaning", separated by commas.

cmake_policy(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help ended with ${status}")
endif()

# Lines as a list: the characters that a list would take apart stand in for themselves first.
string(REPLACE ";" "<semicolon>" help "${help}")
string(REPLACE "[" "<left>" help "${help}")
string(REPLACE "]" "<right>" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

# The text as roff takes it: every hyphen an ASCII one, as in the help, and no line that roff
# would read as a request.
function(roff_text text result)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# A form or an option: bold, with its placeholders (FILE) in italics.
function(roff_term text result)
    roff_text("${text}" text)
    string(REGEX REPLACE "([A-Z][A-Z]+)" "\\\\fI\\1\\\\fB" text "${text}")
    set(${result} "\\fB${text}\\fR" PARENT_SCOPE)
endfunction()

# Splits a line at its first run of two blanks or more: the term, and what follows it.
function(split_entry line term_result rest_result)
    string(FIND "${line}" "  " gap)
    if(gap EQUAL -1)
        set(${term_result} "${line}" PARENT_SCOPE)
        set(${rest_result} "" PARENT_SCOPE)
        return()
    endif()
    string(SUBSTRING "${line}" 0 ${gap} term)
    string(SUBSTRING "${line}" ${gap} -1 rest)
    string(STRIP "${rest}" rest)
    set(${term_result} "${term}" PARENT_SCOPE)
    set(${rest_result} "${rest}" PARENT_SCOPE)
endfunction()

set(synopsis "")
set(options "")
set(exit_status "")
set(part "start")
set(note "")
set(after_row FALSE)
foreach(line IN LISTS lines)
    string(STRIP "${line}" stripped)
    if(part STREQUAL "start" AND stripped STREQUAL "Usage:")
        set(part "usage")
    elseif(part STREQUAL "usage")
        if(stripped STREQUAL "")
            set(part "heading")
        else()
            split_entry("${stripped}" form does)
            roff_term("${form}" form)
            string(APPEND synopsis ".TP\n${form}\n")
            if(NOT does STREQUAL "")
                roff_text("${does}" does)
                string(APPEND synopsis ".br\n${does}\n")
            endif()
        endif()
    elseif(part STREQUAL "heading")
        roff_text("${stripped}" heading)
        string(APPEND options "${heading}\n")
        set(part "options")
    elseif(part STREQUAL "options" AND line MATCHES "^  -")
        split_entry("${stripped}" term description)
        roff_term("${term}" term)
        string(APPEND options ".TP\n${term}\n")
        set(after_row FALSE)
        if(NOT description STREQUAL "")
            roff_text("${description}" description)
            string(APPEND options "${description}\n")
        endif()
    elseif(part STREQUAL "options" AND line MATCHES "^    ")
        roff_text("${stripped}" text)
        if(stripped MATCHES "^[0-9]+:" OR after_row)
            string(APPEND options ".br\n")
        endif()
        string(APPEND options "${text}\n")
        if(stripped MATCHES "^[0-9]+:")
            set(after_row TRUE)
        else()
            set(after_row FALSE)
        endif()
    elseif(part STREQUAL "options" AND stripped STREQUAL "")
        set(part "note")
    elseif(part STREQUAL "note" AND stripped MATCHES "^Exit status:")
        string(REGEX REPLACE "^Exit status: *" "" statuses "${stripped}")
        set(part "exit")
    elseif(part STREQUAL "note")
        roff_text("${stripped}" text)
        string(APPEND note "${text}\n")
    elseif(part STREQUAL "exit")
        string(APPEND statuses " ${stripped}")
    else()
        message(FATAL_ERROR "the help's line \"${line}\" is not where the manual page expects it")
    endif()
endforeach()
if(synopsis STREQUAL "" OR NOT part STREQUAL "exit")
    message(FATAL_ERROR "the help has no usage, options and exit statuses to make the page from")
endif()
if(NOT note STREQUAL "")
    string(APPEND options ".PP\n${note}")
endif()

# The statuses, one a paragraph: "0 the picture is written, 1 ..." without the closing stop.
string(REGEX REPLACE "\\.$" "" statuses "${statuses}")
string(REGEX REPLACE ", ([0-9]+) " "<semicolon>\\1 " statuses "${statuses}")
string(REPLACE "<semicolon>" ";" statuses "${statuses}")
foreach(status IN LISTS statuses)
    if(NOT status MATCHES "^([0-9]+) (.+)$")
        message(FATAL_ERROR "the exit status \"${status}\" is not a number and its meaning")
    endif()
    roff_text("${CMAKE_MATCH_2}" meaning)
    string(APPEND exit_status ".TP\n.B ${CMAKE_MATCH_1}\n${meaning}\n")
endforeach()

foreach(section synopsis options exit_status)
    string(REPLACE "<semicolon>" ";" ${section} "${${section}}")
    string(REPLACE "<left>" "[" ${section} "${${section}}")
    string(REPLACE "<right>" "]" ${section} "${${section}}")
    string(REGEX REPLACE "\n$" "" ${section} "${${section}}")
endforeach()
configure_file("${TEMPLATE}" "${PAGE}" @ONLY)
execute_process(COMMAND "${GZIP}" -9nc INPUT_FILE "${PAGE}" OUTPUT_FILE "${PAGE}.gz"
                COMMAND_ERROR_IS_FATAL ANY)
