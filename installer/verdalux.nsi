; The Verdalux installer: one setup program for 32- and 64-bit Windows.
;
;   makensis -DSTAGE_X86=DIR -DSTAGE_X64=DIR -DGENERATED=DIR -DOUTFILE=setup.exe verdalux.nsi
;
; STAGE_X86 and STAGE_X64 are the two builds laid out by stage.sh;
; GENERATED holds version.nsh (the version and the plant folder's name, from
; the build) and plants.nsh (the bundled plants, from plant_list.py).
;
; It installs the build that fits the machine under Program Files, tells
; the program where it is (setting "ApplicationPath"), copies the bundled
; plants into the user's plant folder without replacing a plant that is
; there, makes the Start-menu folder, registers plant files to open with
; the plant host, and asks nothing.  /S installs silently.
Unicode true
!ifdef FAST_COMPRESSION
SetCompressor zlib
!else
SetCompressor /SOLID lzma
!endif
RequestExecutionLevel admin

!include "${GENERATED}/version.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Verdalux"
!define SETTINGS_KEY "Software\Tarnwick\Verdalux"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Verdalux"
!define PLANT_CLASS "Verdalux.Plant"
!define PLANT_FOLDER "$DOCUMENTS\${VDX_PLANT_FOLDER_NAME}"
!define HOST_CLASS "VerdaluxMainWnd"
!define MANAGER_CLASS "VerdaluxPlantsWnd"

Name "${PRODUCT} ${VDX_VERSION}"
OutFile "${OUTFILE}"
AllowSkipFiles off
InstallDir "$PROGRAMFILES\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VDX_VERSION}"
Icon "${GENERATED}/verdalux.ico"
UninstallIcon "${GENERATED}/verdalux.ico"

VIProductVersion "${VDX_VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VDX_VERSION}"
VIAddVersionKey "FileVersion" "${VDX_VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VDX_VERSION} setup"
VIAddVersionKey "LegalCopyright" "Tarnwick"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
  ${If} ${RunningX64}
    SetRegView 64
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

; Ends every running plant host (WM_CLOSE: each saves its plant) and the
; plant manager, waiting up to 30 s for each window to go.
!macro VDX_CLOSE_ALL CLASS
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${CLASS}"
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    ${If} $1 == 0
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
    ${If} $1 >= 300
      DetailPrint "A ${CLASS} window does not close."
      ${Break}
    ${EndIf}
    IsWindow $0 +2
    StrCpy $1 0
  ${Loop}
!macroend

; A program file that is still loaded somewhere cannot be replaced, but it
; can be renamed: the desktop keeps the desktop library loaded for a while
; after the last plant has gone.  The old copy goes at the next restart.
!macro VDX_REPLACEABLE NAME
  Delete "$INSTDIR\${NAME}"
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    Delete "$INSTDIR\${NAME}.old"
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
    Delete /REBOOTOK "$INSTDIR\${NAME}.old"
  ${EndIf}
!macroend

!macro VDX_PROGRAM_FILES STAGE
  SetOutPath "$INSTDIR"
  !insertmacro VDX_REPLACEABLE "Moxhaven.exe"
  !insertmacro VDX_REPLACEABLE "Zentra.dll"
  !insertmacro VDX_REPLACEABLE "Brimlock.exe"
  File "${STAGE}/Moxhaven.exe"
  File "${STAGE}/Zentra.dll"
  File "${STAGE}/Brimlock.exe"
  File "${STAGE}/user-guide.txt"
  File "${STAGE}/LICENSE.txt"
  SetOutPath "$INSTDIR\guide"
  File "${STAGE}/guide/*.png"
  SetOutPath "$INSTDIR\Species"
  File "${STAGE}/Species/*.plt"
  SetOutPath "$INSTDIR\Tools"
  File "${STAGE}/Tools/plantsim.exe"
  File "${STAGE}/Tools/plantc.exe"
!macroend

