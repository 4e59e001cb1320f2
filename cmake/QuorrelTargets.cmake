# quorrel_folder_sources(<var> [SOURCES ...] [EXCLUDE ...]): the current folder's SOURCES named,
# else every .cpp in it but those of EXCLUDE, as full paths in <var>.
function(quorrel_folder_sources var)
    cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE" ${ARGN})
    if(ARG_SOURCES)
        list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
        foreach(excluded ${ARG_EXCLUDE})
            list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
        endforeach()
    endif()
    set(${var} ${sources} PARENT_SCOPE)
endfunction()

# quorrel_library(<name> [SOURCES ...] [EXCLUDE ...] [DEPS ...]): the static library
# quorrel_<name>, built from every .cpp in the current folder (one library per folder), or from
# the SOURCES named, or from every .cpp but those of EXCLUDE (a folder that holds two layers).
# Includes start at src/.
function(quorrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;DEPS" ${ARGN})
    quorrel_folder_sources(sources SOURCES ${ARG_SOURCES} EXCLUDE ${ARG_EXCLUDE})
    set(target quorrel_${name})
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

# quorrel_test(<subsystem> [SOURCES ...] [EXCLUDE ...] LIBS ...): the GoogleTest executable
# quorrel_<subsystem>_tests, labelled with the subsystem's name for CTest, built from every .cpp
# in the current folder, or from the SOURCES named, or from every .cpp but those of EXCLUDE (a
# folder that tests two layers).
function(quorrel_test subsystem)
    cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;LIBS" ${ARGN})
    quorrel_folder_sources(sources SOURCES ${ARG_SOURCES} EXCLUDE ${ARG_EXCLUDE})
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

# quorrel_qml_module(<folder> URI <uri> QML_FILES ... SOURCES ... [DEPENDENCIES ...]): the QML
# module of target quorrel_<folder>. Its files sit in the resources under the import path Qt 6.4
# searches by default (":/qt-project.org/imports/Quorrel/<Name>"); a program that loads it links
# quorrel_<folder>plugin and imports the plugin. The QML compiler's generated C++ shadows its own
# parameters, so our warnings stay on our code only.
function(quorrel_qml_module folder)
    cmake_parse_arguments(ARG "" "URI" "QML_FILES;SOURCES;DEPENDENCIES" ${ARGN})
    set(target quorrel_${folder})
    string(REPLACE "." "/" module_path ${ARG_URI})
    set(dependencies)
    if(ARG_DEPENDENCIES)
        set(dependencies DEPENDENCIES ${ARG_DEPENDENCIES})
    endif()
    qt_add_qml_module(${target}
        URI ${ARG_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt-project.org/imports
        OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${module_path}
        # The tree's other modules, so that the QML compiler knows their types (KitPalette,
        # FolderIcon, ...) and compiles the bindings that use them instead of leaving them to
        # the engine's interpreter.
        IMPORT_PATH ${PROJECT_BINARY_DIR}/qml
        ${dependencies}
        QML_FILES ${ARG_QML_FILES}
        SOURCES ${ARG_SOURCES})
    get_target_property(generated ${target} SOURCES)
    list(FILTER generated INCLUDE REGEX "/\\.rcc/qmlcache/")
    set_source_files_properties(${generated} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS -Wno-shadow)
endfunction()
