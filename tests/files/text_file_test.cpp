/*
 * Exercises text files and record files against real files in a temporary folder, checking both
 * the bytes left on the host and the error codes raised. A registry maps drive letters to host
 * folders, counts the files open through it and can be told to fail a coming operation, so a test
 * scripts a fault and then looks at what is left. Reads are compared with records written just
 * before or with bytes placed by hand. Two further fixtures mount a small tmpfs as the drive, for
 * a disk that is really full, write-protected or giving space back; their tests skip where
 * mounting is not allowed.
 */
#include "files/text_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/error_code_of.h"
#include "console/temp_folder.h"
#include "files/record_file.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Runs f and returns the code it raised, 0 when it raised none.
using test::codeOf;

class TextFileTest : public ::testing::Test {
protected:
    fs::path host(const std::string& name) const { return temp.path() / name; }
    // Counts the direct entries of the folder, whatever their names, so a temporary left by a
    // replacement shows up without the test knowing what it is called.
    int entriesInFolder() const {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path())) ++n;
        return n;
    }

    // Must stay declared before registry: members are built in this order, and the registry's
    // initialiser already calls temp.path().
    test::TempFolder temp;
    // Drive C is the temporary folder itself. Drive N points at a folder that is not created,
    // which is how the tests get diskNotReady.
    FileRegistry registry{
        DataDirectory({{'C', temp.path()}, {'N', temp.path() / "gone"}}, temp.path() / "home")};
};

TEST_F(TextFileTest, WriteRecordReadsBackTextsAndNumbers) {
    {
        TextFile out(registry, "C:\\SCORE.CNT", TextMode::write);
        out.writeRecord({std::string("NO DATA"), 0.0f});
        out.writeRecord({std::string("A, B"), -2.5f, 37.0f});
        out.close();
    }
    EXPECT_EQ(test::readBytes(host("SCORE.CNT")), "\"NO DATA\",0\r\n\"A, B\",-2.5,37\r\n");

    // The lower-case name has to find the file written as SCORE.CNT, although the host's file
    // system may tell the two apart.
    TextFile in(registry, "c:\\score.cnt", TextMode::read);
    EXPECT_EQ(in.readText(), "NO DATA");
    EXPECT_EQ(in.readNumber(), 0.0f);
    EXPECT_EQ(in.readText(), "A, B");
    EXPECT_EQ(in.readNumber(), -2.5f);
    // One number is still unread on the second line here. After it just the CR LF remains, and
    // that has to count as the end.
    EXPECT_FALSE(in.atEnd());
    EXPECT_EQ(in.readNumber(), 37.0f);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(codeOf([&] { in.readNumber(); }), errc::inputPastEnd);
}

TEST_F(TextFileTest, PrintRecordPadsToTheNextZone) {
    struct Case {
        std::vector<PrintItem> items;
        std::string line;
    };
    // A true flag moves on to the next zone of 14 columns. In the first case " 15 " fills 4
    // columns, so 10 blanks follow. A number takes a blank or a minus sign in front and a blank
    // behind; items without the flag are joined directly, as in "AB 7 ".
    const std::vector<Case> cases = {
        {{{15.0f, true}, {1.0f}}, " 15 " + std::string(10, ' ') + " 1 \r\n"},
        {{{std::string("ABC"), true}, {std::string("X")}}, "ABC" + std::string(11, ' ') + "X\r\n"},
        // An item that ends exactly at a zone start still moves on one zone.
        {{{std::string("12345678901234"), true}, {-3.0f}},
         "12345678901234" + std::string(14, ' ') + "-3 \r\n"},
        {{{std::string("A")}, {std::string("B")}, {7.0f}}, "AB 7 \r\n"},
        {{}, "\r\n"},
    };
    for (const Case& c : cases) {
        {
            // The cases share one file name, so write mode also has to empty the old file: the
            // fourth line is shorter than the third, and leftover bytes would show in the
            // comparison.
            TextFile out(registry, "C:\\ZEB.CRT", TextMode::write);
            out.printRecord(c.items);
            out.close();
        }
        EXPECT_EQ(test::readBytes(host("ZEB.CRT")), c.line);
    }

    // The colour file written this way reads back as two numbers.
    {
        // There is no close() in this block: in write mode, unlike replace mode, the records must
        // reach the file when the object is destroyed.
        TextFile out(registry, "C:\\ZEB.CRT", TextMode::write);
        out.printRecord({{15.0f, true}, {1.0f}});
    }
    TextFile in(registry, "C:\\ZEB.CRT", TextMode::read);
    EXPECT_EQ(in.readNumber(), 15.0f);
    EXPECT_EQ(in.readNumber(), 1.0f);
    EXPECT_TRUE(in.atEnd());
}

