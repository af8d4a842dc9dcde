/*
 * Answers the commands that report on a learner's review history, as text, CSV or JSON, and
 * supplies the figures and chart lines behind them. historyCommand resolves the data folder, opens
 * the review store if its file holds anything, and then branches: a raw log of reviews, an item
 * analysis of one subject, or a report. For a report, buildReport reads the catalogue and question
 * banks, replays the stored reviews through the memory model and joins the two by question
 * identity; the writers then only format the result. learnerStats takes the same path without
 * printing and returns the condensed figures. Report lines point into the vector of schedules, so
 * that vector has to live as long as the report.
 */
#include "history/history_commands.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "console/calendar.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/visible_text.h"
#include "files/data_directory.h"
#include "files/errors.h"
#include "history/item_analysis.h"
#include "history/question_identity.h"
#include "history/review_history.h"
#include "store/catalogue.h"
#include "store/question_record.h"
#include "store/test_database.h"

namespace sk {

namespace {

// Texts from the catalogue, the question banks and the data path are in code page 437 and pass
// through here once before they are stored in a report or printed. The width counting in padRight
// and hardestLines relies on the result being UTF-8.
std::string shown(const std::string& cp437) {
    return cp437ToUtf8(cp437);
}

// Strips blanks only, not tabs or line ends. Text that is empty or all blanks gives an empty
// string; the early return is needed because substr would throw on a start of npos. For two
// blanks, "ab" and one blank, first is 2 and the last is 3, so 2 characters are kept.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// snprintf cuts the result to 63 characters and a terminator, so a huge value is shortened rather
// than written past the buffer.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Takes a share from 0 to 1 and rounds to a whole number: 0.666 gives 67%, and 0.996 already gives
// 100%.
std::string percent(double share) {
    return fixed(share * 100, 0) + "%";
}

std::string padRight(std::string text, std::size_t width) {
    // Widths count characters, not the bytes of their UTF-8 forms.
    std::size_t chars = 0;
    // UTF-8 continuation bytes have 10 as their top two bits, so skipping them counts one per
    // character. An accented letter of two bytes padded to width 3 gets two blanks, where counting
    // bytes would give one and shift the columns after it.
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) ++chars;
    if (chars < width) text.append(width - chars, ' ');
    return text;
}

// Counts bytes, unlike padRight, which is enough for the numbers, percentages and dashes it is
// given here. Text wider than the column is returned whole, so a large number pushes the row out
// instead of losing digits.
std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Quotes a field only when it holds a comma, a quote or a line end, and doubles the quotes inside:
// a"b becomes "a""b". Other fields go out unchanged, so leading blanks are kept but not quoted.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // The bytes have to be read as unsigned: where char is signed, the bytes of a UTF-8 character
    // would be negative, pass the test for control characters below and be escaped one by one. As
    // it is, bytes from 0x80 up are copied through unchanged.
    for (unsigned char ch : text) {
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (ch < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", ch);
                    out += esc;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    return out + "\"";
}

// JSON has no form for infinity or NaN, and printing one would make the whole document unreadable
// to a parser, so null takes its place.
std::string jsonNumber(double value, int decimals) {
    return std::isfinite(value) ? fixed(value, decimals) : "null";
}

// One question of a bank as the report shows it.
struct QuestionLine {
    // Record numbers count from 1 within the subject's bank, while the id follows from the
    // question itself and links it to its reviews.
    long record = 0;
    QuestionId id = 0;
    std::string firstLine;                       // UTF-8
    const QuestionSchedule* schedule = nullptr;  // null: never reviewed
    // Keeps this 1 for a question without a schedule; the writers print it only where there is
    // one.
    double retrievability = 1;
};

// The totals of one subject, gathered while its bank is read. The counts reviewed and due are of
// questions, and due is a part of reviewed; reviews and successes are sums over the questions'
// schedules. The questions never reviewed are not stored but worked out as the size of the list
// less reviewed.
struct SubjectReport {
    char letter = 'A';
    std::string name;  // UTF-8
    std::vector<QuestionLine> questions;
    long reviewed = 0, due = 0, reviews = 0, successes = 0;
    std::optional<int> nextDue;  // the first day after today a question falls due
};

// Filled by buildReport and, for the notes, completed by historyCommand; after that it is only
// read. With a subject letter in the request, the day, month and review counts cover that
// subject's questions alone, but the notes still concern the whole folder.
struct Report {
    int today = 0;
    std::vector<SubjectReport> subjects;
    std::map<int, int> reviewsByDay;
    std::map<int, MonthRecall> byMonth;  // year * 12 + month - 1
    long reviewCount = 0;
    std::vector<std::string> notes;
};

// What the history can say about the data folder besides its reviews: files set aside,
// trouble noted by the program, and a disk that cannot take answers now.
void addFolderNotes(const std::filesystem::path& folder, Report& report) {
    // With an error code the iterator of a folder that cannot be opened is simply at its end, so
    // the scan finds nothing and the report goes on.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // SQLite keeps side files next to a database under the same name with -wal, -shm or
        // -journal added. They are passed over so that one database set aside gives one note and
        // not several.
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(reviewsFileName) + ".damaged-") &&
            !name.ends_with("-wal") && !name.ends_with("-shm") && !name.ends_with("-journal"))
            report.notes.push_back("a damaged review history was set aside as " + name);
    }
    // The free space is looked at only when the folder can be written, since a folder that refuses
    // writes takes no answers however much room there is.
    if (::access(folder.c_str(), W_OK) != 0) {
        report.notes.push_back(
            "the data directory cannot be written: the program records no answers there");
    } else {
        struct statvfs st {};
        // f_bavail counts the blocks an ordinary user may still take, in units of f_frsize. The
        // limit is 65536 bytes: 15 free blocks of 4096 bytes give the note, 16 do not. If statvfs
        // fails, no claim is made about the disk.
        if (::statvfs(folder.c_str(), &st) == 0 && st.f_bavail * st.f_frsize < 64 * 1024)
            report.notes.push_back("the disk is full: the program records no answers there");
    }
}

}  // namespace

