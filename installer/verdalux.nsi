; The Verdalux installer: one setup program for 32- and 64-bit Windows.
;
;   makensis -DSTAGE_X86=DIR -DSTAGE_X64=DIR -DGENERATED=DIR -DHELPER=vdxsetup.exe -DOUTFILE=setup.exe verdalux.nsi
;
; STAGE_X86 and STAGE_X64 are the two builds laid out by stage.sh;
; GENERATED holds version.nsh (the version and the plant folder's name, from
; the build) and plants.nsh (the bundled plants, from plant_list.py); HELPER
; is the setup's helper program (vdxsetup.cpp), which it carries but never
; installs.
;
; It installs for the user who runs it, without elevation, and writes only
; into that user's profile and registry hive: the build that fits the
; machine into %LOCALAPPDATA%\Programs\Verdalux, the setting
; "ApplicationPath" (the program's folder), the bundled plants into the
; user's plant folder without replacing a plant that is there, the
; Start-menu folder, the plant file type and the uninstall entry.  Plants
; that ran from the installed program are ended first and started again at
; the end; a file of an earlier uninstall that waits for deletion at the next
; restart is taken out of that queue.  The last page offers to start the
; plant manager.  /S installs silently.
Unicode true
!ifdef FAST_COMPRESSION
SetCompressor zlib
!else
SetCompressor /SOLID lzma
!endif
RequestExecutionLevel user

!include "${GENERATED}/version.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "WinMessages.nsh"
!include "FileFunc.nsh"
!include "MUI2.nsh"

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
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VDX_VERSION}"
!define MUI_ICON "${GENERATED}/verdalux.ico"
!define MUI_UNICON "${GENERATED}/verdalux.ico"

VIProductVersion "${VDX_VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VDX_VERSION}"
VIAddVersionKey "FileVersion" "${VDX_VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VDX_VERSION} setup"
VIAddVersionKey "CompanyName" "Tarnwick"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 Tarnwick"
VIAddVersionKey "OriginalFilename" "Verdalux-${VDX_VERSION}-setup.exe"

; The wizard: progress, then the last page with "Start Verdalux Plants".
!define MUI_WELCOMEFINISHPAGE_BITMAP "${GENERATED}/side.bmp"
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_RUN "$INSTDIR\Brimlock.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Verdalux Plants"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var restart  ; 1 when a file waits for the next restart

Function .onInit
  SetShellVarContext current
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
  ; An earlier version installed for all users under Program Files, with
  ; this same uninstall entry: it has to go first, with its own uninstaller
  ; (which needs the rights this setup does not ask for).
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    MessageBox MB_OK|MB_ICONEXCLAMATION "An earlier Verdalux is installed in $0.$\r$\n$\r$\nUninstall it first (your plants are kept), then run this setup again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

; The setup's helper (vdxsetup.cpp) in the temporary folder.
!macro VDX_HELPER
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "/oname=vdxsetup.exe" "${HELPER}"
!macroend

; Runs the helper; its lines go to the details, its exit code into $0.
!macro VDX_RUN_HELPER ARGS
  nsExec::ExecToLog '"$PLUGINSDIR\vdxsetup.exe" ${ARGS}'
  Pop $0
!macroend

; A program file that is still loaded somewhere cannot be replaced, but it
; can be moved: the desktop keeps the desktop library loaded for a while
; after the last plant has gone.  The helper moves it to a temporary name
; of its own and queues only that for the next restart.
!macro VDX_REPLACEABLE NAME
  Delete "$INSTDIR\${NAME}"
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    !insertmacro VDX_RUN_HELPER 'retire "$INSTDIR\${NAME}"'
  ${EndIf}
!macroend

!include "${GENERATED}/files.nsh"

