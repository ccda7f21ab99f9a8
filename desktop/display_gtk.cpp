// The display on the desktop: the 8-bit back buffer converted through the
// palette, and scaled up by the whole factor it is shown at, into an RGB
// image that the picture area's draw handler copies into the window.
#include <cairo.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdint>
#include <cstring>

#include "desktop/e2e_names.h"
#include "desktop/frame_probe.h"
#include "desktop/settings.h"
#include "desktop/surface_wayland.h"
#include "desktop/window_gtk.h"
#include "platform/display.h"
#include "video/present.h"
#include "video/video.h"
#include "world/state_hash.h"
#include "world/world.h"

uint8_t g_bWindowed = 1;

namespace {

// The display object: exists between a started InitVideo and ReleaseVideo.
bool g_bDisplayUp = false;
// The shown image (the primary): the picture at the whole factor it is shown
// at, in device pixels, RGB24, so that painting it is a plain copy.
cairo_surface_t* g_pPrimary = nullptr;
int g_primaryFactor = 0;
int g_primaryDeviceScale = 0;
// The picture version the shown image holds, converted only when a paint
// needs it; and the version last painted, so that a present of a picture
// already on the screen paints nothing.
uint64_t g_convertedVersion = 0;
bool g_bConverted = false;
uint64_t g_paintedVersion = 0;
bool g_bPainted = false;
// The back buffer and the palette as the shown image last received them.
uint8_t g_shownIndices[kScreenW * kScreenH];
PaletteEntry g_shownPalette[256];

// Set while a watched recording runs unseen to its game.
bool g_bPresentHeld = false;

// How a picture reaches the screen, by the backend GTK opened. On X11 the
// picture area is a native window of its own, painted unbuffered during the
// present. GTK's Wayland backend shows nothing drawn into a native child
// window, and hands a buffer to the compositor only from its frame clock: on
// Wayland the picture has a surface of its own (desktop/surface_wayland.cpp),
// drawn and committed during the present; where the compositor lacks what
// that needs, the picture is drawn, buffered, when the frame clock paints.
enum class PresentPath : uint8_t { DirectX11, OwnSurface, FrameClock };
PresentPath g_presentPath = PresentPath::FrameClock;
// The version the own surface last received; cleared when GTK paints the
// picture area, which means that something over the picture changed.
uint64_t g_committedVersion = 0;
bool g_bCommitted = false;
// A picture as the compositor (the last commit) or a buffer of the own
// surface holds it, so that only the rows that changed since are damaged
// or drawn again: most of a frame is the one before, and at 3x copying and
// composing all of it is most of the work.
struct CommitLayout {
    int width, height, scale, x, y;
    PicturePlacement placement;
    GdkRectangle hole;
};
struct HeldPicture {
    bool plain;  // the whole-factor copy with no overlay, laid out so
    CommitLayout layout;
    PaletteEntry palette[256];
    uint8_t indices[kScreenW * kScreenH];
};
HeldPicture g_committed;
HeldPicture g_buffered[kOwnSurfaceBuffers];
// More bands than this are damaged as one from the first to the last.
constexpr int kMaxDamagedBands = 8;

// A mode switch makes the back buffer anew, black until the game next draws;
// until then the picture shown before the switch stays (a paused game would
// otherwise show black under its overlay). The version the switch left.
bool g_bKeepShown = false;
uint64_t g_keptVersion = 0;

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

void DropPrimary() {
    if (g_pPrimary) cairo_surface_destroy(g_pPrimary);
    g_pPrimary = nullptr;
    g_primaryFactor = 0;
    g_bConverted = false;
}

// The shown image for a picture factor x its size in device pixels, made
// again only when the factor or the screen's scale changes. Made like the
// window's own surfaces (on X11 in memory shared with the server), so that
// painting it is one copy there.
bool EnsurePrimary(int factor, int deviceScale) {
    if (g_pPrimary && g_primaryFactor == factor && g_primaryDeviceScale == deviceScale) return true;
    DropPrimary();
    GtkWidget* picture = PictureWidget();
    GdkWindow* window = picture ? gtk_widget_get_window(picture) : nullptr;
    const int w = kScreenW * factor, h = kScreenH * factor;
    g_pPrimary = window ? gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, w, h,
                                                                  deviceScale)
                        : cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (!g_pPrimary || cairo_surface_status(g_pPrimary) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(g_pPrimary) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(g_pPrimary) != CAIRO_FORMAT_RGB24) {
        DropPrimary();
        return false;
    }
    cairo_surface_set_device_scale(g_pPrimary, deviceScale, deviceScale);
    g_primaryFactor = factor;
    g_primaryDeviceScale = deviceScale;
    return true;
}

