include(GoogleTest)

# zt9_add_test(NAME name SOURCES ... LIBS ... [GUI] [TIMEOUT seconds] [PROPERTIES ...])
# Builds one GoogleTest executable and registers each of its cases with CTest as NAME.Suite.Case,
# so that a failure names its case. GUI tests get a main that creates a QApplication on the
# offscreen platform; the others use gtest's own main. The cases are listed when CTest starts,
# in the test environment, rather than at build time, where a sanitizer build or a missing
# display would make listing them fail. PROPERTIES go to every case.
function(zt9_add_test)
    cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zt9_gui_test_main GTest::gtest)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
endfunction()

# zt9_add_fuzzer(NAME name SOURCES ... LIBS ... [SECONDS n] [SEEDS dir])
# A libFuzzer target, built only with ZT9_FUZZ. CTest runs it for a short smoke period under the
# label "fuzz"; longer runs are started by hand (see docs/fuzzing.md).
if(ZT9_FUZZ AND NOT TARGET fuzzers)
    add_custom_target(fuzzers)
endif()
function(zt9_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;SECONDS;SEEDS" "SOURCES;LIBS" ${ARGN})
    if(NOT ZT9_FUZZ)
        return()
    endif()
    if(NOT F_SECONDS)
        set(F_SECONDS 30)
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${F_NAME})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(seeds "")
    if(F_SEEDS)
        set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${F_SEEDS})
    endif()
    add_test(NAME ${F_NAME}
             COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048
                     -print_final_stats=1 ${corpus} ${seeds})
    set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
