// The built program with the PDF printer: a listing printed from the print menu on a real
// terminal lands as one A4 PDF file in the folder of the printer setting, and
// "scholarkeep print-test" prints its versions there from the command line; a program whose
// PDF drawing module is missing reports the printer as not there and makes no file; the
// program installed with `cmake --install` finds the module in its library folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/temp_folder.h"
#include "printing/poppler.h"
#include "store/question_record.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;
namespace fs = std::filesystem;

std::vector<fs::path> pdfsIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    return files;
}

class PdfTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
        fs::create_directories(drive_);
        test::writeBytes(folder_.path() / "ZEB.CRT", " 15 " + std::string(10, ' ') + " 0 \r\n");
        test::writeBytes(drive_ / "SUBJECT.DAT", "\"CELLS & GENES\",3\r\n\"NO DATA\",0\r\n");
        test::writeBytes(drive_ / "SCORE.CNT", "0\r\n");
        std::string bank;
        for (const char* stem : {"What is a cell?", "What is a gene?", "What is DNA?"}) {
            WorkingQuestion q{};
            q[1] = stem;
            q[3] = "A. yes";
            q[4] = "B. no";
            q[questionRecord::answerEntry] = "A";
            q[questionRecord::referenceEntry] = makeReferenceField("p. 1", false);
            bank += packQuestion(q);
        }
        test::writeBytes(drive_ / "TEST.001", bank);
    }

    test::TempFolder folder_;
    fs::path drive_ = folder_.path() / "drive-c";
    fs::path pdfFolder_ = folder_.path() / "printouts";
};

TEST_F(PdfTerminalTest, AListingFromThePrintMenuIsOneA4PdfFile) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const std::string home = folder_.path().string();
    const std::string command =
        "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=0 HOME=" +
        test::shellQuote(home) + " XDG_DATA_HOME=" + test::shellQuote(home + "/data") +
        " SCHOLARKEEP_DRIVE_C=" + test::shellQuote(drive_.string()) +
        " SCHOLARKEEP_PRINTER=" + test::shellQuote("pdf:" + pdfFolder_.string()) +
        " SCHOLARKEEP_PAPER=a4 " + test::shellQuote(SCHOLARKEEP_BINARY) + " '/C:\\'";
    TmuxSession session(command, folder_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendKeys({"j"});
    ASSERT_TRUE(session.waitFor("Print  MENU")) << session.capture();
    session.sendText("aa ");
    // The file is there from the job's first line; it is whole once it ends as a PDF ends.
    ASSERT_TRUE(test::waitUntil([&] {
        const std::vector<fs::path> pdfs = pdfsIn(pdfFolder_);
        return pdfs.size() == 1 && test::readBytes(pdfs[0]).find("%%EOF") != std::string::npos &&
               session.capture().find("Print  MENU") != std::string::npos;
    })) << session.capture();
    const fs::path pdf = pdfsIn(pdfFolder_).at(0);
    EXPECT_NE(pdf.filename().string().find("_CELLS_GENES.pdf"), std::string::npos) << pdf;
    if (test::popplerInstalled()) {
        EXPECT_EQ(test::pdfInfo(pdf, "Pages"), "1");
        EXPECT_EQ(test::pdfInfo(pdf, "Page size"), "595.276 x 841.89 pts (A4)");
        const auto pages = test::pdfPageTexts(pdf);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].at(0), "TEST NAME: CELLS & GENES");
    }
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendKeys({"q"});
    EXPECT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();
}

TEST_F(PdfTerminalTest, PrintTestFromTheCommandLine) {
    const test::CommandResult result = test::runCommand(
        {SCHOLARKEEP_BINARY, "print-test", "a", "--count", "3", "--versions", "2", "--seed", "5",
         "--printer", "pdf:" + pdfFolder_.string(), "/C:\\"},
        {"SCHOLARKEEP_DRIVE_C=" + drive_.string(), "HOME=" + folder_.path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Printed 2 versions of a test of 3 questions of subject A \"CELLS & GENES\", seed "
              "5.\n");
    ASSERT_EQ(pdfsIn(pdfFolder_).size(), 1u);
    if (test::popplerInstalled()) {
        const auto pages = test::pdfPageTexts(pdfsIn(pdfFolder_).at(0));
        ASSERT_GE(pages.size(), 4u);  // two versions, the reference list, the answer sheet
        EXPECT_EQ(pages[1].at(0), "TEST NAME: CELLS & GENES VERSION 2 OF 2");
    }
}

TEST_F(PdfTerminalTest, WithoutItsDrawingModuleThePdfPrinterIsNotThere) {
    // The program alone in a folder: its module is neither beside it nor in a library folder.
    const fs::path alone = folder_.path() / "bin" / "scholarkeep";
    fs::create_directories(alone.parent_path());
    fs::copy_file(SCHOLARKEEP_BINARY, alone);
    fs::permissions(alone, fs::perms::owner_exec, fs::perm_options::add);
    const test::CommandResult result = test::runCommand(
        {alone.string(), "print-test", "a", "--count", "3", "--versions", "1", "--printer",
         "pdf:" + pdfFolder_.string(), "/C:\\"},
        {"SCHOLARKEEP_DRIVE_C=" + drive_.string(), "HOME=" + folder_.path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("the printer cannot be reached or its file made"), std::string::npos)
        << result.err;
    EXPECT_TRUE(pdfsIn(pdfFolder_).empty());
    // The text printers need no module.
    const test::CommandResult text = test::runCommand(
        {alone.string(), "print-test", "a", "--count", "3", "--versions", "1", "--printer",
         (folder_.path() / "out.txt").string(), "/C:\\"},
        {"SCHOLARKEEP_DRIVE_C=" + drive_.string(), "HOME=" + folder_.path().string()});
    EXPECT_EQ(text.status, 0) << text.err;
}

TEST_F(PdfTerminalTest, TheInstalledProgramFindsItsModuleInItsLibraryFolder) {
    const fs::path prefix = folder_.path() / "prefix";
    const test::CommandResult install = test::runCommand(
        {SCHOLARKEEP_CMAKE, "--install", SCHOLARKEEP_BUILD_DIR, "--prefix", prefix.string()}, {},
        "/dev/null", 60);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    // Nothing of the build folder beside the installed program.
    const fs::path installed = prefix / "bin" / "scholarkeep";
    ASSERT_TRUE(fs::exists(installed));
    ASSERT_FALSE(fs::exists(installed.parent_path() / "scholarkeep-pdf.so"));
    const test::CommandResult result = test::runCommand(
        {installed.string(), "print-test", "a", "--count", "1", "--versions", "1", "--printer",
         "pdf:" + pdfFolder_.string(), "/C:\\"},
        {"SCHOLARKEEP_DRIVE_C=" + drive_.string(), "HOME=" + folder_.path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(pdfsIn(pdfFolder_).size(), 1u);
}

}  // namespace
}  // namespace sk