void ConvertBackBuffer() {
    // No cairo_surface_flush: nothing draws on the image with cairo, and on
    // X11 it would wait for a round trip to the server to be sure that the
    // copy of the last picture, sent a tick ago, is done (costing more than
    // the conversion itself).
    uint8_t* image = cairo_image_surface_get_data(g_pPrimary);
    const int stride = cairo_image_surface_get_stride(g_pPrimary);
    if (g_bKeepShown && g_keptVersion != g_pictureVersion) g_bKeepShown = false;
    if (g_bKeepShown) {
        // The picture of before the switch, at the new factor.
        IndexedToRgb32Scaled(ChosenConvertForm(), g_shownIndices, kScreenW, kScreenW, kScreenH,
                             g_shownPalette, g_primaryFactor, image, stride);
        cairo_surface_mark_dirty(g_pPrimary);
        g_convertedVersion = g_pictureVersion;
        g_bConverted = true;
        ProbeAt(ProbePoint::Converted, g_primaryFactor);
        return;
    }
    // Most of a frame is the one before: with the same palette, only what
    // changed since the image was last converted is converted again.
    if (g_bConverted && std::memcmp(g_shownPalette, g_palette, sizeof g_palette) == 0) {
        IndexedToRgb32Changes(ChosenConvertForm(), g_backBuffer, g_shownIndices, kScreenW, kScreenW,
                              kScreenH, g_palette, g_primaryFactor, image, stride);
    } else {
        IndexedToRgb32Scaled(ChosenConvertForm(), g_backBuffer, kScreenW, kScreenW, kScreenH,
                             g_palette, g_primaryFactor, image, stride);
        std::memcpy(g_shownIndices, g_backBuffer, sizeof g_shownIndices);
        std::memcpy(g_shownPalette, g_palette, sizeof g_shownPalette);
    }
    cairo_surface_mark_dirty(g_pPrimary);
    g_convertedVersion = g_pictureVersion;
    g_bConverted = true;
    ProbeAt(ProbePoint::Converted, g_primaryFactor);
}

bool PaintPicture(GtkWidget* widget, cairo_t* cr);

// How the picture area shows the picture: where, its width in device
// pixels, and the whole factor of it the shown image is made at (at least
// that size, then smoothed down to it).
struct ShownSize {
    PicturePlacement placement;
    int width;
    int factor;
};

ShownSize SizeShown(int width, int height, int deviceScale) {
    const PicturePlacement p = ShownPlacement(width, height, deviceScale);
    const int shownWidth = static_cast<int>(kScreenW * p.scale * deviceScale + 0.5);
    return {p, shownWidth, (shownWidth + kScreenW - 1) / kScreenW};
}

// The shown image made at that factor and brought up to the picture now;
// false when there is none to show.
bool PrepareShownImage(const ShownSize& shown, int deviceScale) {
    if (!g_bDisplayUp || !g_bBackBufferReady || !EnsurePrimary(shown.factor, deviceScale))
        return false;
    if (!g_bConverted || g_convertedVersion != g_pictureVersion) ConvertBackBuffer();
    return true;
}

bool SameLayout(const CommitLayout& a, const CommitLayout& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.x == b.x &&
           a.y == b.y && a.placement.x == b.placement.x && a.placement.y == b.placement.y &&
           a.placement.scale == b.placement.scale && a.hole.x == b.hole.x && a.hole.y == b.hole.y &&
           a.hole.width == b.hole.width && a.hole.height == b.hole.height;
}

