; un.CountPlace: pushes the path of the current user's count for the install folder $INSTDIR, as
; the program chooses it: work.ini beside pyramona.exe when there is one there, else the user's
; own copy for that folder, %LOCALAPPDATA%\Pyramona\folders\<drive>\<folder>\work.ini (where the
; program keeps it when the folder cannot be written, as under Program Files).
!include LogicLib.nsh

Function un.CountPlace
    Push $0
    Push $1
    StrCpy $0 "$INSTDIR\work.ini"
    ${IfNot} ${FileExists} "$0"
        ; $LOCALAPPDATA is the user's own only in the current user's context.
        SetShellVarContext current
        StrCpy $1 "$INSTDIR" 1
        StrCpy $0 "$INSTDIR" "" 2
        StrCpy $0 "$LOCALAPPDATA\Pyramona\folders\$1$0\work.ini"
        ${If} $MultiUser.InstallMode == AllUsers
            SetShellVarContext all
        ${EndIf}
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd
