// The colour file ZEB.CRT on any bytes, read the way the program reads it at its start: the
// colours taken are ones the screen can show (text 0 to 15, background 0 to 7), or the
// colour file counts as missing (and the colour question follows).

#include "files/errors.h"
#include "fuzz_app.h"
#include "shell/start_up.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    fuzz::FuzzApp fuzzApp;
    App& app = fuzzApp.app();
    app.shell.dataPath.clear();
    fuzzApp.writeFile("ZEB.CRT", fuzz::bytesOf(data, size), true);
    try {
        // With a directory on the command line, start-up reads the colours and goes on to
        // the main menu without a question.
        startUp(app, StartUpFrom::commandLine);
    } catch (const DeviceError&) {
        SK_FUZZ_CHECK(false && "reading the colour file raised a device error");
    }
    if (!app.shell.colourFileMissing) {
        SK_FUZZ_CHECK(app.shell.textColour >= 0 && app.shell.textColour <= 15);
        SK_FUZZ_CHECK(app.shell.backgroundColour >= 0 && app.shell.backgroundColour <= 7);
    }
    return 0;
}
