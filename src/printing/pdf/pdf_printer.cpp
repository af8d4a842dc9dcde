#include "printing/pdf/pdf_printer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "files/errors.h"
#include "printing/pdf/pdf_drawing.h"

namespace sk {
namespace {

constexpr int pageColumns = 80;
constexpr int pageLines = 66;
// 10 characters and 6 lines an inch, in points.
constexpr double cellWidth = 7.2;
constexpr double lineHeight = 12;
constexpr std::size_t titleLength = 40;
constexpr const char* pdfModuleFile = "scholarkeep-pdf.so";

struct Sheet {
    double width;
    double height;
};

Sheet sheetOf(Paper paper) {
    return paper == Paper::a4 ? Sheet{595.2756, 841.8898} : Sheet{612, 792};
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

// When a job prints, as its file's name and metadata give it.
struct JobMoment {
    std::string date;  // yyyy-mm-dd
    std::string time;  // hhmmss
};

// From the mm-dd-yyyy and hh:mm:ss of the job's name; none when it has no date and time.
std::optional<JobMoment> momentOf(const PrintJobName& name) {
    const std::string date = digitsOf(name.date), time = digitsOf(name.time);
    if (date.size() != 8 || time.size() != 6) return std::nullopt;
    return JobMoment{date.substr(4, 4) + "-" + date.substr(0, 2) + "-" + date.substr(2, 2), time};
}

int deviceErrorOf(int error) {
    return error == ENOSPC || error == EDQUOT ? errc::outOfPaper : errc::deviceFault;
}

// The drawing module, loaded at the first PDF job from beside the program (a build folder)
// or from the library folder it is installed in; null when it is neither there nor whole.
const SkPdfDrawing* pdfDrawing() {
    static const SkPdfDrawing* const drawing = []() -> const SkPdfDrawing* {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return nullptr;
        const std::filesystem::path here = self.parent_path();
        for (const std::filesystem::path& module :
             {here / pdfModuleFile, here / SCHOLARKEEP_PDF_MODULE_DIR / pdfModuleFile}) {
            void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) continue;
            using Entry = const SkPdfDrawing* (*)();
            const auto entry = reinterpret_cast<Entry>(::dlsym(handle, skPdfDrawingEntry));
            const SkPdfDrawing* found = entry ? entry() : nullptr;
            if (found && found->version == skPdfDrawingVersion) return found;
            ::dlclose(handle);
        }
        return nullptr;
    }();
    return drawing;
}

// The page model of one job: lines gathered into pages of 66, a page of empty lines at the
// end of a job held back (it makes no sheet), each full page handed to the drawing module.
class PdfJob : public PrintJobSink {
public:
    PdfJob(const SkPdfDrawing& drawing, int fd, std::filesystem::path path, Paper paper,
           const PrintJobName& name)
        : drawing_(drawing), fd_(fd), path_(std::move(path)), sheet_(sheetOf(paper)) {
        const std::string title = name.title.empty() ? "printout" : cp437ToUtf8(name.title);
        // The date and time the job prints (the program's clock, in local time), not the
        // moment cairo makes the file.
        std::string when;
        if (const auto moment = momentOf(name)) {
            const std::string& t = moment->time;
            when = moment->date + "T" + t.substr(0, 2) + ":" + t.substr(2, 2) + ":" +
                   t.substr(4, 2) + localOffset();
        }
        document_ = drawing_.begin(fd_, sheet_.width, sheet_.height, title.c_str(),
                                   "Scholarkeep PLUS", when.c_str());
    }

    // Whether the module could begin the file. Failure: 25.
    void checkStarted() {
        if (!document_) throw DeviceError(errc::deviceFault);
        check();
    }

    ~PdfJob() override {
        if (document_) drawing_.close(document_);
        if (finished_) return;
        // A job that did not finish leaves no half-made file behind.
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
        drawing_.finish(document_);
        check();
        drawing_.close(std::exchange(document_, nullptr));
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
            throw DeviceError(deviceErrorOf(errno));
        finished_ = true;
    }

private:
    void check() {
        const int error = drawing_.error(document_);
        if (error > 0) throw DeviceError(deviceErrorOf(error));
        if (error != 0) throw DeviceError(errc::deviceFault);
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
        for (; blankPagesHeld_ > 0; --blankPagesHeld_) {
            drawing_.blankPage(document_);
            ++pagesDrawn_;
        }
        std::vector<const char*> lines;
        std::vector<std::size_t> lengths;
        for (const std::string& line : page_) {
            lines.push_back(line.data());
            lengths.push_back(line.size());
        }
        drawing_.page(document_, lines.data(), lengths.data(), static_cast<int>(page_.size()),
                      (sheet_.width - pageColumns * cellWidth) / 2,
                      (sheet_.height - pageLines * lineHeight) / 2, lineHeight, cellWidth);
        ++pagesDrawn_;
        page_.clear();
        pageBlank_ = true;
        check();
    }

    const SkPdfDrawing& drawing_;
    int fd_;
    std::filesystem::path path_;
    Sheet sheet_;
    SkPdfDocument* document_ = nullptr;
    std::string line_;
    std::vector<std::string> page_;
    bool pageBlank_ = true;
    int blankPagesHeld_ = 0;
    int pagesDrawn_ = 0;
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
    JobMoment moment;
    if (const auto named = momentOf(name)) {
        moment = *named;
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        moment.date = text;
        std::strftime(text, sizeof text, "%H%M%S", &local);
        moment.time = text;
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
    if (title.size() > titleLength) title.resize(titleLength);
    while (!title.empty() && title.back() == '_') title.pop_back();
    if (title.empty()) title = "printout";
    return moment.date + "_" + moment.time + "_" + title + ".pdf";
}

std::unique_ptr<PrintJobSink> makePdfJob(const std::string& folder, Paper paper,
                                         const PrintJobName& name) {
    // Without its drawing module the PDF printer is a printer that is not there.
    const SkPdfDrawing* drawing = pdfDrawing();
    if (!drawing) throw DeviceError(errc::deviceTimeout);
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
            auto job = std::make_unique<PdfJob>(*drawing, fd, path, paper, name);
            job->checkStarted();
            return job;
        }
        if (errno != EEXIST) break;
    }
    throw DeviceError(errc::deviceTimeout);
}

PdfGlyphCheck checkPdfGlyphs(std::string_view utf8) {
    PdfGlyphCheck result;
    const SkPdfDrawing* drawing = pdfDrawing();
    if (!drawing) {
        result.unknownGlyphs = static_cast<int>(utf8.size());
        return result;
    }
    int all = 0;
    drawing->checkGlyphs(utf8.data(), utf8.size(), &result.unknownGlyphs, &all);
    result.allInPrinterFont = all != 0;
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