// The bands of buffer rows where `held` differs from the picture now (the
// shown indices through the shown palette), `held` brought up to it; -1 when
// all of it is to be taken as changed.
int ChangedBands(HeldPicture& held, const CommitLayout& layout, bool plain, DamagedRows* bands) {
    const bool same = plain && held.plain && SameLayout(layout, held.layout) &&
                      std::memcmp(held.palette, g_shownPalette, sizeof g_shownPalette) == 0;
    held.layout = layout;
    held.plain = plain;
    if (!same) {
        std::memcpy(held.palette, g_shownPalette, sizeof g_shownPalette);
        std::memcpy(held.indices, g_shownIndices, sizeof g_shownIndices);
        return -1;
    }
    const int factor = static_cast<int>(layout.placement.scale * layout.scale + 0.5);
    const int top = static_cast<int>(layout.placement.y * layout.scale + 0.5);
    const auto differs = [&held](int row) {
        const size_t at = static_cast<size_t>(row) * kScreenW;
        return std::memcmp(held.indices + at, g_shownIndices + at, kScreenW) != 0;
    };
    int count = 0;
    for (int row = 0; row < kScreenH;) {
        if (!differs(row)) {
            ++row;
            continue;
        }
        int end = row + 1;
        while (end < kScreenH && differs(end)) ++end;
        const size_t at = static_cast<size_t>(row) * kScreenW;
        std::memcpy(held.indices + at, g_shownIndices + at, size_t(end - row) * kScreenW);
        const DamagedRows band = {top + row * factor, (end - row) * factor};
        if (count < kMaxDamagedBands)
            bands[count++] = band;
        else
            bands[count - 1].height = band.top + band.height - bands[count - 1].top;
        row = end;
    }
    return count;
}

// Full screen: the menu bar shown lies over the picture's top rows, drawn by
// GTK in the window below the own surface, which leaves a hole for it.
GdkRectangle MenuBarHole(GtkWidget* picture) {
    GdkRectangle hole = {0, 0, 0, 0};
    GtkWidget* menu = g_bWindowed || !g_bMenuVisible ? nullptr : GetMenu();
    if (menu && gtk_widget_get_mapped(menu) &&
        gtk_widget_translate_coordinates(menu, picture, 0, 0, &hole.x, &hole.y)) {
        hole.width = gtk_widget_get_allocated_width(menu);
        hole.height = gtk_widget_get_allocated_height(menu);
    }
    return hole;
}

