#pragma once
// What the file-reading fuzz targets share: the program's services over a private folder
// (drive C and the current folder, for ZEB.CRT), made once per fuzzing process, and a fresh
// App over a scripted console for each input. A broken promise of a reader aborts, so that
// libFuzzer keeps the input that broke it.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/scripted_backend.h"
#include "files/data_directory.h"
#include "files/file_registry.h"

namespace sk::fuzz {

// Stops the run with the reason when a reader breaks one of its promises.
#define SK_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The folder of the whole fuzzing process: drive C in c/, the current folder in cwd/.
class FuzzFolder {
public:
    static FuzzFolder& get() {
        static FuzzFolder folder;
        return folder;
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path driveC() const { return root_ / "c"; }

private:
    FuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "scholarkeep-fuzz-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        std::filesystem::create_directories(root_ / "c");
        std::filesystem::create_directories(root_ / "cwd");
        std::filesystem::create_directories(root_ / "home");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzFolder::get().root_, ignored);
        });
    }
    std::filesystem::path root_;
};

// A fresh program state for one input, its data directory "C:\" mapped to the fuzz folder;
// for its life the current folder is the fuzz folder's (libFuzzer's own paths may be relative
// to the one it was started in).
class FuzzApp {
public:
    FuzzApp()
        : folder_(FuzzFolder::get()),
          oldCurrent_(std::filesystem::current_path()),
          settings_(makeSettings(folder_)),
          directory_(settings_.drives, settings_.dataHome),
          files_(directory_),
          printer_(settings_.printer),
          console_(backend_),
          app_(console_, files_, printer_, settings_) {
        app_.shell.dataPath = "C:\\";
        std::filesystem::current_path(folder_.root() / "cwd");
    }
    ~FuzzApp() {
        app_.closeAllFiles();
        std::filesystem::current_path(oldCurrent_);
    }

    App& app() { return app_; }
    ScriptedBackend& backend() { return backend_; }

    // Puts bytes into a file of drive C, or of the current folder with inCurrentFolder.
    void writeFile(const std::string& name, std::string_view bytes, bool inCurrentFolder = false) {
        const auto path = (inCurrentFolder ? folder_.root() / "cwd" : folder_.driveC()) / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The bytes of a file of drive C.
    std::string readFile(const std::string& name) const {
        std::ifstream in(folder_.driveC() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void removeFile(const std::string& name, bool inCurrentFolder = false) {
        std::error_code ignored;
        std::filesystem::remove(
            (inCurrentFolder ? folder_.root() / "cwd" : folder_.driveC()) / name, ignored);
    }

private:
    static Settings makeSettings(const FuzzFolder& folder) {
        Settings settings;
        settings.drives['C'] = folder.driveC();
        settings.dataHome = folder.root() / "home";
        settings.printer.destination = (folder.root() / "printer.txt").string();
        settings.bell = false;
        settings.commandLine = "/C:\\";
        return settings;
    }

    FuzzFolder& folder_;
    std::filesystem::path oldCurrent_;
    Settings settings_;
    DataDirectory directory_;
    FileRegistry files_;
    Printer printer_;
    ScriptedBackend backend_;
    Console console_;
    App app_;
};

}  // namespace sk::fuzz
