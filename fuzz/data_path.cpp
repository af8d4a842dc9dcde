// DOS-style names and paths from outside (the command line, the path typed on the drive and
// directory screen, a name in a data file) on any bytes: a name either is refused with a
// device error or resolves to a host path inside a drive's folder (or the current folder for
// a name without a drive), never above it, however many "..", separators and blanks it holds.

#include "files/data_directory.h"
#include "files/errors.h"
#include "fuzz_app.h"
#include "shell/start_up.h"

namespace {

bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto normal = path.lexically_normal();
    const auto base = folder.lexically_normal();
    auto p = normal.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (b->empty()) continue;  // the empty last part of a folder ending in '/'
        if (p == normal.end() || *p != *b) return false;
    }
    return true;
}

void expectInside(const sk::DataDirectory& directory, std::string_view name, bool folder) {
    using namespace sk;
    std::filesystem::path resolved;
    try {
        resolved = folder ? directory.resolveFolder(name) : directory.resolve(name);
    } catch (const DeviceError&) {
        return;
    }
    const auto& root = fuzz::FuzzFolder::get().root();
    SK_FUZZ_CHECK(inside(resolved, root / "c") || inside(resolved, root / "cwd") ||
                  inside(resolved, root / "home"));
    SK_FUZZ_CHECK(resolved.lexically_normal().filename() != "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    fuzz::FuzzApp fuzzApp;
    const DataDirectory& directory = fuzzApp.app().files.directory();
    const std::string_view name = fuzz::bytesOf(data, size);
    expectInside(directory, name, false);
    expectInside(directory, name, true);
    // As the command line gives it: "/C:\TESTS" names the folder C:\TESTS\.
    expectInside(directory, dataPathFromCommandLine(std::string("/") + std::string(name)), true);
    return 0;
}