TEST_F(TextFileTest, ReadingUntilAtEndStopsCleanlyWhateverTheLineEnds) {
    const char* contents[] = {
        "\"X\",1\r\n\"Y\",2\r\n",
        "\"X\",1\n\"Y\",2\n",                // edited on a host with LF line ends
        "\"X\",1\r\n\"Y\",2",                // no line end after the last line
        "\"X\",1\r\n\"Y\",2\r\n\r\n  \r\n",  // blank lines at the end
        "  X , 1\r\nY,2\r\n",                // unquoted texts lose their blanks
        "\"X\" , 1\r\n\r\n\"Y\",\r\n2\r\n",  // items across line ends
        "\"X\",1,\"Y\",2\r\n",               // several records on one line
    };
    for (const char* content : contents) {
        test::writeBytes(host("KEY.DAT"), content);
        TextFile in(registry, "C:\\KEY.DAT", TextMode::read);
        std::vector<std::pair<std::string, float>> got;
        // The size bound ends the loop with a failed comparison should atEnd() not turn true after
        // the two pairs.
        while (!in.atEnd() && got.size() < 5) {
            // The text is read in a statement of its own because C++ leaves the order of
            // evaluating call arguments open; inside emplace_back the number might be read first.
            std::string text = in.readText();
            got.emplace_back(text, in.readNumber());
        }
        const std::vector<std::pair<std::string, float>> expected = {{"X", 1.0f}, {"Y", 2.0f}};
        EXPECT_EQ(got, expected) << content;
    }
}

TEST_F(TextFileTest, ItemRules) {
    test::writeBytes(host("ITEMS.TXT"),
                     "\"a,b\"  ,  unquoted text   ,3 4\r\n"
                     "\"never closed\r\n"
                     ",-1.5E+2\r\n");
    TextFile in(registry, "C:\\ITEMS.TXT", TextMode::read);
    EXPECT_EQ(in.readText(), "a,b");
    EXPECT_EQ(in.readText(), "unquoted text");
    EXPECT_EQ(in.readNumber(), 3.0f);  // a number ends at a blank
    EXPECT_EQ(in.readNumber(), 4.0f);
    // The missing quote makes the text run to the end of its line and no further. The next line
    // then starts with a comma, so the field before it is empty and reads as 0, and -1.5E+2
    // follows as -150.
    EXPECT_EQ(in.readText(), "never closed");
    EXPECT_EQ(in.readNumber(), 0.0f);  // an empty field
    EXPECT_EQ(in.readNumber(), -150.0f);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(codeOf([&] { in.readText(); }), errc::inputPastEnd);
}

TEST_F(TextFileTest, ReadLineKeepsEmptyLines) {
    // Mixes both line ends and leaves the last line without one. Lines come back with their
    // blanks, unlike unquoted items, and the empty second line counts as a line.
    test::writeBytes(host("LINES.TXT"), "one\r\n\r\n two \nthree");
    TextFile in(registry, "C:\\LINES.TXT", TextMode::read);
    EXPECT_EQ(in.readLine(), "one");
    EXPECT_EQ(in.readLine(), "");
    EXPECT_EQ(in.readLine(), " two ");
    EXPECT_EQ(in.readLine(), "three");
    EXPECT_EQ(codeOf([&] { in.readLine(); }), errc::inputPastEnd);
}

