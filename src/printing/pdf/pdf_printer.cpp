#include "printing/pdf/pdf_printer.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/errors.h"

namespace sk {
namespace {

constexpr int pageColumns = 80;
constexpr int pageLines = 66;
// 10 characters and 6 lines an inch, in points.
constexpr double cellWidth = 7.2;
constexpr double lineHeight = 12;
constexpr std::size_t titleLength = 40;

struct Sheet {
    double width;
    double height;
};

Sheet sheetOf(Paper paper) {
    return paper == Paper::a4 ? Sheet{595.2756, 841.8898} : Sheet{612, 792};
}

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
void unrefObject(void* object) {
    g_object_unref(object);
}
using SurfacePtr = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;
using LayoutPtr = std::unique_ptr<PangoLayout, Freer<void, unrefObject>>;

// A layout in the printer's font, sized so that ten characters are exactly an inch wide.
LayoutPtr printerLayout(cairo_t* cr) {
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
    pango_layout_context_changed(layout.get());

    PangoFontDescription* font = pango_font_description_from_string(pdfPrinterFont);
    const double trialSize = 12;
    pango_font_description_set_absolute_size(font, trialSize * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_text(layout.get(), "0000000000", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double tenWide = static_cast<double>(logical.width) / PANGO_SCALE;
    if (tenWide > 0)
        pango_font_description_set_absolute_size(
            font, trialSize * (10 * cellWidth / tenWide) * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    return layout;
}

bool isBlank(const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos;
}

// The host's offset from UTC now, "+01:00" and the like.
std::string localOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long minutes = local.tm_gmtoff / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", minutes < 0 ? '-' : '+',
                  std::labs(minutes) / 60, std::labs(minutes) % 60);
    return text;
}

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

int deviceErrorOf(int error) {
    return error == ENOSPC || error == EDQUOT ? errc::outOfPaper : errc::deviceFault;
}

class PdfJob : public PrintJobSink {
public:
    PdfJob(int fd, std::filesystem::path path, Paper paper, const PrintJobName& name)
        : fd_(fd), path_(std::move(path)), sheet_(sheetOf(paper)) {
        surface_.reset(cairo_pdf_surface_create_for_stream(&PdfJob::writeOut, this, sheet_.width,
                                                           sheet_.height));
        const std::string title = name.title.empty() ? "printout" : titleUtf8(name.title);
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR,
                                       "Scholarkeep PLUS");
        // The date and time the job prints (the program's clock, in local time), not the
        // moment cairo makes the file.
        const std::string date = digitsOf(name.date), time = digitsOf(name.time);
        if (date.size() == 8 && time.size() == 6) {
            const std::string when = date.substr(4, 4) + "-" + date.substr(0, 2) + "-" +
                                     date.substr(2, 2) + "T" + time.substr(0, 2) + ":" +
                                     time.substr(2, 2) + ":" + time.substr(4, 2) + localOffset();
            cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                           when.c_str());
        }
        cr_.reset(cairo_create(surface_.get()));
        layout_ = printerLayout(cr_.get());
        pango_layout_set_text(layout_.get(), "0", -1);
        PangoRectangle logical;
        pango_layout_get_extents(layout_.get(), nullptr, &logical);
        glyphHeight_ = static_cast<double>(logical.height) / PANGO_SCALE;
    }

    // Whether cairo could begin the file. Failure: 25.
    void checkStarted() { check(); }

    ~PdfJob() override {
        if (finished_) return;
        // A job that did not finish leaves no half-made file behind.
        cr_.reset();
        surface_.reset();
        if (fd_ >= 0) ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    void write(std::string_view utf8) override {
        for (const char c : utf8) {
            if (c == '\n') {
                endLine();
            } else if (c != '\r') {
                line_ += c;
            }
        }
        check();
    }

    void finish() override {
        if (!line_.empty()) endLine();
        if (pageBlank_ && pagesDrawn_ == 0) blankPagesHeld_ = 0;  // an empty job: one sheet
        if (!pageBlank_ || pagesDrawn_ == 0) drawPage();
        cr_.reset();
        cairo_surface_finish(surface_.get());
        check();
        surface_.reset();
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
            throw DeviceError(deviceErrorOf(errno));
        finished_ = true;
    }

private:
    static std::string titleUtf8(const std::string& cp437) {
        std::string out;
        for (const char c : cp437) appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(c)));
        return out;
    }

    static cairo_status_t writeOut(void* closure, const unsigned char* data, unsigned int length) {
        auto* job = static_cast<PdfJob*>(closure);
        while (length > 0) {
            const ssize_t n = ::write(job->fd_, data, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                job->writeError_ = n < 0 ? errno : EIO;
                return CAIRO_STATUS_WRITE_ERROR;
            }
            data += n;
            length -= static_cast<unsigned int>(n);
        }
        return CAIRO_STATUS_SUCCESS;
    }

