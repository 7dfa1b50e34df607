; The Windows installer, made by scripts/windows-build.sh --installer with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=… -DCOPYRIGHT=<years and holder> -DLICENCE=<LICENSE's text>
;     -DDIST=<program folder> -DREMOVE=<list> -DOUTFILE=… dist/verandel.nsi
; For the user alone, with no administrator rights: the program folder under the user's
; programs folder, a Start menu entry, "Open with" for .amc files in the user's own file
; type keys, and an uninstaller in the programs list. REMOVE lists the Delete and RMDir lines
; of what DIST holds, so that the uninstaller removes what was installed and nothing else.
; The first page shows LICENCE; DIST holds it as LICENSE.txt, and the libraries' licences in
; licenses\.
; 64-bit as the program: it then needs no 32-bit layer, which a 64-bit-only Wine lacks.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define APP "Verandel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Verandel"
!define PROGID "Verandel.amc"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1041 "ProductName" "${APP}"
VIAddVersionKey /LANG=1041 "FileDescription" "${APP} のインストーラー"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright (c) ${COPYRIGHT}, MIT License"

; The licence asks for no consent, so the page goes on with 次へ rather than 同意する.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "${APP} は MIT ライセンスで配布されます。同梱のライブラリのライセンスは、インストール先の licenses フォルダーにあります。"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\verandel.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

!macro NotifyShell
  ; SHCNE_ASSOCCHANGED: Explorer reads the file types again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "${APP}"
  SetOutPath "$INSTDIR"
  File /r "${DIST}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\verandel.exe"

  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "ezmovie ムービー"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open" "" "Verandel で開く"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\verandel.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.amc\OpenWithProgids" "${PROGID}" ""
  ; The type's default program only where the user has none yet.
  ReadRegStr $0 HKCU "Software\Classes\.amc" ""
  StrCmp $0 "" 0 +2
    WriteRegStr HKCU "Software\Classes\.amc" "" "${PROGID}"
  WriteRegStr HKCU "Software\Classes\Applications\verandel.exe\shell\open\command" "" '"$INSTDIR\verandel.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\Applications\verandel.exe\SupportedTypes" ".amc" ""
  !insertmacro NotifyShell

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP} project"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\verandel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "un.${APP}" SecProgram
  SectionIn RO
  !include "${REMOVE}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${APP}.lnk"

  DeleteRegValue HKCU "Software\Classes\.amc\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.amc\OpenWithProgids"
  ReadRegStr $0 HKCU "Software\Classes\.amc" ""
  StrCmp $0 "${PROGID}" 0 +2
    DeleteRegValue HKCU "Software\Classes\.amc" ""
  DeleteRegKey /ifempty HKCU "Software\Classes\.amc"
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegKey HKCU "Software\Classes\Applications\verandel.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  !insertmacro NotifyShell
SectionEnd

; Off unless ticked: a silent uninstall keeps the settings.
Section /o "un.設定ファイル (verandel.ini)" SecSettings
  Delete "$INSTDIR\verandel.ini"
  Delete "$LOCALAPPDATA\${APP}\verandel.ini"
  RMDir "$LOCALAPPDATA\${APP}"
SectionEnd

Section "-un.folder"
  RMDir "$INSTDIR"
SectionEnd
