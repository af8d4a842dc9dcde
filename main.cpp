// Scholarkeep PLUS: reads the settings, builds the services over the terminal and runs the
// program until the user quits.

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/config_command.h"
#include "app/settings.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/terminal_backend.h"
#include "exchange/subcommands.h"
#include "files/data_directory.h"
#include "files/file_registry.h"
#include "history/review_history.h"
#include "maintenance/backup_command.h"
#include "printing/pdf/pdf_printer.h"
#include "printing/print_test_command.h"
#include "shell/main_menu.h"
#include "store/data_files.h"

// Ways of running are tried in a fixed order: the command words on the raw arguments first, then
// the options, and the full-screen program last. From the option parse on, status 2 means the
// arguments or the terminal cannot be used and 1 an exception, while a ProgramExit brings its own
// status.
int main(int argc, char** argv) {
    // The program's own name is dropped, so a command word typed first is arguments[0]:
    // "scholarkeep config set" gives "config", "set".
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (sk::isConfigCommand(arguments))
        return sk::runConfigCommand(
            arguments, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr);
    if (sk::isBackupCommand(arguments))
        return sk::runBackupCommand(
            arguments, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr);
    if (sk::isSubcommand(arguments) || sk::isPrintTestCommand(arguments)) {
        try {
            const auto getenv = [](const char* name) { return std::getenv(name); };
            return sk::isPrintTestCommand(arguments)
                       ? sk::runPrintTestCommand(arguments, getenv, std::cout, std::cerr)
                       : sk::runSubcommand(arguments, getenv, std::cout, std::cerr);
        } catch (const std::exception& error) {
            std::cerr << "scholarkeep: " << error.what() << "\n";
            return 1;
        }
    }
    const sk::SettingsResult parsed =
        sk::parseSettings(arguments, [](const char* name) { return std::getenv(name); });
    // An error is looked at before help and version, so if parsing reports one, neither text is
    // printed.
    if (!parsed.error.empty()) {
        std::cerr << "scholarkeep: " << parsed.error << "\n";
        // A command word counts only at the front, so one found among arguments that failed to
        // parse as options earns a hint about the order.
        for (const char* word : {"subjects", "import", "export", "backup", "restore", "print-test",
                                 "due", "stats", "history", "items", "optimize", "config"}) {
            if (std::find(arguments.begin(), arguments.end(), word) != arguments.end())
                std::cerr << "The subcommand comes first, its options after it: scholarkeep "
                          << word << " ... [options]\n";
        }
        std::cerr << "Try 'scholarkeep --help'.\n";
        return 2;
    }
    if (parsed.showHelp) {
        std::cout << sk::helpText();
        return 0;
    }
    if (parsed.showVersion) {
        std::cout << sk::versionText();
        return 0;
    }
    // The data folder is not known yet: the folders that hold a catalogue are, and the
    // one chosen is looked at again when the program takes it (claimDataDirectory).
    if (const std::string refusal = sk::printerFileRefusal(parsed.settings.printer.destination, {});
        !refusal.empty()) {
        std::cerr << "scholarkeep: " << refusal << "\n";
        return 2;
    }
    // Filled by terminalAvailable and shown only when it answers false. The test comes before any
    // service is built, so a refusal has nothing to undo.
    std::string why;
    if (!sk::TerminalBackend::terminalAvailable(why)) {
        std::cerr << "scholarkeep: " << why << "\n";
        return 2;
    }

    // App keeps a reference to these settings, so parsed must stay alive and unmoved until app is
    // gone.
    const sk::Settings& settings = parsed.settings;
    try {
        // Each service is built from those above it and they are destroyed in reverse. An
        // exception therefore destroys the terminal backend before a handler below writes its
        // message to standard error.
        sk::DataDirectory directory(settings.drives, settings.dataHome);
        sk::FileRegistry files(directory);
        sk::Printer printer(settings.printer, sk::makePdfJob);
        sk::TerminalBackend terminal(settings.bell);
        sk::Console console(terminal);
        sk::App app(console, files, printer, settings);
        // Nothing of the history is opened until the first answer or due-first order needs it.
        sk::ReviewHistory history(files.directory(), settings.history);
        // App holds a plain pointer and does not own the history. Being declared later, history is
        // destroyed before app, so App's destruction must not use it.
        app.history = &history;
        sk::runProgram(app);
    } catch (const sk::ProgramExit& exit) {
        // An empty message ends the program silently, with the status alone.
        if (!exit.message.empty()) std::cerr << "scholarkeep: " << exit.message << "\n";
        return exit.status;
    } catch (const std::exception& error) {
        std::cerr << "scholarkeep: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
