; The Windows installer: Kestrane into Program Files, a Start menu shortcut for
; all users, an optional desktop shortcut, and an uninstaller listed in "Apps"
; that leaves the user's data (%APPDATA%\Kestrane) alone.
; Made by scripts/windows --package, which gives:
;   VERSION  the project's version (15.02.0)
;   STAGE    the folder holding what is installed (Kestrane.exe, kestrane.ico,
;            fonts\, LICENSE.txt, README.txt)
;   FILE_LISTS  the folder of the two file lists made from it
;   OUTFILE  the installer to write
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane"
!define PUBLISHER "Kestrane's contributors"

Name "Kestrane"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kestrane"
; An upgrade goes where the last version went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kestrane ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "Kestrane"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de Kestrane ${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "Licence MIT"

!define MUI_ICON "${STAGE}\kestrane.ico"
!define MUI_UNICON "${STAGE}\kestrane.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Kestrane va être supprimé de votre ordinateur. Vos données (mémoires, réglages, grille EiBi, sauvegardes), dans %APPDATA%\Kestrane, sont conservées : supprimez ce dossier vous-même si vous n'en voulez plus."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "French"

LangString RunningText ${LANG_FRENCH} "Kestrane est ouvert. Fermez sa fenêtre (cela coupe l'émission et enregistre les réglages), puis cliquez sur « Réessayer »."
LangString DataKeptText ${LANG_FRENCH} "Vos données dans %APPDATA%\Kestrane sont conservées."

; Kestrane.exe cannot be written while it runs: asks to close it before anything
; changes. Silent, nothing changes and the exit code is 2.
!macro CLOSE_KESTRANE_FIRST un
Function ${un}CloseKestraneFirst
  retry:
  IfFileExists "$INSTDIR\Kestrane.exe" 0 done
  ClearErrors
  FileOpen $0 "$INSTDIR\Kestrane.exe" a
  IfErrors running
  FileClose $0
  Goto done
  running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RunningText)" /SD IDCANCEL IDRETRY retry
  SetErrorLevel 2
  Quit
  done:
FunctionEnd
!macroend
!insertmacro CLOSE_KESTRANE_FIRST ""
!insertmacro CLOSE_KESTRANE_FIRST "un."

Section "Kestrane" SecProgram
  SectionIn RO
  Call CloseKestraneFirst
  ; Over an older version: its own uninstaller takes its files away first (never
  ; the data), run in place so that it is waited for.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}
  !include "${FILE_LISTS}\install-files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The Start menu entry starts Kestrane in its own folder.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Kestrane.lnk" "$INSTDIR\Kestrane.exe" "" "$INSTDIR\kestrane.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kestrane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrane.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Raccourci sur le Bureau" SecDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\Kestrane.lnk" "$INSTDIR\Kestrane.exe" "" "$INSTDIR\kestrane.ico" 0
SectionEnd

Function .onInit
  SetShellVarContext all
  ; Asked first, and again just before the files are written.
  Call CloseKestraneFirst
  ; /DESKTOP asks for the desktop shortcut in a silent install; an upgrade keeps it.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $R1
  ${IfNot} ${Errors}
  ${OrIf} ${FileExists} "$DESKTOP\Kestrane.lnk"
    SectionSetFlags ${SecDesktop} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Le programme, ses polices et l'entrée du menu Démarrer."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "Un raccourci vers Kestrane sur le Bureau de tous les utilisateurs."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetShellVarContext all
  Call un.CloseKestraneFirst
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Kestrane.lnk"
  Delete "$DESKTOP\Kestrane.lnk"
  !include "${FILE_LISTS}\uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DetailPrint "$(DataKeptText)"
SectionEnd
