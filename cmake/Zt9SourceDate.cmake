# The one date that built files carry (the manual's creation date, the times of the package's
# files), so that two builds of one source give the same bytes, whenever and wherever they run.
# SOURCE_DATE_EPOCH is honoured when it is set, as Debian's reproducible builds set it; without
# it, the date of the commit built; outside a git clone, the date of the release's changelog
# entry. It is read when the build is configured.
#
# zt9_source_date_epoch(OUT) sets OUT to the date in seconds since 1970.
function(zt9_source_date_epoch out)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(epoch "$ENV{SOURCE_DATE_EPOCH}")
        if(NOT epoch MATCHES "^[0-9]+$")
            message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds since 1970: "
                                "\"${epoch}\"")
        endif()
        set(${out} "${epoch}" PARENT_SCOPE)
        return()
    endif()

    # Only a clone of this source counts: a copy unpacked inside some other repository would
    # otherwise take that repository's last commit.
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE status
                        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(status EQUAL 0 AND top)
            file(REAL_PATH "${top}" top)
            file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
        endif()
        if(status EQUAL 0 AND top STREQUAL source)
            execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE status
                            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
                set(${out} "${epoch}" PARENT_SCOPE)
                return()
            endif()
        endif()
    endif()

    # The signature line of the changelog entry: " -- Name <address>  Tue, 15 Dec 2026 ...".
    file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog.in" signature REGEX "^ -- ")
    string(REGEX REPLACE "^ -- .*  " "" signed "${signature}")
    execute_process(COMMAND date -u -d "${signed}" +%s RESULT_VARIABLE status
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "No date for the build: no git clone, and the changelog's date "
                            "\"${signed}\" does not read; set SOURCE_DATE_EPOCH")
    endif()
    set(${out} "${epoch}" PARENT_SCOPE)
endfunction()
