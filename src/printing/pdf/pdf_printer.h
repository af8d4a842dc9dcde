#pragma once
// The PDF printer: each print job becomes a PDF file of its own in a folder. Its pages are the
// printer's pages of 66 lines by 80 columns at 10 characters and 6 lines an inch, cut every 66
// lines as paper would be (the empty lines that end a job make no sheet of their own), drawn
// with cairo and pango in a monospaced font that has the frame characters. On A4 the same grid
// stands in the middle of the sheet.

#include <memory>
#include <string>
#include <string_view>

#include "console/printer.h"

namespace sk {

inline constexpr const char* pdfPrinterFont = "DejaVu Sans Mono";

// The file a job gets: its date and time, then its title in letters, digits, '-' and '_'
// only, e.g. "2026-12-22_093000_BIOLOGY.pdf". A job without a name takes the host's clock and
// the title "printout".
std::string pdfFileName(const PrintJobName& name);

// The maker the Printer is given for "pdf:DIR": the folder ("~/" is the home folder) is made
// when missing; a file of the same name already there is kept and the job's name gets "-2",
// "-3" ... instead.
std::unique_ptr<PrintJobSink> makePdfJob(const std::string& folder, Paper paper,
                                         const PrintJobName& name);

// How the printer's font draws a UTF-8 text: how many of its characters have no glyph in any
// font (the missing-glyph box), and whether all are drawn in the printer's own font, so that
// they keep to the grid.
struct PdfGlyphCheck {
    int unknownGlyphs = 0;
    bool allInPrinterFont = false;
};
PdfGlyphCheck checkPdfGlyphs(std::string_view utf8);

}  // namespace sk
