// The picture's own Wayland surface. GTK 3 hands the window's buffer to the
// compositor only from its frame clock, and makes a new shared-memory buffer
// (new pages, faulted in, the rest of the window copied back) whenever the
// compositor still holds the last one: at 3 x most of a tick. Here the
// picture has a desynchronised subsurface over the picture area with a fixed
// pool of buffers made when the size changes, drawn and committed from the
// game's present. Nothing waits for a frame callback or a buffer: a present
// that finds every buffer held is skipped, and the next one shows the
// picture.
#include "desktop/surface_wayland.h"

#if defined(TORVALUNE_OWN_SURFACE) && defined(GDK_WINDOWING_WAYLAND)
#include <gdk/gdkwayland.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstddef>
#include <cstring>

namespace {

// Three: one on the screen, one the compositor may still read, one to draw.
constexpr int kBuffers = kOwnSurfaceBuffers;
// wl_surface.damage_buffer came with version 4 of the compositor.
constexpr uint32_t kDamageBufferVersion = 4;

struct Buffer {
    wl_buffer* buffer;
    cairo_surface_t* image;
    cairo_t* cr;
    bool held;  // attached, not yet released by the compositor
};

struct OwnSurface {
    wl_display* display;
    wl_event_queue* queue;  // ours, so that GTK's dispatch never runs our handlers
    wl_registry* registry;
    wl_compositor* compositor;
    uint32_t compositorVersion;
    wl_subcompositor* subcompositor;
    wl_shm* shm;
    wl_surface* surface;
    wl_subsurface* subsurface;
    int hole[4];  // x, y, width, height in the surface's own pixels; none when empty
    int x, y;
    bool placed;
    // The pool, as one mapping.
    void* memory;
    size_t size;
    int width, height, scale;
    Buffer buffers[kBuffers];
    int drawing;  // the buffer handed out, -1 when none
};

OwnSurface g_own = {};

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !g_own.compositor) {
        g_own.compositorVersion = version < kDamageBufferVersion ? version : kDamageBufferVersion;
        g_own.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, g_own.compositorVersion));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 &&
               !g_own.subcompositor) {
        g_own.subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !g_own.shm) {
        g_own.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->held = false; }

constexpr wl_buffer_listener kBufferListener = {OnRelease};

// The releases the compositor has sent, read without blocking. GTK reads the
// same socket in its own event source; libwayland sorts the events into
// their queues, so reading here takes nothing from it.
void ReadReleases() {
    while (wl_display_prepare_read_queue(g_own.display, g_own.queue) != 0)
        wl_display_dispatch_queue_pending(g_own.display, g_own.queue);
    pollfd fd = {wl_display_get_fd(g_own.display), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN))
        wl_display_read_events(g_own.display);
    else
        wl_display_cancel_read(g_own.display);
    wl_display_dispatch_queue_pending(g_own.display, g_own.queue);
}

// Opaque but for the hole: the compositor need not draw the window below.
void SetOpaqueRegion() {
    wl_region* opaque = wl_compositor_create_region(g_own.compositor);
    wl_region_add(opaque, 0, 0, g_own.width / g_own.scale, g_own.height / g_own.scale);
    if (g_own.hole[2] > 0 && g_own.hole[3] > 0)
        wl_region_subtract(opaque, g_own.hole[0], g_own.hole[1], g_own.hole[2], g_own.hole[3]);
    wl_surface_set_opaque_region(g_own.surface, opaque);
    wl_region_destroy(opaque);
}

void DropPool() {
    for (Buffer& b : g_own.buffers) {
        if (b.cr) cairo_destroy(b.cr);
        if (b.image) cairo_surface_destroy(b.image);
        if (b.buffer) wl_buffer_destroy(b.buffer);
        b = {};
    }
    if (g_own.memory) munmap(g_own.memory, g_own.size);
    g_own.memory = nullptr;
    g_own.size = 0;
    g_own.width = g_own.height = g_own.scale = 0;
    g_own.drawing = -1;
}

bool MakePool(int width, int height, int scale) {
    DropPool();
    // With alpha, set opaque by the paint: the picture's own conversion leaves
    // the top byte 0, and weston copies an XRGB surface's bytes as they are
    // into an output that screenshots read as ARGB (transparent there).
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const size_t one = static_cast<size_t>(stride) * height;
    const size_t size = one * kBuffers;
    const int fd = memfd_create("torvalune-picture", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* memory = ftruncate(fd, static_cast<off_t>(size)) == 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    g_own.memory = memory;
    g_own.size = size;
    wl_shm_pool* pool = wl_shm_create_pool(g_own.shm, fd, static_cast<int32_t>(size));
    close(fd);
    for (int i = 0; i < kBuffers; ++i) {
        Buffer& b = g_own.buffers[i];
        b.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(one * i), width, height,
                                             stride, WL_SHM_FORMAT_ARGB8888);
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
        b.image = cairo_image_surface_create_for_data(static_cast<unsigned char*>(memory) + one * i,
                                                      CAIRO_FORMAT_ARGB32, width, height, stride);
        cairo_surface_set_device_scale(b.image, scale, scale);
        b.cr = cairo_create(b.image);
    }
    wl_shm_pool_destroy(pool);
    for (const Buffer& b : g_own.buffers)
        if (cairo_status(b.cr) != CAIRO_STATUS_SUCCESS) {
            DropPool();
            return false;
        }
    g_own.width = width;
    g_own.height = height;
    g_own.scale = scale;
    wl_surface_set_buffer_scale(g_own.surface, scale);
    SetOpaqueRegion();
    return true;
}

