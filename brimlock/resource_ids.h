// Resource and control ids of the plant manager (Brimlock.exe).  Plain
// #defines: the resource script includes this header.
#pragma once

#define IDI_BRIMLOCK 1
#define IDR_MAIN_MENU 100
#define IDR_ACCELERATORS 101
#define IDD_NEW_PLANT 110

// Controls of the main window.
#define IDC_PLANT_LIST 1001
#define IDC_STATUS 1002

// Commands: menu items, buttons, context menu and accelerators share them.
#define IDM_NEW_PLANT 2001
#define IDM_ADD_FILE 2002
#define IDM_START 2003
#define IDM_STOP 2004
#define IDM_AUTOSTART 2005
#define IDM_REMOVE 2006
#define IDM_OPEN_FOLDER 2007
#define IDM_REFRESH 2008
#define IDM_EXIT 2009
#define IDM_USER_GUIDE 2010
#define IDM_ABOUT 2011
#define IDM_START_STOP 2012

// The New plant dialog.
#define IDC_SPECIES_LIST 1101
#define IDC_PLANT_NAME_EDIT 1102
#define IDC_SPECIES_TEXT 1103
