// The subject catalogue file: fresh catalogues, the rewrite every writer uses, reading back
// (21 lines, names with commas and quotes), a rewrite that fails half-way, and hand-edited
// lines that do not parse.

#include "store/catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "files/errors.h"
#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

std::string freshCatalogueBytes() {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "\"NO DATA\",0\r\n";
    return text;
}

// Pairs the program's catalogue in memory with the SUBJECT.DAT on its drive C. Tests set entries
// and rewrite the file, or write the file and read it back, then compare the two sides.
class StoreCatalogue : public FlowTest {
protected:
    // The root of drive C is the folder driveC() names, so the store and the tests work on the
    // same file.
    void SetUp() override { app().shell.dataPath = "C:\\"; }
    std::filesystem::path cataloguePath() { return driveC() / "SUBJECT.DAT"; }
    // Slots count from 1, as the lines of the file do. The slot is not checked against the size of
    // the arrays.
    void setEntry(int slot, const std::string& name, int count) {
        app().catalogue.subjectNames[static_cast<std::size_t>(slot)] = name;
        app().catalogue.questionCounts[static_cast<std::size_t>(slot)] = count;
    }
    std::string name(int slot) {
        return app().catalogue.subjectNames[static_cast<std::size_t>(slot)];
    }
    int count(int slot) { return app().catalogue.questionCounts[static_cast<std::size_t>(slot)]; }
    // Nothing but SUBJECT.DAT itself is left in the folder (no temporary sibling).
    void expectOnlyTheCatalogue() {
        for (const auto& entry : std::filesystem::directory_iterator(driveC())) {
            EXPECT_EQ(entry.path().filename(), "SUBJECT.DAT");
        }
    }
};

TEST_F(StoreCatalogue, FreshCatalogueHasTwentyFreeLines) {
    // An older catalogue is in place, to show that it is replaced whole and not added to.
    writeFile(cataloguePath(), "\"Old\",4\r\n");
    setEntry(1, "Kept in memory", 3);
    makeFreshCatalogue(app().store());
    EXPECT_EQ(fileBytes(cataloguePath()), freshCatalogueBytes());
    // Making the fresh file leaves the entries in memory alone; only the read that follows
    // replaces them.
    EXPECT_EQ(name(1), "Kept in memory");
    EXPECT_EQ(readCatalogue(app().store()), 20);
    EXPECT_EQ(name(20), "NO DATA");
    EXPECT_EQ(findFirstFreeSlot(app().catalogue), 1);
    expectOnlyTheCatalogue();
}

TEST_F(StoreCatalogue, RoundTripOfTwentyOneLines) {
    // Fills all 20 slots, then puts the awkward names over some of them: a comma, double quotes,
    // and a name longer than 25 characters, which must not be cut.
    for (int slot = 1; slot <= 20; ++slot)
        setEntry(slot, "Subject " + std::to_string(slot), slot * 10);
    setEntry(2, "Law, Torts and Contracts", 12);
    setEntry(3, "The \"Classics\"", 7);
    setEntry(4, "A name well over twenty-five characters", 1);
    setEntry(21, "NO DATA", 0);
    rewriteCatalogue(app().store(), 21);

    const std::string bytes = fileBytes(cataloguePath());
    EXPECT_TRUE(bytes.starts_with(
        "\"Subject 1\",10\r\n\"Law, Torts and Contracts\",12\r\n\"The ''Classics''\",7\r\n\""));
    EXPECT_TRUE(bytes.ends_with("\"Subject 20\",200\r\n\"NO DATA\",0\r\n"));

    // Spoils every entry in memory, so that the values checked below can only have come from the
    // file.
    for (int slot = 1; slot <= 21; ++slot) setEntry(slot, "", -5);
    EXPECT_EQ(readCatalogue(app().store()), 21);
    EXPECT_EQ(name(1), "Subject 1");
    EXPECT_EQ(count(1), 10);
    EXPECT_EQ(name(2), "Law, Torts and Contracts");
    EXPECT_EQ(count(2), 12);
    EXPECT_EQ(name(3), "The \"Classics\"");
    EXPECT_EQ(name(4), "A name well over twenty-five characters");
    EXPECT_EQ(name(20), "Subject 20");
    EXPECT_EQ(count(20), 200);
    EXPECT_EQ(name(21), "NO DATA");
    // All 20 subjects are taken, so the first free slot is the 21st, the free line written after
    // them.
    EXPECT_EQ(findFirstFreeSlot(app().catalogue), 21);
    expectOnlyTheCatalogue();
}

TEST_F(StoreCatalogue, RewriteWritesOnlyTheEntriesGivenAndMendsEmptyOnes) {
    setEntry(1, "History", 3);
    setEntry(2, "", -2);
    setEntry(3, "Not written", 9);
    // Only 2 entries are asked for, so slot 3 stays out of the file. The empty name with count -2
    // is written as a free line with 0 instead of going out as it stands.
    rewriteCatalogue(app().store(), 2);
    EXPECT_EQ(fileBytes(cataloguePath()), "\"History\",3\r\n\"NO DATA\",0\r\n");
}