    void check() {
        if (writeError_ != 0) throw DeviceError(deviceErrorOf(writeError_));
        if (surface_ && cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS)
            throw DeviceError(errc::deviceFault);
        if (cr_ && cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS)
            throw DeviceError(errc::deviceFault);
    }

    void endLine() {
        if (!isBlank(line_)) pageBlank_ = false;
        page_.push_back(std::move(line_));
        line_.clear();
        if (static_cast<int>(page_.size()) < pageLines) return;
        if (pageBlank_) {
            // Held back: a page of empty lines at the end of a job is no page at all.
            ++blankPagesHeld_;
            page_.clear();
        } else {
            drawPage();
        }
    }

    void drawPage() {
        cairo_t* cr = cr_.get();
        for (; blankPagesHeld_ > 0; --blankPagesHeld_) {
            cairo_show_page(cr);
            ++pagesDrawn_;
        }
        const double left = (sheet_.width - pageColumns * cellWidth) / 2;
        const double top = (sheet_.height - pageLines * lineHeight) / 2;
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (std::size_t i = 0; i < page_.size(); ++i) {
            if (isBlank(page_[i])) continue;
            pango_layout_set_text(layout_.get(), page_[i].data(),
                                  static_cast<int>(page_[i].size()));
            // The glyphs' height stands in the middle of the line's sixth of an inch; the
            // frame characters fill it and join the lines above and below.
            cairo_move_to(
                cr, left,
                top + static_cast<double>(i) * lineHeight + (lineHeight - glyphHeight_) / 2);
            pango_cairo_show_layout(cr, layout_.get());
        }
        cairo_show_page(cr);
        ++pagesDrawn_;
        page_.clear();
        pageBlank_ = true;
        check();
    }

    int fd_;
    std::filesystem::path path_;
    Sheet sheet_;
    SurfacePtr surface_;
    CairoPtr cr_;
    LayoutPtr layout_;
    double glyphHeight_ = lineHeight;
    std::string line_;
    std::vector<std::string> page_;
    bool pageBlank_ = true;
    int blankPagesHeld_ = 0;
    int pagesDrawn_ = 0;
    int writeError_ = 0;
    bool finished_ = false;
};

std::filesystem::path folderPath(const std::string& folder) {
    if (folder.empty()) return ".";
    if (folder == "~" || folder.starts_with("~/")) {
        if (const char* home = std::getenv("HOME"); home && *home)
            return std::filesystem::path(home) / folder.substr(folder.size() > 1 ? 2 : 1);
    }
    return folder;
}

}  // namespace

std::string pdfFileName(const PrintJobName& name) {
    std::string date = digitsOf(name.date), time = digitsOf(name.time);
    if (date.size() != 8 || time.size() != 6) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%m%d%Y", &local);
        date = text;
        std::strftime(text, sizeof text, "%H%M%S", &local);
        time = text;
    }
    // Only letters, digits and '-' stand for themselves: a title can never make a path, a
    // hidden file or an option.
    std::string title;
    for (const char c : name.title) {
        const bool kept =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (kept) {
            title += c;
        } else if (!title.empty() && title.back() != '_') {
            title += '_';
        }
    }
    while (!title.empty() && title.back() == '_') title.pop_back();
    if (title.size() > titleLength) title.resize(titleLength);
    if (title.empty()) title = "printout";
    return date.substr(4, 4) + "-" + date.substr(0, 2) + "-" + date.substr(2, 2) + "_" + time +
           "_" + title + ".pdf";
}

std::unique_ptr<PrintJobSink> makePdfJob(const std::string& folder, Paper paper,
                                         const PrintJobName& name) {
    const std::filesystem::path dir = folderPath(folder);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string file = pdfFileName(name);
    const std::string stem = file.substr(0, file.size() - 4);
    for (int copy = 1; copy <= 1000; ++copy) {
        const std::filesystem::path path =
            dir / (copy == 1 ? file : stem + "-" + std::to_string(copy) + ".pdf");
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            auto job = std::make_unique<PdfJob>(fd, path, paper, name);
            job->checkStarted();
            return job;
        }
        if (errno != EEXIST) break;
    }
    throw DeviceError(errc::deviceTimeout);
}

PdfGlyphCheck checkPdfGlyphs(std::string_view utf8) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoPtr cr(cairo_create(surface.get()));
    LayoutPtr layout = printerLayout(cr.get());
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    PdfGlyphCheck result;
    result.unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout.get());
    result.allInPrinterFont = true;
    PangoLayoutIter* runs = pango_layout_get_iter(layout.get());
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
        if (!run) continue;
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        const char* family = pango_font_description_get_family(used);
        if (!family || std::string_view(family) != pdfPrinterFont) result.allInPrinterFont = false;
        pango_font_description_free(used);
    } while (pango_layout_iter_next_run(runs));
    pango_layout_iter_free(runs);
    return result;
}

}  // namespace sk

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps the fonts it has read for the life of the process and frees them at no
// point; that is no leak of the program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
// Nor is a table of the suppressions used at the end of every run that drew a page.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
