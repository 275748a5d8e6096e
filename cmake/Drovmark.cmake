# How a folder becomes a target, and what it may include.
#
# Every target has an include scope of its own: the build links the target's own headers into
# build/scopes/<target>/<their path in the tree>, and only that folder goes on include paths (PUBLIC for libraries,
# so that it reaches the targets that link them). The repository root is on no include path. A file therefore
# includes a header only when its target links the header's target, directly or through a PUBLIC link: an include
# across the layering, or of a layer linked PRIVATE further down, fails to build.
#
# A folder's files are its own and those of its subfolders, except a subfolder with a CMakeLists.txt of its own,
# which is another target.

# The files below folder that match pattern (a glob), relative to folder, leaving out nested targets' subfolders.
function(drovmark_folder_files out folder pattern)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/${pattern})
    file(GLOB_RECURSE nested CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*/CMakeLists.txt)
    foreach(list ${nested})
        get_filename_component(subfolder ${list} DIRECTORY)
        list(FILTER files EXCLUDE REGEX "^${subfolder}/")
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Links each header (a path relative to the repository root) into the target's scope.
function(drovmark_scope_add target)
    foreach(header ${ARGN})
        set(link ${CMAKE_BINARY_DIR}/scopes/${target}/${header})
        get_filename_component(folder ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${link} SYMBOLIC)
    endforeach()
endfunction()

# Gives the target the scope of the current folder's headers, with the visibility given (PUBLIC, PRIVATE).
function(drovmark_scope target visibility)
    set(scope ${CMAKE_BINARY_DIR}/scopes/${target})
    # Made afresh at each configure, so a header that was removed or moved leaves no link behind.
    file(REMOVE_RECURSE ${scope})
    file(MAKE_DIRECTORY ${scope})
    file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    drovmark_folder_files(headers ${CMAKE_CURRENT_SOURCE_DIR} "*.h")
    list(TRANSFORM headers PREPEND "${here}/")
    drovmark_scope_add(${target} ${headers})
    target_include_directories(${target} ${visibility} ${scope})
endfunction()