void DropSurface() {
    DropPool();
    if (g_own.subsurface) wl_subsurface_destroy(g_own.subsurface);
    if (g_own.surface) wl_surface_destroy(g_own.surface);
    g_own.subsurface = nullptr;
    g_own.surface = nullptr;
    g_own.placed = false;
    for (int& v : g_own.hole) v = 0;
}

wl_surface* WindowSurface(GtkWidget* picture) {
    GtkWidget* top = gtk_widget_get_toplevel(picture);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    return window && GDK_IS_WAYLAND_WINDOW(window) ? gdk_wayland_window_get_wl_surface(window)
                                                   : nullptr;
}

bool MakeSurface(wl_surface* parent) {
    g_own.surface = wl_compositor_create_surface(g_own.compositor);
    g_own.subsurface = wl_subcompositor_get_subsurface(g_own.subcompositor, g_own.surface, parent);
    if (!g_own.surface || !g_own.subsurface) {
        DropSurface();
        return false;
    }
    wl_subsurface_set_desync(g_own.subsurface);
    // The pointer and the keys stay the window's: an empty input region.
    wl_region* none = wl_compositor_create_region(g_own.compositor);
    wl_surface_set_input_region(g_own.surface, none);
    wl_region_destroy(none);
    return true;
}

}  // namespace

bool OpenOwnSurface(GtkWidget* picture) {
    CloseOwnSurface();
    GdkDisplay* display = gtk_widget_get_display(picture);
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return false;
    wl_surface* parent = WindowSurface(picture);
    if (!parent) return false;
    if (!g_own.display) {
        g_own.display = gdk_wayland_display_get_wl_display(display);
        g_own.queue = wl_display_create_queue(g_own.display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(g_own.display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), g_own.queue);
        g_own.registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        wl_registry_add_listener(g_own.registry, &kRegistryListener, nullptr);
        wl_display_roundtrip_queue(g_own.display, g_own.queue);
    }
    if (!g_own.compositor || !g_own.subcompositor || !g_own.shm) return false;
    return MakeSurface(parent);
}

void CloseOwnSurface() {
    if (!g_own.surface) return;
    DropSurface();
    wl_display_flush(g_own.display);
}

cairo_t* OwnSurfaceBuffer(int x, int y, int width, int height, int scale, bool* moved, int* slot) {
    *moved = false;
    g_own.drawing = -1;
    if (!g_own.surface || width <= 0 || height <= 0) return nullptr;
    ReadReleases();
    if ((width != g_own.width || height != g_own.height || scale != g_own.scale) &&
        !MakePool(width, height, scale))
        return nullptr;
    if (!g_own.placed || x != g_own.x || y != g_own.y) {
        wl_subsurface_set_position(g_own.subsurface, x, y);
        g_own.x = x;
        g_own.y = y;
        g_own.placed = true;
        *moved = true;
    }
    for (int i = 0; i < kBuffers; ++i)
        if (!g_own.buffers[i].held) {
            g_own.drawing = i;
            *slot = i;
            return g_own.buffers[i].cr;
        }
    return nullptr;
}

void CommitOwnSurface(const DamagedRows* rows, int count) {
    if (g_own.drawing < 0) return;
    Buffer& b = g_own.buffers[g_own.drawing];
    g_own.drawing = -1;
    cairo_surface_flush(b.image);
    wl_surface_attach(g_own.surface, b.buffer, 0, 0);
    // Within the buffer: weston turns a larger rectangle into nothing.
    const DamagedRows whole = {0, g_own.height};
    if (!rows) {
        rows = &whole;
        count = 1;
    }
    for (int i = 0; i < count; ++i) {
        if (g_own.compositorVersion >= kDamageBufferVersion) {
            wl_surface_damage_buffer(g_own.surface, 0, rows[i].top, g_own.width, rows[i].height);
        } else {
            const int s = g_own.scale;
            wl_surface_damage(g_own.surface, 0, rows[i].top / s, g_own.width / s,
                              (rows[i].top + rows[i].height + s - 1) / s - rows[i].top / s);
        }
    }
    wl_surface_commit(g_own.surface);
    b.held = true;
    wl_display_flush(g_own.display);
}

void SetOwnSurfaceHole(int x, int y, int width, int height) {
    const int hole[4] = {x, y, width, height};
    if (!g_own.surface || std::memcmp(hole, g_own.hole, sizeof hole) == 0) return;
    std::memcpy(g_own.hole, hole, sizeof hole);
    if (g_own.width > 0) SetOpaqueRegion();
}

#else

bool OpenOwnSurface(GtkWidget*) { return false; }
void CloseOwnSurface() {}
cairo_t* OwnSurfaceBuffer(int, int, int, int, int, bool* moved, int*) {
    *moved = false;
    return nullptr;
}
void CommitOwnSurface(const DamagedRows*, int) {}
void SetOwnSurfaceHole(int, int, int, int) {}

#endif