// Reading costs time in proportion to the file: a long run of empty or blank lines before
// the data, and many items on one long line. Read quadratically, each of these takes
// minutes; the bound is generous for a slow machine with the sanitizers on.
TEST_F(TextFileTest, ReadersTakeTimeInProportionToTheFile) {
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += i % 2 ? "\r\n" : "   \r\n";
    std::string items;
    for (int i = 0; i < 100000; ++i) items += "\"x\",7,";
    test::writeBytes(host("LONG.TXT"), lines + "\"last\",5\r\n" + items + "\r\n");

    const auto start = std::chrono::steady_clock::now();
    TextFile in(registry, "C:\\LONG.TXT", TextMode::read);
    int lineCount = 0;
    // atEnd() has to look past the blank lines to find data, yet must not consume them, since
    // readLine() still returns each one. Searching afresh from every line would add up to billions
    // of steps, which is what the time bound catches.
    while (!in.atEnd() && lineCount < 100000) {
        // npos means that nothing but blanks was found, which fits both the empty lines and those
        // of three blanks.
        EXPECT_EQ(in.readLine().find_first_not_of(' '), std::string::npos);
        ++lineCount;
    }
    EXPECT_EQ(lineCount, 100000);
    EXPECT_EQ(in.readText(), "last");
    EXPECT_EQ(in.readNumber(), 5.0f);
    int itemCount = 0;
    // The long line ends in a comma before its CR LF. No empty item may be counted after it, so
    // the total stays at exactly 100000.
    while (!in.atEnd()) {
        // ASSERT stops at the first wrong item; EXPECT could report 100000 failures.
        ASSERT_EQ(in.readText(), "x");
        ASSERT_EQ(in.readNumber(), 7.0f);
        ++itemCount;
    }
    EXPECT_EQ(itemCount, 100000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 3.0);
}

TEST_F(TextFileTest, EmptyFileIsAtEnd) {
    test::writeBytes(host("EMPTY.TXT"), "");
    TextFile in(registry, "C:\\EMPTY.TXT", TextMode::read);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(codeOf([&] { in.readNumber(); }), errc::inputPastEnd);
    EXPECT_EQ(codeOf([&] { in.readLine(); }), errc::inputPastEnd);
}