# One library target per source folder. The sources are the folder's .cpp files, so adding a file needs no edit
# here. DEPENDS are linked PUBLIC (the library's headers include theirs), PRIVATE_DEPENDS privately. A folder whose
# files all sit in nested targets (a top folder before it has files of its own) is an interface target that only
# gathers them.
function(drovmark_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    drovmark_folder_files(sources ${CMAKE_CURRENT_SOURCE_DIR} "*.cpp")
    list(TRANSFORM sources PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    if(NOT sources)
        add_library(${name} INTERFACE)
        drovmark_scope(${name} INTERFACE)
        if(ARG_PRIVATE_DEPENDS)
            message(FATAL_ERROR "${name} has no sources of its own to link ${ARG_PRIVATE_DEPENDS} privately")
        endif()
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    drovmark_scope(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# A program of one folder (the game, a tool, a benchmark): its .cpp files, its headers in a private scope.
function(drovmark_program name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    drovmark_folder_files(sources ${CMAKE_CURRENT_SOURCE_DIR} "*.cpp")
    list(TRANSFORM sources PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    add_executable(${name} ${sources})
    drovmark_scope(${name} PRIVATE)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
endfunction()

# GoogleTest's header and the standard headers most tests include, compiled once for every test program: parsing
# them again in each of the test files took about a second of processor time a file, in both the build and the
# sanitizer build. The headers are compiled by a program of their own that is never run, because a precompiled
# header is used only by files compiled with the same code options (a test program is position-independent code for
# an executable, not for a library); defines and include paths may differ, as none of these headers reads them.
function(drovmark_test_headers)
    if(TARGET drovmark_test_headers)
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/drovmark_test_headers.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "int main()\n{\n    return 0;\n}\n")
    endif()
    add_executable(drovmark_test_headers EXCLUDE_FROM_ALL ${source})
    target_link_libraries(drovmark_test_headers PRIVATE GTest::gtest)
    target_precompile_headers(drovmark_test_headers PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstring> <memory>
                              <string> <vector>)
    drovmark_test_compile_options(drovmark_test_headers)
endfunction()

# A test program's own files are there to be compiled quickly, not to run fast: -O1 with line tables takes about half
# the time of -O2 -g and still gives every stack trace its lines. The engine's libraries they test, the benchmarks and
# the program keep the build's flags. The precompiled headers take the same flags, or they could not be used.
function(drovmark_test_compile_options target)
    if(NOT DROVMARK_SANITIZE)
        target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
    endif()
endfunction()

# One GoogleTest program per test folder, its subfolders included, registered with CTest test by test.
function(drovmark_test name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    drovmark_program(${name} DEPENDS ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
    drovmark_test_headers()
    target_precompile_headers(${name} REUSE_FROM drovmark_test_headers)
    drovmark_test_compile_options(${name})
    # GCC 12 loses the system-header mark of the precompiled standard headers, so its false alarms about the buffers
    # inside std::string (known to it) reach the tests; the sanitizer build checks the tests' own bounds as they run.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
                                               -Wno-restrict)
    endif()
    target_compile_definitions(${name} PRIVATE DROVMARK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    # Test programs on the engine's heap check every test for blocks it left there (tests/support/HeapLeakListener.h).
    if("test_support" IN_LIST ARG_DEPENDS)
        target_link_options(${name} PRIVATE "LINKER:--undefined=DrovmarkLinkHeapLeakListener")
    endif()
    # Tests are named and labelled after their folder (tests/host/gs -> host_gs.Suite.Test, label host_gs).
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" label "${folder}")
    gtest_discover_tests(${name} TEST_PREFIX "${label}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 LABELS ${label})
endfunction()

# An I/O processor module: a shared object named as on the disc (FILE, e.g. TESTMOD.IRX), which the host's loader maps
# from memory. It sees only host/iop/IopKernelApi.h and links against the C library alone: no C++ library (it is
# linked as C), no symbol left for the main program to supply (--no-undefined), and only its entry and its
# information record exported. Unwind tables stay, so that a thread of it can be ended while it waits.
function(drovmark_iop_module name file)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ""
        OUTPUT_NAME ${file}
        LINKER_LANGUAGE C
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    drovmark_scope(${name} PRIVATE)
    drovmark_scope_add(${name} host/iop/IopKernelApi.h)
    target_compile_options(${name} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti> -fasynchronous-unwind-tables)
    target_link_options(${name} PRIVATE LINKER:--no-undefined LINKER:-Bsymbolic LINKER:--exclude-libs,ALL)
    # The host's loader refuses a module without its seal (host/iop/IopModuleSeal.h): a damaged one is never run.
    add_custom_command(TARGET ${name} POST_BUILD COMMAND iopseal $<TARGET_FILE:${name}> VERBATIM)
endfunction()

# A folder that is one I/O processor module: its sources (all but the entry) are compiled once, as the module is,
# into <name>_objects, seeing only the kernel's table and the HEADERS given (the protocols and libraries it speaks);
# the module links those objects with its entry. With CORE, the library <name>_core holds the same objects for the
# tests, fuzzers and benchmarks that run the module's code inside the host's I/O processor as a built-in module.
function(drovmark_iop_module_folder name file entry)
    cmake_parse_arguments(ARG "CORE" "" "HEADERS" ${ARGN})
    drovmark_folder_files(sources ${CMAKE_CURRENT_SOURCE_DIR} "*.cpp")
    list(REMOVE_ITEM sources ${entry})
    list(TRANSFORM sources PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")

    add_library(${name}_objects OBJECT ${sources})
    set_target_properties(${name}_objects PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                                     VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${name}_objects PRIVATE -fno-exceptions -fno-rtti -fasynchronous-unwind-tables)
    drovmark_scope(${name}_objects PUBLIC)
    drovmark_scope_add(${name}_objects host/iop/IopKernelApi.h ${ARG_HEADERS})

    if(ARG_CORE)
        add_library(${name}_core STATIC $<TARGET_OBJECTS:${name}_objects>)
        target_include_directories(${name}_core PUBLIC ${CMAKE_BINARY_DIR}/scopes/${name}_objects)
    endif()

    drovmark_iop_module(${name} ${file} ${entry} $<TARGET_OBJECTS:${name}_objects>)
    if(ARG_HEADERS)
        drovmark_scope_add(${name} ${ARG_HEADERS})
    endif()
endfunction()

# The layering holds only while no target puts the tree itself on an include path: the configure step refuses one
# that does (a folder of the tree other than build/scopes).
function(drovmark_check_include_scopes folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "UTILITY")
            continue()
        endif()
        foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
            get_target_property(folders ${target} ${property})
            foreach(include ${folders})
                string(FIND "${include}" "${PROJECT_SOURCE_DIR}" at)
                if(at EQUAL 0 AND NOT include MATCHES "^${CMAKE_BINARY_DIR}/")
                    message(FATAL_ERROR "${target} puts ${include} on its include path: a target sees only its scope "
                                        "and the scopes of what it links (cmake/Drovmark.cmake)")
                endif()
            endforeach()
        endforeach()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder ${subfolders})
        drovmark_check_include_scopes(${subfolder})
    endforeach()
endfunction()

# The static libraries of folder and its subfolders: what the symbol clash check (cmake/SymbolClashes.sh) reads.
function(drovmark_static_libraries out folder)
    set(found)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder ${subfolders})
        drovmark_static_libraries(more ${subfolder})
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
