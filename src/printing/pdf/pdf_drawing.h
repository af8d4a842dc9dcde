#pragma once
// What the PDF printer asks of its drawing module. Cairo and pango, with the forty libraries
// they bring, are loaded only when a PDF job begins: the module scholarkeep-pdf.so draws the
// pages, the program keeps the page model. A plain C table, so that nothing of the program's
// own (its exceptions, its allocator's objects) crosses between the two.

#include <cstddef>

extern "C" {

struct SkPdfDocument;

struct SkPdfDrawing {
    int version;  // skPdfDrawingVersion
    // Begins a document of sheets `width` by `height` points, written to `fd` as it grows
    // (the module never closes it), with its metadata; the date may be empty. Null when the
    // module can make no document at all.
    SkPdfDocument* (*begin)(int fd, double width, double height, const char* title,
                            const char* creator, const char* createDate);
    // Draws one sheet: line i (of lengths[i] bytes of UTF-8, blank ones left out) at
    // `top + i * lineHeight`, from `left`, ten characters to `cellWidth * 10` points.
    void (*page)(SkPdfDocument* document, const char* const* lines, const std::size_t* lengths,
                 int count, double left, double top, double lineHeight, double cellWidth);
    // An empty sheet.
    void (*blankPage)(SkPdfDocument* document);
    // Writes the rest of the file.
    void (*finish)(SkPdfDocument* document);
    // 0 while all is well; the errno of a write that failed; -1 for a fault of the drawing.
    int (*error)(const SkPdfDocument* document);
    void (*close)(SkPdfDocument* document);
    // How the printer's font draws a text: the characters with no glyph in any font, and
    // whether every one is drawn in the printer's own font.
    void (*checkGlyphs)(const char* utf8, std::size_t length, int* unknownGlyphs,
                        int* allInPrinterFont);
};

// The module's one exported symbol.
const SkPdfDrawing* scholarkeep_pdf_drawing(void);
}

inline constexpr int skPdfDrawingVersion = 1;
inline constexpr const char* skPdfDrawingEntry = "scholarkeep_pdf_drawing";
