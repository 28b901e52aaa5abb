; The Windows installer: the files of the zip in Program Files, a Start menu
; entry for the window, and an uninstaller that takes all of it away again.
; scripts/windows.sh gives VERSION, STAGE (the zip's folder), OUTFILE and
; UNINSTALL_FILES, the Delete and RMDir lines for exactly the files it
; installs: a folder chosen for it may hold other things too.
; A 64-bit installer for the 64-bit programs, which also runs where only
; 64-bit Windows programs can (Wine without its 32-bit half).
Target amd64-unicode
!include "MUI2.nsh"

Name "Tavrik Texture Pluckor ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Pluckor"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pluckor"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Pluckor"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tavrik Texture Pluckor.lnk" "$INSTDIR\pluckor.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tavrik Texture Pluckor"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pluckor.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Tavrik Texture Pluckor.lnk"
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
