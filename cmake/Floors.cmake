# Every folder of src/ is a floor: a static library that links only to the
# floors below it. A floor names in DEPENDS exactly the floors its files
# include: the build checks that before it compiles a floor, so an include that
# runs up a floor, or one of a floor not named, fails the build, and so does a
# named floor that no file includes.

set(LINGUARIST_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)

# linguarist_floor(<folder> [DEPENDS <floors below>...] [LIBS <system libraries>...])
function(linguarist_floor folder)
    cmake_parse_arguments(FLOOR "" "" "DEPENDS;LIBS" ${ARGN})

    get_property(floors GLOBAL PROPERTY LINGUARIST_FLOORS)
    foreach(below ${FLOOR_DEPENDS})
        if(NOT below IN_LIST floors)
            message(FATAL_ERROR "floor ${folder} stands on ${below}, which is not a floor below it")
        endif()
    endforeach()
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
    string(REPLACE ";" "," depends_argument "${FLOOR_DEPENDS}")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DFLOOR=${folder} "-DDEPENDS=${depends_argument}" -DROOT=${LINGUARIST_SOURCE_ROOT}
                -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckFloor.cmake
        DEPENDS ${sources} ${headers} ${CMAKE_SOURCE_DIR}/cmake/CheckFloor.cmake
        COMMENT "Checking that ${folder} includes exactly the floors it names" VERBATIM)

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
