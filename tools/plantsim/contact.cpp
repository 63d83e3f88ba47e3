/*
 * Draws a series of images with cairo into a grid of equal cells, each with a label below, and
 * saves the result as a PNG. WriteContactSheet first derives one scale and one cell size from the
 * largest image, then paints the cells row by row, turning each image into a temporary cairo
 * surface with ToSurface. The cairo objects are held by unique_ptr with deleters, so each early
 * return releases them.
 */
#include "tools/plantsim/contact.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// ARGB32 premultiplied: opaque pixels as they are, black transparent.
Surface ToSurface(const SoftImage& img) {
    // Cairo returns a surface object even on failure, so the status has to be checked rather than
    // the pointer. Failure reaches the caller as a null Surface.
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Cairo asks for a flush before its pixel memory is touched directly and for mark_dirty
    // afterwards, so that it does not draw from stale contents.
    cairo_surface_flush(s.get());
    uint8_t* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < img.height; ++y) {
        // Rows are stepped by cairo's stride in bytes, which may be larger than width * 4.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < img.width; ++x) {
            const uint32_t px = img.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                                           static_cast<std::size_t>(x)] & 0xFFFFFF;
            // The top byte of the source pixel was masked off and alpha is set here. As alpha is
            // either 0 or 255, the colours need no multiplying to be premultiplied.
            row[x] = px == 0 ? 0u : 0xFF000000u | px;
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

bool HasImage(const ContactCell& c) { return c.image && c.image->width > 0 && c.image->height > 0; }

}  // namespace

bool WriteContactSheet(const std::vector<ContactCell>& cells, const ContactSheetOptions& options,
                       const std::string& path, std::string& error) {
    // Returning here also guarantees at least one cell, which keeps the column count below from
    // being zero in the division.
    if (cells.empty()) {
        error = "no frames for the contact sheet";
        return false;
    }
    // Cells as large as the largest frame, shrunk so that the sheet stays
    // readable.
    int32_t maxW = 1, maxH = 1;
    for (const auto& c : cells) {
        if (!HasImage(c)) continue;
        if (c.image->width > maxW) maxW = c.image->width;
        if (c.image->height > maxH) maxH = c.image->height;
    }
    const double cellMax = options.cellMax > 16 ? options.cellMax : 16;
    // One factor serves all frames, which keeps their relative sizes, and it never enlarges. A
    // largest frame of 480 x 320 with cellMax 240 gives 0.5, hence cells of 248 x 168 including a
    // 4-pixel margin on each side.
    double shrink = cellMax / static_cast<double>(maxW > maxH ? maxW : maxH);
    if (shrink > 1.0) shrink = 1.0;
    int cellW = static_cast<int>(std::ceil(maxW * shrink)) + 8;
    if (cellW < 140) cellW = 140;  // room for the longest age text
    const int cellH = static_cast<int>(std::ceil(maxH * shrink)) + 8;
    const int label = 18;
    const int titleH = options.title.empty() ? 0 : 26;
    const int n = static_cast<int>(cells.size());
    // Ten cells without a given column count make ceil(sqrt(10)) = 4 columns and (10 + 3) / 4 = 3
    // rows.
    int columns = options.columns > 0 ? options.columns : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    if (columns > n) columns = n;
    const int rows = (n + columns - 1) / columns;

    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns * cellW, titleH + rows * (cellH + label)));
    if (cairo_surface_status(sheet.get()) != CAIRO_STATUS_SUCCESS) {
        error = "the contact sheet is too large";
        return false;
    }
    Context cr(cairo_create(sheet.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    if (titleH > 0) {
        cairo_set_font_size(cr.get(), 14);
        cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.1);
        cairo_move_to(cr.get(), 8, 18);
        cairo_show_text(cr.get(), options.title.c_str());
    }
    cairo_set_font_size(cr.get(), 11);
    for (int i = 0; i < n; ++i) {
        const ContactCell& c = cells[static_cast<std::size_t>(i)];
        // The row pitch includes the label strip: with 4 columns, cell 5 lands in column 1 of row
        // 1.
        const int cx = (i % columns) * cellW, cy = titleH + (i / columns) * (cellH + label);
        if (HasImage(c)) {
            Surface s = ToSurface(*c.image);
            if (!s) {
                error = "cannot draw a frame of the contact sheet";
                return false;
            }
            // A cell without an image skips this block but still gets its label.
            const double w = c.image->width * shrink, h = c.image->height * shrink;
            cairo_save(cr.get());
            // Bottom-centred in the cell, as plants stand.
            cairo_translate(cr.get(), cx + (cellW - w) / 2.0, cy + cellH - 4 - h);
            // Scaling comes after the translation, so the offset stays in sheet pixels. The save
            // and restore around both keep the next cell and the label unscaled.
            cairo_scale(cr.get(), shrink, shrink);
            cairo_set_source_surface(cr.get(), s.get(), 0, 0);
            // The filter belongs to the source pattern, which is new for each image, so it must be
            // set after the source.
            cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
            cairo_paint(cr.get());
            cairo_restore(cr.get());
        }
        cairo_set_source_rgb(cr.get(), 0.2, 0.2, 0.2);
        cairo_text_extents_t ext;
        cairo_text_extents(cr.get(), c.label.c_str(), &ext);
        // Subtracting x_bearing centres the visible ink rather than the text origin. The baseline
        // lies 13 pixels into the 18-pixel label strip.
        cairo_move_to(cr.get(), cx + (cellW - ext.width) / 2.0 - ext.x_bearing, cy + cellH + 13);
        cairo_show_text(cr.get(), c.label.c_str());
    }
    // The drawing context is released before the sheet is written; the surface lives on through
    // its own pointer.
    cr.reset();
    if (cairo_surface_write_to_png(sheet.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}
