// A bank that is a named pipe or a symbolic link is refused like any data file that is not a
// regular file, by the program and by an import appending to it: nothing blocks, and no file
// outside the data folder is read or written through the link.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "editing/key_script.h"
#include "exchange/subcommands.h"
#include "maintenance/bank_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

class LinkedDataFilesTest : public BankTest {
protected:
    fs::path outside() { return root() / "elsewhere.dat"; }
    int importInto(char letter) {
        writeFile(cwd() / "more.txt", "More?\nA. yes\nB. no\nANSWER: A\n");
        ImportRequest request;
        request.file = (cwd() / "more.txt").string();
        request.into = letter;
        return importBank(app(), request, out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST_F(LinkedDataFilesTest, AnImportIntoABankThatIsAPipeOrALinkIsRefused) {
    writeSubjects(2);
    writeFile(outside(), "not a bank");
    fs::remove(bankPath(1));
    ASSERT_EQ(::mkfifo(bankPath(1).c_str(), 0600), 0);
    fs::remove(bankPath(2));
    fs::create_symlink(outside(), bankPath(2));
    const std::string catalogue = catalogueOnDisk();
    for (const char letter : {'A', 'B'}) {
        err_.str("");
        EXPECT_EQ(importInto(letter), exitStatus::refused) << letter;
        EXPECT_NE(err_.str().find("not a regular file"), std::string::npos) << err_.str();
        EXPECT_EQ(catalogueOnDisk(), catalogue);
    }
    EXPECT_EQ(fileBytes(outside()), "not a bank");
    EXPECT_TRUE(fs::is_symlink(bankPath(2)));
}

TEST_F(LinkedDataFilesTest, TheProgramRefusesABankThatIsALink) {
    writeSubjects(2);
    writeFile(outside(), bankBytes("outside", 3));
    fs::remove(bankPath(1));
    fs::create_symlink(outside(), bankPath(1));
    playKeys(backend_, "Ga");
    runProgramToEnd();
    EXPECT_NE(row(8).find("Error # 75"), std::string::npos) << screen().dump();
    EXPECT_EQ(fileBytes(outside()), bankBytes("outside", 3));
}

}  // namespace
}  // namespace sk::test
