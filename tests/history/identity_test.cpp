// A question keeps its history through everything the program does to banks: each operation
// runs through the real program (or the subcommands) on three subjects whose second bank has a
// history, and the history must then sit on the questions the table names.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "editing/key_script.h"
#include "exchange/subcommands.h"
#include "flows/change_fixture.h"
#include "flows/editing_flow_fixture.h"
#include "history/question_identity.h"
#include "history/review_history.h"

namespace sk::test {
namespace {

// A question with reviews: subject slot, record and the number of reviews.
struct Held {
    // Slot and record count from 1, since heldHistories() adds one to its indexes: {2, 3, 1} is
    // the third question of the second bank, with one review.
    int slot;
    int record;
    int reviews;
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h) {
    return out << "{" << h.slot << ", " << h.record << ", " << h.reviews << "}";
}

struct IdentityCase {
    const char* name;
    std::string keys;  // at the main menu; empty: an export and an import
    // Compared as a whole vector, so the entries must stand in the order heldHistories() finds
    // them: by slot, then by record.
    std::vector<Held> after;
};

class IdentityTest : public ChangeTest, public ::testing::WithParamInterface<IdentityCase> {
protected:
    // Every question of the saved banks with a history.
    std::vector<Held> heldHistories() {
        // A store of its own, opened at each call, so the counts come from what REVIEWS.DB holds
        // and not from a history the test still has in memory.
        ReviewStore store(driveC() / reviewsFileName);
        std::map<QuestionId, int> counts;
        for (const ReviewSequence& s : store.reviewSequences())
            counts[s.question] = static_cast<int>(s.reviews.size());
        std::vector<Held> held;
        const SavedState state = savedState();
        for (std::size_t slot = 0; slot < state.banks.size(); ++slot) {
            for (std::size_t r = 0; r * questionRecord::length < state.banks[slot].size(); ++r) {
                WorkingQuestion q;
                unpackQuestion(std::string_view(state.banks[slot])
                                   .substr(r * questionRecord::length, questionRecord::length),
                               q);
                // The match goes by identity alone, not by subject. Two copies of a question in
                // two banks therefore both show the one stored history, which is why the merge and
                // import cases expect each history twice.
                const auto found = counts.find(questionIdentity(q));
                if (found != counts.end())
                    held.push_back(
                        {static_cast<int>(slot) + 1, static_cast<int>(r) + 1, found->second});
            }
        }
        return held;
    }

    // Goes through the packed bytes, so the identity is worked out from the same form as that of a
    // question read back from a saved bank.
    WorkingQuestion bankQuestion(const std::string& tag, int k) {
        WorkingQuestion q;
        unpackQuestion(questionBytes(tag, k), q);
        return q;
    }

    int runSubcommandHere(const std::vector<std::string>& arguments) {
        const std::vector<std::string> drive = {"--drive", "C=" + driveC().string(), "/C:\\"};
        std::vector<std::string> all = arguments;
        // The drive options go to the end because the subcommand's name has to stay first. They
        // map C: to the test's own folder.
        all.insert(all.end(), drive.begin(), drive.end());
        std::ostringstream out, err;
        const int status = runSubcommand(
            all, [](const char*) -> const char* { return nullptr; }, out, err);
        EXPECT_EQ(status, 0) << err.str();
        return status;
    }
};

TEST_P(IdentityTest, TheHistoryFollowsTheQuestion) {
    const IdentityCase& c = GetParam();
    writeSubjects(3);
    {
        // The block ends this history before heldHistories() opens the database and before the
        // program is given a history of its own.
        ReviewHistory history(app().files.directory(), {}, [] { return std::int64_t{1}; });
        const auto judged = [&](int k, bool right) {
            history.answerJudged(
                "C:\\", {"Subject 2", bankQuestion("bank 2", k), "learn", right, 2, "", 0});
        };
        // Question 2 gets two reviews and question 3 one, so a history that lands on the wrong
        // question shows in the counts.
        judged(2, false);
        judged(2, true);
        judged(3, true);
    }
    // The starting point has to hold first; otherwise a wrong result below could not be put down
    // to the operation.
    ASSERT_EQ(heldHistories(), (std::vector<Held>{{2, 2, 2}, {2, 3, 1}}));

    if (c.keys.empty()) {
        const std::string file = (root() / "subject2.gift").string();
        runSubcommandHere({"export", "B", "-o", file});
        // The three subjects written above fill slots 1 to 3, so the import lands in slot 4 and
        // the case expects {4, 2, 2} and {4, 3, 1}.
        runSubcommandHere({"import", file, "--subject", "Subject 2 again"});
    } else {
        ReviewHistory history(app().files.directory(), {});
        app().history = &history;
        playKeys(backend_, c.keys);
        runProgramToEnd();
        // The app holds a bare pointer to the local history, so it is cleared before that history
        // goes out of scope.
        app().history = nullptr;
    }
    EXPECT_EQ(heldHistories(), c.after);
    if (std::string(c.name) == "EditOne") {
        WorkingQuestion edited;
        // Record 2 of bank 2 starts one record length in. Its identity must differ from that of
        // the question first written, or the case would pass without any history having moved.
        unpackQuestion(savedState().banks[1].substr(questionRecord::length, questionRecord::length),
                       edited);
        EXPECT_NE(questionIdentity(edited), questionIdentity(bankQuestion("bank 2", 2)));
    }
}

// The records shift as the banks do. An insertion before question 2 turns 2 and 3 into 3 and 4,
// and deleting question 2 leaves question 3 as record 2 with its one review. The merge puts them
// behind the three questions of the first bank, as 2 + 3 = 5 and 3 + 3 = 6, while the second bank
// keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Operations, IdentityTest,
    ::testing::Values(
        IdentityCase{"InsertBeforeThem", "GbIB" + questionKeys("Inserted"), {{2, 3, 2}, {2, 4, 1}}},
        IdentityCase{"DeleteOneOfThem", "GbNDy", {{2, 2, 1}}},
        IdentityCase{"DeleteTheSubjectBefore", "HAY", {{1, 2, 2}, {1, 3, 1}}},
        IdentityCase{
            "MergeThemIntoAnotherBank", "IAM", {{1, 5, 2}, {1, 6, 1}, {2, 2, 2}, {2, 3, 1}}},
        // The edit changes the first line; the history goes with it.
        IdentityCase{"EditOne", "GbNEX{CtrlA}a{Enter}yN", {{2, 2, 2}, {2, 3, 1}}},
        IdentityCase{"ExportAndImport", "", {{2, 2, 2}, {2, 3, 1}, {4, 2, 2}, {4, 3, 1}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk::test
