#pragma once
// What the GIFT, Aiken and CSV fuzz targets check of any file: fed in pieces, it reads as it
// reads whole; every question the reader accepts and the record layout takes passes the
// editor's format check and fits the record; reading with replacement takes at least what
// reading without it takes, and the same way; and what was read, exported in the same format
// and imported again, gives back the same records (Aiken, which has no place for references,
// keep-order marks or line breaks, only for questions that have none of them).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/bank_question.h"
#include "exchange/exchange_formats.h"
#include "fuzz_app.h"
#include "store/question_format.h"
#include "store/question_record.h"

namespace sk::fuzz {

// The records of the questions read that lay out into the record.
inline std::vector<WorkingQuestion> laidOutRecords(const ReadResult& read) {
    std::vector<WorkingQuestion> records;
    for (const ImportedQuestion& q : read.questions) {
        const LaidOutQuestion laid = layOutQuestion(q);
        SK_FUZZ_CHECK(laid.record.has_value() == laid.refusal.empty());
        if (!laid.record) continue;
        const WorkingQuestion& record = *laid.record;
        SK_FUZZ_CHECK(checkQuestionFormat(record) == QuestionFormat::correct);
        for (int entry = 1; entry <= questionRecord::fieldCount; ++entry)
            SK_FUZZ_CHECK(record[static_cast<std::size_t>(entry)].size() == fieldWidth(entry));
        // Stored and read back, nothing changes.
        const std::string bytes = packQuestion(record);
        SK_FUZZ_CHECK(bytes.size() == questionRecord::length);
        WorkingQuestion reread;
        unpackQuestion(bytes, reread);
        SK_FUZZ_CHECK(reread == record);
        records.push_back(record);
    }
    return records;
}

// Whether a format keeps everything of this question.
inline bool keepsWhole(ExchangeFormat format, const BankQuestion& q) {
    if (format != ExchangeFormat::aiken) return true;
    if (q.keepOrder || q.stem.size() > 1 || q.reference != exchange::noReference) return false;
    for (const auto& alternative : q.alternatives)
        if (alternative.size() > 1) return false;
    return true;
}

// Whether two readings found the same: the questions, the notices and the place of a file error.
inline bool sameReading(const ReadResult& a, const ReadResult& b) {
    const auto same = [](const Notice& x, const Notice& y) {
        return x.line == y.line && x.column == y.column && x.text == y.text;
    };
    const auto sameNotices = [&](const std::vector<Notice>& x, const std::vector<Notice>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), same);
    };
    const auto sameQuestion = [](const ImportedQuestion& x, const ImportedQuestion& y) {
        return x.line == y.line && x.stem == y.stem && x.alternatives == y.alternatives &&
               x.answer == y.answer && x.reference == y.reference && x.keepOrder == y.keepOrder;
    };
    return std::equal(a.questions.begin(), a.questions.end(), b.questions.begin(),
                      b.questions.end(), sameQuestion) &&
           sameNotices(a.refused, b.refused) && sameNotices(a.skipped, b.skipped) &&
           sameNotices(a.warnings, b.warnings) &&
           a.fileError.has_value() == b.fileError.has_value() &&
           (!a.fileError || same(*a.fileError, *b.fileError));
}

// The file fed to the reader in pieces of one size, as an import reads it.
inline ReadResult readInPieces(ExchangeFormat format, std::string_view bytes, std::size_t size) {
    QuestionReader reader(format, false);
    bool going = true;
    for (std::size_t at = 0; at < bytes.size() && going; at += size)
        going = reader.feed(bytes.substr(at, size));
    if (going) reader.finish();
    return std::move(reader.result());
}

inline void checkExchangeReader(ExchangeFormat format, const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = bytesOf(data, size);
    const ReadResult strict = readQuestions(format, bytes, false);
    // Lines and UTF-8 sequences cut between pieces read as in the whole file.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2} + size % 7})
        SK_FUZZ_CHECK(sameReading(readInPieces(format, bytes, piece), strict));
    const ReadResult replacing = readQuestions(format, bytes, true);
    SK_FUZZ_CHECK(strict.fileError.has_value() == replacing.fileError.has_value());
    if (strict.fileError) {
        SK_FUZZ_CHECK(strict.questions.empty());
        return;
    }
    SK_FUZZ_CHECK(replacing.questions.size() >= strict.questions.size());
    if (strict.refused.empty()) {
        // Nothing needed replacing, so both read the file alike.
        SK_FUZZ_CHECK(replacing.questions.size() == strict.questions.size());
        for (std::size_t k = 0; k < strict.questions.size(); ++k) {
            SK_FUZZ_CHECK(replacing.questions[k].stem == strict.questions[k].stem);
            SK_FUZZ_CHECK(replacing.questions[k].alternatives == strict.questions[k].alternatives);
        }
    }
    laidOutRecords(strict);
    const std::vector<WorkingQuestion> records = laidOutRecords(replacing);

    // Out and in again.
    std::vector<BankQuestion> bank;
    for (const WorkingQuestion& record : records) {
        bank.push_back(readBankQuestion(record));
        SK_FUZZ_CHECK(bank.back().unreadable.empty());
    }
    std::vector<Notice> warnings;
    const std::string exported = writeQuestions(format, bank, "Fuzzed subject", warnings);
    const ReadResult again = readQuestions(format, exported, false);
    // What was exported is the first thing to look at when reading it back breaks a promise.
    if (again.fileError || !again.refused.empty() || !again.skipped.empty() ||
        again.questions.size() != records.size()) {
        std::fprintf(stderr, "exported:\n%s\n", exported.c_str());
    }
    SK_FUZZ_CHECK(!again.fileError);
    SK_FUZZ_CHECK(again.refused.empty());
    SK_FUZZ_CHECK(again.skipped.empty());
    SK_FUZZ_CHECK(again.questions.size() == records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const LaidOutQuestion laid = layOutQuestion(again.questions[k]);
        if (!keepsWhole(format, bank[k])) continue;
        SK_FUZZ_CHECK(laid.record.has_value());
        SK_FUZZ_CHECK(*laid.record == records[k]);
    }
}

}  // namespace sk::fuzz
