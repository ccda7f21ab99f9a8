// The main window's GTK pieces, shared by the desktop shell (window_gtk.cpp
// builds the window and handles its events) and the GTK display
// (display_gtk.cpp paints the picture into it). Only desktop files include
// this; the game never sees GTK. The shell's globals keep the original
// program's names (g_hWnd, g_bActive, g_bQuitPosted, ShowCursor) on purpose,
// so that the shell reads side by side with the program it ports.
#pragma once

#include <gtk/gtk.h>

#include "desktop/shell_flags.h"
#include "video/present.h"

// --- Provided by window_gtk.cpp -------------------------------------------

// The main window; set by CreateMainWindow, null again once it is destroyed.
extern GtkWidget* g_hWnd;
// Set by the window's destruction (the quit request); the frame loop ends
// at its next pass.
extern bool g_bQuitPosted;
// The window's picture scale: set before CreateMainWindow (settings, then
// --scale), kept while in full screen, remembered at exit.
extern int g_windowScale;

// Start-up, before anything else of GTK is used: the program and class
// names, the embedded resources and the default window icons.
void RegisterProgram(const char* name);
// Start-up: the captioned window with its menu bar and a picture area of
// g_windowScale x 640 x 480 below it (as far as the monitor allows), shown.
// It can be resized; the picture keeps the largest whole factor that fits.
// False when it cannot be made.
bool CreateMainWindow(const char* title);
// The frame loop, before each pass: true while a menu or the about box is
// open, when the window system's own modal loop has the program.
bool ShellIsModal();

// The drawing area that shows the picture (null when there is no window).
GtkWidget* PictureWidget();
// InitVideo and AutoHideMenu: the menu bar while it is attached to the
// window, else null.
GtkWidget* GetMenu();
// AutoHideMenu: attaches the menu bar (non-null) or detaches it (null).
void SetMenu(GtkWidget* menu);
// ToggleScreenMode's style change: full screen over the monitor, or back to
// the frame whose picture area is g_windowScale x 640 x 480 under the menu
// bar.
// False when the window cannot change.
bool SetWindowFullScreen(bool fullScreen);
// The preferences: the window's chosen scale, at once (as far as the
// monitor allows; kept while in full screen); and the pointer shown or
// hidden again after g_settings.hideCursor changed.
void SetWindowScale(int scale);
void RefreshCursor();
// The display's cursor requests: the pointer over the window is shown while
// the counter is 0 or more. Returns the new counter.
int ShowCursor(bool show);

// The picture area's draw handler, after the picture at placement
// (x, y, scale): the pause overlay over the last frame while the game stands
// still (paused, or the window without the focus). Never drawn into the
// game's back buffer.
void DrawShellOverlay(cairo_t* cr, double x, double y, double scale);
// Whether DrawShellOverlay draws anything now (the pause, a notice).
bool ShellOverlayShown();
// A line shown alone on black in the picture's place until cleared (null):
// what the program is doing while the picture is held.
void SetShellNotice(const char* text);

// --- Provided by about_gtk.cpp --------------------------------------------

// The about command: opens the modal about box over the main window and
// returns at once; the frame loop runs no pass while it is open.
void ShowAboutBox();
bool AboutBoxIsOpen();

// --- Provided by controls_gtk.cpp -----------------------------------------

// The Help menu's list of controls: a modal box over the main window, like
// the about box.
void ShowControlsBox();
bool ControlsBoxIsOpen();

// --- Provided by display_gtk.cpp ------------------------------------------

// Start-up after audio and input, and again after every mode switch. Builds
// the surfaces (CreateVideoSurfaces) and the window's picture. False ends
// the program at start-up.
bool InitVideo();
// Window destruction (first of the three releases) and the mode switch.
void ReleaseVideo();
// The screen-mode menu command. False closes the program.
bool ToggleScreenMode();
// Every mouse move over the window, with the pointer's y in picture rows.
void AutoHideMenu(int mouseY);

// Where the picture sits in a drawing area of width x height logical pixels:
// PlacePicture (video/present.h), the largest whole factor; with the sharp
// scale mode the largest 4:3 size in whole device pixels, the picture made a
// whole factor at least as large and smoothed down to it.
PicturePlacement ShownPlacement(int width, int height, int deviceScale);
// The drawing area's "draw" handler: the last presented frame, placed by
// PlacePicture at its whole factor, black around it.
gboolean DrawPicture(GtkWidget* widget, cairo_t* cr, gpointer);
// Motion events: the picture row under a drawing-area y (0 above the
// picture, so the top border counts as the top).
int PictureRowAt(double widgetY);
// While held, PresentFrame shows nothing new (a recording run through
// unseen).
void HoldPresent(bool hold);
// crc32 of the shown image as RGB bytes, row by row: what the window
// paints. For the tests.
uint32_t PresentedPictureHash();
// True where the picture is painted by GTK's frame clock (Wayland): the
// frame loop's pause must then handle the window's events, or the paint
// would come after it and lengthen every tick.
bool PaintsAtFrameClock();
