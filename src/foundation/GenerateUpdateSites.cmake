# Enciphers the update sites for the build: one plain entry a line in SITES, the enciphering tool
# ENCIPHER, and OUT the C++ initialiser of the five hexadecimal entries.
execute_process(COMMAND ${ENCIPHER}
    INPUT_FILE ${SITES}
    OUTPUT_VARIABLE hex
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "enciphering the update sites failed: ${rc}")
endif()
string(STRIP "${hex}" hex)
string(REPLACE "\n" ";" lines "${hex}")
list(LENGTH lines count)
if(NOT count EQUAL 5)
    message(FATAL_ERROR "expected five enciphered update sites, got ${count}")
endif()
set(text "// Made by the build from SORVEL_UPDATE_SITES; not to be edited.\n")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9A-F]*$")
        message(FATAL_ERROR "enciphered update site is not upper-case hex: ${line}")
    endif()
    string(APPEND text "\"${line}\",\n")
endforeach()
file(WRITE ${OUT} "${text}")