TEST_F(TextFileTest, OpeningFailuresRaiseTheirCodes) {
    fs::create_directories(host("FOLDER"));
    // Without the pipe, the PIPE.DAT cases below would test a missing file instead, hence ASSERT.
    ASSERT_EQ(mkfifo(host("PIPE.DAT").c_str(), 0666), 0);
    fs::create_symlink("/dev/zero", host("DEVICE.DAT"));
    // A link to a regular file elsewhere: written through, it would change that file.
    test::writeBytes(host("ELSEWHERE"), "not the program's");
    fs::create_symlink(host("ELSEWHERE"), host("LINK.DAT"));
    struct Case {
        const char* name;
        TextMode mode;
        int code;
    };
    const Case cases[] = {
        {"C:\\MISSING.DAT", TextMode::read, errc::fileNotFound},
        {"C:\\NOFOLDER\\X.DAT", TextMode::read, errc::pathNotFound},
        {"C:\\NOFOLDER\\X.DAT", TextMode::write, errc::pathNotFound},
        {"C:\\NOFOLDER\\X.DAT", TextMode::replace, errc::pathNotFound},
        {"C:\\FOLDER", TextMode::read, errc::pathFileAccessError},
        {"C:\\FOLDER", TextMode::replace, errc::pathFileAccessError},
        // Pipes and devices never block the program: refused at once.
        {"C:\\PIPE.DAT", TextMode::read, errc::pathFileAccessError},
        {"C:\\PIPE.DAT", TextMode::write, errc::pathFileAccessError},
        {"C:\\DEVICE.DAT", TextMode::read, errc::pathFileAccessError},
        {"C:\\DEVICE.DAT", TextMode::write, errc::pathFileAccessError},
        {"C:\\LINK.DAT", TextMode::read, errc::pathFileAccessError},
        {"C:\\LINK.DAT", TextMode::write, errc::pathFileAccessError},
        {"C:\\LINK.DAT", TextMode::replace, errc::pathFileAccessError},
        {"N:\\X.DAT", TextMode::write, errc::diskNotReady},
        {"C:\\", TextMode::write, errc::badFileName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf([&] { TextFile f(registry, c.name, c.mode); }), c.code) << c.name;
        // When a constructor throws, the destructor of TextFile does not run, so a failed opening
        // must give back its slot by itself. Lost slots would add up over the cases and turn later
        // codes into tooManyFiles.
        EXPECT_EQ(registry.openCount(), 0) << c.name;
    }
    // Running as root, a write-protected disk is made by the fault layer.
    registry.failOperation(1, errc::permissionDenied);
    // The fault set above hits the next file operation, which is the opening itself, so no X.DAT
    // may appear.
    EXPECT_EQ(codeOf([&] { TextFile f(registry, "C:\\X.DAT", TextMode::write); }),
              errc::permissionDenied);
    EXPECT_FALSE(fs::exists(host("X.DAT")));
    EXPECT_EQ(test::readBytes(host("ELSEWHERE")), "not the program's");
    // Renaming a finished replacement over the link would leave ELSEWHERE untouched but turn
    // LINK.DAT into a regular file, so the link itself is checked too.
    EXPECT_TRUE(fs::is_symlink(host("LINK.DAT")));
}

TEST_F(TextFileTest, RecordFileRefusesAPipeADeviceOrALink) {
    ASSERT_EQ(mkfifo(host("TEST.001").c_str(), 0666), 0);
    fs::create_symlink("/dev/zero", host("TEST.002"));
    test::writeBytes(host("ELSEWHERE"), "not the program's");
    fs::create_symlink(host("ELSEWHERE"), host("SCORES.DAT"));
    for (const char* name : {"C:\\TEST.001", "C:\\TEST.002", "C:\\SCORES.DAT"}) {
        EXPECT_EQ(codeOf([&] { RecordFile f(registry, name, 736); }), errc::pathFileAccessError)
            << name;
    }
    EXPECT_EQ(registry.openCount(), 0);
    EXPECT_EQ(test::readBytes(host("ELSEWHERE")), "not the program's");
}

TEST_F(TextFileTest, WrongModeAndClosedFile) {
    TextFile out(registry, "C:\\A.TXT", TextMode::write);
    EXPECT_EQ(codeOf([&] { out.readText(); }), errc::badFileMode);
    // Closing changes the answer from badFileMode to badFileNumber: a closed file is refused
    // before its mode matters. A second close() does nothing.
    out.close();
    EXPECT_EQ(codeOf([&] { out.writeRecord({1.0f}); }), errc::badFileNumber);
    EXPECT_NO_THROW(out.close());

    // Opening for writing already created A.TXT, though no record reached it, so this opening
    // succeeds.
    TextFile in(registry, "C:\\A.TXT", TextMode::read);
    EXPECT_EQ(codeOf([&] { in.writeRecord({1.0f}); }), errc::badFileMode);
}