// Gives the end of a sentence, without a full stop, that the caller puts after the path of the
// file and a colon. Troubles without wording of their own fall back on the error's own text, so a
// new kind of StoreTrouble still says something.
std::string storeRefusal(const StoreError& error) {
    switch (error.trouble) {
        case StoreTrouble::damaged:
            return "is damaged; the program sets it aside and starts a fresh one when it next "
                   "records an answer";
        case StoreTrouble::foreign:
            return "is not a review history of this program; the program sets it aside and "
                   "starts a fresh one when it next records an answer";
        case StoreTrouble::notAFile:
            return "is not a regular file (a link, a pipe or a device) and is not read";
        case StoreTrouble::tooLong:
            return "a statement on it ran too long and was stopped";
        default:
            return error.what();
    }
}

namespace {

// Entry 1 of the working question holds its first line of text; it is trimmed before the
// conversion, while a blank is still the plain byte that trimmed looks for.
std::string firstLineOf(const WorkingQuestion& question) {
    return shown(trimmed(question[1]));
}

// Reads the catalogue; false, said on err, when the folder holds none or it cannot be read.
bool readCatalogueOrSay(App& app, std::ostream& err) {
    try {
        readCatalogue(app.store());
        return true;
    } catch (const DeviceError& error) {
        // The reading may have stopped with files open, so they are closed before the message.
        // Callers only have to give up on false; the reason has been written already.
        app.closeAllFiles();
        err << "scholarkeep: " << shown(app.shell.dataPath) << ": "
            << (error.code == errc::fileNotFound ? "holds no subject catalogue (SUBJECT.DAT)"
                                                 : "the subject catalogue cannot be read")
            << '\n';
        return false;
    }
}

}  // namespace

// Writes the year first and with zeros filled in, so the texts sort by date. heatMap takes the
// month from positions 5 and 6 of this form, so a change of layout here has to be carried over
// there.
std::string dayText(int day) {
    int y = 0, m = 0, d = 0;
    civilFromDays(day, y, m, d);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

// Draws seven rows of weekdays by twelve columns of weeks, the last column being the week of
// today. Each cell is two characters wide in either character set, which is what the positions of
// the month names count on.
std::string heatMap(const std::map<int, int>& reviewsByDay, int today, bool utf8) {
    constexpr int weeks = 12;
    // Adding 7 and taking the remainder again keeps the result from 0 to 6 for negative day
    // numbers too, where % alone would give a negative one.
    const auto weekday = [](int day) { return ((day + 3) % 7 + 7) % 7; };  // Monday 0
    // Goes back to this week's Monday and then eleven weeks more. If today is a Wednesday, weekday
    // gives 2 and the chart starts 2 + 77 = 79 days ago.
    const int firstMonday = today - weekday(today) - 7 * (weeks - 1);
    // Only days inside the chart set the scale, so a very busy day long ago does not make all the
    // recent ones look faint.
    int busiest = 0;
    for (const auto& [day, count] : reviewsByDay)
        if (day >= firstMonday && day <= today) busiest = std::max(busiest, count);
    static const char* const blocks[] = {"\u00b7 ", "\u2591\u2591", "\u2592\u2592", "\u2593\u2593",
                                         "\u2588\u2588"};
    static const char* const plain[] = {". ", "--", "++", "**", "##"};
    const char* const* shade = utf8 ? blocks : plain;

    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Each month's name over the first of its weeks where it keeps a blank from the name
    // before. A name is wider than a week, so after a month of one week the next name moves
    // on a week; every other month has four weeks or more, room enough for that.
    std::string header(5 + 2 * weeks + 3, ' ');
    std::string lastMonth;
    std::string pending;  // a month whose name has not found room yet
    for (int w = 0; w < weeks; ++w) {
        const std::string month = dayText(firstMonday + 7 * w).substr(5, 2);
        if (month != lastMonth) {
            pending = months[std::stoi(month) - 1];
            lastMonth = month;
        }
        // Column w starts at 5 + 2w, after the five characters of the weekday names. If the first
        // week alone is January, "Jan" fills positions 5 to 7; February's place at 7 has a letter
        // before it, so its name waits and goes in at 9, where position 8 is blank.
        const auto at = static_cast<std::size_t>(5 + 2 * w);
        if (!pending.empty() && header[at - 1] == ' ') {
            header.replace(at, 3, pending);
            pending.clear();
        }
    }
    header.erase(header.find_last_not_of(' ') + 1);
    std::string chart = header + "\n";
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int row = 0; row < 7; ++row) {
        std::string line = std::string(names[row]) + "  ";
        for (int w = 0; w < weeks; ++w) {
            const int day = firstMonday + 7 * w + row;
            // Days after today can occur only in the last column, so leaving the loop ends the row
            // there without skipping a past day.
            if (day > today) break;
            const auto found = reviewsByDay.find(day);
            const int count = found == reviewsByDay.end() ? 0 : found->second;
            // Rounds count / busiest up to quarters, so that one review already shows and only the
            // top quarter gets the darkest shade. With a busiest day of 10, 1 review gives level
            // 1, 3 give 2, 6 give 3 and 8 give 4. The test for 0 comes first because busiest is 0
            // when the chart has no reviews, and the division would fail.
            const int level =
                count == 0 ? 0 : std::clamp((4 * count + busiest - 1) / busiest, 1, 4);
            line += shade[level];
        }
        line.erase(line.find_last_not_of(' ') + 1);
        chart += line + "\n";
    }
    chart +=
        std::string("     less ") + shade[0] + shade[1] + shade[2] + shade[3] + shade[4] + " more";
    chart.erase(chart.find_last_not_of(' ') + 1);
    return chart + "\n";
}

