#pragma once
// The line printer: a spool file the print jobs are appended to, or a command ("|lp") that
// each job is piped to. Lines end in CR LF; texts are CP437 and reach the printer as UTF-8
// unless the settings ask for the bytes as they are.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sk {

struct PrinterSettings {
    // A file path (relative to the current folder), or '|' and a command for /bin/sh -c.
    std::string destination = "scholarkeep-printer.txt";
    bool cp437 = false;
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

class Printer {
public:
    explicit Printer(PrinterSettings settings);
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
    // Ends the job without reporting (the main menu after a failure).
    void abandonJob() noexcept;

    bool jobOpen() const { return fd_ >= 0; }
    // Column of the next character on the printed line, from 1.
    int column() const { return column_; }
    const PrinterSettings& settings() const { return settings_; }

private:
    void send(std::string_view bytes);
    void appendText(std::string& out, std::string_view text);
    // Closes the output and reaps the command; returns its wait status or -1 for a timeout.
    int finish(bool killCommand) noexcept;

    PrinterSettings settings_;
    int fd_ = -1;
    pid_t command_ = -1;
    int column_ = 1;
};

}  // namespace sk
