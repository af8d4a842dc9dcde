#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/calendar.h"
#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/number_text.h"
#include "files/errors.h"

namespace sk {
namespace {

constexpr double secondsPerDay = 86400.0;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Splits text at any of the separators into runs of 1 to maxDigits digits; false when any
// part is not such a run.
bool splitNumbers(std::string_view text, std::string_view separators, std::size_t maxDigits,
                  std::vector<int>& parts) {
    parts.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t stop = text.find_first_of(separators, start);
        std::string_view part =
            text.substr(start, stop == std::string_view::npos ? text.npos : stop - start);
        if (part.empty() || part.size() > maxDigits) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        parts.push_back(value);
        if (stop == std::string_view::npos) return true;
        start = stop + 1;
    }
}

}  // namespace

std::string upperKey(const std::string& key) {
    return key.size() == 1 ? upperText(key) : key;
}

Console::Console(Backend& backend) : backend_(backend) {
    screen_.setColours(15, 0);
    screen_.clearScreen();
}

void Console::setWidth(int columns) {
    if (columns == 40 && !backend_.supportsWidth40()) throw DeviceError(errc::illegalArgument);
    screen_.setWidth(columns);
}

void Console::takeKeys(int waitMs) {
    present();
    // Keys that come while the type-ahead is full are lost, as on the PC: a long paste
    // cannot keep the program busy answering keys for minutes.
    for (auto& key : backend_.pollKeys(waitMs)) {
        if (pending_.size() >= typeAheadKeys) break;
        pending_.push_back(std::move(key));
    }
}

std::string Console::nextPendingKey() {
    if (pending_.empty()) return {};
    std::string key = std::move(pending_.front());
    pending_.pop_front();
    return key;
}

std::string Console::readKey() {
    if (pending_.empty()) takeKeys(0);
    return nextPendingKey();
}

std::string Console::waitForKey(double deadline) {
    if (pending_.empty()) {
        const double left = std::max(deadline - elapsedSeconds(), 0.0);
        takeKeys(static_cast<int>(std::ceil(left * 1000.0)));
    }
    return nextPendingKey();
}

std::string Console::waitKey() {
    while (pending_.empty()) takeKeys(-1);
    return nextPendingKey();
}

double Console::nextSecond() {
    const double now = programTime();
    // A millisecond past the change, so that the reading then shows the new second.
    return elapsedSeconds() + (std::floor(now) + 1.0 - now) + 0.001;
}

// A paste into a line entry: its characters go in up to the entry's room, a character the
// code page lacks as "?", a tab as a blank; a line break in it is Enter.
// Whatever was dropped or replaced costs one tone. True when a line break ended the entry.
bool Console::pasteIntoLine(std::string_view pasted, std::string& text, std::size_t room) {
    bool refused = false;
    bool ended = false;
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        char ch = pasted[i];
        if (ch == '\r') {
            ended = true;
            refused = refused || i + 1 < pasted.size();
            break;
        }
        if (ch == '\t') ch = ' ';
        if (text.size() >= room) {
            refused = true;
            break;
        }
        if (ch == '\0') {
            ch = '?';
            refused = true;
        }
        text += ch;
        screen_.print(std::string(1, ch));
    }
    if (refused) tone(1000, 2);
    return ended;
}

// Echoes what is typed after the prompt until Enter; the text stops at lastColumn, by
// default the column before the row's last, so that the cursor never leaves the row.
std::string Console::readLineText(std::string_view prompt, int lastColumn) {
    screen_.print(prompt);
    const bool wasVisible = screen_.cursor().visible;
    screen_.showCursor(true);
    const int startRow = screen_.cursor().row;
    const int startColumn = screen_.cursor().column;
    if (lastColumn <= 0 || lastColumn >= screen_.width()) lastColumn = screen_.width() - 1;
    const std::size_t room = static_cast<std::size_t>(std::max(0, lastColumn - startColumn + 1));
    std::string text;
    while (true) {
        std::string key = waitKey();
        if (isPasteKey(key)) {
            if (pasteIntoLine(pastedText(key), text, room)) break;
            continue;
        }
        if (key == keys::enter) break;
        if (key == keys::backspace) {
            if (!text.empty()) {
                text.pop_back();
                screen_.locate(startRow, startColumn + int(text.size()));
                screen_.print(" ");
                screen_.locate(startRow, startColumn + int(text.size()));
            }
        } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && key[0] != 127) {
            if (text.size() < room) {
                text += key;
                screen_.print(key);
            }
        }
    }
    screen_.showCursor(wasVisible);
    return text;
}

