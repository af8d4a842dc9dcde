// The PDF printer: every printout through the program, printed once as text and once as PDF,
// must read back the same through pdftotext, page for page; the page count, the paper, the
// frame characters drawn in the printer's font on the grid, the file names, and a folder the
// printer cannot write to giving the printer error report.

#include "printing/pdf/pdf_printer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <functional>
#include <memory>

#include "console/cp437.h"
#include "printing/poppler.h"
#include "printing/print_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// A question with a box drawn in its text, then eleven numbered ones.
std::vector<WorkingQuestion> boxBank() {
    const std::string top = "\xC9" + std::string(10, '\xCD') + "\xBB";
    const std::string side = "\xBA" + std::string(10, ' ') + "\xBA";
    const std::string bottom = "\xC8" + std::string(10, '\xCD') + "\xBC";
    std::vector<WorkingQuestion> bank = {
        makeQuestion({"Which shape is drawn here?", top, side, bottom, "", "A. a box", "B. a ring"},
                     "A", "Shapes 1")};
    for (int k = 2; k <= 12; ++k) {
        bank.push_back(makeQuestion({"Question " + std::to_string(k), "", "A. yes", "B. no"},
                                    std::string(1, char('A' + (k - 1) % 4)),
                                    "REF " + std::to_string(k), k % 3 == 0));
    }
    return bank;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct Printout {
    const char* name;
    std::function<void(ScriptedBackend&)> keys;
};

class PdfPrinterTest : public PrintFlowTest {
protected:
    PdfPrinterTest() {
        pdfJobs_ = makePdfJob;
        settings_.printer.destination = "pdf:" + pdfFolder().string();
    }
    void SetUp() override {
        if (!popplerInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    }
    fs::path pdfFolder() const { return root() / "pdf"; }

    // A session of keys over a program of its own on the same data folder, printing to the
    // destination; the sessions of one test share nothing but the files.
    void runSession(const std::string& destination, Paper paper,
                    const std::function<void(ScriptedBackend&)>& keys) {
        Settings settings = settings_;
        settings.printer.destination = destination;
        settings.printer.paper = paper;
        DataDirectory directory(settings.drives, settings.dataHome);
        FileRegistry files(directory);
        Printer printer(settings.printer, makePdfJob);
        ScriptedBackend backend;
        keys(backend);
        Console console(backend);
        App app(console, files, printer, settings);
        try {
            runProgram(app);
        } catch (const ScriptEnded&) {
        } catch (const ProgramExit&) {
        }
    }

    // The printout as text and as PDF: the PDF's pages must say what the text job's say, each
    // word in its line and column.
    // Returns the text job's pages.
    std::vector<std::vector<std::string>> expectPdfReadsAsText(const Printout& printout,
                                                               Paper paper = Paper::letter) {
        const fs::path spool = root() / (std::string(printout.name) + ".txt");
        runSession(spool.string(), paper, printout.keys);
        runSession("pdf:" + pdfFolder().string(), paper, printout.keys);
        const std::vector<fs::path> pdfs = filesIn(pdfFolder());
        if (pdfs.size() != 1) {
            ADD_FAILURE() << printout.name << ": " << pdfs.size() << " PDF files";
            return {};
        }
        const auto expected = textJobPages(fileBytes(spool));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(pdfPageTexts(pdfs[0]), expected) << printout.name;
        EXPECT_EQ(pdfInfo(pdfs[0], "Pages"), std::to_string(expected.size())) << printout.name;
        // The grid stands in the middle of the sheet.
        const double left = paper == Paper::a4 ? (595.2756 - 576) / 2 : 18;
        const double top = paper == Paper::a4 ? (841.8898 - 792) / 2 : 0;
        double offGrid = 1;
        EXPECT_EQ(pdfPlacedWords(pdfs[0], left, top, offGrid), textJobPlacedWords(fileBytes(spool)))
            << printout.name;
        EXPECT_LT(offGrid, 0.02) << printout.name << ": words stand off the 10-a-inch grid";
        return expected;
    }
};

const Printout bankListing{
    "listing", [](ScriptedBackend& b) { b.key("J").key("A").key("A").key(" ").wait(30); }};
const Printout sequentialTest{"sequential", [](ScriptedBackend& b) {
                                  b.key("J").key("B").key("A").type("5").key(keys::enter);
                                  b.type("2").key(keys::enter).key("P").key(" ").wait(30);
                                  b.key(keys::enter).wait(30);
                              }};
// Eight questions of six lines: the last one's page check begins a page, and the fill before
// the reference list then makes a whole page of empty lines, which stays a sheet.
const Printout testEndingAPage{"page-end", [](ScriptedBackend& b) {
                                   b.key("J").key("B").key("A").type("8").key(keys::enter);
                                   b.type("2").key(keys::enter).key("P").key(" ").wait(30);
                                   b.key(keys::enter).wait(30);
                               }};
const Printout randomTest{"random", [](ScriptedBackend& b) {
                              b.key("J").key("C").key("A").type("12").key(keys::enter);
                              b.key("P").key(" ").wait(30).key(keys::enter).wait(30);
                          }};
const Printout scoreLog{
    "scores", [](ScriptedBackend& b) { b.key("J").key("D").key(" ").wait(5).key(keys::esc); }};

TEST_F(PdfPrinterTest, EveryPrintoutReadsBackAsItsTextJob) {
    writeBank("SHAPES", boxBank());
    writeThreeScores();
    for (const Printout& printout :
         {bankListing, sequentialTest, testEndingAPage, randomTest, scoreLog}) {
        const auto pages = expectPdfReadsAsText(printout);
        if (std::string(printout.name) == testEndingAPage.name) {
            EXPECT_TRUE(pages.size() > 1 && pages[1].empty()) << "no empty page to keep";
        }
        for (const fs::path& pdf : filesIn(pdfFolder())) fs::remove(pdf);
    }
}

TEST_F(PdfPrinterTest, A4PaperHoldsTheSameGrid) {
    writeBank("SHAPES", boxBank());
    expectPdfReadsAsText(bankListing, Paper::a4);
    EXPECT_EQ(pdfInfo(filesIn(pdfFolder()).at(0), "Page size"), "595.276 x 841.89 pts (A4)");
}

TEST_F(PdfPrinterTest, AJobIsAFileNamedByItsDateTimeAndTitle) {
    writeBank("SHAPES", boxBank());
    runSession("pdf:" + pdfFolder().string(), Paper::letter, bankListing.keys);
    const std::vector<fs::path> pdfs = filesIn(pdfFolder());
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string name = pdfs[0].filename().string();
    EXPECT_EQ(name.substr(0, 15), "2026-12-22_0900") << name;
    EXPECT_EQ(name.substr(17), "_SHAPES.pdf") << name;
    EXPECT_EQ(pdfInfo(pdfs[0], "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(pdfInfo(pdfs[0], "Title"), "SHAPES");
}

// Page 1 of the listing at 144 dots an inch (2 dots a point): the box of question 1 stands on
// page lines 8 to 10 from column 10. Its double lines run unbroken across the ten cells (a
// missing glyph is a box of its own in each cell), and its sides join from line to line.
TEST_F(PdfPrinterTest, FrameCharactersAreDrawnJoinedOnTheGrid) {
    writeBank("SHAPES", boxBank());
    runSession("pdf:" + pdfFolder().string(), Paper::letter, bankListing.keys);
    const GreyImage page = firstPageImage(filesIn(pdfFolder()).at(0), 144);
    ASSERT_EQ(page.width, 1224);
    ASSERT_EQ(page.height, 1584);
    const auto x = [](int column) { return static_cast<int>((18 + (column - 1) * 7.2) * 2); };
    const auto y = [](int line) { return (line - 1) * 12 * 2; };
    const auto dark = [&](int px, int py) { return page.at(px, py) < 128; };

    int inked = 0;
    for (unsigned char p : page.pixels) inked += p < 128;
    EXPECT_GT(inked, 2000) << "page 1 is blank";

    int unbrokenRows = 0;
    for (int py = y(8); py < y(9); ++py) {
        bool unbroken = true;
        for (int px = x(11); px < x(21) && unbroken; ++px) unbroken = dark(px, py);
        unbrokenRows += unbroken;
    }
    EXPECT_GE(unbrokenRows, 2) << "the top of the box is not two unbroken lines";

    // The left side: somewhere in column 10 a line of dots dark from the middle of page line
    // 8 to the middle of line 10.
    bool joined = false;
    for (int px = x(10); px < x(11) && !joined; ++px) {
        bool all = true;
        for (int py = y(8) + 12; py < y(10) + 12 && all; ++py) all = dark(px, py);
        joined = all;
    }
    EXPECT_TRUE(joined) << "the sides of the box do not join from line to line";
}

TEST(PdfGlyphs, EveryCodePageCharacterIsInThePrinterFont) {
    std::string all;
    for (int code = 1; code <= 255; ++code) appendUtf8(all, cp437ToUnicode(std::uint8_t(code)));
    const PdfGlyphCheck check = checkPdfGlyphs(all);
    EXPECT_EQ(check.unknownGlyphs, 0);
    EXPECT_TRUE(check.allInPrinterFont);
    const PdfGlyphCheck chinese = checkPdfGlyphs("\u4e2d");  // the check can fail
    EXPECT_TRUE(chinese.unknownGlyphs > 0 || !chinese.allInPrinterFont);
}

TEST_F(PdfPrinterTest, AFolderThatCannotBeWrittenGivesThePrinterErrorReport) {
    writeBank("SHAPES", boxBank());
    writeFile(root() / "blocked", "a file, not a folder");
    settings_.printer.destination = "pdf:" + (root() / "blocked" / "pdf").string();
    bankListing.keys(backend_);
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(cells(22, 13, 54), "A fault has been detected: Your Printer has timed out!")
            << s.dump();
        EXPECT_EQ(cells(25, 18, 44), "Press any Key to Return to the Main Menu....");
    });
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(filesIn(root() / "blocked").size(), 0u);
}

// A folder on a disk of 8 KB: the font the PDF carries does not fit.
TEST_F(PdfPrinterTest, AFullDiskIsThePrinterOutOfPaperAndLeavesNoHalfFile) {
    fs::create_directories(pdfFolder());
    if (::mount("tmpfs", pdfFolder().c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        fs::path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{pdfFolder()};
    writeBank("SHAPES", boxBank());
    bankListing.keys(backend_);
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(cells(22, 12, 56), "Your Printer is OUT of PAPER, You'll have to START OVER!")
            << s.dump();
    });
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(filesIn(pdfFolder()).size(), 0u);
}

// The report leads to the main menu; what was printed stays printed, as on paper.
TEST_F(PdfPrinterTest, AJobCutShortByADiskFailureKeepsThePagesPrinted) {
    writeNumberedBank("BIOLOGY", 5);
    backend_.key("J").key("B").key("A").type("ALL").key(keys::enter).key("P").key(" ");
    backend_.then([this] {
        // Question 1 read, its key line, question 2 read, and its key line fails.
        app().files.failOperation(4, 61);
    });
    letJobRun();
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    const std::vector<fs::path> pdfs = filesIn(pdfFolder());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(pdfPageTexts(pdfs[0]),
              (std::vector<std::vector<std::string>>{
                  {"TEST NAME: BIOLOGY", "DATE PRINTED: 12-22-2026", "1. Question 1", "A. yes",
                   "B. no", "2. Question 2", "A. yes", "B. no"}}));
}

TEST(PdfFileName, DateTimeAndTitleInSafeCharactersOnly) {
    const struct {
        PrintJobName job;
        std::string file;
    } cases[] = {
        {{"BIOLOGY", "12-22-2026", "09:00:05"}, "2026-12-22_090005_BIOLOGY.pdf"},
        {{"Cells & DNA, part 2", "01-02-2027", "23:59:59"},
         "2027-01-02_235959_Cells_DNA_part_2.pdf"},
        {{"../../etc/passwd", "12-22-2026", "09:00:05"}, "2026-12-22_090005_etc_passwd.pdf"},
        {{"-rf .hidden", "12-22-2026", "09:00:05"}, "2026-12-22_090005_-rf_hidden.pdf"},
        {{"Biolog\xA1"
          "a",
          "12-22-2026", "09:00:05"},
         "2026-12-22_090005_Biolog_a.pdf"},
        {{"///", "12-22-2026", "09:00:05"}, "2026-12-22_090005_printout.pdf"},
        {{std::string(60, 'X'), "12-22-2026", "09:00:05"},
         "2026-12-22_090005_" + std::string(40, 'X') + ".pdf"},
        // Cut at 40 characters just after a word: no '_' is left at the end.
        {{std::string(39, 'X') + " Y", "12-22-2026", "09:00:05"},
         "2026-12-22_090005_" + std::string(39, 'X') + ".pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdfFileName(c.job), c.file) << c.job.title;
    // A job without a date and time is named by the host's clock.
    EXPECT_THAT(pdfFileName({"", "", ""}),
                testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]_[0-2][0-9][0-5][0-9][0-6]"
                                      "[0-9]_printout\\.pdf"));
}

// Codes below 32 and code 127 are drawn as the screen shows them, not sent as control codes.
TEST_F(PdfPrinterTest, ControlCodesAreDrawnAsTheirGlyphs) {
    Printer printer(settings_.printer, makePdfJob);
    printer.printerPrint({std::string{'A', '\x10', 'B', '\x7F', 'C'}}, true);
    printer.endJob();
    const std::vector<fs::path> pdfs = filesIn(pdfFolder());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(pdfPageTexts(pdfs[0]),
              (std::vector<std::vector<std::string>>{
                  {"A" + cp437ToUtf8("\x10") + "B" + cp437ToUtf8("\x7F") + "C"}}));
}

TEST_F(PdfPrinterTest, TwoJobsOfOneNameInOneSecondKeepBoth) {
    Printer printer(settings_.printer, makePdfJob);
    for (const char* text : {"FIRST", "SECOND"}) {
        printer.nameNextJob({"SAME", "12-22-2026", "09:00:05"});
        printer.printerPrint({std::string(text)}, true);
        printer.endJob();
    }
    const std::vector<fs::path> pdfs = filesIn(pdfFolder());
    ASSERT_EQ(pdfs.size(), 2u);
    EXPECT_EQ(pdfs[0].filename(), "2026-12-22_090005_SAME-2.pdf");
    EXPECT_EQ(pdfPageTexts(pdfs[0]), (std::vector<std::vector<std::string>>{{"SECOND"}}));
    EXPECT_EQ(pdfs[1].filename(), "2026-12-22_090005_SAME.pdf");
    EXPECT_EQ(pdfPageTexts(pdfs[1]), (std::vector<std::vector<std::string>>{{"FIRST"}}));
}

}  // namespace
}  // namespace sk::test
