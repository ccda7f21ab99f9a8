// The picture the sharp scale mode is to show at WIDTH x HEIGHT, made from
// the replay tool's frame of the same tick: each pixel a block of the
// smallest whole factor at least that size, smoothed down to it with
// cairo's good filter on an image surface, which is what a Wayland
// window's paint goes through (on X11 the server may scale otherwise).
//
// usage: torvalune-sharp-reference FRAME.png WIDTH HEIGHT OUT.png
#include <cairo.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: torvalune-sharp-reference FRAME.png WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    cairo_surface_t* frame = cairo_image_surface_create_from_png(argv[1]);
    if (cairo_surface_status(frame) != CAIRO_STATUS_SUCCESS || width <= 0 || height <= 0) {
        std::fprintf(stderr, "torvalune-sharp-reference: cannot read %s\n", argv[1]);
        return 1;
    }
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    const int factor = (width + w - 1) / w;
    cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w * factor, h * factor);
    cairo_t* cr = cairo_create(big);
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);

    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cr = cairo_create(out);
    cairo_set_source_surface(cr, big, 0, 0);
    const double down = static_cast<double>(width) / (w * factor);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / down, 1 / down);
    cairo_pattern_set_matrix(cairo_get_source(cr), &m);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(out, argv[4]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    cairo_surface_destroy(big);
    cairo_surface_destroy(frame);
    if (!written) std::fprintf(stderr, "torvalune-sharp-reference: cannot write %s\n", argv[4]);
    return written ? 0 : 1;
}
