// The plant window's procedure (class "VerdaluxMainWnd").
#pragma once

#include <windows.h>

LRESULT CALLBACK PlantWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
