#pragma once
// The saved state of a data folder read from the files themselves, and a fresh start of the
// program on it, for the tests that break a change part way (a crash, a full disk) and then
// look at what is left.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "maintenance/bank_fixture.h"
#include "shell/main_menu.h"
#include "store/catalogue.h"
#include "store/change_journal.h"
#include "study/score_log.h"

namespace sk::test {

// What a user has saved, read from the files themselves: the subjects up to the first free
// entry with the records their counts cover, and the score lines SCORE.CNT counts as far as
// SCORES.DAT holds them.
struct SavedState {
    std::vector<std::pair<std::string, int>> subjects;
    std::vector<std::string> banks;
    std::string scoreCount;
    std::string scoreLines;
    bool operator==(const SavedState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SavedState& s) {
    for (std::size_t i = 0; i < s.subjects.size(); ++i) {
        out << s.subjects[i].first << "," << s.subjects[i].second << " ("
            << s.banks[i].substr(0, 30) << "...) ";
    }
    return out << "scores " << s.scoreCount << " / " << s.scoreLines.size() / 55;
}

class ChangeTest : public BankTest {
protected:
    // The script of a change; arm() goes in it just before the change begins.
    using Script = std::function<void(ScriptedBackend&, const std::function<void()>& arm)>;

    SavedState savedState() {
        SavedState state;
        std::string text = fileBytes(driveC() / catalogueFileName);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const auto line = parseCatalogueLine(std::string_view(text).substr(start, end - start));
            start = end + 2;
            if (!line || line->name == freeSlotName || line->count < 1) break;
            state.subjects.emplace_back(line->name, line->count);
            std::string bank = fileBytes(bankPath(static_cast<int>(state.subjects.size())));
            bank.resize(static_cast<std::size_t>(line->count) * questionRecord::length, ' ');
            state.banks.push_back(bank);
        }
        // The log as it reads: the lines counted, as far as the file holds them whole, bare
        // 55-byte records or lines ended by CR LF.
        std::string log = fileBytes(driveC() / scoreLog::fileName);
        bool ended = !log.empty() && log.size() % 57 == 0;
        for (std::size_t at = 55; ended && at < log.size(); at += 57)
            ended = log.compare(at, 2, "\r\n") == 0;
        for (std::size_t at = 55; ended && at < log.size(); at += 55) log.erase(at, 2);
        const std::size_t lines =
            std::min(static_cast<std::size_t>(
                         std::max(0L, std::atol(fileBytes(driveC() / "SCORE.CNT").c_str()))),
                     log.size() / scoreLog::recordLength);
        state.scoreCount = std::to_string(lines);
        state.scoreLines = log.substr(0, lines * scoreLog::recordLength);
        return state;
    }

    void restore(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& entry : std::filesystem::directory_iterator(driveC()))
            std::filesystem::remove_all(entry.path());
        for (const auto& [name, bytes] : files) writeFile(driveC() / name, bytes);
    }

    // The program started afresh on the data folder, until it waits at the main menu.
    void startAfresh() {
        DataDirectory directory(settings_.drives, settings_.dataHome);
        FileRegistry files(directory);
        Printer printer(settings_.printer);
        ScriptedBackend backend;
        Console console(backend);
        App fresh(console, files, printer, settings_);
        try {
            runProgram(fresh);
        } catch (const ScriptEnded&) {
        }

        EXPECT_NE(console.screen().rowText(3).find("M A I N     M E N U"), std::string::npos)
            << console.screen().dump();
    }

    bool showsMenu(const Screen& s) {
        return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
    }
};

}  // namespace sk::test
