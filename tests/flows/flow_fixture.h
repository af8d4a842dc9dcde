#pragma once
// Drives the real program through the scripted console: a fresh App over a temporary data
// folder (drive C), a temporary current folder (for ZEB.CRT and the printer spool), keys in,
// screens, files, tones and printer output out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/scripted_backend.h"
#include "files/data_directory.h"
#include "files/file_registry.h"
#include "shell/main_menu.h"

namespace sk::test {

// n copies of a (UTF-8) text, for the frame lines of expected rows.
inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class FlowTest : public ::testing::Test {
protected:
    FlowTest() {
        char pattern[] = "/tmp/scholarkeep-flow-XXXXXX";
        root_ = mkdtemp(pattern);
        driveC_ = root_ / "C";
        std::filesystem::create_directories(driveC_);
        std::filesystem::create_directories(root_ / "cwd");
        std::filesystem::create_directories(root_ / "home");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "cwd");
        settings_.drives['C'] = driveC_;
        settings_.dataHome = root_ / "home";
        settings_.printer.destination = (root_ / "printer.txt").string();
        settings_.supportPhone = "555-0100";
        settings_.commandLine = "/C:\\";
    }

    ~FlowTest() override {
        app_.reset();
        std::filesystem::current_path(oldCwd_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // The services are built on first use, so a test can change the settings first.
    App& app() {
        if (!app_) {
            directory_ = std::make_unique<DataDirectory>(settings_.drives, settings_.dataHome);
            files_ = std::make_unique<FileRegistry>(*directory_);
            printer_ = std::make_unique<Printer>(settings_.printer, pdfJobs_);
            console_ = std::make_unique<Console>(backend_);
            app_ = std::make_unique<App>(*console_, *files_, *printer_, settings_);
        }
        return *app_;
    }

    // Runs the program from its start until the script is used up; true when it ended
    // through quitting instead.
    bool runProgramToEnd() {
        try {
            runProgram(app());
        } catch (const ScriptEnded&) {
            return false;
        } catch (const ProgramExit&) {
            return true;
        }
        return false;
    }

    // Runs any flow until the script is used up (or the flow leaves for a fixed point, which
    // is rethrown to the test).
    template <typename Flow>
    void runFlow(Flow&& flow) {
        try {
            flow(app());
        } catch (const ScriptEnded&) {
        }
    }

    const Screen& screen() { return app().console.screen(); }
    std::string row(int r) { return screen().rowText(r); }
    // Text of a row from a column, n cells long (UTF-8).
    std::string cells(int r, int column, int n) { return slice(r, column, n); }

    std::string fileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeFile(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::filesystem::path cwd() const { return root_ / "cwd"; }
    std::filesystem::path driveC() const { return driveC_; }
    std::filesystem::path root() const { return root_; }

    // A catalogue of n lines, "name",count each, in the form the program writes.
    void writeCatalogue(const std::vector<std::pair<std::string, int>>& entries) {
        std::string text;
        for (const auto& [name, count] : entries)
            text += "\"" + name + "\"," + std::to_string(count) + "\r\n";
        writeFile(driveC_ / "SUBJECT.DAT", text);
    }

    ScriptedBackend backend_;
    Settings settings_;
    PdfJobMaker pdfJobs_;  // the PDF printer, for the tests that print with it

private:
    std::string slice(int r, int column, int n) {
        std::string bytes = screen().rowBytes(r).substr(static_cast<std::size_t>(column - 1),
                                                        static_cast<std::size_t>(n));
        return cp437ToUtf8(bytes);
    }

    std::filesystem::path root_, driveC_, oldCwd_;
    std::unique_ptr<DataDirectory> directory_;
    std::unique_ptr<FileRegistry> files_;
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<App> app_;
};

}  // namespace sk::test
