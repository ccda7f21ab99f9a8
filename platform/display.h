// Display seam: what the core asks of the host's display. Implemented by
// display_gtk.cpp (window and full screen), display_web.cpp (a page's
// canvas) and display_headless.cpp (no output): one of them in each program.
// Bringing the display up and down is each host's own (game/host.h).
#pragma once

// Shows the back buffer: at the end of every GameTick and once more per
// frame-loop pass. Does nothing while there is no display.
void PresentFrame();
