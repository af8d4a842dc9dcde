/*
 * Drives a Printer with print lists and compares the exact bytes that come out, CR LF line ends
 * included. The fixture makes the settings: a plain name spools to a file in the temporary folder,
 * while a leading "|" pipes the job to a shell command. A list ending in true closes its line; one
 * ending in false leaves it open for the next list. Printing opens a job when none is open, and
 * the output is read only after endJob or the destructor has finished it.
 */
#include "console/printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "console/error_code_of.h"
#include "console/temp_folder.h"
#include "files/errors.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

using test::codeOf;

class PrinterTest : public ::testing::Test {
protected:
    PrinterSettings spoolTo(const std::string& name, bool cp437 = false) const {
        PrinterSettings settings;
        settings.destination = (temp.path() / name).string();
        settings.cp437 = cp437;
        return settings;
    }
    // The default of 30 seconds leaves ordinary commands ample time to answer; only the stuck
    // command below shortens it.
    PrinterSettings command(const std::string& text, double answerSeconds = 30) const {
        PrinterSettings settings;
        settings.destination = "|" + text;
        settings.answerSeconds = answerSeconds;
        return settings;
    }
    std::string spool(const std::string& name) const { return test::readBytes(temp.path() / name); }

    test::TempFolder temp;
};

TEST_F(PrinterTest, PrintListsLayOutLinesWithTabStops) {
    Printer printer(spoolTo("spool.txt"));
    // Tab{7} moves to column 7, so six blanks come before the text.
    printer.printerPrint({Tab{7}, std::string("TEST NAME: "), std::string("BIOLOGY")}, true);
    // Ten letters leave the column at 11, already past 5, so the tab starts a new line and pads
    // four blanks before the Y.
    printer.printerPrint({std::string("ABCDEFGHIJ"), Tab{5}, std::string("Y")}, true);  // past it
    // Numbers take a sign position and a trailing blank: 5 prints as " 5 " and -2.5 as "-2.5 ".
    // The open line is then 4 + 3 + 5 = 12 characters long, and Tab{14} adds one blank to reach
    // column 14.
    printer.printerPrint({std::string("    "), Tab{5}, 5.0f}, false);  // already there
    printer.printerPrint({-2.5f, Tab{14}}, false);                     // a list left open goes on
    EXPECT_EQ(printer.column(), 14);
    printer.printerPrint({std::string("Z")}, true);
    printer.printerPrint({}, true);
    printer.endJob();
    EXPECT_EQ(spool("spool.txt"),
              "      TEST NAME: BIOLOGY\r\n"
              "ABCDEFGHIJ\r\n    Y\r\n"
              "     5 -2.5  Z\r\n"
              "\r\n");

    // The next job is appended.
    printer.printerPrint({std::string("NEXT")}, true);
    printer.endJob();
    EXPECT_EQ(spool("spool.txt").substr(spool("spool.txt").size() - 6), "NEXT\r\n");
}

TEST_F(PrinterTest, LinesPastColumn80ContinueOnTheNextLine) {
    Printer printer(spoolTo("wide.txt"));
    const std::string rule(80, '=');
    // The break comes with the 81st character, not after the 80th; otherwise a full line would be
    // followed by an empty one.
    printer.printerPrint({rule}, true);  // exactly the width: one line
    printer.printerPrint({std::string(79, 'a'), std::string("bcd")}, true);
    // 74 blanks and "012345" fill the 80 columns. "6789" goes to the next line, which stays open
    // for XY.
    printer.printerPrint({Tab{75}, std::string("0123456789")}, false);  // a list left open
    printer.printerPrint({std::string("XY")}, true);
    printer.printerPrint({std::string(165, 'z')}, true);
    printer.endJob();
    EXPECT_EQ(spool("wide.txt"), rule + "\r\n" +                                      //
                                     std::string(79, 'a') + "b\r\ncd\r\n" +           //
                                     std::string(74, ' ') + "012345\r\n6789XY\r\n" +  //
                                     std::string(80, 'z') + "\r\n" + std::string(80, 'z') +
                                     "\r\nzzzzz\r\n");
}

TEST_F(PrinterTest, TextsReachThePrinterAsUtf8OrAsTheirBytes) {
    const std::string frame = "\xC9\xCD\xBB";  // a double frame top: three columns
    for (const bool cp437 : {false, true}) {
        Printer printer(spoolTo("frame.txt", cp437));
        // The three frame characters must count as three columns in both encodings, so the tab
        // adds one blank. Counting their nine UTF-8 bytes would put the column past 5 and break
        // the line.
        printer.printerPrint({frame, Tab{5}, std::string("|")}, true);
        printer.endJob();
        EXPECT_EQ(spool("frame.txt"),
                  (cp437 ? frame : std::string("\u2554\u2550\u2557")) + " |\r\n");
        // Jobs append to an existing file, so the second pass would otherwise find the first one's
        // output in front of its own.
        fs::remove(temp.path() / "frame.txt");
    }
}

TEST_F(PrinterTest, EachJobIsPipedToTheCommand) {
    const fs::path out = temp.path() / "piped.txt";
    {
        // The command runs anew for each job, so it needs >> to keep what the first job wrote.
        Printer printer(command("cat >> '" + out.string() + "'"));
        printer.beginJob();
        printer.printerPrint({std::string("ONE"), Tab{6}, 1.0f}, true);
        printer.endJob();
        EXPECT_EQ(test::readBytes(out), "ONE   1 \r\n");
        // The destructor ends an open job and waits for the command.
        printer.printerPrint({std::string("TWO")}, true);
    }
    EXPECT_EQ(test::readBytes(out), "ONE   1 \r\nTWO\r\n");
}

TEST_F(PrinterTest, PrinterFailures) {
    // A destination that cannot be opened.
    Printer missingFolder(spoolTo("no/such/folder/spool.txt"));
    // The destination is opened by the first print, not by the constructor, so the error appears
    // here and no job is left open.
    EXPECT_EQ(codeOf([&] { missingFolder.printerPrint({std::string("X")}, true); }),
              errc::deviceTimeout);
    EXPECT_FALSE(missingFolder.jobOpen());

    // A command that reports failure.
    Printer failing(command("cat > /dev/null; exit 3"));
    // The command reads all its input before it fails, so printing succeeds and the exit status is
    // known only when the job ends.
    failing.printerPrint({std::string("X")}, true);
    EXPECT_EQ(codeOf([&] { failing.endJob(); }), errc::deviceFault);

    // A command that goes away without reading: a fault, and the program lives on.
    Printer gone(command("exec 0<&-"));
    int code = 0;
    const std::string line(4096, 'x');
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The pipe may accept some lines before the command has closed its input, so printing repeats
    // until an error is reported, for ten seconds at most.
    while (code == 0 && std::chrono::steady_clock::now() < giveUp) {
        code = codeOf([&] { gone.printerPrint({line}, true); });
    }
    EXPECT_EQ(code, errc::deviceFault);
    EXPECT_FALSE(gone.jobOpen());

    // A command that neither reads nor ends has not answered.
    Printer stuck(command("sleep 30", 0.2));
    const auto start = std::chrono::steady_clock::now();
    code = 0;
    // Each line becomes 52 rows, 4096 + 104 = 4200 bytes, so 64 of them exceed the 64 KiB a Linux
    // pipe holds by default and a write has to wait.
    for (int i = 0; i < 64 && code == 0; ++i) {
        code = codeOf([&] { stuck.printerPrint({line}, true); });
    }
    EXPECT_EQ(code, errc::deviceTimeout);
    // Well under the command's 30 seconds, so the 0.2 second limit must have ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace sk
