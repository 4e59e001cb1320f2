# quorrel_library(<folder> [DEPS ...]): one static library per source folder, named
# quorrel_<folder>, built from every .cpp in that folder. Includes start at src/.
function(quorrel_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(target quorrel_${folder})
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_compile_options(${target} PRIVATE ${QUORREL_WARNINGS})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# quorrel_test(<subsystem> LIBS ...): one GoogleTest executable per test folder, labelled with
# the subsystem's name for CTest.
function(quorrel_test subsystem)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(target quorrel_${subsystem}_tests)
    add_executable(${target} ${sources})
    target_compile_options(${target} PRIVATE ${QUORREL_WARNINGS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE
        QUORREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        QUORREL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
        QUORREL_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gtest GTest::gmock Threads::Threads)
    gtest_discover_tests(${target}
        PROPERTIES LABELS ${subsystem}
        DISCOVERY_TIMEOUT 60)
endfunction()