// The picture drawn into a free buffer of the own surface, the size of the
// picture area in device pixels, and committed.
void CommitPicture(GtkWidget* picture) {
    if (g_bCommitted && g_committedVersion == g_pictureVersion) return;
    const int scale = gtk_widget_get_scale_factor(picture);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(picture, gtk_widget_get_toplevel(picture), 0, 0, &x, &y);
    const int width = gtk_widget_get_allocated_width(picture);
    const int height = gtk_widget_get_allocated_height(picture);
    bool moved = false;
    int slot = 0;
    cairo_t* cr = OwnSurfaceBuffer(x, y, width * scale, height * scale, scale, &moved, &slot);
    // The new place takes effect with the window's next commit.
    if (moved) gtk_widget_queue_draw(picture);
    if (!cr) {
        ProbeAt(ProbePoint::PresentSkipped);
        return;
    }
    ProbeAt(ProbePoint::PaintBegin);
    const ShownSize size = SizeShown(width, height, scale);
    const bool ready = PrepareShownImage(size, scale);
    const CommitLayout layout = {width, height, scale, x, y, size.placement, MenuBarHole(picture)};
    const bool plain = ready && size.width == kScreenW * size.factor && !ShellOverlayShown();
    // The buffer drawn again only where it is behind.
    DamagedRows bands[kMaxDamagedBands];
    const int stale = ChangedBands(g_buffered[slot], layout, plain, bands);
    cairo_save(cr);
    if (stale >= 0) {
        for (int i = 0; i < stale; ++i)
            cairo_rectangle(cr, 0, double(bands[i].top) / scale, width,
                            double(bands[i].height) / scale);
        cairo_clip(cr);
    }
    const bool shown = PaintPicture(picture, cr);
    const GdkRectangle& hole = layout.hole;
    if (hole.width > 0 && hole.height > 0) {
        cairo_rectangle(cr, hole.x, hole.y, hole.width, hole.height);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    SetOwnSurfaceHole(hole.x, hole.y, hole.width, hole.height);
    const int changed = ChangedBands(g_committed, layout, plain, bands);
    CommitOwnSurface(changed < 0 ? nullptr : bands, changed);
    g_committedVersion = g_convertedVersion;
    g_bCommitted = shown;
    ProbeAt(ProbePoint::PaintEnd);
}

void ShowFrame() {
    if (!g_bDisplayUp || !g_pPrimary || !g_bBackBufferReady || g_bPresentHeld) return;
    GtkWidget* picture = PictureWidget();
    if (!picture) return;
    // Full screen: a menu bar that is attached but not shown is covered by
    // the picture, as if the frame were copied over it.
    if (!g_bWindowed)
        if (GtkWidget* menu = GetMenu()) gtk_widget_set_opacity(menu, g_bMenuVisible ? 1.0 : 0.0);
    if (g_presentPath == PresentPath::OwnSurface) {
        CommitPicture(picture);
        return;
    }
    // The picture on the screen already: the loop's present after the pause,
    // and every present while the game does not tick.
    if (g_bPainted && g_paintedVersion == g_pictureVersion) return;
    gtk_widget_queue_draw(picture);
    // The frame clock paints on a later pass of the loop, as soon as the
    // compositor has taken the last frame; nothing here waits for it.
    if (g_presentPath != PresentPath::DirectX11) return;
    // Painted now, before the pause, rather than whenever the frame clock
    // next gets round to it (which skips a third of the ticks), and sent to
    // the window system at once.
    if (GdkWindow* window = gtk_widget_get_window(picture)) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(window, FALSE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gdk_display_flush(gdk_window_get_display(window));
    }
}

// The sharp fit: the largest 4:3 size in whole device pixels that fits,
// centred on whole device pixels.
PicturePlacement SharpPlacement(int width, int height, int deviceScale) {
    const int w = width * deviceScale, h = height * deviceScale;
    const int unit = w / 4 < h / 3 ? w / 4 : h / 3;
    const int fitted = unit * 4 < kScreenW ? kScreenW : unit * 4;
    const double d = deviceScale;
    return {static_cast<double>((w - fitted) / 2) / d,
            static_cast<double>((h - fitted * 3 / 4) / 2) / d,
            static_cast<double>(fitted) / kScreenW / d};
}

// False when there was no picture to show, only black.
bool PaintPicture(GtkWidget* widget, cairo_t* cr) {
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    const int deviceScale = gtk_widget_get_scale_factor(widget);
    const ShownSize size = SizeShown(width, height, deviceScale);
    const PicturePlacement& p = size.placement;
    const int factor = size.factor;
    const bool shown = PrepareShownImage(size, deviceScale);
    // Black only around the picture: under it, it would be painted over at once.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    if (shown) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, p.x, p.y, kScreenW * p.scale, kScreenH * p.scale);
    }
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (!shown) return false;
    if (size.width == kScreenW * factor) {
        // Already at the size it is shown at, on whole device pixels: a copy.
        cairo_set_source_surface(cr, g_pPrimary, p.x, p.y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    } else {
        const double down = p.scale * deviceScale / factor;
        cairo_set_source_surface(cr, g_pPrimary, 0, 0);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1 / down, 1 / down);
        cairo_matrix_translate(&m, -p.x, -p.y);
        cairo_pattern_set_matrix(cairo_get_source(cr), &m);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    }
    cairo_rectangle(cr, p.x, p.y, kScreenW * p.scale, kScreenH * p.scale);
    cairo_fill(cr);
    DrawShellOverlay(cr, p.x, p.y, p.scale);
    return true;
}

}  // namespace

bool g_bFrameClockPaints = false;  // kept for the tests (desktop/e2e_names.h)

bool InitVideo() {
    g_hMenu = GetMenu();
    if (!PictureWidget()) return false;
    g_bDisplayUp = true;
    g_bPainted = false;
    g_bCommitted = false;
    g_committed.plain = false;
    for (HeldPicture& held : g_buffered) held.plain = false;
    g_presentPath = PresentPath::FrameClock;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(PictureWidget())))
        g_presentPath = PresentPath::DirectX11;