TEST_F(TextFileTest, ReplaceCommitsOnlyOnClose) {
    test::writeBytes(host("SUBJECT.DAT"), "OLD\r\n");
    TextFile out(registry, "C:\\SUBJECT.DAT", TextMode::replace);
    out.writeRecord({std::string("NEW"), 3.0f});
    // Until close() the new record is kept apart from SUBJECT.DAT, and readers of that name still
    // see the old bytes.
    EXPECT_EQ(test::readBytes(host("SUBJECT.DAT")), "OLD\r\n");
    out.close();
    EXPECT_EQ(test::readBytes(host("SUBJECT.DAT")), "\"NEW\",3\r\n");
    EXPECT_EQ(entriesInFolder(), 1);  // no temporary left behind
    EXPECT_EQ(registry.openCount(), 0);
}

TEST_F(TextFileTest, ReplaceKeepsTheOldFileWhenItDoesNotFinish) {
    test::writeBytes(host("SUBJECT.DAT"), "OLD\r\n");
    // Destroyed without close.
    {
        // Leaving the block destroys the object with its record unconfirmed; in replace mode that
        // must abandon the new contents.
        TextFile out(registry, "C:\\SUBJECT.DAT", TextMode::replace);
        out.writeRecord({std::string("NEW")});
    }
    // A disk that fills up in the middle, then the main menu closes all files.
    registry.failOperation(3, errc::diskFull);
    std::optional<TextFile> out;
    out.emplace(registry, "C:\\SUBJECT.DAT", TextMode::replace);
    out->writeRecord({std::string("NEW 1")});
    // The fault is set for the third operation, so opening and the first record must use two
    // between them for it to strike here. The failed file stays open until closeAll() abandons it.
    EXPECT_EQ(codeOf([&] { out->writeRecord({std::string("NEW 2")}); }), errc::diskFull);
    registry.closeAll();
    EXPECT_FALSE(out->isOpen());
    // A failing close.
    TextFile again(registry, "C:\\SUBJECT.DAT", TextMode::replace);
    again.writeRecord({std::string("NEW")});
    // Set after the record is written, so operation 1 falls inside close(). The slot must come
    // free even though close() raises.
    registry.failOperation(1, errc::deviceIoError);
    EXPECT_EQ(codeOf([&] { again.close(); }), errc::deviceIoError);
    EXPECT_EQ(registry.openCount(), 0);

    // Checked once for all three ways of not finishing: a commit by any of them would have put NEW
    // in the file, and an abandoned temporary would raise the count above 1.
    EXPECT_EQ(test::readBytes(host("SUBJECT.DAT")), "OLD\r\n");
    EXPECT_EQ(entriesInFolder(), 1);
}

TEST_F(TextFileTest, AtMostFourFilesAndCloseAll) {
    std::vector<std::unique_ptr<RegisteredFile>> files;
    files.push_back(std::make_unique<TextFile>(registry, "C:\\1.TXT", TextMode::write));
    files.push_back(std::make_unique<TextFile>(registry, "C:\\2.TXT", TextMode::replace));
    files.push_back(std::make_unique<RecordFile>(registry, "C:\\3.DAT", 10));
    // A file that fails to open takes no slot.
    EXPECT_EQ(codeOf([&] { TextFile f(registry, "C:\\NONE", TextMode::read); }),
              errc::fileNotFound);
    // 1.TXT is still open for writing from the first entry. Opening it again takes a slot of its
    // own, the fourth.
    files.push_back(std::make_unique<TextFile>(registry, "C:\\1.TXT", TextMode::read));
    EXPECT_EQ(registry.openCount(), 4);
    EXPECT_EQ(codeOf([&] { RecordFile f(registry, "C:\\5.DAT", 10); }), errc::tooManyFiles);
    // The limit must be checked before the host file is created, or the refused opening would
    // leave an empty 5.DAT.
    EXPECT_FALSE(fs::exists(host("5.DAT")));

    registry.closeAll();
    EXPECT_EQ(registry.openCount(), 0);
    EXPECT_FALSE(fs::exists(host("2.TXT")));  // the replacement was never committed
    EXPECT_FALSE(static_cast<TextFile&>(*files[0]).isOpen());
    // Opened before files is cleared so that it holds the count at 1; a closed file giving back
    // its slot again would pull the count down.
    RecordFile fifth(registry, "C:\\5.DAT", 10);
    EXPECT_EQ(registry.openCount(), 1);
    files.clear();  // closed files give back nothing twice
    EXPECT_EQ(registry.openCount(), 1);
}

