// The PDF printer's drawing module (scholarkeep-pdf.so): cairo makes the file, pango lays
// out each line in the printer's monospaced font at exactly ten characters an inch.

#include "printing/pdf/pdf_drawing.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "printing/pdf/pdf_printer.h"

namespace {

// The free function is a template argument, so the deleter itself holds no state and each pointer
// type below names its own release call.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
// Gives g_object_unref the plain void(void*) shape that Freer takes; a PangoLayout* converts to
// void* when LayoutPtr calls it.
void unrefObject(void* object) {
    g_object_unref(object);
}
using SurfacePtr = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;
using LayoutPtr = std::unique_ptr<PangoLayout, Freer<void, unrefObject>>;

// A layout in the printer's font, sized so that ten characters are `tenWidth` points wide.
LayoutPtr printerLayout(cairo_t* cr, double tenWidth) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics, so that the pitch is the one asked for and not rounded to pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    PangoContext* context = pango_layout_get_context(layout.get());
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // A PDF's unit is the point: glyph positions rounded to whole units would make the pitch
    // 7 points instead of 7.2.
    pango_context_set_round_glyph_positions(context, FALSE);
    // The layout keeps what it worked out from its context, so it must be told after the options
    // change, or it could measure with the old ones.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* font = pango_font_description_from_string(sk::pdfPrinterFont);
    // The font is measured once at a trial size and scaled in proportion. If ten zeros came out
    // 72.25 points wide at size 12 and 72 were wanted, the final size would be 12 * 72 / 72.25,
    // about 11.96.
    const double trialSize = 12;
    pango_font_description_set_absolute_size(font, trialSize * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_text(layout.get(), "0000000000", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double tenWide = static_cast<double>(logical.width) / PANGO_SCALE;
    // A width of 0 would divide by zero; the trial size then stays.
    if (tenWide > 0)
        pango_font_description_set_absolute_size(font,
                                                 trialSize * (tenWidth / tenWide) * PANGO_SCALE);
    // Pango copies the description it is given, so the scaled size counts only once it is set
    // again, and the local one can be freed after.
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    return layout;
}

}  // namespace

// Members are destroyed in reverse order: layout, context, then surface. Destroying a surface that
// was not finished can still call writeOut, which needs fd and writeError, so these two stand
// before it.
struct SkPdfDocument {
    int fd;
    // The errno of the write that failed, kept here because cairo's status says only that writing
    // failed.
    int writeError = 0;
    SurfacePtr surface;
    CairoPtr cr;
    LayoutPtr layout;
    // The cell width that layout and glyphHeight were made for; page() makes both anew when
    // another is asked for.
    double layoutCellWidth = 0;
    double glyphHeight = 0;
};

namespace {

// Cairo's stream callback. One write may take only part of the data: of 4096 bytes with 1000
// taken, the loop goes on with the other 3096. An interrupted write is tried again, and a write of
// 0 bytes counts as EIO so that the loop cannot spin.
cairo_status_t writeOut(void* closure, const unsigned char* data, unsigned int length) {
    auto* document = static_cast<SkPdfDocument*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(document->fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            document->writeError = n < 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// The surface keeps the document's address for writeOut, so the document must stay at that address
// as long as the surface lives. The caller owns the result and gives it back through close().
// Cairo reports a failed creation by status, not by a null pointer, so error() has to be asked
// after this.
SkPdfDocument* begin(int fd, double width, double height, const char* title, const char* creator,
                     const char* createDate) {
    auto document = std::make_unique<SkPdfDocument>();
    document->fd = fd;
    document->surface.reset(
        cairo_pdf_surface_create_for_stream(&writeOut, document.get(), width, height));
    cairo_pdf_surface_set_metadata(document->surface.get(), CAIRO_PDF_METADATA_TITLE, title);
    cairo_pdf_surface_set_metadata(document->surface.get(), CAIRO_PDF_METADATA_CREATOR, creator);
    if (*createDate)
        cairo_pdf_surface_set_metadata(document->surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                       createDate);
    document->cr.reset(cairo_create(document->surface.get()));
    return document.release();
}

void page(SkPdfDocument* document, const char* const* lines, const std::size_t* lengths, int count,
          double left, double top, double lineHeight, double cellWidth) {
    cairo_t* cr = document->cr.get();
    // The layout needs a context, so it is made at the first sheet and then reused while the cell
    // width stays the same.
    if (!document->layout || document->layoutCellWidth != cellWidth) {
        document->layout = printerLayout(cr, 10 * cellWidth);
        document->layoutCellWidth = cellWidth;
        pango_layout_set_text(document->layout.get(), "0", -1);
        PangoRectangle logical;
        pango_layout_get_extents(document->layout.get(), nullptr, &logical);
        document->glyphHeight = static_cast<double>(logical.height) / PANGO_SCALE;
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        const std::string_view line(lines[i], lengths[i]);
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;
        pango_layout_set_text(document->layout.get(), line.data(), static_cast<int>(line.size()));
        // The glyphs' height stands in the middle of the line's height; the frame characters
        // fill it and join the lines above and below.
        cairo_move_to(cr, left, top + i * lineHeight + (lineHeight - document->glyphHeight) / 2);
        pango_cairo_show_layout(cr, document->layout.get());
    }
    cairo_show_page(cr);
}

void blankPage(SkPdfDocument* document) {
    cairo_show_page(document->cr.get());
}

// Cairo writes the remaining bytes through writeOut during this call, so fd must still be open and
// error() is worth asking only afterwards. The surface stays for that question; the context is
// gone, so no sheet can follow.
void finish(SkPdfDocument* document) {
    document->layout.reset();
    document->cr.reset();
    cairo_surface_finish(document->surface.get());
}

// The write error comes first because a failed write also puts the surface in an error state, and
// -1 would hide the errno. After finish() there is no context left to ask.
int error(const SkPdfDocument* document) {
    if (document->writeError != 0) return document->writeError;
    if (cairo_surface_status(document->surface.get()) != CAIRO_STATUS_SUCCESS) return -1;
    if (document->cr && cairo_status(document->cr.get()) != CAIRO_STATUS_SUCCESS) return -1;
    return 0;
}

void close(SkPdfDocument* document) {
    delete document;
}

// The one-pixel surface only supplies a context to lay out text in; nothing is painted. The width
// of 72 is ten characters at 7.2 points.
void checkGlyphs(const char* utf8, std::size_t length, int* unknownGlyphs, int* allInPrinterFont) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoPtr cr(cairo_create(surface.get()));
    LayoutPtr layout = printerLayout(cr.get(), 72);
    pango_layout_set_text(layout.get(), utf8, static_cast<int>(length));
    *unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout.get());
    *allInPrinterFont = 1;
    PangoLayoutIter* runs = pango_layout_get_iter(layout.get());
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
        // A line's end shows up as a null run. In a do-while, continue goes to the condition, so
        // the iterator still moves on.
        if (!run) continue;
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        const char* family = pango_font_description_get_family(used);
        // One run in a substitute font is enough to clear the flag. The family name belongs to the
        // description, so it is compared before that is freed.
        if (!family || std::string_view(family) != sk::pdfPrinterFont) *allInPrinterFont = 0;
        pango_font_description_free(used);
    } while (pango_layout_iter_next_run(runs));
    pango_layout_iter_free(runs);
}

// The initialisers follow the field order of SkPdfDrawing; a change to that table has to be made
// here too.
constexpr SkPdfDrawing drawing{skPdfDrawingVersion, begin, page, blankPage, finish, error, close,
                               checkGlyphs};

}  // namespace

// C linkage keeps the name as dlsym looks it up, and default visibility exports it even from a
// module built with hidden symbols. The table is static: the caller frees nothing.
extern "C" __attribute__((visibility("default"))) const SkPdfDrawing* scholarkeep_pdf_drawing(
    void) {
    return &drawing;
}