namespace {

// Reads the catalogue and the chosen banks, and replays every review through the model.
bool buildReport(App& app, ReviewStore& store, const HistoryRequest& request, Report& report,
                 std::vector<QuestionSchedule>& schedules, std::ostream& err) {
    // Today is fixed once from the time in the request and used throughout, so a report made
    // around midnight does not mix two days.
    report.today = localDayOf(request.nowMs);
    if (!readCatalogueOrSay(app, err)) return false;
    CatalogueState& catalogue = app.catalogue;
    const int firstFree = findFirstFreeSlot(catalogue);
    // Slots count from 1, so A is 1 and C is 3, and firstFree is one past the last subject.
    // Checking here refuses an unknown letter before any review is read or replayed.
    if (request.letter) {
        const int slot = upperLetter(*request.letter) - 'A' + 1;
        if (slot < 1 || slot >= firstFree) {
            err << "scholarkeep: there is no subject " << upperLetter(*request.letter) << " in "
                << shown(app.shell.dataPath) << '\n';
            return false;
        }
    }

    // If the store was not opened, the list stays empty and the weights are the defaults; the
    // banks are still read, and their questions come out as not yet reviewed.
    std::vector<ReviewSequence> sequences;
    fsrs::Weights weights = fsrs::defaultWeights;
    if (store.isOpen()) {
        sequences = store.reviewSequences();
        weights = store.weightsInForce({}, &report.notes);
        for (const HistoryEvent& e : store.events()) report.notes.push_back(e.at + " " + e.what);
    }
    // What the program could not note in the database waits in the notes file.
    try {
        // These notes are an addition to the report, so a DeviceError while finding or reading
        // them is dropped and the report goes on without them.
        const auto folder = app.files.directory().resolveFolder(app.shell.dataPath);
        for (const HistoryEvent& e :
             readUnrecordedNotes(unrecordedNotesFile(app.files.directory(), folder)))
            report.notes.push_back(e.at + " " + e.what);
    } catch (const DeviceError&) {
    }
    std::vector<QuestionId> ids;
    // The vector belongs to the caller because report lines will hold pointers into it. It is
    // filled completely before the first pointer is taken, and must not grow or be destroyed while
    // the report is in use.
    schedules.clear();
    schedules.reserve(sequences.size());
    for (const ReviewSequence& s : sequences) {
        ids.push_back(s.question);
        schedules.push_back(scheduleOf(weights, s.reviews, app.settings.history));
    }
    // Position i in ids and in schedules is the same question, so an index found in one serves the
    // other. The binary search needs reviewSequences to deliver ascending question ids; out of
    // order, reviewed questions would be reported as new.
    const auto scheduleOfId = [&](QuestionId id) -> const QuestionSchedule* {
        const auto it = std::lower_bound(ids.begin(), ids.end(), id);
        return it != ids.end() && *it == id ? &schedules[static_cast<std::size_t>(it - ids.begin())]
                                            : nullptr;
    };

    std::vector<QuestionId> chosenIds;
    for (int slot = 1; slot < firstFree; ++slot) {
        const char letter = static_cast<char>('A' + slot - 1);
        if (request.letter && upperLetter(*request.letter) != letter) continue;
        SubjectReport subject;
        subject.letter = letter;
        subject.name = shown(catalogue.subjectNames[static_cast<std::size_t>(slot)]);
        chooseSubject(catalogue, slot);
        try {
            openTestDatabase(app.store(), RecordAccess::readOnly);
            for (long r = 1; r <= catalogue.bankCount; ++r) {
                app.question.currentRecord = r;
                readQuestion(app.question, app.catalogue.bankCount);
                QuestionLine line;
                line.record = r;
                // Reviews are matched by an identity computed from the question and not by its
                // record number. Two records with the same identity share one schedule, and both
                // count towards the totals of their subjects.
                line.id = questionIdentity(app.question.workingQuestion);
                line.firstLine = firstLineOf(app.question.workingQuestion);
                line.schedule = scheduleOfId(line.id);
                if (line.schedule) {
                    line.retrievability = retrievabilityOn(weights, *line.schedule, report.today);
                    subject.reviewed += 1;
                    subject.reviews += line.schedule->reviews;
                    subject.successes += line.schedule->successes;
                    // A question due today counts as due along with the overdue ones, and only
                    // later days compete for nextDue. With today as day 100 and due days 98, 100,
                    // 105 and 103, due becomes 2 and nextDue 103.
                    if (line.schedule->dueDay <= report.today) {
                        subject.due += 1;
                    } else if (!subject.nextDue || line.schedule->dueDay < *subject.nextDue) {
                        subject.nextDue = line.schedule->dueDay;
                    }
                }
                chosenIds.push_back(line.id);
                subject.questions.push_back(std::move(line));
            }
            // Each bank is closed before the next subject is chosen, and the failure path below
            // closes it too, so no bank stays open after this function returns.
            app.closeAllFiles();
        } catch (const DeviceError&) {
            app.closeAllFiles();
            err << "scholarkeep: " << shown(app.shell.dataPath + catalogue.testFileName)
                << ": cannot be read\n";
            return false;
        }
        report.subjects.push_back(std::move(subject));
    }

    // Sorted for the binary search below; repeated ids do no harm there. Without a letter in the
    // request that search is skipped, so reviews of questions that are no longer in a bank still
    // count in the totals by day and month.
    std::sort(chosenIds.begin(), chosenIds.end());
    for (const ReviewSequence& s : sequences) {
        if (request.letter && !std::binary_search(chosenIds.begin(), chosenIds.end(), s.question))
            continue;
        for (const ReviewPoint& r : s.reviews) report.reviewsByDay[r.localDay] += 1;
        report.reviewCount += static_cast<long>(s.reviews.size());
        // Starts at the second review, since a question's first has nothing earlier to recall. A
        // question with three reviews adds 3 to reviewCount but 2 to the months, so the monthly
        // counts add up to less than the total.
        for (std::size_t k = 1; k < s.reviews.size(); ++k) {
            int y = 0, m = 0, d = 0;
            civilFromDays(s.reviews[k].localDay, y, m, d);
            // Months are numbered without a gap between years: March 2024 is 2024 * 12 + 2 =
            // 24290. Dividing by 12 gives the year back, and the remainder plus 1 the month.
            MonthRecall& month = report.byMonth[y * 12 + m - 1];
            month.reviews += 1;
            month.recalled += s.reviews[k].rating != fsrs::Rating::again;
        }
    }
    return true;
}

std::string nextDueText(const QuestionLine& q, int today) {
    if (!q.schedule) return "new";
    return q.schedule->dueDay <= today ? "now" : dayText(q.schedule->dueDay);
}

// The ten questions with the highest difficulty, the lower success rate first among equals.
std::vector<std::pair<const SubjectReport*, const QuestionLine*>> hardest(const Report& report) {
    // The pairs point into the report, so they are good only while it exists and its lists do not
    // change. Questions without a schedule are left out first, because the sorting reads the
    // schedule and its memory without asking again.
    std::vector<std::pair<const SubjectReport*, const QuestionLine*>> all;
    for (const SubjectReport& s : report.subjects)
        for (const QuestionLine& q : s.questions)
            if (q.schedule) all.push_back({&s, &q});
    const auto rate = [](const QuestionLine* q) {
        return static_cast<double>(q->schedule->successes) / q->schedule->reviews;
    };
    // Stable, so questions equal in both difficulty and success rate stay in the order of subject
    // and record, and the same history gives the same list each time.
    std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
        const double da = a.second->schedule->memory->difficulty;
        const double db = b.second->schedule->memory->difficulty;
        if (da != db) return da > db;
        return rate(a.second) < rate(b.second);
    });
    if (all.size() > 10) all.resize(10);
    return all;
}