TEST_F(TextFileTest, RemoveRenameAndExists) {
    test::writeBytes(host("test.002"), "2");
    test::writeBytes(host("TEST.003"), "3");
    EXPECT_TRUE(TextFile::fileExists(registry, "C:\\TEST.002"));
    EXPECT_FALSE(TextFile::fileExists(registry, "C:\\TEST.009"));
    EXPECT_FALSE(TextFile::fileExists(registry, "C:\\NOFOLDER\\TEST.009"));

    EXPECT_EQ(codeOf([&] { TextFile::renameFile(registry, "C:\\TEST.009", "C:\\TEST.010"); }),
              errc::fileNotFound);
    // The names differ from the host's in case. A plain host rename on a case-sensitive file
    // system would succeed and leave test.003 beside TEST.003.
    EXPECT_EQ(codeOf([&] { TextFile::renameFile(registry, "C:\\TEST.002", "C:\\test.003"); }),
              errc::fileAlreadyExists);
    TextFile::renameFile(registry, "C:\\TEST.003", "C:\\TEST.001");
    EXPECT_EQ(test::readBytes(host("TEST.001")), "3");
    EXPECT_FALSE(fs::exists(host("TEST.003")));

    EXPECT_EQ(codeOf([&] { TextFile::removeFile(registry, "C:\\TEST.009"); }), errc::fileNotFound);
    // A missing folder raises here, while fileExists() above answers false for the same name.
    EXPECT_EQ(codeOf([&] { TextFile::removeFile(registry, "C:\\NOFOLDER\\TEST.009"); }),
              errc::pathNotFound);
    TextFile::removeFile(registry, "C:\\TEST.002");
    EXPECT_FALSE(fs::exists(host("test.002")));
}

