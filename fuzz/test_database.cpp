// The record reader on any test database file: every record, whole, cut short or past the
// end, reads into fields of their full widths that pack back into the same bytes; writing a
// question back leaves the file as it was; and making room at question 1 then closing the gap
// again gives back every question.

#include "store/test_database.h"

#include <fstream>
#include <iterator>

#include "files/errors.h"
#include "fuzz_app.h"
#include "store/question_record.h"

namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Record r (from 1) of the file's bytes as the program must read it: blanks past the end.
std::string recordOf(const std::string& bytes, long r) {
    const std::size_t length = sk::questionRecord::length;
    const std::size_t start = static_cast<std::size_t>(r - 1) * length;
    std::string record = start < bytes.size() ? bytes.substr(start, length) : std::string();
    record.resize(length, ' ');
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    fuzz::FuzzApp fuzzApp;
    App& app = fuzzApp.app();
    const std::string original(fuzz::bytesOf(data, size));
    const std::string name = "TEST.001";
    fuzzApp.writeFile(name, original);
    const auto path = fuzz::FuzzFolder::get().driveC() / name;

    const long length = static_cast<long>(questionRecord::length);
    const long records = (static_cast<long>(size) + length - 1) / length;
    app.catalogue.testFileName = name;
    app.catalogue.bankCount = static_cast<int>(records + 1);  // one past the file's end too
    try {
        openTestDatabase(app.store());
        // Outside 1..bankCount nothing is read.
        app.question.workingQuestion[1] = "kept";
        for (const long outside : {0L, records + 2}) {
            app.question.currentRecord = outside;
            readQuestion(app.question, app.catalogue.bankCount);
            SK_FUZZ_CHECK(app.question.workingQuestion[1] == "kept");
        }
        for (long r = 1; r <= records + 1; ++r) {
            app.question.currentRecord = r;
            readQuestion(app.question, app.catalogue.bankCount);
            for (int entry = 1; entry <= questionRecord::fieldCount; ++entry)
                SK_FUZZ_CHECK(
                    app.question.workingQuestion[static_cast<std::size_t>(entry)].size() ==
                    fieldWidth(entry));
            SK_FUZZ_CHECK(packQuestion(app.question.workingQuestion) == recordOf(original, r));
            if (r <= records) writeQuestion(app.question);
        }
        // Rewriting each record as read changes nothing but fills a short last record.
        const std::string rewritten = fileBytes(path);
        SK_FUZZ_CHECK(rewritten.size() == static_cast<std::size_t>(records * length));
        SK_FUZZ_CHECK(rewritten.compare(0, original.size(), original) == 0);

        app.catalogue.bankCount = static_cast<int>(records);
        makeRoom(app.question, app.catalogue.bankCount, 1);
        app.catalogue.bankCount += 1;
        closeGap(app.question, app.catalogue.bankCount, 1);
        app.catalogue.bankCount -= 1;
        const std::string shifted = fileBytes(path);
        for (long r = 1; r <= records; ++r)
            SK_FUZZ_CHECK(recordOf(shifted, r) == recordOf(rewritten, r));
    } catch (const DeviceError&) {
        SK_FUZZ_CHECK(false && "a readable file raised a device error");
    }
    return 0;
}
