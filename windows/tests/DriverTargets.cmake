# The end-to-end tests of pyramona.exe: the driver, a console program that works the program's
# windows from outside through the Win32 API, and the scenarios, each under a virtual X server
# and in a Wine prefix of its own.
add_executable(pyramona-driver
    ${CMAKE_CURRENT_LIST_DIR}/Driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DriverSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DriverWait.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramWindows.cpp
)
# The API of Windows 10, whose DPI functions read the program's layout; the program's handle
# guard.
target_compile_definitions(pyramona-driver PRIVATE
    UNICODE _UNICODE WINVER=0x0A00 _WIN32_WINNT=0x0A00)
target_include_directories(pyramona-driver PRIVATE ${PROJECT_SOURCE_DIR}/progress/windows)
target_link_options(pyramona-driver PRIVATE -municode)
# Beside the driver, where program_test.sh finds them: a program of the tests' own that holds a
# file open as a scanner or a sync client does, and the program with a checkpoint every 5 s
# instead of every minute, for the cases that wait for one. Neither is installed or shipped.
add_executable(pyramona-holder ${CMAKE_CURRENT_LIST_DIR}/Holder.cpp)
target_compile_definitions(pyramona-holder PRIVATE UNICODE _UNICODE)
target_include_directories(pyramona-holder PRIVATE ${PROJECT_SOURCE_DIR}/progress/windows)
target_link_options(pyramona-holder PRIVATE -municode)
add_executable(pyramona-short-checkpoints WIN32 ${PROJECT_SOURCE_DIR}/windows/main.cpp
                                                ${PROJECT_SOURCE_DIR}/windows/pyramona.rc)
target_compile_definitions(pyramona-short-checkpoints PRIVATE PYRAMONA_CHECKPOINT_SECONDS=5)
target_include_directories(pyramona-short-checkpoints PRIVATE ${PROJECT_SOURCE_DIR}/windows
                                                              ${PROJECT_BINARY_DIR}/windows)
target_compile_options(pyramona-short-checkpoints PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-municode>)
target_link_options(pyramona-short-checkpoints PRIVATE -municode -mwindows)
target_link_libraries(pyramona-short-checkpoints PRIVATE pyramona_windows)
# Its resources take the icon that pyramona's build makes.
add_dependencies(pyramona-short-checkpoints pyramona)

if(NOT PYRAMONA_PROGRAM_TESTS)
    return()
endif()
# Each case under isolated.sh, with a home of its own; beside each other, as each has its own X
# server and Wine prefix. The checkpoint case waits for the minute's checkpoint.
find_program(XVFB Xvfb REQUIRED)
set(windows_program_cases
    FirstRun
    InvalidStoredCount
    CountOfOneIsASolution
    UnwritableFolder
    FolderNameOutsideAscii
    SessionEnd
    TerminatedAfterACheckpoint
    SecondStart
    Keyboard
    TwoFoldersOfOneDrive
    SecondStartDuringTheEnd
    LibrarySearch
    HighDpi
    HeldAtTheStart
    HeldAtTheClose
    HeldAcrossACheckpoint
    HeldAtTheSessionEnd
    HeldLongerThanEveryBound
)
foreach(case IN LISTS windows_program_cases)
    add_test(NAME WindowsProgramTest.${case}
             COMMAND ${PYRAMONA_ISOLATED} ${CMAKE_CURRENT_LIST_DIR}/program_test.sh ${case}
                     $<TARGET_FILE:pyramona> $<TARGET_FILE:pyramona-driver> ${PYRAMONA_EMULATOR})
    # Each case copies the build's prefix, which the prefix's cleanup then leaves until the last
    # case has started.
    set_tests_properties(WindowsProgramTest.${case} PROPERTIES
        TIMEOUT 120
        SKIP_REGULAR_EXPRESSION "SKIPPED [A-Za-z]+: "
        FIXTURES_REQUIRED WinePrefix)
endforeach()
set_tests_properties(WindowsProgramTest.TerminatedAfterACheckpoint PROPERTIES TIMEOUT 180)
