// The subcommands of the built program: their help, usage errors, exit statuses and
// messages, the data directory named as on the program's command line, and the lock of the
// interactive program running on a real terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "exchange/exchange_formats.h"
#include "terminal/tmux_session.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Runs the built binary as a user would and compares its exit status, its messages and the files
// it leaves. A test's fixture makes an empty drive folder in a temporary directory, and
// environment() points the program there. Later steps build on earlier ones within a test: an
// import creates the catalogue and the bank that listing, export and refusal are then tried on.
// Nothing passes from one test to the next, since GoogleTest makes a new fixture for each. The
// question bank named here is the import file that several tests share.
const std::string fixture =
    std::string(SCHOLARKEEP_SOURCE_DIR) + "/tests/exchange/fixtures/cell_biology.gift";

class SubcommandTest : public ::testing::Test {
protected:
    SubcommandTest() { fs::create_directories(drive()); }
    fs::path drive() const { return folder_.path() / "drive-c"; }
    // Entries with an equals sign set a variable. XDG_CONFIG_HOME stands as a bare name; the
    // settings test expects the file in .config below HOME, which holds only if that variable does
    // not point elsewhere.
    std::vector<std::string> environment() const {
        return {"SCHOLARKEEP_DRIVE_C=" + drive().string(),
                "XDG_DATA_HOME=" + (folder_.path() / "data").string(),
                "HOME=" + folder_.path().string(), "XDG_CONFIG_HOME"};
    }
    // Uses environment() as it stands. The printer test needs one more setting and therefore calls
    // runCommand itself.
    CommandResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), SCHOLARKEEP_BINARY);
        return runCommand(arguments, environment());
    }

    TempFolder folder_;
};

