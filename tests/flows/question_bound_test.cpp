// No writer takes a bank past 100,000 questions, the count the catalogue reader still
// believes: an import, an append, a merge, adding and inserting are refused before anything
// is written, each with its own report.

#include <gtest/gtest.h>

#include <sstream>

#include "editing/key_script.h"
#include "exchange/subcommands.h"
#include "maintenance/bank_fixture.h"
#include "store/catalogue.h"

namespace sk::test {
namespace {

// The import tests call importBank() directly and read its streams, while the merge, add and
// insert tests send keys through the whole program and read the screen. Both kinds compare
// directoryContents() before and after, so a refusal that had already written something would
// fail.
class QuestionBoundTest : public BankTest {
protected:
    // Clears both streams first, so that a test calling it several times sees the messages of the
    // last call alone.
    int import(const std::string& text, std::optional<char> into) {
        writeFile(cwd() / "bank.txt", text);
        ImportRequest request;
        request.file = (cwd() / "bank.txt").string();
        request.into = into;
        out_.str("");
        err_.str("");
        return importBank(app(), request, out_, err_);
    }
    // Each question is a complete Aiken block: its text, two choices, the answer and a blank line.
    static std::string aiken(int questions) {
        std::string text;
        for (int k = 1; k <= questions; ++k)
            text += "Q" + std::to_string(k) + "?\nA. a\nB. b\nANSWER: A\n\n";
        return text;
    }
    void runKeys(const std::string& keys) {
        playKeys(backend_, keys);
        runProgramToEnd();
    }
    std::ostringstream out_, err_;
};

TEST_F(QuestionBoundTest, AnImportPastTheBoundIsRefusedWithNothingWritten) {
    // The catalogue's count is what brings the bound near: 99,999 and the two imported questions
    // make 100,001.
    writeCatalogue({{"Nearly full", largestQuestionCount - 1}, {"NO DATA", 0}});
    const auto before = directoryContents();
    EXPECT_EQ(import(aiken(2), 'A'), exitStatus::refused);
    EXPECT_NE(err_.str().find("would hold 100001 questions"), std::string::npos) << err_.str();
    EXPECT_EQ(directoryContents(), before);

    // Without a subject to add to, the imported questions must break the bound by themselves.
    EXPECT_EQ(import(aiken(largestQuestionCount + 1), std::nullopt), exitStatus::refused);
    EXPECT_NE(err_.str().find("would hold 100001 questions"), std::string::npos) << err_.str();
    EXPECT_EQ(directoryContents(), before);

    // 99,999 and one make exactly 100,000, which is still allowed.
    EXPECT_EQ(import(aiken(1), 'A'), exitStatus::ok) << err_.str();
    EXPECT_NE(out_.str().find("100000 in all"), std::string::npos) << out_.str();
}

TEST_F(QuestionBoundTest, AMergePastTheBoundShowsTheMergeReportWithNothingWritten) {
    // The banks hold three records each, so the refusal must come from the catalogue's counts,
    // 60,000 + 50,000 = 110,000.
    writeCatalogue({{"Sixty", 60000}, {"Fifty", 50000}, {"NO DATA", 0}});
    writeBank(1, "sixty", 3);
    writeBank(2, "fifty", 3);
    const auto before = directoryContents();
    runKeys("IAM");
    EXPECT_NE(row(22).find("would hold more than 100,000 questions"), std::string::npos)
        << screen().dump();
    EXPECT_EQ(directoryContents(), before);
}

TEST_F(QuestionBoundTest, AddingOrInsertingIntoAFullBankShowsTheErrorScreenWithNothingWritten) {
    // Both ways in start from a freshly written catalogue and bank, and the snapshot is taken
    // again for each.
    for (const char* keys : {"FA", "GaIB"}) {
        writeCatalogue({{"Full", largestQuestionCount}, {"NO DATA", 0}});
        writeBank(1, "full", 3);
        const auto before = directoryContents();
        runKeys(keys);
        EXPECT_NE(row(7).find("holds 100,000 questions"), std::string::npos) << keys << "\n"
                                                                             << screen().dump();
        EXPECT_EQ(directoryContents(), before) << keys;
    }
}

}  // namespace
}  // namespace sk::test
