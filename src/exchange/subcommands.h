#pragma once
// What "scholarkeep subjects", "import" and "export" do (their command lines are read in
// cli/): without a terminal, output on `out`, errors on `err` with the file and line, through
// the same data directory, drive mapping and store functions as the program.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/exit_status.h"
#include "exchange/exchange_formats.h"

namespace sk {

struct ImportRequest {
    std::string file;  // host path
    std::optional<ExchangeFormat> format;
    std::optional<std::string> subject;  // UTF-8, as given
    std::optional<char> into;            // letter of an existing subject
    bool dryRun = false;
    bool skipBad = false;
    bool replace = false;
};

struct ExportRequest {
    char letter = 'A';
    std::optional<ExchangeFormat> format;
    std::optional<std::string> output;  // host path; standard output when none
    bool skipBad = false;               // leave out what the format cannot hold
};

// The work itself, over an App whose dataPath names the data directory.
ExitStatus listSubjects(App& app, std::ostream& out, std::ostream& err);
ExitStatus importBank(App& app, const ImportRequest& request, std::ostream& out, std::ostream& err);
ExitStatus exportBank(App& app, const ExportRequest& request, std::ostream& out, std::ostream& err);

// The name a new subject gets: blanks around it removed, then cut to 25 characters, as the
// create flow cuts a typed name.
std::string newSubjectName(std::string_view cp437);

}  // namespace sk
