#include "exchange/exchange_formats.h"

#include <filesystem>

#include "console/cp437.h"
#include "exchange/aiken_format.h"
#include "exchange/csv_format.h"
#include "exchange/gift_format.h"

namespace sk {

std::optional<ExchangeFormat> formatNamed(std::string_view name) {
    const std::string upper = upperText(name);
    if (upper == "GIFT") return ExchangeFormat::gift;
    if (upper == "AIKEN") return ExchangeFormat::aiken;
    if (upper == "CSV") return ExchangeFormat::csv;
    return std::nullopt;
}

std::optional<ExchangeFormat> formatOfFile(std::string_view fileName) {
    const std::string extension =
        upperText(std::filesystem::path(std::string(fileName)).extension().string());
    if (extension == ".GIFT") return ExchangeFormat::gift;
    if (extension == ".CSV") return ExchangeFormat::csv;
    if (extension == ".AIKEN" || extension == ".TXT") return ExchangeFormat::aiken;
    return std::nullopt;
}

ReadResult readQuestions(ExchangeFormat format, std::string_view bytes, bool replace) {
    Notice malformed;
    const std::optional<SourceText> text = decodeSource(bytes, malformed);
    if (!text) {
        ReadResult result;
        result.fileError = malformed;
        return result;
    }
    switch (format) {
        case ExchangeFormat::gift:
            return readGift(*text, replace);
        case ExchangeFormat::aiken:
            return readAiken(*text, replace);
        case ExchangeFormat::csv:
            return readCsv(*text, replace);
    }
    return {};
}

std::string writeQuestions(ExchangeFormat format, const std::vector<BankQuestion>& questions,
                           std::string_view subjectName, std::vector<Notice>& warnings) {
    switch (format) {
        case ExchangeFormat::gift:
            return writeGift(questions, subjectName, warnings);
        case ExchangeFormat::aiken:
            return writeAiken(questions, warnings);
        case ExchangeFormat::csv:
            return writeCsv(questions, warnings);
    }
    return {};
}

}  // namespace sk
