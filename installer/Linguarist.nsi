; The Linguarist installer. The build runs makensis with:
;   VERSION  the program's version (three numbers)
;   STAGE    the staged release folder (the program, its companion, Services, Locales)
;   FILES    the lists of that folder's files and the installer's languages, one
;            for each shipped locale with our texts from its lang.json, written
;            by cmake/StageRelease.cmake (UTF-8)
;   OUTFILE  the installer to write
;   ICON     the program's icon, for the installer and the uninstaller
; Command-line switches: /S (silent), /STARTWITHWINDOWS (start with Windows),
; /D=FOLDER (another installation folder, last on the line). The uninstaller
; takes /S and /REMOVEDATA (also remove the user's settings and history).
; Both speak the system's language when a locale ships for it, else English.

; A 64-bit installer: the 64-bit program folder and registry view, and it runs
; where only 64-bit programs do.
Target amd64-unicode
Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION | STAGE | FILES | OUTFILE | ICON
    !error "Define VERSION, STAGE, FILES, OUTFILE and ICON (the build does)."
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "Sections.nsh"
!include /CHARSET=UTF8 "${FILES}"

!define PRODUCT "Linguarist"
!define PUBLISHER "The Linguarist team"
!define PROGRAM_FILE "Linguarist.exe"
!define UNINSTALLER "uninstall.exe"
; The key the program itself reads to know that it is installed.
!define UNINSTALL_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The value the program's own "Start with Windows" writes.
!define RUN_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "${PRODUCT}"
!define APPLICATION_WINDOW "Linguarist_ApplicationWindow"
; How long a running copy gets to save and end, in tenths of a second.
!define CLOSE_WAIT_STEPS 150

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An upgrade goes where the previous version is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
; No welcome or finish page: the progress page says when it is done.
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

Var RemoveData
Var Upgrading
; What "%s" in our texts stands for.
Var InstallerArgument

!insertmacro LinguaristLanguages
!insertmacro LinguaristLanguageStrings

; Asks the running copy (its application window) to close, as taskkill or the
; end of a Windows session would: the program then saves the user's settings,
; history and exceptions and ends. Waits, bounded, for the process to end,
; since only then are its files free to be replaced or removed. Leaves
; "closed" or "running" on the stack.
!macro CLOSE_RUNNING_COPY un
Function ${un}CloseRunningCopy
    StrCpy $R5 "closed"
    ; One copy runs per desktop; a few rounds cover a copy that starts meanwhile.
    ${For} $R9 1 3
        FindWindow $R0 "${APPLICATION_WINDOW}"
        ${If} $R0 == 0
            ${ExitFor}
        ${EndIf}
        StrCpy $R1 0
        System::Call "user32::GetWindowThreadProcessId(p R0, *i .R1) i"
        ; SYNCHRONIZE: enough to wait for the end.
        System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i R1) p .R2"
        System::Call "user32::PostMessageW(p R0, i ${WM_CLOSE}, p 0, p 0) i"
        StrCpy $R5 "running"
        ${For} $R3 1 ${CLOSE_WAIT_STEPS}
            ${If} $R2 P<> 0
                System::Call "kernel32::WaitForSingleObject(p R2, i 100) i .R4"
                ${If} $R4 = 0
                    StrCpy $R5 "closed"
                    ${ExitFor}
                ${EndIf}
            ${Else}
                Sleep 100
                System::Call "user32::IsWindow(p R0) i .R4"
                ${If} $R4 = 0
                    StrCpy $R5 "closed"
                    ${ExitFor}
                ${EndIf}
            ${EndIf}
        ${Next}
        ${If} $R2 P<> 0
            System::Call "kernel32::CloseHandle(p R2) i"
        ${EndIf}
        ${If} $R5 == "running"
            ${ExitFor}
        ${EndIf}
    ${Next}
    ${If} $R5 == "closed"
        FindWindow $R0 "${APPLICATION_WINDOW}"
        ${If} $R0 != 0
            StrCpy $R5 "running"
        ${EndIf}
    ${EndIf}
    Push $R5
FunctionEnd

; Closes a running copy or, when it does not end, lets the user close it and
; retry; otherwise gives up before anything was changed (silent: at once).
Function ${un}EnsureNotRunning
    ${Do}
        Call ${un}CloseRunningCopy
        Pop $0
        ${If} $0 == "closed"
            Return
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel 3
        Abort "$(StillRunningAbort)"
      retry:
    ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_COPY ""