std::string Console::inputLine(std::string_view prompt, LineForm form, bool stayOnRow,
                               int lastColumn) {
    while (true) {
        std::string text = readLineText(prompt, lastColumn);
        if (form == LineForm::wholeLine) {
            if (!stayOnRow) screen_.printLine();
            return text;
        }
        std::string item(trimmed(text));
        bool valid = true;
        if (!item.empty() && item[0] == '"') {
            // A comma after the closing quote is still a comma outside the quotes.
            const auto close = item.find('"', 1);
            if (close != std::string::npos && item.find(',', close + 1) != std::string::npos)
                valid = false;
            item = item.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else if (item.find(',') != std::string::npos) {
            valid = false;
        }
        if (valid && form == LineForm::number && !item.empty() && !parseWholeNumber(item))
            valid = false;
        if (valid) {
            if (!stayOnRow) screen_.printLine();
            return item;
        }
        screen_.printLine();
        screen_.printLine("Redo from start");
    }
}

float Console::inputNumber(std::string_view prompt, bool stayOnRow) {
    const std::string text = inputLine(prompt, LineForm::number, stayOnRow);
    return text.empty() ? 0.0f : parseNumber(text);
}

void Console::tone(int hz, int ticks) {
    present();
    backend_.tone(hz, ticks);
}

double Console::programTime() {
    return backend_.localTime() + clockOffset_;
}

double Console::secondsSinceMidnight() {
    const double t = programTime();
    return t - std::floor(t / secondsPerDay) * secondsPerDay;
}

std::string Console::dateText() {
    int year, month, day;
    civilFromDays(static_cast<long>(std::floor(programTime() / secondsPerDay)), year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
    return text;
}

std::string Console::timeText() {
    const int seconds = static_cast<int>(secondsSinceMidnight()) % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

void Console::setDate(std::string_view text) {
    std::vector<int> parts;
    const std::string_view entry = trimmed(text);
    if (!splitNumbers(entry, "-/", 4, parts) || parts.size() != 3)
        throw DeviceError(errc::illegalArgument);
    const std::size_t yearDigits = entry.size() - entry.find_last_of("-/") - 1;
    int month = parts[0], day = parts[1], year = parts[2];
    if (yearDigits == 2) {
        year += year < 80 ? 2000 : 1900;
    } else if (yearDigits != 4) {
        throw DeviceError(errc::illegalArgument);
    }
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        throw DeviceError(errc::illegalArgument);
    const double now = programTime();
    const double timeOfDay = now - std::floor(now / secondsPerDay) * secondsPerDay;
    const double wanted =
        static_cast<double>(daysFromCivil(year, month, day)) * secondsPerDay + timeOfDay;
    clockOffset_ += wanted - now;
}

void Console::setTime(std::string_view text) {
    std::vector<int> parts;
    if (!splitNumbers(trimmed(text), ":", 2, parts) || parts.size() > 3)
        throw DeviceError(errc::illegalArgument);
    parts.resize(3, 0);
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) throw DeviceError(errc::illegalArgument);
    const double now = programTime();
    const double midnight = std::floor(now / secondsPerDay) * secondsPerDay;
    const double wanted = midnight + parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
    // Keep the fraction of the running second so the clock does not stall.
    clockOffset_ += wanted - now + (now - std::floor(now));
}

void Console::reseedRandom() {
    random_.seed(static_cast<std::uint32_t>(secondsSinceMidnight() * 1000.0) ^
                 static_cast<std::uint32_t>(backend_.monotonicSeconds() * 1.0e6));
}

float Console::randomFraction() {
    // 24 random bits: every value is exact in a float and below 1.
    return static_cast<float>(random_() >> 8) * (1.0f / 16777216.0f);
}

void Console::runCommandShell() {
    present();
    backend_.runCommandShell();
}

}  // namespace sk
