// Scholarkeep PLUS: reads the settings, builds the services over the terminal and runs the
// program until the user quits.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/exit_status.h"
#include "app/settings.h"
#include "cli/commands.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/terminal_backend.h"
#include "files/data_directory.h"
#include "files/file_registry.h"
#include "history/review_history.h"
#include "printing/pdf/pdf_printer.h"
#include "shell/main_menu.h"
#include "store/data_files.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto getenv = [](const char* name) { return std::getenv(name); };
    if (const std::optional<int> status =
            sk::runCommandLine(arguments, getenv, std::cout, std::cerr))
        return *status;
    const sk::SettingsResult parsed = sk::parseSettings(arguments, getenv);
    if (!parsed.error.empty()) {
        std::cerr << "scholarkeep: " << parsed.error << "\n"
                  << sk::subcommandOrderHint(arguments) << "Try 'scholarkeep --help'.\n";
        return sk::exitStatus::usage;
    }
    if (parsed.showHelp) {
        std::cout << sk::mainHelpText();
        return sk::exitStatus::ok;
    }
    if (parsed.showVersion) {
        std::cout << sk::versionText();
        return sk::exitStatus::ok;
    }
    // The data folder is not known yet: the folders that hold a catalogue are, and the
    // one chosen is looked at again when the program takes it (claimDataDirectory).
    if (const std::string refusal = sk::printerFileRefusal(parsed.settings.printer.destination, {});
        !refusal.empty()) {
        std::cerr << "scholarkeep: " << refusal << "\n";
        return sk::exitStatus::usage;
    }
    std::string why;
    if (!sk::TerminalBackend::terminalAvailable(why)) {
        std::cerr << "scholarkeep: " << why << "\n";
        return sk::exitStatus::usage;
    }

    const sk::Settings& settings = parsed.settings;
    try {
        sk::DataDirectory directory(settings.drives, settings.dataHome);
        sk::FileRegistry files(directory);
        sk::Printer printer(settings.printer, sk::makePdfJob);
        sk::TerminalBackend terminal(settings.bell);
        sk::Console console(terminal);
        sk::App app(console, files, printer, settings);
        // Nothing of the history is opened until the first answer or due-first order needs it.
        sk::ReviewHistory history(files.directory(), settings.history);
        app.history = &history;
        sk::runProgram(app);
    } catch (const sk::ProgramExit& exit) {
        if (!exit.message.empty()) std::cerr << "scholarkeep: " << exit.message << "\n";
        return exit.status;
    } catch (const std::exception& error) {
        std::cerr << "scholarkeep: " << error.what() << "\n";
        return sk::exitStatus::refused;
    }
    return sk::exitStatus::ok;
}
