# Lays out the data folders beside the program: run with -DSOURCE=<repo> -DTARGET=<portable folder>.
foreach(folder Services Locales)
    file(REMOVE_RECURSE "${TARGET}/${folder}")
    if(EXISTS "${SOURCE}/${folder}")
        file(COPY "${SOURCE}/${folder}" DESTINATION "${TARGET}")
    else()
        file(MAKE_DIRECTORY "${TARGET}/${folder}")
    endif()
endforeach()
