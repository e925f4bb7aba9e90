/*
 * Paints the program icon with cairo at any pixel size and hands it back as GdkPixbufs. Every
 * shape is laid out on a 64-unit grid that drawLobbexIcon scales once by size / 64, so a 16-pixel
 * icon draws at 0.25. The blue rounded square, the white globe and the orange marker are painted
 * in that order, each over the last, and lobbexIconList draws five sizes into one list.
 */
#include "lobbex/LobbexIcon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <cmath>
#include <initializer_list>

namespace {

// The drawing is laid out on a 64 x 64 grid and scaled to the size asked for.
constexpr double gridSize = 64.0;

void roundedSquare(cairo_t* cr, double x, double y, double side, double radius)
{
    const double quarter = M_PI / 2.0;
    // A new sub-path keeps cairo from joining the previous current point to the first corner arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + side - radius, y + radius, radius, -quarter, 0.0);
    cairo_arc(cr, x + side - radius, y + side - radius, radius, 0.0, quarter);
    cairo_arc(cr, x + radius, y + side - radius, radius, quarter, 2.0 * quarter);
    cairo_arc(cr, x + radius, y + radius, radius, 2.0 * quarter, 3.0 * quarter);
    cairo_close_path(cr);
}

void drawGlobe(cairo_t* cr)
{
    const double centre = 30.0;
    const double radius = 19.0;
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_set_line_width(cr, 3.0);
    cairo_arc(cr, centre, centre, radius, 0.0, 2.0 * M_PI);
    cairo_stroke(cr);

    cairo_set_line_width(cr, 2.0);
    // The meridian: the circle squeezed to 40 % of its width.
    cairo_save(cr);
    cairo_translate(cr, centre, centre);
    cairo_scale(cr, 0.4, 1.0);
    cairo_arc(cr, 0.0, 0.0, radius, 0.0, 2.0 * M_PI);
    // Restoring before the stroke keeps the 2-unit line even; stroked under the squeeze it would
    // be thinned sideways to 40 %.
    cairo_restore(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, centre, centre - radius);
    cairo_line_to(cr, centre, centre + radius);
    // The equator and two parallels at half the radius above and below it;
    // a parallel at height h spans 2 * sqrt(r^2 - h^2).
    for (double offset : {-radius / 2.0, 0.0, radius / 2.0}) {
        // For offset 9.5, sqrt(361 - 90.25) is about 16.45, so that parallel spans about 32.9
        // units.
        double halfWidth = std::sqrt(radius * radius - offset * offset);
        cairo_move_to(cr, centre - halfWidth, centre + offset);
        cairo_line_to(cr, centre + halfWidth, centre + offset);
    }
    cairo_stroke(cr);
}

void drawMarker(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.16);
    cairo_arc(cr, 47.0, 47.0, 11.0, 0.0, 2.0 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1.0, 0.62, 0.10);
    cairo_arc(cr, 47.0, 47.0, 8.0, 0.0, 2.0 * M_PI);
    cairo_fill(cr);
}

} // namespace

GdkPixbuf* drawLobbexIcon(int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size / gridSize, size / gridSize);

    roundedSquare(cr, 2.0, 2.0, 60.0, 10.0);
    cairo_set_source_rgb(cr, 0.11, 0.37, 0.66);
    cairo_fill(cr);
    drawGlobe(cr);
    drawMarker(cr);

    cairo_destroy(cr);
    // The context is destroyed and the surface flushed before its pixels are copied into the
    // pixbuf.
    cairo_surface_flush(surface);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
    cairo_surface_destroy(surface);
    return pixbuf;
}

GList* lobbexIconList()
{
    GList* list = nullptr;
    for (int size : {16, 24, 32, 48, 64})
        list = g_list_append(list, drawLobbexIcon(size));
    return list;
}
