; DELETE_PROGRAM: deletes $INSTDIR\pyramona.exe, first of all that the installer replaces or the
; uninstaller removes. A running copy holds the file: the user is asked to close it and retry, or
; the run stops with nothing changed (in silent mode at once, with status 2).
!include LogicLib.nsh

!macro DELETE_PROGRAM
    ${Do}
        ClearErrors
        Delete "$INSTDIR\pyramona.exe"
        ${IfNot} ${Errors}
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "$(^Name) is running from $INSTDIR. Close it, then click Retry." /SD IDCANCEL IDRETRY +2
        Abort
    ${Loop}
!macroend
