// Display seam. Implemented by display_gtk.cpp (window and full screen),
// display_web.cpp (a page's canvas) and display_headless.cpp (no output) —
// one of them in each program.
#pragma once

// Start-up after audio and input, and again after every mode switch. Builds
// the surfaces (CreateVideoSurfaces) and whatever the platform needs to show
// them. False ends the program at start-up.
bool InitVideo();
// Window destruction (first of the three releases) and the mode switch.
void ReleaseVideo();
// Shows the back buffer: at the end of every GameTick and once more per
// frame-loop pass. Does nothing while there is no display.
void PresentFrame();
// The screen-mode menu command. False closes the program.
bool ToggleScreenMode();
// Every mouse move over the window, with the pointer's y in picture rows.
void AutoHideMenu(int mouseY);
