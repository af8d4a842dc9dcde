#pragma once
// A data directory of subjects and their banks for the maintenance tests: the catalogue in the
// form the program writes it, and each bank as 736-byte question records whose first line
// names the bank and the question, so a moved or copied record is easy to recognise.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "flows/flow_fixture.h"
#include "store/question_record.h"

namespace sk::test {

class BankTest : public FlowTest {
protected:
    void SetUp() override {
        app().shell.dataPath = "C:\\";
        writeFile(driveC() / "SCORE.CNT", "0\r\n");
    }

    // The record of question k of the bank tagged tag.
    static std::string questionBytes(const std::string& tag, int k) {
        WorkingQuestion q{};
        q[1] = tag + " question " + std::to_string(k);
        q[3] = "A. yes";
        q[4] = "B. no";
        q[12] = "A";
        q[13] = makeReferenceField("page " + std::to_string(k), false);
        return packQuestion(q);
    }
    // Questions first..last of a bank, record after record.
    static std::string bankBytes(const std::string& tag, int last, int first = 1) {
        std::string bytes;
        for (int k = first; k <= last; ++k) bytes += questionBytes(tag, k);
        return bytes;
    }

    std::filesystem::path bankPath(int slot) { return driveC() / testFileNameFor(slot); }
    void writeBank(int slot, const std::string& tag, int count) {
        writeFile(bankPath(slot), bankBytes(tag, count));
    }

    // Subjects "Subject 1" .. "Subject n" with banks tagged "bank 1" .. and counts 3, 4, 5 ...,
    // then free lines up to 20.
    void writeSubjects(int n) {
        std::vector<std::pair<std::string, int>> lines;
        for (int slot = 1; slot <= 20; ++slot) {
            if (slot <= n) {
                lines.emplace_back(subjectOf(slot), countOf(slot));
                writeBank(slot, tagOf(slot), countOf(slot));
            } else {
                lines.emplace_back("NO DATA", 0);
            }
        }
        writeCatalogue(lines);
    }
    static std::string subjectOf(int slot) { return "Subject " + std::to_string(slot); }
    static std::string tagOf(int slot) { return "bank " + std::to_string(slot); }
    static int countOf(int slot) { return slot + 2; }

    // A catalogue's text as the program writes it.
    static std::string catalogueText(const std::vector<std::pair<std::string, int>>& entries) {
        std::string text;
        for (const auto& [name, count] : entries)
            text += "\"" + name + "\"," + std::to_string(count) + "\r\n";
        return text;
    }
    std::string catalogueOnDisk() { return fileBytes(driveC() / "SUBJECT.DAT"); }

    // Every file of the data directory with its bytes, to prove that nothing changed. The
    // folders in it (the backups) are not the data.
    std::vector<std::pair<std::string, std::string>> directoryContents() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& entry : std::filesystem::directory_iterator(driveC()))
            if (entry.is_regular_file())
                out.emplace_back(entry.path().filename().string(), fileBytes(entry.path()));
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace sk::test
