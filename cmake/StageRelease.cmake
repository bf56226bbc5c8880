# Copies what a release ships out of the portable folder, and writes the NSIS
# lists of its files and the installer's languages (cmake/InstallerLanguages.cmake).
# Run with -DPORTABLE=<portable folder> -DSTAGE=<new folder> -DLIST=<file.nsh>.
#
# Only the program, its companion and the Services and Locales folders are
# taken: the portable folder also gathers a Data folder and the Defaults.json
# of scripts/run when the program is run from it, and neither may ship.

# string(JSON) and, in a script, if(IN_LIST).
cmake_minimum_required(VERSION 3.19)

set(SHIPPED_FILES Linguarist.exe linguarist-cli.exe)
set(SHIPPED_FOLDERS Services Locales)

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
foreach(name ${SHIPPED_FILES})
    if(NOT EXISTS "${PORTABLE}/${name}")
        message(FATAL_ERROR "${PORTABLE}/${name} is missing: build the program first")
    endif()
    file(COPY "${PORTABLE}/${name}" DESTINATION "${STAGE}")
endforeach()
foreach(name ${SHIPPED_FOLDERS})
    if(NOT IS_DIRECTORY "${PORTABLE}/${name}")
        message(FATAL_ERROR "${PORTABLE}/${name} is missing: build the target portable_data first")
    endif()
    file(COPY "${PORTABLE}/${name}" DESTINATION "${STAGE}")
endforeach()

# NSIS reads "$" as the start of a variable; a file name may hold one.
function(nsis_escaped out text)
    string(REPLACE "$" "$$" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A quoted place under the installation folder, from a path relative to the stage.
function(nsis_target out relative)
    nsis_escaped(relative "${relative}")
    string(REPLACE "/" "\\" relative "${relative}")
    if(relative STREQUAL "")
        set(${out} "\"$INSTDIR\"" PARENT_SCOPE)
    else()
        set(${out} "\"$INSTDIR\\${relative}\"" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT files)
set(folders ${entries})
list(REMOVE_ITEM folders ${files})

set(install "!macro LinguaristInstallFiles\n")
set(current "-")
foreach(file ${files})
    get_filename_component(folder "${file}" DIRECTORY)
    if(NOT folder STREQUAL current)
        nsis_target(target "${folder}")
        string(APPEND install "    SetOutPath ${target}\n")
        set(current "${folder}")
    endif()
    # makensis on this side reads the source with forward slashes.
    nsis_escaped(source "${STAGE}/${file}")
    string(APPEND install "    File \"${source}\"\n")
endforeach()
string(APPEND install "!macroend\n")

# Removal takes exactly what was installed, so an installation folder the user
# shares with other files loses none of theirs; folders go only when empty,
# the deepest first.
set(remove "!macro LinguaristRemoveFiles\n")
foreach(file ${files})
    nsis_target(target "${file}")
    string(APPEND remove "    Delete ${target}\n")
endforeach()
list(SORT folders)
list(REVERSE folders)
foreach(folder ${folders})
    nsis_target(target "${folder}")
    string(APPEND remove "    RMDir ${target}\n")
endforeach()
string(APPEND remove "!macroend\n")

include("${CMAKE_CURRENT_LIST_DIR}/InstallerLanguages.cmake")
installer_languages(languages "${STAGE}/Locales")

file(WRITE "${LIST}"
    "; Written by cmake/StageRelease.cmake from the staged release folder.\n${install}\n${remove}\n${languages}")