#endif
    // TORVALUNE_GTK_PAINT (any value): the frame clock's paint on any
    // compositor, as one without subsurfaces gets it; to test that path, or
    // to rule the own surface out when a picture looks wrong.
    if (g_presentPath == PresentPath::FrameClock && !g_getenv("TORVALUNE_GTK_PAINT") &&
        OpenOwnSurface(PictureWidget()))
        g_presentPath = PresentPath::OwnSurface;
    g_bFrameClockPaints = g_presentPath == PresentPath::FrameClock;
    // On X11 the picture area as a window of its own that is painted
    // directly: the picture and the black around it never overlap, so GTK's
    // off-screen copy of every paint would only double the window system's
    // work (half the server's time per frame).
    GdkWindow* window = gtk_widget_get_window(PictureWidget());
    if (window && g_presentPath == PresentPath::DirectX11) {
        gdk_window_ensure_native(window);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_widget_set_double_buffered(PictureWidget(), FALSE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (!EnsurePrimary(1, 1)) return false;
    return CreateVideoSurfaces();
}

void ReleaseVideo() {
    ReleaseVideoSurfaces();
    CloseOwnSurface();
    DropPrimary();
    g_bDisplayUp = false;
}

void PresentFrame() {
    ProbeAt(ProbePoint::PresentBegin);
    ShowFrame();
    ProbeAt(ProbePoint::PresentEnd);
}

void HoldPresent(bool hold) { g_bPresentHeld = hold; }

uint32_t PresentedPictureHash() {
    if (!g_pPrimary) return 0;
    if (!g_bConverted || g_convertedVersion != g_pictureVersion) ConvertBackBuffer();
    cairo_surface_flush(g_pPrimary);
    const uint8_t* data = cairo_image_surface_get_data(g_pPrimary);
    const int stride = cairo_image_surface_get_stride(g_pPrimary);
    const int f = g_primaryFactor;
    // One pixel of each f x f block: the picture at its own size.
    uint32_t crc = 0;
    uint8_t row[kScreenW * 3];
    for (int y = 0; y < kScreenH; ++y) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + y * f * stride);
        for (int x = 0; x < kScreenW; ++x) {
            const uint32_t p = pixels[x * f];
            row[3 * x] = static_cast<uint8_t>(p >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p);
        }
        crc = Crc32(crc, row, sizeof row);
    }
    return crc;
}

bool ToggleScreenMode() {
    if (!g_bDisplayUp) return false;
    const bool shown = g_bConverted;
    if (g_bWindowed) {
        HideCursorRequest();
        if (!SetWindowFullScreen(true)) return false;
        g_bWindowed = 0;
    } else {
        ShowCursorRequest();
        if (!SetWindowFullScreen(false)) return false;
        g_bWindowed = 1;
        // The window comes back with its menu bar, whatever the full
        // screen's auto-hide last did.
        g_bMenuVisible = 0;
    }
    ReleaseVideo();
    InitVideo();
    g_bKeepShown = shown;
    g_keptVersion = g_pictureVersion;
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

gboolean DrawPicture(GtkWidget* widget, cairo_t* cr, gpointer) {
    // Below the own surface GTK paints the same picture, seen only before the
    // surface is up; its paint tells that the area changed (its size, the
    // pause's overlay, the full-screen menu bar), so the surface is drawn again.
    const bool below = g_presentPath == PresentPath::OwnSurface;
    if (below) g_bCommitted = false;
    if (!below) ProbeAt(ProbePoint::PaintBegin);
    if (PaintPicture(widget, cr)) {
        g_paintedVersion = g_convertedVersion;
        g_bPainted = true;
    }
    if (!below) ProbeAt(ProbePoint::PaintEnd);
    return TRUE;
}

bool PaintsAtFrameClock() { return g_presentPath == PresentPath::FrameClock; }

PicturePlacement ShownPlacement(int width, int height, int deviceScale) {
    return g_settings.scaleMode == ScaleMode::Sharp ? SharpPlacement(width, height, deviceScale)
                                                    : PlacePicture(width, height, deviceScale);
}

int PictureRowAt(double widgetY) {
    GtkWidget* picture = PictureWidget();
    if (!picture) return 0;
    const PicturePlacement p = ShownPlacement(gtk_widget_get_allocated_width(picture),
                                              gtk_widget_get_allocated_height(picture),
                                              gtk_widget_get_scale_factor(picture));
    const double row = (widgetY - p.y) / p.scale;
    return row < 0 ? 0 : static_cast<int>(row);
}
