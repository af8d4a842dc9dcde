#pragma once
// The subcommands beside the interactive program: "scholarkeep subjects", "import" and
// "export". They run without a terminal, print to standard output, report errors on standard
// error with the file and line, and end with 0 (done), 1 (input refused) or 2 (usage). They
// work through the same data directory, drive mapping and store functions as the program.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "exchange/exchange_formats.h"

namespace sk {

namespace exitStatus {
inline constexpr int done = 0;
inline constexpr int refused = 1;
inline constexpr int usage = 2;
}  // namespace exitStatus

// Whether the command line starts with a subcommand's name.
bool isSubcommand(const std::vector<std::string>& arguments);

// Parses the subcommand's options (and the program's settings), builds the services and runs
// it; returns the exit status.
int runSubcommand(const std::vector<std::string>& arguments,
                  const std::function<const char*(const char*)>& getenv, std::ostream& out,
                  std::ostream& err);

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
int listSubjects(App& app, std::ostream& out, std::ostream& err);
int importBank(App& app, const ImportRequest& request, std::ostream& out, std::ostream& err);
int exportBank(App& app, const ExportRequest& request, std::ostream& out, std::ostream& err);

// The name a new subject gets: blanks around it removed, then cut to 25 characters, as the
// create flow cuts a typed name.
std::string newSubjectName(std::string_view cp437);

}  // namespace sk
