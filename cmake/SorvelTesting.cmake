# sorvel_add_test(<name> LABEL <src folder> [more labels] SOURCES ... [LIBS ...] [X11] [TIMEOUT seconds]
#                 [SCREEN WxHxD])
#
# One GoogleTest executable a call. Every test carries the label of its src folder and a
# timeout. Widget tests run on Qt's offscreen platform; X11 tests run under their own Xvfb, whose
# screen is 1920x1080 unless SCREEN says otherwise.
function(sorvel_add_test name)
    cmake_parse_arguments(T "X11" "TIMEOUT;SCREEN" "LABEL;SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL)
        message(FATAL_ERROR "sorvel_add_test(${name}): LABEL is required")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(NOT T_SCREEN)
        set(T_SCREEN 1920x1080x24)
    endif()
    if(T_X11)
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 ${T_SCREEN}" $<TARGET_FILE:${name}>)
        set(env "QT_QPA_PLATFORM=xcb")
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    list(APPEND env
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "QTWEBENGINE_DISABLE_SANDBOX=1"
        "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-runtime"
        # The sound tests reach only the tree's own pulseaudio daemon (scripts/run-tests), never
        # one the desktop publishes (on the X11 display, in the client configuration).
        "PULSE_RUNTIME_PATH=${CMAKE_BINARY_DIR}/test-runtime/pulse"
        "PULSE_SERVER=unix:${CMAKE_BINARY_DIR}/test-runtime/pulse/native"
        # The program's registry store and data live here, not in the user's own folders: a
        # test neither reads the user's settings (a proxy, say) nor writes them.
        "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config"
        "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data")
    # Loopback servers are reached directly, never through a proxy named by the environment.
    # Nor are sound devices the environment names.
    set(proxies http_proxy HTTP_PROXY https_proxy HTTPS_PROXY ftp_proxy FTP_PROXY all_proxy
        ALL_PROXY PULSE_SINK PULSE_SOURCE)
    list(TRANSFORM proxies APPEND "=unset:")
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABEL}"
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${env}"
        ENVIRONMENT_MODIFICATION "${proxies}")
endfunction()
