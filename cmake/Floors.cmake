# Every folder of src/ is a floor: a static library that links only to the
# floors below it. A file may include the headers of its own floor and of the
# floors it stands on (directly or further down); the build checks that before
# it compiles a floor, so an include that runs up a floor fails the build.

set(LINGUARIST_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)

# linguarist_floor(<folder> [DEPENDS <floors below>...] [LIBS <system libraries>...])
function(linguarist_floor folder)
    cmake_parse_arguments(FLOOR "" "" "DEPENDS;LIBS" ${ARGN})

    # What the floor may include: itself and everything below the floors it names.
    set(reach ${folder})
    foreach(below ${FLOOR_DEPENDS})
        get_property(floors GLOBAL PROPERTY LINGUARIST_FLOORS)
        if(NOT below IN_LIST floors)
            message(FATAL_ERROR "floor ${folder} stands on ${below}, which is not a floor below it")
        endif()
        get_property(below_reach GLOBAL PROPERTY LINGUARIST_REACH_${below})
        list(APPEND reach ${below_reach})
    endforeach()
    list(REMOVE_DUPLICATES reach)
    set_property(GLOBAL PROPERTY LINGUARIST_REACH_${folder} "${reach}")
    set_property(GLOBAL APPEND PROPERTY LINGUARIST_FLOORS ${folder})

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${LINGUARIST_SOURCE_ROOT}/${folder}/*.cpp)
    # The entry points belong to the executables.
    list(FILTER sources EXCLUDE REGEX "/(WinMain|Main)\\.cpp$")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${LINGUARIST_SOURCE_ROOT}/${folder}/*.h)
    set(target linguarist_${folder})
    if(NOT sources)
        # A floor without code yet: nothing to build, but the floors above may name it.
        add_library(${target} INTERFACE)
        foreach(below ${FLOOR_DEPENDS})
            target_link_libraries(${target} INTERFACE linguarist_${below})
        endforeach()
        return()
    endif()

    set(stamp ${CMAKE_BINARY_DIR}/floors/${folder}.checked)
    string(REPLACE ";" "," reach_argument "${reach}")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DFLOOR=${folder} -DREACH=${reach_argument} -DROOT=${LINGUARIST_SOURCE_ROOT}
                -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckFloor.cmake
        DEPENDS ${sources} ${headers} ${CMAKE_SOURCE_DIR}/cmake/CheckFloor.cmake
        COMMENT "Checking that ${folder} includes only the floors below it" VERBATIM)

    add_library(${target} STATIC ${sources} ${stamp})
    target_include_directories(${target} PUBLIC ${LINGUARIST_SOURCE_ROOT} ${CMAKE_SOURCE_DIR}/res
                                                ${CMAKE_BINARY_DIR}/generated)
    foreach(below ${FLOOR_DEPENDS})
        target_link_libraries(${target} PUBLIC linguarist_${below})
    endforeach()
    if(FLOOR_LIBS)
        target_link_libraries(${target} PUBLIC ${FLOOR_LIBS})
    endif()
endfunction()
