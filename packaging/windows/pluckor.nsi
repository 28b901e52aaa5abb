; The Windows installer: the files of the zip in the user's own programs
; folder (no administrator needed, and the window may keep its settings file
; beside itself as in the zip), a Start menu entry for the window, and an
; uninstaller that takes all of it away again.
; scripts/windows.sh gives VERSION, STAGE (the zip's folder), OUTFILE and
; UNINSTALL_FILES, the Delete and RMDir lines for exactly the files it
; installs: a folder chosen for it may hold other things too.
; A 64-bit installer for the 64-bit programs, which also runs where only
; 64-bit Windows programs can (Wine without its 32-bit half).
Target amd64-unicode
!include "MUI2.nsh"

Name "Tavrik Texture Pluckor ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Pluckor"
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pluckor"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Pluckor"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts in the user's documents, not among the programs, so
  ; that nothing the window writes before a game folder is chosen lands there.
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$SMPROGRAMS\Tavrik Texture Pluckor.lnk" "$INSTDIR\pluckor.exe"
  SetOutPath "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavrik Texture Pluckor"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pluckor.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Tavrik Texture Pluckor.lnk"
  !include "${UNINSTALL_FILES}"
  ; The settings the window wrote beside itself.
  Delete "$INSTDIR\pluckor\pluckor.ini"
  RMDir "$INSTDIR\pluckor"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
