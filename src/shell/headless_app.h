#pragma once
// The program's state for a subcommand, which runs without a terminal: the services its
// settings name over a HeadlessBackend, with the data directory of the command line (drive
// C's root when none is named) as app.shell.dataPath.

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "app/app.h"
#include "console/headless_backend.h"
#include "files/data_directory.h"
#include "shell/start_up.h"

namespace sk {

// Whether a word of a subcommand's line names a subject by its letter: one letter, either case.
inline bool isSubjectLetter(std::string_view word) {
    return word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]));
}

struct HeadlessApp {
    // settings must outlive the HeadlessApp (app keeps a reference to them).
    explicit HeadlessApp(const Settings& settings, PdfJobMaker pdf = {})
        : files(DataDirectory(settings.drives, settings.dataHome)),
          printer(settings.printer, std::move(pdf)),
          console(terminal),
          app(console, files, printer, settings) {
        app.shell.dataPath = settings.commandLine.empty()
                                 ? std::string("C:\\")
                                 : dataPathFromCommandLine(settings.commandLine);
    }
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    FileRegistry files;
    Printer printer;
    HeadlessBackend terminal;
    Console console;
    App app;
};

}  // namespace sk
