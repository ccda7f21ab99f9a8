// The picture's own surface on Wayland: a subsurface of the window's, with a
// few shared-memory buffers of its own, committed when the game presents.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

// Opens the surface over the picture area of `picture`'s window; false when
// GTK is not on Wayland or the compositor lacks a protocol it needs (the
// picture is then painted through GTK).
bool OpenOwnSurface(GtkWidget* picture);
void CloseOwnSurface();

// A free buffer of width x height device pixels at `scale`, for the area at
// (x, y) of the window's surface, to be drawn and then committed; null when
// the compositor still holds every buffer, or none can be made.
// `moved` is set when the place changed: the window's own surface must be
// committed again for it to take effect. `slot` tells which of the buffers
// it is; a buffer keeps what was last drawn into it while the size and the
// scale stay.
constexpr int kOwnSurfaceBuffers = 3;
cairo_t* OwnSurfaceBuffer(int x, int y, int width, int height, int scale, bool* moved, int* slot);
// Rows [top, top + height) of the buffer, in device pixels.
struct DamagedRows {
    int top, height;
};
// Commits the buffer drawn; only `rows` differ from the last commit, or the
// whole buffer when `rows` is null.
void CommitOwnSurface(const DamagedRows* rows, int count);
// The part of the surface, in logical pixels, left transparent for what the
// window shows there (the full-screen menu bar over the picture); not opaque
// from the next commit. An empty one for none.
void SetOwnSurfaceHole(int x, int y, int width, int height);