LearnerStats learnerOf(const Report& report, double desiredRetention) {
    LearnerStats stats;
    stats.today = report.today;
    stats.desiredRetention = desiredRetention;
    for (const SubjectReport& s : report.subjects) {
        for (const QuestionLine& q : s.questions) {
            if (!q.schedule) {
                stats.fresh += 1;
                continue;
            }
            // Overdue questions are moved to today: one due five days ago counts in place 0. One
            // due in 29 days takes the last place, and one due in 30 is not charted, though it is
            // still sorted into learning, young or mature below.
            const int ahead = std::max(0, q.schedule->dueDay - report.today);
            if (ahead < 30) stats.dueAhead[static_cast<std::size_t>(ahead)] += 1;
            // The interval runs from the last review to the due day, whatever today is, so a
            // question does not change its group merely by waiting. An interval of 1 day is
            // learning, 20 is young and 21 is mature.
            const int interval = q.schedule->dueDay - q.schedule->lastDay;
            if (interval <= 1)
                stats.learning += 1;
            else if (interval < 21)
                stats.young += 1;
            else
                stats.mature += 1;
        }
    }
    int y = 0, m = 0, d = 0;
    civilFromDays(report.today, y, m, d);
    const int thisMonth = y * 12 + m - 1;
    // Goes through the last six months in order, a month without reviews giving a row of zeros.
    // The numbering carries over the turn of the year: from February 2024, key 24289, five back is
    // 24284, which divides into 2023 and month 9.
    for (int key = thisMonth - 5; key <= thisMonth; ++key) {
        const auto found = report.byMonth.find(key);
        MonthRecall month = found == report.byMonth.end() ? MonthRecall{} : found->second;
        // buildReport fills only the counts of a month, so its year and month are set here from
        // the key.
        month.year = key / 12;
        month.month = key % 12 + 1;
        stats.months.push_back(month);
    }
    for (const auto& [s, q] : hardest(report))
        stats.hardest.push_back({s->letter, q->record, q->schedule->memory->difficulty,
                                 static_cast<double>(q->schedule->successes) / q->schedule->reviews,
                                 q->schedule->memory->stability, q->retrievability, q->firstLine});
    stats.reviewsByDay = report.reviewsByDay;
    stats.reviewCount = report.reviewCount;
    return stats;
}

void writeLearnerText(const LearnerStats& stats, bool utf8, std::ostream& out) {
    out << "\nDue in the next 30 days (the first column is today, with any overdue)\n";
    for (const std::string& line : dueChartLines(stats, utf8, 8)) out << line << '\n';
    out << "\nQuestions  " << questionCountsLine(stats) << '\n';
    out << "           (learning: due again within a day; young: an interval under 21 days)\n";
    out << "\nRecall reached by month\n";
    for (const std::string& line : monthRecallLines(stats, 6)) out << line << '\n';
}

void writeStatsText(const Report& report, const HistoryRequest& request,
                    const std::string& dataPath, std::ostream& out, double desiredRetention) {
    out << "Review history of " << shown(dataPath) << " on " << dayText(report.today) << ": "
        << report.reviewCount << " review" << (report.reviewCount == 1 ? "" : "s") << "\n\n";
    out << "   " << padRight("Subject", 25)
        << " Questions  Reviewed  Due now  Reviews  Right  Next due\n";
    for (const SubjectReport& s : report.subjects) {
        // The column widths in this row are those of the words in the heading above, so the two
        // have to change together. A subject without reviews shows a dash for its share, which
        // also keeps the division away from 0.
        out << s.letter << "  " << padRight(s.name, 25)
            << padLeft(std::to_string(s.questions.size()), 10)
            << padLeft(std::to_string(s.reviewed), 10) << padLeft(std::to_string(s.due), 9)
            << padLeft(std::to_string(s.reviews), 9)
            << padLeft(s.reviews ? percent(static_cast<double>(s.successes) /
                                           static_cast<double>(s.reviews))
                                 : "-",
                       7)
            << "  " << (s.nextDue ? dayText(*s.nextDue) : "-") << '\n';
    }
    writeLearnerText(learnerOf(report, desiredRetention), request.utf8, out);
    for (const SubjectReport& s : report.subjects) {
        if (s.reviewed == 0) continue;
        out << '\n' << s.letter << "  " << s.name << '\n';
        out << "   No.  Reviews  Right  Recall today  Memory (days)  Next due    Question\n";
        for (const QuestionLine& q : s.questions) {
            if (!q.schedule) continue;
            const QuestionSchedule& sc = *q.schedule;
            out << padLeft(std::to_string(q.record), 6) << padLeft(std::to_string(sc.reviews), 9)
                << padLeft(percent(static_cast<double>(sc.successes) / sc.reviews), 7)
                << padLeft(percent(q.retrievability), 14)
                << padLeft(fixed(sc.memory->stability, 1), 15) << "  "
                << padRight(nextDueText(q, report.today), 10) << "  " << q.firstLine << '\n';
        }
        // The table lists reviewed questions only; the rest are summed up in one line. A subject
        // with none reviewed has been skipped altogether above and appears only in the first
        // table.
        const long fresh = static_cast<long>(s.questions.size()) - s.reviewed;
        if (fresh > 0) out << "   and " << fresh << " never reviewed\n";
    }
    const auto hard = hardest(report);
    if (!hard.empty()) {
        out << "\nThe hardest questions\n";
        out << "       No.  Difficulty  Right  Question\n";
        for (const auto& [s, q] : hard)
            out << "   " << s->letter << padLeft(std::to_string(q->record), 6)
                << padLeft(fixed(q->schedule->memory->difficulty, 1), 12)
                << padLeft(
                       percent(static_cast<double>(q->schedule->successes) / q->schedule->reviews),
                       7)
                << "  " << q->firstLine << '\n';
    }
    out << "\nReviews a day over the last twelve weeks\n"
        << heatMap(report.reviewsByDay, report.today, request.utf8);
    if (!report.notes.empty()) {
        out << "\nNotes\n";
        // Notes can carry file names and texts read back from stored events, so they go through
        // visibleText before reaching the terminal; the JSON writer escapes them instead.
        for (const std::string& note : report.notes) out << "   " << visibleText(note) << '\n';
    }
}