!macro VDX_PROGRAM_FILES STAGE ARCH
  SetOutPath "$INSTDIR"
  !insertmacro VDX_REPLACEABLE "Moxhaven.exe"
  !insertmacro VDX_REPLACEABLE "Zentra.dll"
  !insertmacro VDX_REPLACEABLE "Brimlock.exe"
  File "${STAGE}/Moxhaven.exe"
  File "${STAGE}/Zentra.dll"
  File "${STAGE}/Brimlock.exe"
  File "${STAGE}/user-guide.html"
  File "${STAGE}/LICENSE.txt"
  !insertmacro VDX_SORTED_FILES_${ARCH}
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
  !insertmacro VDX_HELPER
  ; A running copy of the program holds its files open: end it first, and
  ; remember its plants.  Plants of other folders (a zip's) go on running.
  !insertmacro VDX_RUN_HELPER 'stop "$INSTDIR"'
  ${If} $0 != 0
    DetailPrint "A plant of $INSTDIR did not end."
  ${EndIf}
  ; An earlier uninstall may have queued files of this folder for deletion
  ; at the next restart: they are ours again.
  !insertmacro VDX_RUN_HELPER 'unqueue "$INSTDIR"'
  ; Leftovers of the setup of earlier versions.
  Delete "$INSTDIR\user-guide.txt"
  Delete "$INSTDIR\Moxhaven.exe.old"
  Delete "$INSTDIR\Zentra.dll.old"
  Delete "$INSTDIR\Brimlock.exe.old"
  ${If} ${RunningX64}
    !insertmacro VDX_PROGRAM_FILES "${STAGE_X64}" X64
  ${Else}
    !insertmacro VDX_PROGRAM_FILES "${STAGE_X86}" X86
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "${SETTINGS_KEY}" "ApplicationPath" "$INSTDIR"

  CreateDirectory "${PLANT_FOLDER}"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !include "${GENERATED}/plants.nsh"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Verdalux Plants.lnk" "$INSTDIR\Brimlock.exe" "" "$INSTDIR\Brimlock.exe" 0 SW_SHOWNORMAL "" "Make, start and remove your plants"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\User guide.lnk" "$INSTDIR\user-guide.html" "" "" 0 SW_SHOWNORMAL "" "The Verdalux user guide, in your web browser"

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
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  DetailPrint "Your plants are in ${PLANT_FOLDER}."

  ; The plants that ran before (this setup's, or an uninstall's) again.
  !insertmacro VDX_RUN_HELPER 'start "$INSTDIR"'
  ${If} $0 != 0
    DetailPrint "A plant could not be started again."
  ${EndIf}
SectionEnd

; The uninstaller's file that may still be in use: deleted (the desktop is
; given 3 s to let go of its library), or moved out of the way to a
; temporary name that is deleted at the next restart.
!macro VDX_UN_RETIRE NAME
  !insertmacro VDX_RUN_HELPER 'retire "$INSTDIR\${NAME}" 3000'
  ${If} $0 == 2
    StrCpy $restart 1
  ${ElseIf} $0 != 0
    StrCpy $restart 1
    Delete /REBOOTOK "$INSTDIR\${NAME}"
  ${EndIf}
!macroend

Section "Uninstall"
  StrCpy $restart 0
  !insertmacro VDX_HELPER
  ; The hosts save their plants as they end; once none is registered the
  ; desktop lets go of the desktop library.  The plants are remembered for
  ; the next install.
  !insertmacro VDX_RUN_HELPER 'stop "$INSTDIR"'

  !insertmacro VDX_UN_RETIRE "Moxhaven.exe"
  !insertmacro VDX_UN_RETIRE "Zentra.dll"
  !insertmacro VDX_UN_RETIRE "Brimlock.exe"
  Delete "$INSTDIR\user-guide.html"
  Delete "$INSTDIR\user-guide.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\guide"
  RMDir /r "$INSTDIR\Species"
  RMDir /r "$INSTDIR\Tools"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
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
  ${If} $restart == 1
    DetailPrint "A file still in use by the desktop is deleted when Windows restarts."
    MessageBox MB_OK|MB_ICONINFORMATION "Verdalux has been removed.$\r$\n$\r$\nYour plants and their pictures were kept in ${PLANT_FOLDER}. Delete that folder if you do not want them any more.$\r$\n$\r$\nOne file was still in use by the desktop. It is deleted when Windows next restarts; you do not need to restart before you install Verdalux again." /SD IDOK
  ${Else}
    MessageBox MB_OK|MB_ICONINFORMATION "Verdalux has been removed. No restart is needed.$\r$\n$\r$\nYour plants and their pictures were kept in ${PLANT_FOLDER}. Delete that folder if you do not want them any more." /SD IDOK
  ${EndIf}
SectionEnd
