#pragma once
// The line printer: a spool file the print jobs are appended to, a command ("|lp") that
// each job is piped to, or a printer of the program's own that makes each job a file of its
// own ("pdf:DIR"). Lines end in CR LF; texts are CP437 and reach the printer as UTF-8 unless
// the settings ask for the bytes as they are.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sk {

enum class Paper { letter, a4 };

struct PrinterSettings {
    // A file path (relative to the current folder), '|' and a command for /bin/sh -c, or
    // "pdf:" and the folder that gets a PDF file for each job.
    std::string destination = "scholarkeep-printer.txt";
    bool cp437 = false;
    // The sheet the PDF printer lays its 80 by 66 grid on.
    Paper paper = Paper::letter;
    // A command that neither takes the output nor finishes within this long has not
    // answered: 24.
    double answerSeconds = 30;
};

// Writes blanks up to the column, counted from 1 at the start of the printed line; past it,
// a line end comes first.
struct Tab {
    int column;
};

using PrintListItem = std::variant<std::string, float, Tab>;

// What a job is known by outside its pages: the PDF printer names its file by it.
struct PrintJobName {
    std::string title;  // CP437
    std::string date;   // mm-dd-yyyy, as the job prints it
    std::string time;   // hh:mm:ss
};

// One job on a printer that makes a file of each (the PDF printer). It takes the job's text
// as the printer lays it out: UTF-8, lines ended by CR LF. Failures are DeviceErrors: 25, or
// 27 for a full disk.
class PrintJobSink {
public:
    virtual ~PrintJobSink() = default;
    virtual void write(std::string_view utf8) = 0;
    // The job is complete: its file is finished.
    virtual void finish() = 0;
};

// Makes the sink of one job in the folder named after "pdf:"; 24 when its file cannot be made.
using PdfJobMaker = std::function<std::unique_ptr<PrintJobSink>(
    const std::string& folder, Paper paper, const PrintJobName& name)>;

inline constexpr std::string_view pdfDestinationPrefix = "pdf:";

class Printer {
public:
    // Without a maker a "pdf:" destination cannot be opened (24).
    explicit Printer(PrinterSettings settings, PdfJobMaker pdf = {});
    // Ends an open job without reporting.
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Opens the destination (24 when it cannot be opened or the command cannot start).
    // A job already open goes on.
    void beginJob();
    // Texts as they stand, numbers as " 53 ", tab stops; then CR LF when lineEnd. A text that
    // runs past column 80 continues at column 1 of the next line. A list left
    // open continues on the same line. Outside a job, begins one. A write that fails raises
    // 25 (27 for a full disk under the spool file, 24 when a command stops taking output) and
    // ends the job.
    void printerPrint(const std::vector<PrintListItem>& items, bool lineEnd);
    // Flushes and closes; waits for the command, whose failure is 25.
    void endJob();
    // Ends the job without reporting (the main menu after a failure). A PDF job keeps the
    // pages printed so far, as paper would.
    void abandonJob() noexcept;

    // The name the next job to begin takes; the one after it is unnamed again.
    void nameNextJob(PrintJobName name) { nextName_ = std::move(name); }

    bool jobOpen() const { return fd_ >= 0 || sink_ != nullptr; }
    // Column of the next character on the printed line, from 1.
    int column() const { return column_; }
    const PrinterSettings& settings() const { return settings_; }

private:
    void send(std::string_view bytes);
    void appendText(std::string& out, std::string_view text);
    // Closes the output and reaps the command; returns its wait status or -1 for a timeout.
    int finish(bool killCommand) noexcept;

    PrinterSettings settings_;
    PdfJobMaker pdf_;
    PrintJobName nextName_;
    std::unique_ptr<PrintJobSink> sink_;
    int fd_ = -1;
    pid_t command_ = -1;
    int column_ = 1;
};

}  // namespace sk
