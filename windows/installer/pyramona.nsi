; The installer of Pyramona for 64-bit Windows: pyramona.exe, its uninstaller, a Start menu entry
; and an entry in the list of installed apps. By default for the current user alone, into
; %LOCALAPPDATA%\Programs\Pyramona, without administrator rights; for all users, into Program
; Files, when the user chooses it (the install mode page, or /AllUsers) and has the rights. /S
; installs and uninstalls silently; /D=<folder>, last on the command line, installs into that
; folder in either mode. The installer never writes or removes work.ini, the count: an upgrade
; keeps it, and so does the uninstaller. An install that cannot write its files ends with status
; 1603 and leaves nothing behind; the uninstaller, run in place (_?=), ends with status 2 while
; the program runs.
;
; makensis -DVERSION=1.0 -DPROGRAM=<pyramona.exe> -DICON=<pyramona.ico> -DOUTFILE=<setup.exe>
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; The packed files keep no time of their own, so that the installer of the same pyramona.exe is
; the same, byte for byte, whenever it is made; the installed files take the install's time.
SetDateSave off

!define NAME "Pyramona"
!define PUBLISHER "Pyramona maintainers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"

Name "${NAME}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

; Per user unless the user asks for all users; an administrator is asked for the rights once, at
; the start, so that the mode page can offer both. The folder of an earlier install is kept.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_FUNCTIONQUIT QuitWithoutTheRights
!define MULTIUSER_INIT_UNFUNCTIONQUIT un.QuitWithoutTheRights
!define MULTIUSER_INSTALLMODE_FUNCTION KeepTheGivenFolder
!define MULTIUSER_INSTALLMODE_UNFUNCTION un.KeepTheGivenFolder
!define MULTIUSER_MUI
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include CountPlace.nsh
!include InUse.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run ${NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunAsTheUser
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The folder that /D= names, else empty. NSIS takes /D= only as the command line's last word
; unquoted; a quoted "/D=C:\Some Folder" (as PowerShell and most launchers pass a word with a
; space) is taken too. The install modes then keep it instead of their default folders. In the
; uninstaller, its own folder.
Var GivenFolder

; A mode the user lacks the rights for ends the run with ERROR_ACCESS_DENIED, after the message
; (which silent mode leaves out).
Function QuitWithoutTheRights
    SetErrorLevel 5
    Quit
FunctionEnd

Function un.QuitWithoutTheRights
    SetErrorLevel 5
    Quit
FunctionEnd

Function un.KeepTheGivenFolder
    StrCpy $INSTDIR $GivenFolder
FunctionEnd

Function .onInit
    StrCpy $GivenFolder $INSTDIR
    ${If} $GivenFolder == ""
        Call QuotedFolder
        Pop $GivenFolder
    ${EndIf}
    !insertmacro MULTIUSER_INIT
FunctionEnd

; Pushes the folder of a last word "/D=<folder>" on the command line, else "".
Function QuotedFolder
    Push $0
    Push $1
    StrLen $0 $CMDLINE
    ${Do}
        IntOp $0 $0 - 1
        ${If} $0 < 0
            StrCpy $1 ""
            ${Break}
        ${EndIf}
        StrCpy $1 $CMDLINE 5 $0
        ${If} $1 S== ' "/D='
            IntOp $0 $0 + 5
            StrCpy $1 $CMDLINE "" $0
            StrCpy $0 $1 "" -1
            ${If} $0 == '"'
                StrCpy $1 $1 -1
            ${EndIf}
            ${Break}
        ${EndIf}
    ${Loop}
    Pop $0
    Exch $1
FunctionEnd

Function KeepTheGivenFolder
    ${If} $GivenFolder != ""
        StrCpy $INSTDIR $GivenFolder
    ${EndIf}
FunctionEnd

; Started by Explorer, the program runs with the user's own rights even when the installer was
; given an administrator's.
Function RunAsTheUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\pyramona.exe"'
FunctionEnd

; Whether the folder and the uninstaller were there before this run: a failed run removes only
; what it made.
Var FolderWasThere
Var UninstallerWasThere

; The program's files could not be written: what this run made is removed, the user is told,
; and the run ends with status 1603 (as a failed install of Windows Installer), before a
; Start menu entry or an entry in the list of installed apps is written.
Function CannotWrite
    Delete "$INSTDIR\pyramona.exe"
    ${If} $UninstallerWasThere == 0
        Delete "$INSTDIR\uninstall.exe"
    ${EndIf}
    ${If} $FolderWasThere == 0
        RMDir "$INSTDIR"
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "$(^Name) could not be installed: unable to write to $INSTDIR." /SD IDOK
    SetErrorLevel 1603
    Abort
FunctionEnd

Section "${NAME}"
    StrCpy $FolderWasThere 0
    ${If} ${FileExists} "$INSTDIR\*.*"
        StrCpy $FolderWasThere 1
    ${EndIf}
    StrCpy $UninstallerWasThere 0
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        StrCpy $UninstallerWasThere 1
    ${EndIf}
    ClearErrors
    SetOutPath "$INSTDIR"
    ${If} ${Errors}
        Call CannotWrite
    ${EndIf}
    !insertmacro DELETE_PROGRAM
    ClearErrors
    File "/oname=pyramona.exe" "${PROGRAM}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ${If} ${Errors}
        Call CannotWrite
    ${EndIf}
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\pyramona.exe" "" "$INSTDIR\pyramona.exe" 0

    ${GetSize} "$INSTDIR" "/M=pyramona.exe /S=0K /G=0" $0 $1 $2
    ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0K /G=0" $1 $2 $3
    IntOp $0 $0 + $1
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\pyramona.exe",0'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The uninstaller removes the install in its own folder (given by _?= when it runs as a copy),
; which the install modes keep instead of the folder their entries name; it takes the mode of
; the entry that names its folder: an all-users install's, when HKLM's does, which needs an
; administrator's rights.
Function un.onInit
    StrCpy $GivenFolder $INSTDIR
    !insertmacro MULTIUSER_UNINIT
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        Call un.MultiUser.InstallMode.AllUsers
        ${If} $MultiUser.InstallMode != AllUsers
            MessageBox MB_OK|MB_ICONSTOP "$(^Name) was installed for all users: removing it needs administrator rights." /SD IDOK
            Call un.QuitWithoutTheRights
        ${EndIf}
    ${Else}
        Call un.MultiUser.InstallMode.CurrentUser
    ${EndIf}
FunctionEnd

; Only what the installer put there: work.ini, and with it the folder, stays.
Section "Uninstall"
    !insertmacro DELETE_PROGRAM
    Delete "$SMPROGRAMS\${NAME}.lnk"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    Call un.CountPlace
    Pop $0
    ${If} ${FileExists} "$0"
        MessageBox MB_OK|MB_ICONINFORMATION "Your count stays in $0." /SD IDOK
    ${EndIf}
SectionEnd
