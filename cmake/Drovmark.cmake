# One library target per source folder. The sources are the folder's own .cpp files, so adding a file needs no
# edit here.
function(drovmark_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# One GoogleTest program per test folder, registered with CTest test by test.
function(drovmark_test name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE DROVMARK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    # Tests are named and labelled after their folder (tests/ai/agents -> ai_agents.Suite.Test, label ai_agents).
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
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti> -fasynchronous-unwind-tables)
    target_link_options(${name} PRIVATE LINKER:--no-undefined LINKER:-Bsymbolic LINKER:--exclude-libs,ALL)
endfunction()
