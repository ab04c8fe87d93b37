// The dialog engine: the calls the system makes on its windows. Every window is a modal
// dialog built from a registered template; the engine keeps the state of every control and
// that state is the truth, a view only mirrors it. Without a view, DialogBox hands a new
// dialog to the responder installed for its template (see engine.h); a modal call that meets
// neither fails loudly and never answers on its own.
#pragma once

#include "platform/windef.h"

int DialogBox(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dlg, int result);

// LPARAM is 32-bit, so a pointer (a text for CB_ADDSTRING) travels
// as a token the engine turns back into the pointer; a token stays valid for the next 64
// conversions, far longer than the one call it is made for.
LPARAM PointerParam(const void* pointer);
void* ParamPointer(LPARAM param);

HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND dlg, int id, const char* text);
int GetDlgItemText(HWND dlg, int id, char* buffer, int capacity);  // capacity counts the NUL
void SetWindowText(HWND wnd, const char* text);
// The file a window works on, which a desktop shows in its title beside the caption (the
// caption itself stays as set); null or "" for none.
void SetDocumentName(HWND wnd, const char* path);
BOOL EnableWindow(HWND wnd, BOOL enable);
BOOL IsWindowEnabled(HWND wnd);
BOOL ShowWindow(HWND wnd, int cmd);
HWND SetFocus(HWND wnd);
HWND GetFocus();
BOOL IsWindow(HWND wnd);

void GetClientRect(HWND wnd, RECT* rect);
void GetWindowRect(HWND wnd, RECT* rect);  // screen coordinates
void ScreenToClient(HWND wnd, POINT* point);
BOOL MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* placement);
BOOL IsIconic(HWND wnd);
BOOL IsZoomed(HWND wnd);
LONG SetWindowLong(HWND wnd, int index, LONG value);  // DWL_MSGRESULT of a dialog
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Painting: the device contexts record what was done to them, so that a view (or a test)
// can show the result: the background brush filled, the background mode, icons drawn.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* paint);
void EndPaint(HWND wnd, const PAINTSTRUCT* paint);
HGDIOBJ GetStockObject(int object);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int SetBkMode(HDC dc, int mode);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Cursors.
HCURSOR LoadCursor(HINSTANCE instance, int id);  // instance 0: the standard cursors IDC_*
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(POINT* point);
HWND WindowFromPoint(POINT point);
WORD GetClassWord(HWND wnd, int index);  // GCW_HCURSOR: the class cursor, 0 for dialogs