TEST_F(SubcommandTest, HelpListsTheSubcommandsAndEachHasItsOwn) {
    const CommandResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // The leading spaces are part of the texts, so they match the indented lines of the list and
    // not a mention elsewhere in the help.
    for (const char* text : {"  subjects [/DRIVE:\\DIR]", "  import FILE [--format gift|aiken|csv]",
                             "  export LETTER [--format gift|aiken|csv] [-o FILE]"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
    const CommandResult import = run({"import", "--help"});
    EXPECT_EQ(import.status, 0);
    EXPECT_TRUE(import.out.starts_with("Usage: scholarkeep import FILE [options]")) << import.out;
    EXPECT_NE(import.out.find("--skip-bad"), std::string::npos);
    EXPECT_TRUE(run({"export", "-h"}).out.starts_with("Usage: scholarkeep export LETTER"));
}

TEST_F(SubcommandTest, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The ending .doc belongs to none of the three formats, which the case without --format needs.
    const std::string bank = (folder_.path() / "bank.doc").string();
    // The file exists and holds a proper question, so the refusals below come from the arguments
    // and not from the input.
    writeBytes(bank, "Q?{=a ~b}");
    const std::vector<Case> cases = {
        {{"import"}, "scholarkeep import: which FILE?\nTry 'scholarkeep import --help'.\n"},
        {{"import", bank},
         "scholarkeep import: cannot tell the format of " + bank +
             " from its name; give --format gift, aiken or csv\n"},
        {{"import", bank, "--format", "xml"},
         "scholarkeep import: --format takes gift, aiken or csv\nTry 'scholarkeep import "
         "--help'.\n"},
        {{"import", bank, "--subject", "x", "--into", "A"},
         "scholarkeep import: --subject and --into exclude each other\nTry 'scholarkeep import "
         "--help'.\n"},
        {{"import", bank, "--into", "AB"},
         "scholarkeep import: --into takes the letter of a subject\nTry 'scholarkeep import "
         "--help'.\n"},
        {{"export", "7"},
         "scholarkeep export: export takes the letter of a subject, not \"7\"\nTry 'scholarkeep "
         "export --help'.\n"},
        {{"subjects", "extra"},
         "scholarkeep subjects: unexpected argument: extra\nTry 'scholarkeep subjects --help'.\n"},
        {{"subjects", "--dry-run"},
         "scholarkeep subjects: unknown option: --dry-run\nTry 'scholarkeep subjects --help'.\n"},
        // An option before the subcommand: the program's own options do not know the word.
        {{"--no-bell", "import", bank},
         "scholarkeep: unknown option: import\nThe subcommand comes first, its options after "
         "it: scholarkeep import ... [options]\nTry 'scholarkeep --help'.\n"},
    };
    for (const Case& c : cases) {
        const CommandResult r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments.front() << " " << r.err;
        // The whole error text is compared, so an extra line or a lost hint to --help fails as
        // well.
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(SubcommandTest, ImportsListsAndExportsThroughTheDataDirectoryOfTheCommandLine) {
    // The directory is matched without regard to case, as the program matches it.
    fs::create_directories(drive() / "Tests");
    const CommandResult imported = run({"import", fixture, "--subject", "Cells", "/C:\\TESTS"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Imported 9 questions into subject A \"Cells\" (new), 9 in all.\n");
    EXPECT_NE(imported.err.find(fixture + ":37: skipped: a short-answer question"),
              std::string::npos)
        << imported.err;
    // The catalogue's line is the quoted name, a comma, the number of questions and a CRLF.
    EXPECT_EQ(readBytes(drive() / "Tests" / "SUBJECT.DAT"), "\"Cells\",9\r\n");

    // Lower case this time, and the folder on disk is spelt Tests, so three spellings must lead to
    // one place.
    const CommandResult listed = run({"subjects", "/c:\\tests"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "   Subject                   Questions\n"
              "A  Cells                             9\n");
    EXPECT_EQ(run({"subjects"}).status, 1);  // drive C's root holds no catalogue

    // The subject's letter is taken in lower case too. With neither --format nor -o the export
    // goes to the standard output as GIFT, whose comment lines start with two slashes.
    const CommandResult exported = run({"export", "a", "/C:\\TESTS"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.out.starts_with("// Cells: 9 questions from Scholarkeep PLUS\n"));
    const std::string out = (folder_.path() / "cells.csv").string();
    // No --format here: the name ending in .csv decides. The file must begin with the three bytes
    // of the UTF-8 byte order mark.
    const CommandResult toFile = run({"export", "A", "-o", out, "/C:\\TESTS"});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(readBytes(out).starts_with("\xEF\xBB\xBFQuestion,Answer,Reference,Shuffle,A,B"));

    const CommandResult missing = run({"export", "B", "/C:\\TESTS"});
    EXPECT_EQ(missing.status, 1);
    // The message shows the directory as C:\TESTS\, in capitals, although the folder on disk is
    // Tests.
    EXPECT_EQ(missing.err, "scholarkeep: there is no subject B in C:\\TESTS\\\n");
}

TEST_F(SubcommandTest, APlainFolderOrTheSettingsDataDirectoryServesAsWell) {
    // Lies beside drive-c and not in it, so no path on drive C leads here.
    const fs::path plain = folder_.path() / "plain";
    fs::create_directories(plain);
    const CommandResult imported = run({"import", fixture, "--subject", "Cells", plain.string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readBytes(plain / "SUBJECT.DAT"), "\"Cells\",9\r\n");
    // Kept in a variable because the same listing must come back later, when the folder is named
    // by the settings file alone.
    const std::string listing =
        "   Subject                   Questions\n"
        "A  Cells                             9\n";
    EXPECT_EQ(run({"subjects", plain.string()}).out, listing);
    // A folder is shown as the drive it became.
    EXPECT_EQ(run({"export", "B", plain.string()}).err,
              "scholarkeep: there is no subject B in Z:\\\n");
    // In place of a subject's letter a folder is the data directory too; but a command's own
    // operand that happens to name a folder stays its operand (a backup's name here).
    EXPECT_EQ(run({"stats", plain.string()}).status, 0);
    // Status 1 and the message show that the path was looked up as a backup's name; had it been
    // taken as the data directory, the complaint would have been about a missing operand.
    const CommandResult restore = run({"restore", plain.string()});
    EXPECT_EQ(restore.status, 1);
    EXPECT_NE(restore.err.find("there is no backup named " + plain.string()), std::string::npos)
        << restore.err;

    // The settings file's data directory serves every subcommand named without one.
    writeBytes(plain / "ignored", "");
    // This is below the HOME that environment() sets, so the program finds this file and not the
    // settings of the user running the tests.
    fs::create_directories(folder_.path() / ".config" / "scholarkeep");
    writeBytes(folder_.path() / ".config" / "scholarkeep" / "config",
               "# where my banks are\ndata-directory = " + plain.string() + "\n");
    EXPECT_EQ(run({"subjects"}).out, listing);
    const CommandResult exported = run({"export", "a"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.out.starts_with("// Cells: 9 questions from Scholarkeep PLUS\n"));
    // ... and the command line's wins over it.
    EXPECT_EQ(run({"subjects", "/C:\\"}).status, 1);
    const CommandResult config = run({"config"});
    // The folder appears as drive Z, the drive it became, together with the source of the value.
    EXPECT_NE(config.out.find("data-directory     = /Z:\\                      settings file"),
              std::string::npos)
        << config.out;
}

// Print jobs appended to a bank, the catalogue or the review history would ruin it: the
// program and print-test refuse such a printer, from the option or the environment, before
// anything is printed or changed.
TEST_F(SubcommandTest, APrinterFileAmongADataFoldersOwnIsRefusedAndNothingIsWritten) {
    // A real import, so that the catalogue and TEST.001 exist and have contents that a print job
    // could spoil.
    ASSERT_EQ(run({"import", fixture, "--subject", "Cells"}).status, 0);
    // Any bytes will do: the program has to refuse before it opens the file as a database.
    writeBytes(drive() / "REVIEWS.DB", "the review history");
    // Joins the three files into one text, read anew at each call, so a single comparison shows a
    // change in any of them.
    const auto held = [&] {
        return readBytes(drive() / "SUBJECT.DAT") + readBytes(drive() / "TEST.001") +
               readBytes(drive() / "REVIEWS.DB");
    };
    const std::string before = held();
    const std::string catalogue = (drive() / "SUBJECT.DAT").string();
    // Written in lower case while the file on disk is REVIEWS.DB, so the refusal must not depend
    // on the case of the name.
    const std::string reviews = (drive() / "reviews.db").string();
    // Reaches TEST.001 by way of a parent folder, a dot and other capitals; comparing the paths as
    // text would not find them equal.
    const std::string dots = (drive() / ".." / "drive-c" / "." / "Test.001").string();
    const struct {
        std::vector<std::string> arguments;
        std::string printer;  // in the environment, when not on the command line
        std::string file;
        const char* prefix;
    } cases[] = {
        {{"--printer", catalogue}, "", catalogue, "scholarkeep: "},
        {{"/C:\\"}, reviews, reviews, "scholarkeep: "},
        {{"print-test", "A", "--count", "2", "--versions", "1", "--printer", dots},
         "",
         dots,
         "scholarkeep print-test: "},
        {{"print-test", "A", "--count", "2", "--versions", "1"},
         reviews + "-wal",
         reviews + "-wal",
         "scholarkeep print-test: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), SCHOLARKEEP_BINARY);
        std::vector<std::string> settings = environment();
        // Without a printer for the environment the bare name is passed, as for XDG_CONFIG_HOME
        // above. Those cases name the printer on the command line.
        settings.push_back(c.printer.empty() ? "SCHOLARKEEP_PRINTER"
                                             : "SCHOLARKEEP_PRINTER=" + c.printer);
        const CommandResult r = runCommand(arguments, settings);
        EXPECT_EQ(r.status, 2);
        // The message repeats the path as it was given, not in a resolved form, so the user
        // recognises it.
        EXPECT_EQ(r.err, c.prefix + std::string("the printer file ") + c.file +
                             " is one of a data folder's own files; print jobs never go there. "
                             "Choose another with --printer or SCHOLARKEEP_PRINTER.\n");
    }
    EXPECT_EQ(held(), before);
    // SQLite keeps its write-ahead log under this name. No such file exists here, yet the name is
    // refused and nothing creates it.
    EXPECT_FALSE(fs::exists(drive() / "REVIEWS.DB-wal"));
}

TEST_F(SubcommandTest, RefusedInputExitsWithOneAndNamesTheFileAndLine) {
    const std::string bank = (folder_.path() / "bad.gift").string();
    writeBytes(bank, "Fine?{=a ~b}\r\n\r\n\xEF\xBB\xBFNo answer?{~a ~b}\r\n");
    const CommandResult r = run({"import", bank, "--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, bank +
                         ":3: refused: no right answer: no answer starts with =\n"
                         "scholarkeep: 1 question refused; nothing imported (--skip-bad "
                         "imports the others)\n");
    EXPECT_FALSE(fs::exists(drive() / "SUBJECT.DAT"));
    // A file that does not exist is a failure of the request, status 1, and not a usage error.
    EXPECT_EQ(run({"import", (folder_.path() / "none.gift").string()}).status, 1);
}

TEST_F(SubcommandTest, FormatNamedByTheOptionWhateverTheFilesName) {
    // The formats are written in small and capital letters, here and in the exports below, because
    // the option accepts either.
    const struct {
        const char* format;
        const char* text;
    } cases[] = {{"gift", "Q?{=a ~b}"},
                 {"AIKEN", "Q?\nA. a\nB. b\nANSWER: A\n"},
                 {"csv", "Question,Answer,A,B\nQ?,A,a,b\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // One name serves all three formats, so only the option can tell the program how to read
        // the text. The subject is called "bank" after the file's name without its ending.
        const std::string bank = (folder_.path() / "bank.doc").string();
        writeBytes(bank, c.text);
        const CommandResult r = run({"import", bank, "--format", c.format, "--dry-run"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out,
                  "Dry run: 1 question would go into subject A \"bank\" (new), 1 in all; nothing "
                  "written.\n");
    }
    // The file still holds the CSV text of the last case. This import is a real one and creates
    // subject A, which the exports below need; the dry runs wrote nothing.
    ASSERT_EQ(run({"import", (folder_.path() / "bank.doc").string(), "--format", "csv"}).status, 0);
    // Each text as only its format writes it.
    const struct {
        const char* format;
        const char* text;
    } exports[] = {{"gift", "\nQ? {\n\t=a\n\t~b\n}\n"},
                   {"aiken", "Q?\nA. a\nB. b\nANSWER: A\n"},
                   {"CSV", "\r\n\"Q?\",A,"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.format);
        const CommandResult r = run({"export", "A", "--format", e.format});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(e.text), std::string::npos) << r.out;
    }
}

TEST_F(SubcommandTest, AFileThatCannotBeReadAsAWholeExitsWithOne) {
    // In the second case the byte E9 is the eighth of the line, after the seven of Q?{=caf, hence
    // 1:8. It opens a longer UTF-8 sequence, but a space follows. The third line is one byte over
    // the limit of 1048576, the smallest length that must be refused.
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"bank.csv", "Stem,Right,A\nQ?,A,x\n",
         ":1: error: the header row must name the columns Question, Answer and A (and may name "
         "Reference, Shuffle and B, C ...)\n"},
        {"bank.gift", "Q?{=caf\xE9 ~tea}", ":1:8: error: not UTF-8 text\n"},
        {"bank.aiken", std::string(exchange::maxLineBytes + 1, 'x'),
         ":1: error: the line is longer than 1048576 bytes, which no question bank has\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bank = (folder_.path() / c.name).string();
        writeBytes(bank, c.text);
        const CommandResult r = run({"import", bank});
        EXPECT_EQ(r.status, 1);
        // The message starts with the file's path, directly followed by the line and, where known,
        // the column.
        EXPECT_EQ(r.err, bank + c.message + "scholarkeep: nothing imported\n");
        EXPECT_FALSE(fs::exists(drive() / "TEST.001"));
    }
}

TEST_F(SubcommandTest, ImportIsRefusedWhileTheProgramRunsOnTheDirectory) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    // A catalogue written by hand, so the program has a subject to show and the file has bytes to
    // compare after it quits.
    writeBytes(drive() / "SUBJECT.DAT", "\"Physics\",3\r\n");
    // The exec replaces the shell, and env in turn becomes the program, so the pane ends when the
    // program does.
    std::string command = "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8";
    // Bare names are left out: env would take a word without an equals sign as the command to run.
    for (const std::string& setting : environment())
        if (setting.find('=') != std::string::npos) command += " " + shellQuote(setting);
    command += " " + shellQuote(SCHOLARKEEP_BINARY) + " '/C:\\'";
    TmuxSession session(command, folder_.path());
    ASSERT_TRUE(session.started());
    // The menu shows that the program has started up and holds the directory; an import tried
    // earlier could slip in before the lock.
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    const CommandResult refused = run({"import", fixture});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("scholarkeep: C:\\ is in use by a running Scholarkeep PLUS; quit "
                               "it there first. Nothing imported.\n"),
              std::string::npos)
        << refused.err;
    // Read after the refused import and while the program still runs, for comparison once it has
    // quit.
    const std::string before = readBytes(drive() / "SUBJECT.DAT");
    // Reading is no danger to the program.
    EXPECT_EQ(run({"subjects"}).status, 0);

    session.sendKeys({"q"});
    // Waits for the process to end, since the key alone does not mean that the lock has been given
    // up.
    ASSERT_TRUE(waitUntil([&] { return session.paneDead(); })) << session.capture();
    EXPECT_EQ(readBytes(drive() / "SUBJECT.DAT"), before);
    // The same import that was refused now succeeds, so the lock ends with the program and leaves
    // nothing behind to block later runs.
    const CommandResult imported = run({"import", fixture});
    EXPECT_EQ(imported.status, 0) << imported.err;
}

}  // namespace
}  // namespace sk::test