void writeStatsCsv(const Report& report, std::ostream& out) {
    out << "letter,subject,record,question_id,reviews,right,success_rate,retrievability,"
           "stability_days,difficulty,next_due,first_line\r\n";
    for (const SubjectReport& s : report.subjects) {
        for (const QuestionLine& q : s.questions) {
            out << s.letter << ',' << csvField(s.name) << ',' << q.record << ',' << q.id << ',';
            if (q.schedule) {
                const QuestionSchedule& sc = *q.schedule;
                out << sc.reviews << ',' << sc.successes << ','
                    << fixed(static_cast<double>(sc.successes) / sc.reviews, 4) << ','
                    << fixed(q.retrievability, 4) << ',' << fixed(sc.memory->stability, 4) << ','
                    << fixed(sc.memory->difficulty, 4) << ',' << dayText(sc.dueDay) << ',';
            } else {
                // Stands for the columns from reviews to next_due: two zeros, five empty fields
                // and the comma before first_line. A column added to the branch above needs its
                // comma here as well, or the rows of new questions shift.
                out << "0,0,,,,,,";
            }
            out << csvField(q.firstLine) << "\r\n";
        }
    }
}

void writeStatsJson(const Report& report, const HistoryRequest& request, std::ostream& out) {
    // Used for the list of each subject and for the hardest questions, so an entry has the same
    // fields in both places. A question never reviewed gets only a review count of 0; the other
    // figures are absent rather than null.
    const auto questionJson = [&](const SubjectReport& s, const QuestionLine& q) {
        std::ostringstream j;
        j << "{\"letter\":\"" << s.letter << "\",\"record\":" << q.record << ",\"id\":" << q.id
          << ",\"firstLine\":" << jsonString(q.firstLine);
        if (q.schedule) {
            const QuestionSchedule& sc = *q.schedule;
            j << ",\"reviews\":" << sc.reviews << ",\"right\":" << sc.successes
              << ",\"successRate\":"
              << jsonNumber(static_cast<double>(sc.successes) / sc.reviews, 4)
              << ",\"retrievability\":" << jsonNumber(q.retrievability, 4)
              << ",\"stability\":" << jsonNumber(sc.memory->stability, 4)
              << ",\"difficulty\":" << jsonNumber(sc.memory->difficulty, 4) << ",\"nextDue\":\""
              << dayText(sc.dueDay)
              << "\",\"due\":" << (sc.dueDay <= report.today ? "true" : "false");
        } else {
            j << ",\"reviews\":0";
        }
        j << '}';
        return j.str();
    };
    out << "{\"today\":\"" << dayText(report.today) << "\",\"reviews\":" << report.reviewCount
        << ",\"subjects\":[";
    for (std::size_t i = 0; i < report.subjects.size(); ++i) {
        const SubjectReport& s = report.subjects[i];
        out << (i ? "," : "") << "{\"letter\":\"" << s.letter
            << "\",\"name\":" << jsonString(s.name) << ",\"questions\":" << s.questions.size()
            << ",\"reviewed\":" << s.reviewed << ",\"due\":" << s.due
            << ",\"reviews\":" << s.reviews << ",\"right\":" << s.successes
            << ",\"nextDue\":" << (s.nextDue ? "\"" + dayText(*s.nextDue) + "\"" : "null")
            << ",\"items\":[";
        for (std::size_t k = 0; k < s.questions.size(); ++k)
            out << (k ? "," : "") << questionJson(s, s.questions[k]);
        out << "]}";
    }
    out << "],\"hardest\":[";
    const auto hard = hardest(report);
    for (std::size_t i = 0; i < hard.size(); ++i)
        out << (i ? "," : "") << questionJson(*hard[i].first, *hard[i].second);
    out << "],\"daily\":[";
    // Going back 83 days makes 84 with today, twelve full weeks, and days without reviews are
    // written as 0. The heat map starts on a Monday instead, so it can begin up to six days later
    // than this list.
    const int first = report.today - 83;
    for (int day = first; day <= report.today; ++day) {
        const auto found = report.reviewsByDay.find(day);
        out << (day > first ? "," : "") << "{\"day\":\"" << dayText(day)
            << "\",\"reviews\":" << (found == report.reviewsByDay.end() ? 0 : found->second) << '}';
    }
    out << "],\"notes\":[";
    for (std::size_t i = 0; i < report.notes.size(); ++i)
        out << (i ? "," : "") << jsonString(report.notes[i]);
    out << "]}\n";
    (void)request;
}

void writeDue(const Report& report, std::ostream& out) {
    out << "   " << padRight("Subject", 25) << " Due now  Never reviewed  In all  Next due\n";
    for (const SubjectReport& s : report.subjects) {
        out << s.letter << "  " << padRight(s.name, 25) << padLeft(std::to_string(s.due), 8)
            << padLeft(std::to_string(static_cast<long>(s.questions.size()) - s.reviewed), 16)
            << padLeft(std::to_string(s.questions.size()), 8) << "  "
            << (s.nextDue ? dayText(*s.nextDue) : "-") << '\n';
    }
}

// The review log in the columns the FSRS optimizers read.
void writeFsrsCsv(const std::vector<Review>& reviews, std::ostream& out) {
    out << "card_id,review_time,review_rating,review_state,review_duration\n";
    // Kept sorted: lower_bound gives both the answer and the place for a new id. The first mention
    // of a question is taken as its first review, so the log has to come in time order. Questions
    // 7, 9, 7 get the states 0, 0 and 2.
    std::vector<QuestionId> seen;
    for (const Review& r : reviews) {
        const auto it = std::lower_bound(seen.begin(), seen.end(), r.question);
        const bool first = it == seen.end() || *it != r.question;
        if (first) seen.insert(it, r.question);
        // No learning steps: a question's first review is of a new card, every later one a
        // review.
        out << r.question << ',' << r.utcMs << ',' << static_cast<int>(r.rating) << ','
            << (first ? 0 : 2) << ',' << std::llround(r.seconds * 1000) << '\n';
    }
}

// The highest letter heading a line below the first (the alternatives), as the study counts
// them; 0 for none.
int alternativesOf(const WorkingQuestion& q) {
    // Takes the highest letter and not the number of lines, so lines headed A., B. and D. give 4.
    // The letter must be the line's first character with the dot right behind it; after a leading
    // blank it does not count.
    int highest = 0;
    for (int j = 3; j <= questionRecord::textLineCount; ++j) {
        const std::string& line = q[static_cast<std::size_t>(j)];
        if (line.size() >= 2 && line[1] == '.' && std::isalpha(static_cast<unsigned char>(line[0])))
            highest = std::max(highest, upperLetter(line[0]) - 64);
    }
    return highest;
}

