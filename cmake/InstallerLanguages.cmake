# The installer's languages, from the locales that ship: for each folder of
# Locales, NSIS's own language file for its standard pages and our texts from
# the "Installer" member of its lang.json ([["Name", "text"], ...]) as
# LangStrings. A text a locale lacks is the English one. "%s" in a text stands
# for the value the script puts into $InstallerArgument before using it.
#
# installer_languages(OUT LOCALES) sets OUT to two NSIS macros,
# LinguaristLanguages and LinguaristLanguageStrings, English first (NSIS falls
# back to the first language when the system's is not among them).

# NSIS's language file of each locale folder (the language table's English
# names). A folder named by one plain word not listed here is taken to name its
# file the same way.
set(INSTALLER_LANGUAGES_MODULE "${CMAKE_CURRENT_LIST_FILE}")
set(NSIS_LANGUAGE_FILES
    "English=English" "French=French" "German=German" "Russian=Russian" "Spanish=Spanish"
    "Italian=Italian" "Portuguese=Portuguese" "Ukrainian=Ukrainian" "Polish=Polish"
    "Chinese (Simplified)=SimpChinese" "Chinese (Traditional)=TradChinese")

function(nsis_language_file out folder)
    foreach(entry ${NSIS_LANGUAGE_FILES})
        string(FIND "${entry}" "=" split)
        string(SUBSTRING "${entry}" 0 ${split} name)
        if(name STREQUAL folder)
            math(EXPR split "${split} + 1")
            string(SUBSTRING "${entry}" ${split} -1 file)
            set(${out} "${file}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(NOT folder MATCHES "^[A-Za-z]+$")
        message(FATAL_ERROR "Locales/${folder}: add its NSIS language file to NSIS_LANGUAGE_FILES in ${INSTALLER_LANGUAGES_MODULE}")
    endif()
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The document of a lang.json, without the byte-order mark it starts with.
function(read_locale_document out file)
    file(READ "${file}" text)
    string(FIND "${text}" "{" start)
    if(start LESS 0)
        message(FATAL_ERROR "${file} holds no JSON object")
    endif()
    string(SUBSTRING "${text}" ${start} -1 text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The installer texts of a document: OUT_NAMES lists the names in order, and
# OUT_PREFIX_<name> holds each text.
function(read_installer_texts document file out_names out_prefix)
    set(names "")
    string(JSON count ERROR_VARIABLE missing LENGTH "${document}" Installer)
    if(missing)
        set(count 0)
    endif()
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON name ERROR_VARIABLE wrong GET "${document}" Installer ${i} 0)
            string(JSON value ERROR_VARIABLE wrong_value GET "${document}" Installer ${i} 1)
            if(wrong OR wrong_value OR NOT name MATCHES "^[A-Za-z][A-Za-z0-9]*$")
                message(FATAL_ERROR "${file}: Installer element ${i} is not a [\"Name\", \"text\"] pair")
            endif()
            list(APPEND names "${name}")
            set(${out_prefix}_${name} "${value}" PARENT_SCOPE)
        endforeach()
    endif()
    set(${out_names} "${names}" PARENT_SCOPE)
endfunction()

# A text as an NSIS string between double quotes.
function(nsis_string out text)
    string(REPLACE "$" "$$" text "${text}")
    string(REPLACE "\"" "$\\\"" text "${text}")
    string(REPLACE "\r" "$\\r" text "${text}")
    string(REPLACE "\n" "$\\n" text "${text}")
    string(REPLACE "\t" "$\\t" text "${text}")
    string(REPLACE "%s" "$InstallerArgument" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(installer_languages out locales)
    if(NOT EXISTS "${locales}/English/lang.json")
        message(FATAL_ERROR "${locales}/English/lang.json is missing: it holds the installer's texts")
    endif()
    read_locale_document(english "${locales}/English/lang.json")
    read_installer_texts("${english}" "${locales}/English/lang.json" keys english)
    if(NOT keys)
        message(FATAL_ERROR "${locales}/English/lang.json has no Installer texts")
    endif()

    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${locales}" "${locales}/*")
    list(SORT entries)
    set(folders English)
    foreach(entry ${entries})
        if(NOT entry STREQUAL "English" AND EXISTS "${locales}/${entry}/lang.json")
            list(APPEND folders "${entry}")
        endif()
    endforeach()

    set(languages "!macro LinguaristLanguages\n")
    set(strings "!macro LinguaristLanguageStrings\n")
    foreach(folder ${folders})
        nsis_language_file(language "${folder}")
        string(TOUPPER "${language}" id)
        string(APPEND languages "    !insertmacro MUI_LANGUAGE \"${language}\"\n")
        set(file "${locales}/${folder}/lang.json")
        read_locale_document(document "${file}")
        read_installer_texts("${document}" "${file}" names own)
        foreach(name ${names})
            if(NOT name IN_LIST keys)
                message(FATAL_ERROR "${file}: the installer has no text \"${name}\" (English has none)")
            endif()
        endforeach()
        foreach(key ${keys})
            set(source english)
            if(key IN_LIST names)
                set(source own)
            endif()
            nsis_string(text "${${source}_${key}}")
            string(APPEND strings "    LangString ${key} \${LANG_${id}} ${text}\n")
        endforeach()
    endforeach()
    string(APPEND languages "!macroend\n")
    string(APPEND strings "!macroend\n")
    set(${out} "${languages}\n${strings}" PARENT_SCOPE)
endfunction()
