#pragma once
// Shared by the create, add and modify flow tests: banks of simple questions written as the
// program writes them, the keys that type such a question in the editor, and the catalogue
// text the program writes.

#include <string>
#include <utility>
#include <vector>

#include "editing/key_script.h"
#include "flows/flow_fixture.h"
#include "store/question_record.h"

namespace sk::test {

// A question "stem" with two alternatives, answer A, reference "None Listed." and the
// alternatives free to shuffle: what questionKeys(stem) leaves.
inline WorkingQuestion simpleQuestion(const std::string& stem) {
    WorkingQuestion q;
    const std::vector<std::string> lines = {stem, "", "A. yes", "B. no"};
    for (int k = 1; k <= 11; ++k) {
        const auto i = static_cast<std::size_t>(k);
        q[i] = i <= lines.size() ? lines[i - 1] : "";
    }
    q[12] = "A";
    q[13] = makeReferenceField("None Listed.", false);
    return q;
}

inline std::string questionRecordOf(const std::string& stem) {
    return packQuestion(simpleQuestion(stem));
}

// Typing simpleQuestion(stem) on a blank grid, through the prompts to the changes prompt,
// and "N" there: the question is saved.
inline std::string questionKeys(const std::string& stem) {
    return stem + "{Enter}{Enter}A. yes{Enter}B. no{CtrlA}a{Enter}yN";
}

// The catalogue as the program writes it: "name",count lines.
inline std::string catalogueText(const std::vector<std::pair<std::string, int>>& entries) {
    std::string text;
    for (const auto& [name, count] : entries)
        text += "\"" + name + "\"," + std::to_string(count) + "\r\n";
    return text;
}

class EditingFlowTest : public FlowTest {
protected:
    // A test database of the given stems, one record each.
    void writeBank(int slot, const std::vector<std::string>& stems) {
        std::string bytes;
        for (const auto& stem : stems) bytes += questionRecordOf(stem);
        writeFile(driveC() / testFileNameFor(slot), bytes);
    }
    std::string bank(int slot) { return fileBytes(driveC() / testFileNameFor(slot)); }
    std::string bankOf(const std::vector<std::string>& stems) {
        std::string bytes;
        for (const auto& stem : stems) bytes += questionRecordOf(stem);
        return bytes;
    }
    std::string catalogue() { return fileBytes(driveC() / "SUBJECT.DAT"); }

    void keys(const std::string& script) { playKeys(backend_, script); }
    // Runs a step when the program next waits for a key.
    void then(std::function<void()> step) { backend_.then(std::move(step)); }

    std::vector<ToneRecord> beepsOf(int n) {
        return std::vector<ToneRecord>(static_cast<std::size_t>(n), ToneRecord{1000, 2});
    }
};

}  // namespace sk::test