// A subject's bank as the item analysis needs it.
struct ItemBank {
    // Everything the item analysis needs of a bank, copied out so that the files can be closed
    // before any answer is looked at. The entries of keys and firstLines are in record order from
    // record 1.
    char letter = 'A';
    std::string name;  // UTF-8
    std::vector<ItemKey> keys;
    std::vector<std::string> firstLines;
    std::map<QuestionId, long> recordOf;
    int widest = 0;  // the most alternatives of a question

    // The record must be one that was read from this bank, since record 1 is at index 0 and the
    // index is not checked.
    const std::string& lineOf(long record) const {
        return firstLines[static_cast<std::size_t>(record - 1)];
    }
};

std::optional<Refusal> readItemBank(App& app, char letter, ItemBank& bank, std::ostream& err) {
    // The reason has been written to err by then, so this refusal is returned without a message of
    // its own.
    if (!readCatalogueOrSay(app, err)) return Refusal{};
    CatalogueState& catalogue = app.catalogue;
    // The letter has to arrive in upper case, as itemsReport passes it; a small letter would land
    // far beyond the last slot and be refused.
    const int slot = letter - 'A' + 1;
    if (slot < 1 || slot >= findFirstFreeSlot(catalogue))
        return Refusal{exitStatus::refused, std::string("scholarkeep: there is no subject ") +
                                                letter + " in " + shown(app.shell.dataPath) + "\n"};
    chooseSubject(catalogue, slot);
    bank.letter = letter;
    bank.name = shown(catalogue.subjectName);
    try {
        openTestDatabase(app.store(), RecordAccess::readOnly);
        for (long r = 1; r <= catalogue.bankCount; ++r) {
            app.question.currentRecord = r;
            readQuestion(app.question, app.catalogue.bankCount);
            const WorkingQuestion& q = app.question.workingQuestion;
            const std::string& answer = q[questionRecord::answerEntry];
            // A question without an answer still gets a key, a blank, so that keys stays in step
            // with the record numbers and no chosen letter matches it.
            bank.keys.push_back(
                {r, answer.empty() ? ' ' : upperLetter(answer[0]), alternativesOf(q)});
            bank.widest = std::max(bank.widest, bank.keys.back().alternatives);
            bank.firstLines.push_back(firstLineOf(q));
            // emplace keeps the first entry, so when two records hold the same question its
            // answers are all credited to the lower record number.
            bank.recordOf.emplace(questionIdentity(q), r);
        }
        app.closeAllFiles();
    } catch (const DeviceError&) {
        app.closeAllFiles();
        return Refusal{exitStatus::refused,
                       "scholarkeep: " + shown(app.shell.dataPath + catalogue.testFileName) +
                           ": cannot be read\n"};
    }
    return std::nullopt;
}

// The answers at the first try of the bank's questions in learn and the practice test.
struct ItemAnswers {
    std::vector<ItemAttempt> attempts;
    long withoutLetter = 0;  // recorded before the letter chosen was
    std::map<std::int64_t, int> runs;
};

ItemAnswers firstTryAnswers(ReviewStore& store, const ItemBank& bank) {
    ItemAnswers answers;
    if (!store.isOpen()) return answers;
    for (const Review& r : store.reviews()) {
        // Reviews from other modes are left out without being counted, and so are those of
        // questions outside this bank. withoutLetter is raised only after both tests, so it counts
        // only answers that would otherwise have been used.
        if (r.mode != "learn" && r.mode != "test" && r.mode != "timed") continue;
        const auto found = bank.recordOf.find(r.question);
        if (found == bank.recordOf.end()) continue;
        if (r.chosen.empty()) {
            ++answers.withoutLetter;
            continue;
        }
        answers.attempts.push_back(
            {r.run, found->second, r.chosen[0], r.rating != fsrs::Rating::again});
        answers.runs[r.run] += 1;
    }
    return answers;
}

// No value can mean JSON's null or the n/a of the text table, hence the flag. The CSV writer does
// not use this function, as it prints four decimals.
std::string discriminationText(const ItemFigures& f, bool json) {
    return f.discrimination ? fixed(*f.discrimination, 2) : json ? "null" : "n/a";
}

void writeItemsCsv(const ItemBank& bank, const std::vector<ItemFigures>& figures,
                   std::ostream& out) {
    // Every row needs the same number of columns, so the question with the most alternatives sets
    // how many there are. With a widest of 5 the heading runs to share_E, and a question with four
    // shares leaves that field empty.
    const int widest = bank.widest;
    const auto lineOf = [&](long record) { return bank.lineOf(record); };
    out << "record,attempts,facility,discrimination,runs,key";
    for (int k = 0; k < widest; ++k) out << ",share_" << static_cast<char>('A' + k);
    out << ",flags,first_line\r\n";
    for (const ItemFigures& f : figures) {
        out << f.record << ',' << f.attempts << ',' << fixed(f.facility, 4) << ','
            << (f.discrimination ? fixed(*f.discrimination, 4) : "n/a") << ',' << f.runs << ','
            << f.answer;
        for (int k = 0; k < widest; ++k)
            out << ','
                << (k < static_cast<int>(f.shares.size())
                        ? fixed(f.shares[static_cast<std::size_t>(k)], 4)
                        : "");
        // A question can have several flags but the table has one column for them, so they are
        // joined with semicolons, and csvField quotes the result if a flag contains a comma.
        std::string flags;
        for (const std::string& flag : f.flags) flags += (flags.empty() ? "" : "; ") + flag;
        out << ',' << csvField(flags) << ',' << csvField(lineOf(f.record)) << "\r\n";
    }
}

