// The bash completion script run in a real bash the way bash runs it (COMP_WORDS, COMP_CWORD,
// COMP_LINE and COMP_POINT set, the function called with the command's name), over a data
// folder made for the test: the words it offers for options, subcommands, formats, subject
// letters and backup names.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "terminal/tmux_session.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Checks what tab completion offers by running the shipped script in real shells and comparing the
// words it returns. Most tests go through the fixture's complete(), which builds a small bash
// program, runs it against a temporary data folder and reads back COMPREPLY one word a line. One
// test takes its expected options from the program's own help texts, so script and program can't
// drift apart unnoticed. Another types into an interactive bash under tmux, since file names are
// finished there by bash itself.
const std::string script = std::string(SCHOLARKEEP_SOURCE_DIR) + "/packaging/scholarkeep.bash";

// A command line as typed so far, in single quotes for bash.
std::string quoted(const std::string& text) {
    // A single quote can't be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The folder stands in for drive C and holds two subject lists of different length, three subjects
// in the root and one in TESTS. The letters offered therefore tell which list was read: A, B, C or
// just A. The "NO DATA" entries with count 0 get no letter.
class CompletionTest : public ::testing::Test {
protected:
    CompletionTest() {
        fs::create_directories(drive() / "TESTS");
        writeBytes(drive() / "SUBJECT.DAT",
                   "\"Biology\",2\r\n\"Law\",1\r\n\"Physics\",4\r\n\"NO DATA\",0\r\n");
        writeBytes(drive() / "TESTS" / "SUBJECT.DAT", "\"Chemistry\",3\r\n\"NO DATA\",0\r\n");
    }
    fs::path drive() const { return folder_.path() / "c"; }

    // What the completion offers at the end of line, words split as bash splits them (at
    // blanks, and at '=' and ':' as COMP_WORDBREAKS has them).
    std::vector<std::string> complete(const std::vector<std::string>& words,
                                      const std::string& line) {
        // Quoting keeps an empty last word as an element of its own (''), which is how bash
        // presents a cursor standing after a blank.
        std::string array;
        for (const std::string& w : words) array += quoted(w) + " ";
        // The word being completed is the last one, so {"scholarkeep", "ex"} gives COMP_CWORD=1,
        // and COMP_POINT puts the cursor at the end of the line. The function gets the command,
        // the current word and the word before it, as bash passes them. That last argument needs
        // words to hold at least two entries, or the index size() - 2 wraps around.
        const std::string program =
            "source " + quoted(script) + "\nCOMP_WORDS=(" + array +
            ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\nCOMP_LINE=" + quoted(line) +
            "\nCOMP_POINT=${#COMP_LINE}\n_scholarkeep " + quoted(SCHOLARKEEP_BINARY) + " " +
            quoted(words.back()) + " " + quoted(words[words.size() - 2]) +
            "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        // Both variables point into the test's folder, so the result doesn't depend on the data of
        // whoever runs the test.
        const CommandResult r = runCommand({"bash", "--norc", "-c", program},
                                           {"SCHOLARKEEP_DRIVE_C=" + drive().string(),
                                            "XDG_DATA_HOME=" + (folder_.path() / "home").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        // The exit status is that of the final printf, so an error while sourcing the script or
        // calling the function may show up on stderr alone.
        EXPECT_EQ(r.err, "");
        std::vector<std::string> offered;
        std::string word;
        for (const char c : r.out) {
            if (c != '\n') {
                // With an empty COMPREPLY, printf still prints one bare newline. Skipping empty
                // words turns that into an empty list instead of a list holding one empty word.
                word += c;
            } else if (!word.empty()) {
                offered.push_back(word);
                word.clear();
            }
        }
        // The order of COMPREPLY is kept, so comparisons with a Words list check the order as well
        // as the content.
        return offered;
    }

    TempFolder folder_;
};

using Words = std::vector<std::string>;

TEST_F(CompletionTest, SubcommandsOptionsAndFormats) {
    EXPECT_EQ(complete({"scholarkeep", "ex"}, "scholarkeep ex"), Words{"export"});
    EXPECT_EQ(complete({"scholarkeep", "--printer-e"}, "scholarkeep --printer-e"),
              Words{"--printer-encoding"});
    EXPECT_EQ(
        complete({"scholarkeep", "--printer-encoding", ""}, "scholarkeep --printer-encoding "),
        (Words{"utf-8", "cp437"}));
    EXPECT_EQ(complete({"scholarkeep", "import", "x.gift", "--format", ""},
                       "scholarkeep import x.gift --format "),
              (Words{"gift", "aiken", "csv"}));
    EXPECT_EQ(complete({"scholarkeep", "import", "x.gift", "--d"}, "scholarkeep import x.gift --d"),
              (Words{"--data-directory", "--drive", "--desired-retention", "--dry-run"}));
    EXPECT_EQ(complete({"scholarkeep", "stats", "--format", ""}, "scholarkeep stats --format "),
              (Words{"text", "csv", "json"}));
    EXPECT_EQ(complete({"scholarkeep", "--order", ""}, "scholarkeep --order "),
              (Words{"random", "due"}));
    EXPECT_EQ(complete({"scholarkeep", "backup", "--l"}, "scholarkeep backup --l"),
              Words{"--list"});
    EXPECT_EQ(complete({"scholarkeep", "config", ""}, "scholarkeep config "), Words{"set"});
    EXPECT_EQ(complete({"scholarkeep", "config", "set", "ord"}, "scholarkeep config set ord"),
              Words{"order"});
    EXPECT_EQ(
        complete({"scholarkeep", "config", "set", "order", ""}, "scholarkeep config set order "),
        (Words{"random", "due"}));
    // This checks membership only, so further words may be offered here without failing the test.
    const Words all = complete({"scholarkeep", ""}, "scholarkeep ");
    for (const char* word :
         {"subjects", "import", "export", "backup", "restore", "print-test", "due", "stats",
          "history", "items", "optimize", "config", "--backups", "--no-bell", "--version"})
        EXPECT_NE(std::find(all.begin(), all.end(), word), all.end()) << word;
}

TEST_F(CompletionTest, SubjectLettersComeFromTheDataDirectoryOnTheLine) {
    EXPECT_EQ(complete({"scholarkeep", "export", ""}, "scholarkeep export "),
              (Words{"A", "B", "C"}));
    EXPECT_EQ(complete({"scholarkeep", "import", "x.gift", "--into", ""},
                       "scholarkeep import x.gift --into "),
              (Words{"A", "B", "C"}));
    // A quoted word stays whole; bash breaks an unquoted one at ':' and '=', as here.
    EXPECT_EQ(
        complete({"scholarkeep", "export", "'/C:\\TESTS'", ""}, "scholarkeep export '/C:\\TESTS' "),
        Words{"A"});
    const std::string other = (folder_.path() / "c" / "TESTS").string();
    EXPECT_EQ(complete({"scholarkeep", "export", "--drive", "D", "=", other, "/D", ":", "\\\\",
                        "--format", "csv", ""},
                       "scholarkeep export --drive D=" + other + " /D:\\\\ --format csv "),
              Words{"A"});
    // Past the letter only the options are left.
    EXPECT_EQ(complete({"scholarkeep", "export", "B", "-"}, "scholarkeep export B -"),
              (Words{"--data-directory", "--drive", "--printer", "--printer-encoding", "--paper",
                     "--support-phone", "--no-bell", "--backups", "--order", "--desired-retention",
                     "--maximum-interval", "--help", "--format", "-o", "--output", "--skip-bad"}));
    EXPECT_EQ(complete({"scholarkeep", "items", ""}, "scholarkeep items "), (Words{"A", "B", "C"}));
}

// The options a --help text lists on lines of their own ("  --count N  ...",
// "  -o, --output FILE  ...").
std::set<std::string> optionsListed(const std::string& help) {
    std::set<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        // Exactly two blanks before the dash are required, so text indented further is not read as
        // an option.
        if (!line.starts_with("  -")) continue;
        std::istringstream words(line);
        // Reading stops at the first word without a dash: "  -o, --output FILE" yields -o, with
        // its comma removed, and --output, then ends at FILE.
        for (std::string word; words >> word && word.starts_with('-');) {
            if (word.ends_with(',')) word.pop_back();
            options.insert(word);
        }
    }
    return options;
}

// The check runs one way: an option in the help must be offered, but an offered option missing
// from the help is not noticed.
TEST_F(CompletionTest, OffersEveryOptionTheHelpTexts) {
    const std::string help = runCommand({SCHOLARKEEP_BINARY, "--help"}).out;
    const std::set<std::string> common = optionsListed(help);
    // Without this guard, a help text that failed to parse would leave little or nothing to look
    // for, and the test would pass on it.
    ASSERT_TRUE(common.contains("--printer")) << help;
    // The subcommands, from the usage lines ("       scholarkeep subjects|import|... ...").
    std::vector<std::string> subcommands;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Usage: scholarkeep ") && !line.starts_with("       scholarkeep "))
            continue;
        // The 12 is the length of "scholarkeep " with its blank, so the rest starts at the
        // subcommand names. "subjects|import" is then split at '|' into two entries, while a usage
        // line going on with '[' names no subcommand and is skipped.
        std::istringstream words(line.substr(line.find("scholarkeep ") + 12));
        std::string names;
        words >> names;
        if (names.starts_with('[')) continue;
        std::istringstream parts(names);
        for (std::string name; std::getline(parts, name, '|');) subcommands.push_back(name);
    }
    ASSERT_TRUE(std::find(subcommands.begin(), subcommands.end(), "print-test") !=
                subcommands.end());
    for (const std::string& sub : subcommands) {
        std::set<std::string> wanted =
            optionsListed(runCommand({SCHOLARKEEP_BINARY, sub, "--help"}).out);
        wanted.insert(common.begin(), common.end());
        wanted.erase("--version");  // offered before a subcommand only
        const Words offered = complete({"scholarkeep", sub, "-"}, "scholarkeep " + sub + " -");
        for (const std::string& option : wanted)
            EXPECT_NE(std::find(offered.begin(), offered.end(), option), offered.end())
                << sub << " " << option;
    }
}

// In a real interactive bash: a file operand completes as bash completes files, a folder with
// "/" and no blank after it, a name with a blank quoted (X is typed after each Tab).
TEST_F(CompletionTest, FileOperandsCompleteAsBashCompletesFiles) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    fs::create_directories(folder_.path() / "work");
    fs::create_directories(folder_.path() / "external");
    // The shell starts in work, so the cases reach these names through "../". Each typed prefix
    // fits a single entry there, which lets one Tab finish the name.
    writeBytes(folder_.path() / "my bank.gift", "");
    TmuxSession session("exec env PS1='$ ' bash --norc --noprofile", folder_.path() / "work", 100,
                        12);
    ASSERT_TRUE(session.started());
    // The quotes inside so''urced vanish when echo runs, so the awaited "sourced" can match the
    // output but not the typed command, and the wait ends only after the script is loaded.
    session.pasteText("source " + quoted(script) + "; echo so''urced");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("\nsourced")) << session.capture();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"scholarkeep import ../ext", "scholarkeep import ../external/X"},
        {"scholarkeep import ../my", "scholarkeep import ../my\\ bank.gift X"},
        {"scholarkeep export A -o ../ext", "scholarkeep export A -o ../external/X"},
        {"scholarkeep --printer ../ext", "scholarkeep --printer ../external/X"},
    };
    // The X shows where the cursor ended up: directly after "/" for a folder, after a blank for a
    // finished file name. The expected lines all differ, so text left on the screen by an earlier
    // case can't satisfy a later one.
    for (const auto& c : cases) {
        session.pasteText(c.typed);
        session.sendKeys({"Tab"});
        session.pasteText("X");
        EXPECT_TRUE(session.waitFor(c.shown)) << session.capture();
        // Ctrl-C drops the typed line without running it and gives the next case a new prompt.
        session.sendKeys({"C-c"});
    }
}

TEST_F(CompletionTest, RestoreOffersTheBackupsKept) {
    // The backup must be made with the same two variables that complete() sets, or the completion
    // would look for backups in another place.
    ASSERT_EQ(runCommand({SCHOLARKEEP_BINARY, "backup"},
                         {"SCHOLARKEEP_DRIVE_C=" + drive().string(),
                          "XDG_DATA_HOME=" + (folder_.path() / "home").string()})
                  .status,
              0);
    const Words names = complete({"scholarkeep", "restore", "2"}, "scholarkeep restore 2");
    // Stops the test before names[0] is read from an empty list.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(fs::is_directory(drive() / "BACKUP" / names[0])) << names[0];
}

}  // namespace
}  // namespace sk::test