// A real small disk, where the machine lets the test mount one.
class SmallDisk : public ::testing::Test {
protected:
    // mounted is set after the mount succeeds, because googletest calls TearDown even when SetUp
    // skips, and nothing must be unmounted then.
    void SetUp() override {
        fs::create_directories(temp.path() / "disk");
        if (::mount("tmpfs", (temp.path() / "disk").c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        mounted = true;
    }
    void TearDown() override {
        // Comes before the unmount, since a file still open on the disk keeps it busy and umount
        // fails.
        registry.closeAll();
        if (mounted) ::umount((temp.path() / "disk").c_str());
    }

    test::TempFolder temp;
    bool mounted = false;
    FileRegistry registry{DataDirectory({{'A', temp.path() / "disk"}}, temp.path() / "home")};
};

TEST_F(SmallDisk, FullDiskRaises61AndLeavesTheOldFile) {
    {
        TextFile out(registry, "A:\\SUBJECT.DAT", TextMode::write);
        out.writeRecord({std::string("OLD")});
        out.close();
    }
    TextFile out(registry, "A:\\SUBJECT.DAT", TextMode::replace);
    // Quoted and ended by CR LF, each record takes 1004 bytes. The disk holds 65,536, so 66
    // records, 66,264 bytes, cannot fit and the 200 tries are ample.
    const std::string line(1000, 'x');
    int code = 0;
    for (int i = 0; i < 200 && code == 0; ++i) {
        code = codeOf([&] { out.writeRecord({line}); });
    }
    EXPECT_EQ(code, errc::diskFull);
    // Abandons the half-written replacement, which also gives its space back before the scratch
    // file is tried.
    registry.closeAll();
    TextFile in(registry, "A:\\SUBJECT.DAT", TextMode::read);
    EXPECT_EQ(in.readText(), "OLD");
    in.close();

    RecordFile scratch(registry, "A:\\TEMPA", 736);
    // 200 times 736 is 147,200 bytes, more than twice the disk. A tmpfs stores no blocks for a
    // hole, so the error depends on the gap before the record being really written.
    EXPECT_EQ(codeOf([&] { scratch.write(200, "x"); }), errc::diskFull);
}

TEST_F(SmallDisk, WriteProtectedDiskRaises70) {
    test::writeBytes(temp.path() / "disk" / "SCORE.CNT", "0\r\n");
    // Remounting read-only stops root as well, which file permissions would not. SCORE.CNT has to
    // be written before this.
    ASSERT_EQ(::mount("tmpfs", (temp.path() / "disk").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                      "size=64k"),
              0);
    EXPECT_EQ(codeOf([&] { TextFile f(registry, "A:\\SCORE.CNT", TextMode::replace); }),
              errc::permissionDenied);
    EXPECT_EQ(codeOf([&] { TextFile f(registry, "A:\\SCORE.CNT", TextMode::write); }),
              errc::permissionDenied);
    EXPECT_EQ(codeOf([&] { TextFile::removeFile(registry, "A:\\SCORE.CNT"); }),
              errc::permissionDenied);
    TextFile in(registry, "A:\\SCORE.CNT", TextMode::read);
    EXPECT_EQ(in.readNumber(), 0.0f);
}

// A disk of a few megabytes, where the machine lets the test mount one.
class RoomyDisk : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(disk());
        if (::mount("tmpfs", disk().c_str(), "tmpfs", 0, "size=16m") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        mounted = true;
    }
    void TearDown() override {
        registry.closeAll();
        if (mounted) ::umount(disk().c_str());
    }
    fs::path disk() const { return temp.path() / "disk"; }
    // Shifting by 20 multiplies by 1,048,576, so 4 gives 4,194,304 bytes. They are really written,
    // not left as a hole, and the stream closes at the end of the statement, so freeBytes() sees
    // them taken.
    void writeMegabytes(const std::string& name, int megabytes) {
        std::ofstream(disk() / name, std::ios::binary)
            << std::string(static_cast<std::size_t>(megabytes) << 20, 'x');
    }
    std::uint64_t freeBytes() const { return fs::space(disk()).available; }
    // The space comes back on a thread of the program's: waited for, within a bound far
    // beyond what freeing a few megabytes takes.
    bool freedBackTo(std::uint64_t bytes) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (freeBytes() < bytes) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    test::TempFolder temp;
    bool mounted = false;
    FileRegistry registry{DataDirectory({{'A', disk()}}, temp.path() / "home")};
};

TEST_F(RoomyDisk, ALargeFileThatLosesItsNameIsKeptUntilLetGo) {
    constexpr std::uint64_t megabyte = 1 << 20;
    writeMegabytes("TEST.001", 4);
    writeMegabytes("CHANGE.NEW", 4);
    // Taken with both files in place. Replacing drops one name of 4 MB; while the result holds
    // that file, less than 1 MB may come free, and after letGo() at least 3 MB must. The margins
    // leave room for other small changes.
    const std::uint64_t before = freeBytes();
    hostfile::LostFile replaced = TextFile::replaceFile(registry, "A:\\CHANGE.NEW", "A:\\TEST.001");
    EXPECT_LT(freeBytes(), before + megabyte);
    replaced.letGo();
    EXPECT_TRUE(freedBackTo(before + 3 * megabyte));

    const std::uint64_t kept = freeBytes();
    hostfile::LostFile removed = TextFile::removeFile(registry, "A:\\TEST.001");
    EXPECT_FALSE(fs::exists(disk() / "TEST.001"));
    EXPECT_LT(freeBytes(), kept + megabyte);
    // Assigning an empty LostFile must release the held file just as letGo() does.
    removed = {};
    EXPECT_TRUE(freedBackTo(kept + 3 * megabyte));
}

}  // namespace
}  // namespace sk