void writeItemsJson(const ItemBank& bank, const ItemAnswers& answers,
                    const std::vector<ItemFigures>& figures, std::ostream& out) {
    const char letter = bank.letter;
    const std::string& name = bank.name;
    const long withoutLetter = answers.withoutLetter;
    const auto lineOf = [&](long record) { return bank.lineOf(record); };
    const auto discrimination = discriminationText;
    out << "{\"letter\":\"" << letter << "\",\"subject\":" << jsonString(name)
        << ",\"withoutLetter\":" << withoutLetter << ",\"items\":[";
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const ItemFigures& f = figures[i];
        out << (i ? "," : "") << "{\"record\":" << f.record
            << ",\"firstLine\":" << jsonString(lineOf(f.record)) << ",\"attempts\":" << f.attempts
            << ",\"facility\":" << fixed(f.facility, 4)
            << ",\"discrimination\":" << discrimination(f, true) << ",\"runs\":" << f.runs
            << ",\"key\":\"" << f.answer << "\",\"shares\":{";
        for (std::size_t k = 0; k < f.shares.size(); ++k)
            out << (k ? "," : "") << "\"" << static_cast<char>('A' + k)
                << "\":" << fixed(f.shares[k], 4);
        out << "},\"flags\":[";
        for (std::size_t k = 0; k < f.flags.size(); ++k)
            out << (k ? "," : "") << jsonString(f.flags[k]);
        out << "]}";
    }
    out << "]}\n";
}

void writeItemsText(const ItemBank& bank, const ItemAnswers& answers,
                    const std::vector<ItemFigures>& figures, std::ostream& out) {
    const char letter = bank.letter;
    const std::string& name = bank.name;
    const auto& attempts = answers.attempts;
    const auto& runs = answers.runs;
    const long withoutLetter = answers.withoutLetter;
    const auto lineOf = [&](long record) { return bank.lineOf(record); };
    const auto discrimination = discriminationText;
    out << "Item analysis of subject " << letter << " \"" << name << "\": " << attempts.size()
        << " answer" << (attempts.size() == 1 ? "" : "s") << " at the first try in " << runs.size()
        << " run" << (runs.size() == 1 ? "" : "s") << "\n";
    if (withoutLetter > 0)
        out << withoutLetter << " earlier answer" << (withoutLetter == 1 ? " was" : "s were")
            << " recorded without the letter chosen and " << (withoutLetter == 1 ? "is" : "are")
            << " left out\n";
    // Without figures there is no table to head. This is also where an empty history ends up,
    // since firstTryAnswers returns no attempts when the store is not open.
    if (figures.empty()) {
        out << "No question of the subject has an answer with its letter yet.\n";
        return;
    }
    out << "\n   No.  Attempts  Facility  Discrimination  Alternatives (* the key)\n";
    for (const ItemFigures& f : figures) {
        out << padLeft(std::to_string(f.record), 6) << padLeft(std::to_string(f.attempts), 10)
            << padLeft(fixed(f.facility, 2), 10) << padLeft(discrimination(f, false), 16) << "  ";
        for (std::size_t k = 0; k < f.shares.size(); ++k) {
            const char alt = static_cast<char>('A' + k);
            out << (k ? "  " : "") << (alt == f.answer ? "*" : "") << alt << " "
                << percent(f.shares[k]);
        }
        out << "\n         " << lineOf(f.record) << '\n';
        for (const std::string& flag : f.flags) out << "         ! " << flag << '\n';
    }
}

ExitStatus itemsReport(App& app, ReviewStore& store, const HistoryRequest& request,
                       std::ostream& out, std::ostream& err) {
    // The request must carry a letter, which is read here without a test. The bank is read in full
    // before the answers, because firstTryAnswers needs recordOf to tell which reviews belong to
    // it.
    ItemBank bank;
    if (const auto refusal = readItemBank(app, upperLetter(*request.letter), bank, err)) {
        err << refusal->message;
        return refusal->status;
    }
    const ItemAnswers answers = firstTryAnswers(store, bank);
    const std::vector<ItemFigures> figures = analyseItems(bank.keys, answers.attempts);
    if (request.format == ReportFormat::csv) {
        writeItemsCsv(bank, figures, out);
    } else if (request.format == ReportFormat::json) {
        writeItemsJson(bank, answers, figures, out);
    } else {
        writeItemsText(bank, answers, figures, out);
    }
    return exitStatus::ok;
}
}  // namespace

ExitStatus historyCommand(App& app, const HistoryRequest& request, std::ostream& out,
                          std::ostream& err) {
    std::filesystem::path folder;
    try {
        folder = app.files.directory().resolveFolder(app.shell.dataPath);
        // A path that exists but is not a folder is turned into the same error as one that cannot
        // be resolved, so both end in the one message below.
        if (!std::filesystem::is_directory(folder)) throw DeviceError(errc::pathNotFound);
    } catch (const DeviceError&) {
        err << "scholarkeep: " << shown(app.shell.dataPath) << ": no such directory\n";
        return exitStatus::refused;
    }
    ReviewStore store(folder / reviewsFileName);
    std::error_code ec;
    // An empty file is what a full disk leaves of a database it could not make. Anything but
    // a regular file in its place (a dangling link too) is there, and refused when opened.
    const auto status = std::filesystem::symlink_status(store.file(), ec);
    // The size is asked only of a regular file. If it cannot be read, file_size returns the
    // largest value of its type, which is above 0, so the file counts as present and opening it
    // brings out the trouble.
    const bool exists =
        std::filesystem::exists(status) && (!std::filesystem::is_regular_file(status) ||
                                            std::filesystem::file_size(store.file(), ec) > 0);
    if (exists) {
        try {
            store.open(true);
        } catch (const StoreError& error) {
            err << "scholarkeep: " << shown(app.shell.dataPath) << reviewsFileName << ": "
                << storeRefusal(error) << '\n';
            return exitStatus::refused;
        }
    }
    try {
        // The raw log needs neither the catalogue nor the banks, so it is handled before
        // buildReport and works even where those cannot be read. With no history it is the heading
        // line alone.
        if (request.command == "history") {
            writeFsrsCsv(store.isOpen() ? store.reviews() : std::vector<Review>{}, out);
            return exitStatus::ok;
        }
        if (request.command == "items") return itemsReport(app, store, request, out, err);
        Report report;
        // Declared here and not inside buildReport because the lines of the report point into it
        // until the last writer has finished.
        std::vector<QuestionSchedule> schedules;
        if (!buildReport(app, store, request, report, schedules, err)) return exitStatus::refused;
        if (!exists) report.notes.push_back("no answer has been recorded here yet");
        addFolderNotes(folder, report);
        // Tested before the format, so this command gives its text table whatever format was asked
        // for.
        if (request.command == "due") {
            writeDue(report, out);
        } else if (request.format == ReportFormat::csv) {
            writeStatsCsv(report, out);
        } else if (request.format == ReportFormat::json) {
            writeStatsJson(report, request, out);
        } else {
            writeStatsText(report, request, app.shell.dataPath, out,
                           app.settings.history.desiredRetention);
        }
    } catch (const StoreError& error) {
        err << "scholarkeep: " << error.what() << '\n';
        return exitStatus::refused;
    }
    // Output may still sit in a buffer, and a full disk or closed pipe shows only when it is
    // written out. Flushing before the test lets the exit status report such a failure.
    out.flush();
    return out ? exitStatus::ok : exitStatus::refused;
}

