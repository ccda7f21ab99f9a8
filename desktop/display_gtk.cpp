// The display on the desktop: the 8-bit back buffer converted through the
// palette into an RGB image, shown by the picture area's draw handler, in
// the window or scaled up in full screen.
#include <cairo.h>

#include <cstdint>

#include "desktop/window_gtk.h"
#include "game/world.h"
#include "platform/display.h"
#include "video/present.h"
#include "video/video.h"

uint8_t g_bWindowed = 1;

namespace {

// The display object: exists between a started InitVideo and ReleaseVideo.
bool g_bDisplayUp = false;
// The shown image (the primary), 640 x 480 RGB24.
cairo_surface_t* g_pPrimary = nullptr;
// The picture version the shown image holds; the loop's present after the
// pause shows the same back buffer again and need not convert it twice.
uint64_t g_shownVersion = 0;
bool g_bShownCurrent = false;

uint8_t g_bMenuVisible = 0;
int32_t g_cursorCount = 0;
GtkWidget* g_hMenu = nullptr;

void HideCursorRequest() {
    while (g_cursorCount >= 0) {
        ShowCursor(false);
        --g_cursorCount;
    }
}

void ShowCursorRequest() {
    while (g_cursorCount < 0) {
        ShowCursor(true);
        ++g_cursorCount;
    }
}

void ConvertBackBuffer() {
    cairo_surface_flush(g_pPrimary);
    IndexedToRgb32(g_backBuffer, kScreenW, kScreenW, kScreenH, g_palette,
                   cairo_image_surface_get_data(g_pPrimary),
                   cairo_image_surface_get_stride(g_pPrimary));
    cairo_surface_mark_dirty(g_pPrimary);
    g_shownVersion = g_pictureVersion;
    g_bShownCurrent = true;
}

}  // namespace

bool InitVideo() {
    g_hMenu = GetMenu();
    if (!PictureWidget()) return false;
    g_bDisplayUp = true;
    g_pPrimary = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenW, kScreenH);
    g_bShownCurrent = false;
    if (cairo_surface_status(g_pPrimary) != CAIRO_STATUS_SUCCESS) return false;
    return CreateVideoSurfaces();
}

void ReleaseVideo() {
    ReleaseVideoSurfaces();
    if (g_pPrimary) cairo_surface_destroy(g_pPrimary);
    g_pPrimary = nullptr;
    g_bDisplayUp = false;
}

void PresentFrame() {
    if (!g_bDisplayUp || !g_pPrimary || !g_bBackBufferReady) return;
    GtkWidget* picture = PictureWidget();
    if (!picture) return;
    if (!g_bShownCurrent || g_shownVersion != g_pictureVersion) ConvertBackBuffer();
    // Full screen: a menu bar that is attached but not shown is covered by
    // the picture, as if the frame were copied over it.
    if (!g_bWindowed)
        if (GtkWidget* menu = GetMenu()) gtk_widget_set_opacity(menu, g_bMenuVisible ? 1.0 : 0.0);
    gtk_widget_queue_draw(picture);
}

bool ToggleScreenMode() {
    if (!g_bDisplayUp) return false;
    if (g_bWindowed) {
        HideCursorRequest();
        if (!SetWindowFullScreen(true)) return false;
        g_bWindowed = 0;
    } else {
        ShowCursorRequest();
        if (!SetWindowFullScreen(false)) return false;
        g_bWindowed = 1;
    }
    ReleaseVideo();
    InitVideo();
    return true;
}

void AutoHideMenu(int mouseY) {
    if (g_bWindowed) return;
    const uint16_t y = static_cast<uint16_t>(mouseY);
    if (!g_bMenuVisible && y < 100) {
        ShowCursorRequest();
        g_bMenuVisible = 1;
        SetMenu(g_hMenu);
    } else if (g_bMenuVisible && y > 200) {
        HideCursorRequest();
        g_bMenuVisible = 0;
        SetMenu(nullptr);
    }
}

PicturePlacement PlacePicture(int width, int height, int scaleFactor) {
    if (scaleFactor < 1) scaleFactor = 1;
    const int deviceW = width * scaleFactor;
    const int deviceH = height * scaleFactor;
    int factor = deviceW / kScreenW < deviceH / kScreenH ? deviceW / kScreenW : deviceH / kScreenH;
    if (factor < 1) factor = 1;
    // Whole device pixels for the offsets too, so no column is smeared.
    const int left = (deviceW - kScreenW * factor) / 2;
    const int top = (deviceH - kScreenH * factor) / 2;
    return {static_cast<double>(left) / scaleFactor, static_cast<double>(top) / scaleFactor,
            static_cast<double>(factor) / scaleFactor};
}

gboolean DrawPicture(GtkWidget* widget, cairo_t* cr, gpointer) {
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    const PicturePlacement p = PlacePicture(width, height, gtk_widget_get_scale_factor(widget));
    // Black only around the picture: under it, it would be painted over at once.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    if (g_pPrimary) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, p.x, p.y, kScreenW * p.scale, kScreenH * p.scale);
    }
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (!g_pPrimary) return TRUE;
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    cairo_scale(cr, p.scale, p.scale);
    cairo_set_source_surface(cr, g_pPrimary, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, kScreenW, kScreenH);
    cairo_fill(cr);
    cairo_restore(cr);
    DrawShellOverlay(cr, p.x, p.y, p.scale);
    return TRUE;
}

int PictureRowAt(double widgetY) {
    GtkWidget* picture = PictureWidget();
    if (!picture) return 0;
    const PicturePlacement p = PlacePicture(gtk_widget_get_allocated_width(picture),
                                            gtk_widget_get_allocated_height(picture),
                                            gtk_widget_get_scale_factor(picture));
    const double row = (widgetY - p.y) / p.scale;
    return row < 0 ? 0 : static_cast<int>(row);
}
