#pragma once
// Reading a PDF back with poppler's command-line tools: its text laid out as on the page, its
// page count and size, and page 1 as a grey image.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sk::test {

inline bool popplerInstalled() {
    return std::system(
               "command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null "
               "2>&1 && command -v pdftoppm >/dev/null 2>&1") == 0;
}

// What a shell command writes on its standard output.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return out;
}

inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// A line's words with one blank between them. pdftotext -layout keeps the order of lines
// and words but not the exact count of blanks between them, nor a page's left margin.
inline std::string wordsOf(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ') {
            out += line[i];
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The text of each page by pdftotext -layout, its lines as wordsOf gives them and without its
// empty lines.
inline std::vector<std::vector<std::string>> pdfPageTexts(const std::filesystem::path& pdf) {
    const std::string text = commandOutput("pdftotext -layout " + quoted(pdf) + " -");
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    const auto endLine = [&] {
        line = wordsOf(line);
        if (!line.empty()) pages.back().push_back(line);
        line.clear();
    };
    for (const char c : text) {
        if (c == '\n') {
            endLine();
        } else if (c == '\f') {
            endLine();
            pages.emplace_back();
        } else {
            line += c;
        }
    }
    endLine();
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

// The lines of a text job, in pages of 66 as the paper takes them, in the form pdfPageTexts
// gives; the no-break space of a reference's mark is a blank. The empty pages that end a job
// are no pages.
inline std::vector<std::vector<std::string>> textJobPages(const std::string& bytes) {
    constexpr int pageLines = 66;
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> page;
    int lines = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        std::string line = bytes.substr(start, end - start);
        start = end == std::string::npos ? bytes.size() : end + 2;
        for (std::size_t at; (at = line.find("\u00a0")) != std::string::npos;)
            line.replace(at, 2, " ");
        line = wordsOf(line);
        if (!line.empty()) page.push_back(line);
        if (++lines == pageLines) {
            pages.push_back(std::move(page));
            page.clear();
            lines = 0;
        }
    }
    if (lines > 0) pages.push_back(std::move(page));
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// A word on the grid of 80 columns by 66 lines of a page, both counted from 1.
struct PlacedWord {
    int line = 0;
    int column = 0;
    std::string text;
    bool operator==(const PlacedWord&) const = default;
    bool operator<(const PlacedWord& o) const {
        return line != o.line ? line < o.line : column < o.column;
    }
};
inline void PrintTo(const PlacedWord& w, std::ostream* os) {
    *os << w.line << ":" << w.column << " " << w.text;
}

// Each page's words where pdftotext -bbox finds them, as places on the grid whose top left
// corner stands at (left, top) points on the sheet, at 7.2 points a column and 12 a line.
// worstOffGrid gets the largest distance of a word's start from its column, in columns.
inline std::vector<std::vector<PlacedWord>> pdfPlacedWords(const std::filesystem::path& pdf,
                                                           double left, double top,
                                                           double& worstOffGrid) {
    const std::string html = commandOutput("pdftotext -bbox " + quoted(pdf) + " -");
    std::vector<std::vector<PlacedWord>> pages;
    worstOffGrid = 0;
    const auto attribute = [&html](std::size_t from, const std::string& name) {
        const std::size_t at = html.find(name + "=\"", from);
        return std::stod(html.substr(at + name.size() + 2));
    };
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
        if (html.compare(at, 6, "<page ") == 0) {
            pages.emplace_back();
        } else if (html.compare(at, 6, "<word ") == 0) {
            const double x = attribute(at, "xMin");
            const double y = (attribute(at, "yMin") + attribute(at, "yMax")) / 2;
            const std::size_t start = html.find('>', at) + 1;
            std::string text = html.substr(start, html.find("</word>", start) - start);
            for (const auto& [entity, plain] :
                 {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
                for (std::size_t e; (e = text.find(entity)) != std::string::npos;)
                    text.replace(e, std::string(entity).size(), plain);
            if (text == "\u00a0") continue;  // the blank-looking mark of a reference
            const double column = (x - left) / 7.2;
            worstOffGrid = std::max(worstOffGrid, std::abs(column - std::round(column)));
            pages.back().push_back({static_cast<int>(std::floor((y - top) / 12)) + 1,
                                    static_cast<int>(std::round(column)) + 1, text});
        }
    }
    for (auto& page : pages) std::sort(page.begin(), page.end());
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// The words of a text job where its pages of 66 lines put them.
inline std::vector<std::vector<PlacedWord>> textJobPlacedWords(const std::string& bytes) {
    std::vector<std::vector<PlacedWord>> pages(1);
    int line = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        const std::string text = bytes.substr(start, end - start);
        start = end == std::string::npos ? bytes.size() : end + 2;
        if (++line > 66) {
            pages.emplace_back();
            line = 1;
        }
        int column = 0;
        std::string word;
        int wordColumn = 0;
        const auto endWord = [&] {
            if (!word.empty()) pages.back().push_back({line, wordColumn, word});
            word.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte & 0xC0) == 0x80) {  // a UTF-8 continuation byte: the same character
                word += text[i];
                continue;
            }
            ++column;
            const bool blank = text[i] == ' ' || text.compare(i, 2, "\u00a0") == 0;
            if (blank) {
                endWord();
                if (text[i] != ' ') ++i;
                continue;
            }
            if (word.empty()) wordColumn = column;
            word += text[i];
        }
        endWord();
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// A field of pdfinfo's report ("Pages", "Page size").
inline std::string pdfInfo(const std::filesystem::path& pdf, const std::string& field) {
    std::istringstream report(commandOutput("pdfinfo " + quoted(pdf)));
    for (std::string line; std::getline(report, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            const std::size_t value = line.find_first_not_of(' ', field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

// Page 1 as grey levels (0 black, 255 white), at dpi dots an inch.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    unsigned char at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

inline GreyImage firstPageImage(const std::filesystem::path& pdf, int dpi) {
    const std::string pgm =
        commandOutput("pdftoppm -gray -f 1 -l 1 -r " + std::to_string(dpi) + " " + quoted(pdf));
    GreyImage image;
    std::istringstream in(pgm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    if (magic != "P5" || maxValue != 255) {
        ADD_FAILURE() << "pdftoppm gave no grey image";
        return {};
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) *
                        static_cast<std::size_t>(image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()),
            static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

}  // namespace sk::test