!insertmacro CLOSE_RUNNING_COPY "un."

; Whether the Run value names the program of this installation, quoted as the
; program writes it or bare. The installation folder is $INSTDIR. Leaves 1 or 0.
!macro RUN_VALUE_IS_OURS un
Function ${un}RunValueIsOurs
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $0 == '"$INSTDIR\${PROGRAM_FILE}"'
    ${OrIf} $0 == "$INSTDIR\${PROGRAM_FILE}"
        Push 1
    ${Else}
        Push 0
    ${EndIf}
FunctionEnd
!macroend
!insertmacro RUN_VALUE_IS_OURS ""
!insertmacro RUN_VALUE_IS_OURS "un."

Section "-Close a running copy"
    SetRegView 64
    Call EnsureNotRunning
SectionEnd

Section "-Remove the previous version"
    ; The previous version's uninstaller knows its own files; in upgrade mode it
    ; removes only those, and leaves the entry, the shortcut, the Run value and
    ; the user's data. Files this version no longer has are gone so.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
        StrCpy $Upgrading 1
        StrCpy $InstallerArgument $0
        DetailPrint "$(RemovingPrevious)"
        ExecWait '"$0\${UNINSTALLER}" /S /UPGRADE _?=$0' $1
        ${If} $1 != 0
            ; Its files are overwritten all the same; only ones it alone had may stay.
            StrCpy $InstallerArgument $1
            DetailPrint "$(PreviousUninstallerFailed)"
        ${EndIf}
        ${If} $0 != $INSTDIR
            ; Moved elsewhere: nothing of the old folder stays.
            Delete "$0\${UNINSTALLER}"
            RMDir "$0"
        ${EndIf}
    ${EndIf}
SectionEnd

Section "${PRODUCT}" SecProgram
    SectionIn RO
    !insertmacro LinguaristInstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM_FILE}" "" "$INSTDIR\${PROGRAM_FILE}" 0 \
        SW_SHOWNORMAL "" "$(ShortcutDescription)"

    ; The program counts as installed, and keeps its data in the roaming
    ; folder, when UninstallString starts with its folder.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "$(StartWithWindows)" SecStartWithWindows
    ; Exactly what the program's own option writes, so that it shows as on there.
    WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${PROGRAM_FILE}"'
SectionEnd

Function .onInit
    SetRegView 64
    StrCpy $Upgrading 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/STARTWITHWINDOWS" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecStartWithWindows}
    ${Else}
        ; An upgrade shows the choice the user already made.
        Call RunValueIsOurs
        Pop $1
        ${If} $1 = 1
            !insertmacro SelectSection ${SecStartWithWindows}
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetRegView 64
    Call un.EnsureNotRunning

    !insertmacro LinguaristRemoveFiles
    ${If} $Upgrading = 1
        ; The new version's installer replaces the rest.
        Return
    ${EndIf}

    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    ; Another copy's Run value (a portable one elsewhere) is the user's and stays.
    Call un.RunValueIsOurs
    Pop $0
    ${If} $0 = 1
        DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    ; The current user's roaming folder, where an installed copy keeps its data.
    SetShellVarContext current
    ${If} $RemoveData = 0
    ${AndIfNot} ${Silent}
        StrCpy $InstallerArgument "$APPDATA\${PRODUCT}"
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveData)" /SD IDNO IDNO keep
        StrCpy $RemoveData 1
      keep:
    ${EndIf}
    ${If} $RemoveData = 1
        ; The program was closed above, so it cannot write the folder again.
        RMDir /r "$APPDATA\${PRODUCT}"
    ${EndIf}

    Delete "$INSTDIR\${UNINSTALLER}"
    ; Last, so that the folder's end tells that the uninstaller is done.
    RMDir "$INSTDIR"
SectionEnd

Function un.onInit
    SetRegView 64
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/UPGRADE" $1
    ${If} ${Errors}
        StrCpy $Upgrading 0
    ${Else}
        StrCpy $Upgrading 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/REMOVEDATA" $1
    ${If} ${Errors}
        StrCpy $RemoveData 0
    ${Else}
        StrCpy $RemoveData 1
    ${EndIf}
FunctionEnd
