// The replay of a change journal on any CHANGE.JNL, in a folder of three subjects beside a
// file of the user's and another folder's bank: whatever the journal says, the replay ends
// without a fault, touches no file outside the folder's own names, and grows no bank by more
// than the one record each move may add, nor past the count bound.
//
// An input starting with 'S' is read as steps (a kind, file names from a table that holds
// hostile ones, numbers of any size) and written as a whole journal by the program's own
// writer, so the replay behind the journal's check is reached too; its second byte says how
// many steps are marked done. An input starting with 'D' is a subject deletion's file instead:
// the rest of its first line ends the name after "CHANGE.DEL-" (its letters, digits and dashes
// only), the lines after it are the file's bytes. Any other input is the journal's bytes as
// they stand.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "files/errors.h"
#include "fuzz_app.h"
#include "store/catalogue.h"
#include "store/change_journal.h"
#include "store/question_record.h"

namespace {

namespace fs = std::filesystem;

const char* const names[] = {
    "TEST.001",        "TEST.002",    "TEST.003",  "TEST.004", "CHANGE.OLD",
    "CHANGE.NEW",      "SUBJECT.DAT", "NOTES.TXT", "TEST.021", "..\\OTHER\\TEST.001",
    "OTHER\\TEST.001", "TEST.00",     "CHANGE.JNL"};

// Reads the input a piece at a time; past its end everything is 0.
struct Reader {
    std::string_view bytes;
    std::uint8_t byte() {
        if (bytes.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(bytes.front());
        bytes.remove_prefix(1);
        return b;
    }
    long number() {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n = n << 8 | byte();
        // Mostly small numbers near a bank's records, sometimes anything at all.
        return (n & 0x80000000u) ? static_cast<long>(static_cast<std::int32_t>(n))
                                 : static_cast<long>(n % 16) - 4;
    }
    const char* name() { return names[byte() % (sizeof names / sizeof names[0])]; }
};

sk::Change stepsOf(Reader& in, long& growth) {
    sk::Change change;
    growth = 0;
    const int count = in.byte() % 8;
    for (int k = 0; k < count; ++k) {
        switch (in.byte() % 4) {
            case 0: {
                sk::CatalogueState catalogue;
                const int entries = in.byte() % 23;
                for (int slot = 1; slot <= entries && slot <= 21; ++slot) {
                    catalogue.subjectNames[static_cast<std::size_t>(slot)] = in.name();
                    catalogue.questionCounts[static_cast<std::size_t>(slot)] =
                        static_cast<int>(in.number());
                }
                change.steps.push_back(sk::catalogueStep(catalogue, entries));
                break;
            }
            case 1: {
                const char* from = in.name();
                change.steps.push_back(sk::renameStep(from, in.name()));
                break;
            }
            case 2: {
                const char* file = in.name();
                const long first = in.number(), last = in.number(), by = in.number();
                change.steps.push_back(sk::moveStep(file, first, last, by));
                ++growth;
                break;
            }
            default:
                change.steps.push_back(sk::replaceStep(in.name()));
                break;
        }
    }
    return change;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    fuzz::FuzzApp fuzzApp;
    App& app = fuzzApp.app();
    const fs::path folder = fuzz::FuzzFolder::get().driveC();
    const fs::path outside = fuzz::FuzzFolder::get().root() / "OTHER";

    // The folder afresh: three subjects, the user's notes, another folder inside and beside.
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    fs::create_directories(folder / "OTHER");
    fs::create_directories(outside);
    const std::string theirs = "another folder's bank";
    for (const fs::path& other : {folder / "OTHER" / "TEST.001", outside / "TEST.001"}) {
        std::ofstream(other, std::ios::binary) << theirs;
    }
    fuzzApp.writeFile("NOTES.TXT", "the user's notes");
    fuzzApp.writeFile(catalogueFileName,
                      "\"One\",3\r\n\"Two\",4\r\n\"Three\",5\r\n\"NO DATA\",0\r\n");
    std::uintmax_t before[4] = {};
    for (int slot = 1; slot <= 3; ++slot) {
        fuzzApp.writeFile(testFileNameFor(slot),
                          std::string(static_cast<std::size_t>(slot + 2) * questionRecord::length,
                                      static_cast<char>('0' + slot)));
        before[slot] = fs::file_size(folder / testFileNameFor(slot));
    }

    const std::string_view input = fuzz::bytesOf(data, size);
    long growth = 0;
    if (!input.empty() && input[0] == 'S') {
        Reader in{input.substr(1)};
        const std::size_t marked = in.byte();
        Change change = stepsOf(in, growth);
        try {
            runChange(app.store(), change, {}, 0);  // the journal alone, no step run
        } catch (const DeviceError&) {
            return 0;
        }
        std::string journal = fileBytes(folder / journalFileName);
        for (std::size_t k = 0, at = journal.find(",\"") + 2;
             k < marked && at < journal.size() && journal[at] == '-'; ++k, ++at)
            journal[at] = '+';
        fuzzApp.writeFile(journalFileName, journal);
    } else if (!input.empty() && input[0] == 'D') {
        const std::size_t lineEnd = std::min(input.find('\n'), input.size());
        std::string name = "CHANGE.DEL-";
        for (const char c : input.substr(1, lineEnd - 1)) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') name += c;
        }
        fuzzApp.writeFile(name, std::string(input.substr(std::min(lineEnd + 1, input.size()))));
    } else {
        growth = static_cast<long>(size);  // raw: only the bound holds
        fuzzApp.writeFile(journalFileName, input);
    }

    try {
        finishInterruptedChange(app.store());
    } catch (const DeviceError&) {
    }
    app.closeAllFiles();

    const std::set<std::string> own = {
        catalogueFileName, journalFileName, setAsideJournalName, newBankName, oldBankName,
        "NOTES.TXT",       "OTHER"};
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        bool isBank = false;
        for (int slot = 1; slot <= catalogueSlots; ++slot) isBank |= name == testFileNameFor(slot);
        SK_FUZZ_CHECK(isBank || own.count(name) == 1);
        if (isBank) {
            std::uintmax_t was = 0;
            for (int slot = 1; slot <= 3; ++slot) {
                if (name == testFileNameFor(slot)) was = before[slot];
            }
            const std::uintmax_t bankSize = entry.file_size();
            SK_FUZZ_CHECK(bankSize <= static_cast<std::uintmax_t>(largestQuestionCount) *
                                          questionRecord::length);
            // A rename may bring another bank here: the largest of them bounds it.
            const std::uintmax_t largest = std::max({before[1], before[2], before[3], was});
            SK_FUZZ_CHECK(bankSize <=
                          largest + static_cast<std::uintmax_t>(growth) * questionRecord::length);
        }
    }
    SK_FUZZ_CHECK(fileBytes(folder / "NOTES.TXT") == "the user's notes");
    SK_FUZZ_CHECK(fileBytes(folder / "OTHER" / "TEST.001") == theirs);
    SK_FUZZ_CHECK(fileBytes(outside / "TEST.001") == theirs);
    SK_FUZZ_CHECK(fs::directory_iterator(folder / "OTHER") != fs::directory_iterator());
    return 0;
}