; One bundled plant: the user's copy (never replaced) and its shortcut.
!macro VDX_PLANT FILE NAME
  SetOverwrite off
  SetOutPath "${PLANT_FOLDER}"
  File "/oname=${NAME}.plt" "${STAGE_X86}/Species/${FILE}"
  SetOverwrite on
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${NAME}.lnk" "$INSTDIR\Moxhaven.exe" "${PLANT_FOLDER}\${NAME}.plt" "$INSTDIR\Brimlock.exe" 0 SW_SHOWNORMAL "" "Put ${NAME} on the desktop"
!macroend

Section "Verdalux"
  ; A running copy of the program holds its files open: end it first.
  !insertmacro VDX_CLOSE_ALL "${HOST_CLASS}"
  !insertmacro VDX_CLOSE_ALL "${MANAGER_CLASS}"
  ${If} ${RunningX64}
    !insertmacro VDX_PROGRAM_FILES "${STAGE_X64}"
  ${Else}
    !insertmacro VDX_PROGRAM_FILES "${STAGE_X86}"
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "${SETTINGS_KEY}" "ApplicationPath" "$INSTDIR"

  CreateDirectory "${PLANT_FOLDER}"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !include "${GENERATED}/plants.nsh"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Verdalux Plants.lnk" "$INSTDIR\Brimlock.exe" "" "$INSTDIR\Brimlock.exe" 0 SW_SHOWNORMAL "" "Make, start and remove your plants"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\User guide.lnk" "$INSTDIR\user-guide.txt"

  ; Plant files open with the plant host.
  WriteRegStr HKCU "Software\Classes\.plt" "" "${PLANT_CLASS}"
  WriteRegStr HKCU "Software\Classes\${PLANT_CLASS}" "" "Verdalux plant"
  WriteRegStr HKCU "Software\Classes\${PLANT_CLASS}\DefaultIcon" "" "$INSTDIR\Brimlock.exe,0"
  WriteRegStr HKCU "Software\Classes\${PLANT_CLASS}\shell\open\command" "" '"$INSTDIR\Moxhaven.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VDX_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VDX_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarnwick"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brimlock.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  DetailPrint "Your plants are in ${PLANT_FOLDER}."
SectionEnd

Section "Uninstall"
  ; The hosts save their plants as they end.
  !insertmacro VDX_CLOSE_ALL "${HOST_CLASS}"
  !insertmacro VDX_CLOSE_ALL "${MANAGER_CLASS}"

  Delete /REBOOTOK "$INSTDIR\Moxhaven.exe"
  Delete /REBOOTOK "$INSTDIR\Zentra.dll"
  Delete /REBOOTOK "$INSTDIR\Zentra.dll.old"
  Delete /REBOOTOK "$INSTDIR\Brimlock.exe"
  Delete "$INSTDIR\user-guide.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\guide"
  RMDir /r "$INSTDIR\Species"
  RMDir /r "$INSTDIR\Tools"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  RMDir /r "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Tarnwick"
  ; Every autostart entry the program wrote: "Verdalux: <plant file>".
  StrCpy $0 0
  ${Do}
    EnumRegValue $1 HKCU "${RUN_KEY}" $0
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    StrCpy $2 $1 10
    ${If} $2 == "Verdalux: "
      DeleteRegValue HKCU "${RUN_KEY}" $1
      DetailPrint "Removed the autostart entry $1"
    ${Else}
      IntOp $0 $0 + 1
    ${EndIf}
  ${Loop}
  ReadRegStr $0 HKCU "Software\Classes\.plt" ""
  ${If} $0 == "${PLANT_CLASS}"
    DeleteRegKey HKCU "Software\Classes\.plt"
  ${EndIf}
  DeleteRegKey HKCU "Software\Classes\${PLANT_CLASS}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  DetailPrint "Your plants and their pictures were kept in ${PLANT_FOLDER}."
  MessageBox MB_OK|MB_ICONINFORMATION "Verdalux has been removed.$\r$\n$\r$\nYour plants and their pictures were kept in ${PLANT_FOLDER}. Delete that folder if you do not want them any more." /SD IDOK
SectionEnd