TEST_F(StoreCatalogue, LinesBeyondTheTwentyFirstAreCountedButNotKept) {
    std::vector<std::pair<std::string, int>> lines;
    for (int i = 1; i <= 23; ++i) lines.push_back({"S" + std::to_string(i), i});
    writeCatalogue(lines);
    // The return value is the number of lines found, 23, while the entries kept end at slot 21. A
    // caller must not use the number as a slot without checking it.
    EXPECT_EQ(readCatalogue(app().store()), 23);
    EXPECT_EQ(name(21), "S21");
    EXPECT_EQ(count(21), 21);
}

TEST_F(StoreCatalogue, ReadingEmptiesWhatTheFileDoesNotHold) {
    // Slot 5 lies beyond the single line of the file. Its old name and count must go, or a subject
    // from an earlier read would seem to exist still.
    setEntry(5, "Stale", 8);
    writeCatalogue({{"Only", 2}});
    EXPECT_EQ(readCatalogue(app().store()), 1);
    EXPECT_EQ(name(5), "");
    EXPECT_EQ(count(5), 0);
    // A slot with an empty name counts as free, just like one named NO DATA.
    EXPECT_EQ(findFirstFreeSlot(app().catalogue), 2);
}

TEST_F(StoreCatalogue, MissingCatalogueIsError53) {
    // Caught by hand because the code inside the error matters, not just its type.
    try {
        readCatalogue(app().store());
        FAIL() << "no catalogue should be error 53";
    } catch (const DeviceError& e) {
        EXPECT_EQ(e.code, errc::fileNotFound);
    }
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(StoreCatalogue, RewriteFailingHalfWayLeavesTheOldFileWhole) {
    writeCatalogue({{"Biology", 12}, {"Chemistry", 7}, {"NO DATA", 0}});
    const std::string before = fileBytes(cataloguePath());
    // The new entries differ from the old file in every line, so even one line reaching the real
    // catalogue would show.
    for (int slot = 1; slot <= 3; ++slot) setEntry(slot, "New " + std::to_string(slot), slot);
    // The open, the first line, then the second line fails; and once more at the close.
    for (int failing : {3, 5}) {
        app().files.failOperation(failing, errc::diskFull);
        EXPECT_THROW(rewriteCatalogue(app().store(), 3), DeviceError) << failing;
        EXPECT_EQ(fileBytes(cataloguePath()), before) << failing;
        EXPECT_EQ(app().files.openCount(), 0);
        expectOnlyTheCatalogue();
    }
    // The same rewrite goes through once no fault is set, so the failed tries left nothing behind
    // that blocks it.
    rewriteCatalogue(app().store(), 3);
    EXPECT_EQ(fileBytes(cataloguePath()), "\"New 1\",1\r\n\"New 2\",2\r\n\"New 3\",3\r\n");
}

TEST_F(StoreCatalogue, DamagedLinesBecomeFreeSlotsInTheirPlace) {
    writeFile(cataloguePath(),
              "\"Biology\",12\r\n"
              "\"Chemistry,7\r\n"     // quote never closed
              "\"Physics\",many\r\n"  // text where the count belongs
              "\r\n"                  // empty line
              "Geology , 4\r\n"       // no quotes: read up to the comma
              "\"Music\"\r\n"         // no count
              "\"Art\",3\r\n");
    // All 7 lines count, the damaged and the empty ones too. A line's place is its slot, so
    // leaving one out would move every later subject to another number.
    EXPECT_EQ(readCatalogue(app().store()), 7);
    EXPECT_EQ(name(1), "Biology");
    EXPECT_EQ(count(1), 12);
    for (int slot : {2, 3, 4, 6}) {
        EXPECT_EQ(name(slot), "NO DATA") << slot;
        EXPECT_EQ(count(slot), 0) << slot;
    }
    EXPECT_EQ(name(5), "Geology");
    EXPECT_EQ(count(5), 4);
    EXPECT_EQ(name(7), "Art");
    EXPECT_EQ(count(7), 3);
    // A damaged line is offered as free: slot 2, where Chemistry could not be read, comes first.
    EXPECT_EQ(findFirstFreeSlot(app().catalogue), 2);
}

TEST_F(StoreCatalogue, BinaryGarbageDoesNotStopTheReading) {
    std::string junk;
    // 37 is odd, so the products run through all 256 byte values before repeating, 16 times in
    // 4096 bytes. Quotes, commas, line ends and zero bytes all occur.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37) % 256);
    writeFile(cataloguePath(), junk);
    // What the junk reads as is left open; the read must only come back without an error and close
    // its file.
    EXPECT_GE(readCatalogue(app().store()), 1);
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST(StoreCatalogueLine, ParsesByTheRulesOfTheTextFiles) {
    // A line and what it should parse to; nullopt means the line is damaged.
    struct Case {
        const char* line;
        std::optional<CatalogueLine> expected;
    };
    // Spaces inside quotes are kept, while those around the quotes or after a bare name are
    // dropped. A quoted name needs no comma before its count, and text after a second comma is
    // ignored. The count must be a whole number, with 100000 the largest taken.
    const Case cases[] = {
        {"\"NO DATA\",0", CatalogueLine{"NO DATA", 0}},
        {"  \"  Spaced \" , 5  ", CatalogueLine{"  Spaced ", 5}},
        {"\"Comma, inside\",3", CatalogueLine{"Comma, inside", 3}},
        {"\"No comma\" 8", CatalogueLine{"No comma", 8}},
        {"Bare words  ,9", CatalogueLine{"Bare words", 9}},
        {"\"Trailing\",4,extra", CatalogueLine{"Trailing", 4}},
        {"\"Negative\",-2", CatalogueLine{"Negative", -2}},
        {"\"It''s\",1", CatalogueLine{"It\"s", 1}},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\"Open quote,3", std::nullopt},
        {"\"Word\",ten", std::nullopt},
        {"\"Mixed\",12abc", std::nullopt},
        {"\"Half\",2.5", std::nullopt},
        {"\"Huge\",1E+30", std::nullopt},
        {"\"Largest\",100000", CatalogueLine{"Largest", 100000}},
        {"\"Beyond any bank\",100001", std::nullopt},
        {"\"Beyond any bank\",1000000000", std::nullopt},
        {"\"Beyond any bank\",-1000000000", std::nullopt},
        {"\"Nothing after\",", std::nullopt},
        {"No comma at all", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<CatalogueLine> got = parseCatalogueLine(c.line);
        // Must be an ASSERT: if only one side had a value, the lines below would read an empty
        // optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.line;
        if (got) {
            EXPECT_EQ(got->name, c.expected->name) << c.line;
            EXPECT_EQ(got->count, c.expected->count) << c.line;
        }
    }
}

TEST(StoreCatalogueLine, QuotesInNamesAreWrittenAsTwoSingleQuotes) {
    EXPECT_EQ(nameForFile("Say \"hi\""), "Say ''hi''");
    EXPECT_EQ(nameFromFile("Say ''hi''"), "Say \"hi\"");
    // Only two single quotes in a row turn into a double quote; single apostrophes stay as they
    // are.
    EXPECT_EQ(nameFromFile("O'Brien's"), "O'Brien's");
    // The carriage return and the line feed each become a space, so a name can never split its
    // line in the file.
    EXPECT_EQ(nameForFile("two\r\nlines"), "two  lines");
}

// A hand-edited catalogue with a run of empty lines before its subject: each empty line is a
// free slot in its own place.
TEST_F(StoreCatalogue, RunOfEmptyLinesKeepsTheLinesAfterItInTheirPlaces) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "\r\n";
    // The empty line between the subjects holds slot 2 and keeps Late in slot 3. The 1000 empty
    // lines at the end are not counted, so the read returns 3.
    writeFile(cataloguePath(), "\"Biology\",12\r\n\r\n\"Late\",3\r\n" + text);
    EXPECT_EQ(readCatalogue(app().store()), 3);
    EXPECT_EQ(name(1), "Biology");
    EXPECT_EQ(count(1), 12);
    EXPECT_EQ(name(2), "NO DATA");
    EXPECT_EQ(name(3), "Late");
    EXPECT_EQ(findFirstFreeSlot(app().catalogue), 2);
}

// Bytes this process has read so far.
long long bytesRead() {
    // Linux keeps this count for each process. The rchar figure covers all bytes returned by read
    // calls, also those served from memory, so a caller takes it before and after and uses the
    // difference.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// A catalogue of a gigabyte (a sparse file: one line, then nothing but zero bytes) is read no
// further than its bound, and the line the bound cuts through is damage.
TEST_F(StoreCatalogue, AHugeSparseCatalogueIsReadOnlyToItsBound) {
    // The second line has no line end, so it runs on into the zero bytes that the resize adds.
    writeFile(cataloguePath(), "\"Biology\",12\r\n\"Chemistry\",1");
    std::filesystem::resize_file(cataloguePath(), 1ull << 30);
    const long long before = bytesRead();
    readCatalogue(app().store());
    // Less than 1 MB may be read of the 1 GB file. The difference also includes the small reads of
    // the counter itself.
    EXPECT_LT(bytesRead() - before, 1 << 20);
    EXPECT_EQ(name(1), "Biology");
    EXPECT_EQ(count(1), 12);
    // Chemistry began correctly but its line never ended within the bound, so it becomes a free
    // slot instead of a subject with a guessed count.
    EXPECT_EQ(name(2), "NO DATA");
    EXPECT_EQ(findFirstFreeSlot(app().catalogue), 2);
}

}  // namespace
}  // namespace sk::test