// Returns nothing if the folder, the catalogue, a bank or the store cannot be read. A missing or
// empty history is no failure: the store stays closed and all questions count as new.
std::optional<LearnerStats> learnerStats(App& app, std::int64_t nowMs, std::ostream& err) {
    std::filesystem::path folder;
    try {
        folder = app.files.directory().resolveFolder(app.shell.dataPath);
    } catch (const DeviceError&) {
        return std::nullopt;
    }
    ReviewStore store(folder / reviewsFileName);
    std::error_code ec;
    try {
        if (std::filesystem::exists(store.file(), ec) &&
            std::filesystem::file_size(store.file(), ec) > 0)
            store.open(true);
        // No letter is set, so the figures cover all subjects.
        HistoryRequest request;
        request.command = "stats";
        request.nowMs = nowMs;
        Report report;
        std::vector<QuestionSchedule> schedules;
        if (!buildReport(app, store, request, report, schedules, err)) return std::nullopt;
        return learnerOf(report, app.settings.history.desiredRetention);
    } catch (const StoreError& error) {
        err << error.what();
        return std::nullopt;
    }
}

std::vector<std::string> dueChartLines(const LearnerStats& stats, bool utf8, int height) {
    // The tallest day sets the scale of the chart and is the number printed beside its top row.
    const long most = *std::max_element(stats.dueAhead.begin(), stats.dueAhead.end());
    const std::string block = utf8 ? "\u2588" : "#";
    std::vector<std::string> lines;
    // Rows are built from the top down, and a day fills its cell when its height reaches the row.
    // Heights are rounded up: with 8 rows and a most of 20, 1 question gives 1 cell, 5 give 2 and
    // 20 give all 8.
    for (int level = height; level >= 1; --level) {
        std::string line =
            level == height ? padLeft(std::to_string(most), 5) + " " : std::string(6, ' ');
        line += utf8 ? "\u2502" : "|";
        for (long count : stats.dueAhead) {
            // A day with any due shows at least its lowest cell.
            const long cells =
                count == 0 || most == 0 ? 0 : std::max<long>(1, (count * height + most - 1) / most);
            line += (cells >= level ? block : " ") + std::string(" ");
        }
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    std::string axis = "    0 ";
    axis += utf8 ? "\u2514" : "+";
    for (int d = 0; d < 30; ++d) axis += utf8 ? "\u2500\u2500" : "--";
    lines.push_back(axis);
    // Seven columns for the scale and the axis, then two for each of the 30 days. The last mark,
    // +28, starts at 7 + 56 = 63 and ends at 65, inside the 67; a mark running past the end would
    // lengthen the line.
    std::string marks(7 + 60, ' ');
    const auto mark = [&marks](int day, const std::string& text) {
        marks.replace(static_cast<std::size_t>(7 + 2 * day), text.size(), text);
    };
    mark(0, "today");
    for (int day : {7, 14, 21, 28}) mark(day, "+" + std::to_string(day));
    marks.erase(marks.find_last_not_of(' ') + 1);
    lines.push_back(marks);
    return lines;
}

// learnerOf puts each question into exactly one of these four groups, so together they make up all
// the questions of the report.
std::string questionCountsLine(const LearnerStats& stats) {
    return "New " + std::to_string(stats.fresh) + "   Learning " + std::to_string(stats.learning) +
           "   Young " + std::to_string(stats.young) + "   Mature " + std::to_string(stats.mature);
}

std::vector<std::string> monthRecallLines(const LearnerStats& stats, std::size_t months) {
    std::vector<std::string> lines{"   Month    Reviews  Recalled  Aimed at"};
    // Keeps the latest months when there are more than asked for. The comparison comes first
    // because the sizes are unsigned, and 4 - 6 would wrap round to a huge start and show nothing.
    const std::size_t first = stats.months.size() > months ? stats.months.size() - months : 0;
    for (std::size_t k = first; k < stats.months.size(); ++k) {
        const MonthRecall& m = stats.months[k];
        char month[16];
        std::snprintf(month, sizeof month, "%04d-%02d", m.year, m.month);
        lines.push_back("   " + std::string(month) + padLeft(std::to_string(m.reviews), 10) +
                        padLeft(m.reviews ? percent(static_cast<double>(m.recalled) /
                                                    static_cast<double>(m.reviews))
                                          : "-",
                                10) +
                        padLeft(percent(stats.desiredRetention), 10));
    }
    return lines;
}

std::vector<std::string> hardestLines(const LearnerStats& stats, std::size_t count,
                                      std::size_t lineWidth) {
    std::vector<std::string> lines{
        "       No.  Difficulty  Right  Memory (days)  Recall today  Question"};
    for (std::size_t k = 0; k < stats.hardest.size() && k < count; ++k) {
        const HardQuestion& q = stats.hardest[k];
        std::string line = "   " + std::string(1, q.letter) + padLeft(std::to_string(q.record), 6) +
                           padLeft(fixed(q.difficulty, 1), 12) + padLeft(percent(q.right), 7) +
                           padLeft(fixed(q.memoryDays, 1), 15) +
                           padLeft(percent(q.recallToday), 14) + "  ";
        // The question's first line, cut to the width (counting characters, not bytes).
        std::size_t chars = 0;
        // The figures before the question count towards the width. With the usual numbers they
        // take 60 characters, so a width of 80 leaves 20 for the question; they are not cut
        // themselves, even if the width is smaller.
        for (unsigned char ch : line) chars += (ch & 0xC0) != 0x80;
        for (std::size_t i = 0; i < q.firstLine.size(); ++i) {
            const unsigned char ch = static_cast<unsigned char>(q.firstLine[i]);
            // Only the first byte of a character is counted and can end the loop, so the bytes
            // that follow it are added with it and a character is not split at the cut.
            if ((ch & 0xC0) != 0x80 && chars++ >= lineWidth) break;
            line += q.firstLine[i];
        }
        lines.push_back(line);
    }
    return lines;
}

namespace {}

}  // namespace sk
