// How many entries a delete or a merge writes back: the subjects and the free entry after them,
// and on past a 0-question entry to the last subject a hand-edited catalogue names after it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "store/catalogue.h"

namespace sk::test {
namespace {

struct ExtentCase {
    const char* name;
    std::vector<std::pair<std::string, int>> entries;  // slots 1 on; the rest stay empty
    int expected;
};

class CatalogueExtentTest : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(CatalogueExtentTest, EntriesInUse) {
    CatalogueState catalogue;
    int slot = 1;
    for (const auto& [name, count] : GetParam().entries) {
        catalogue.subjectNames[static_cast<std::size_t>(slot)] = name;
        catalogue.questionCounts[static_cast<std::size_t>(slot)] = count;
        ++slot;
    }
    catalogue.firstFreeSlot = findFirstFreeSlot(catalogue);
    EXPECT_EQ(entriesInUse(catalogue), GetParam().expected);
}

std::vector<std::pair<std::string, int>> subjects(int n) {
    std::vector<std::pair<std::string, int>> out;
    for (int i = 1; i <= n; ++i) out.emplace_back("S" + std::to_string(i), i);
    return out;
}

std::vector<std::pair<std::string, int>> withTrailingFreeLines(int n) {
    auto out = subjects(n);
    while (out.size() < 20) out.emplace_back("NO DATA", 0);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    StoreCatalogue, CatalogueExtentTest,
    ::testing::Values(
        ExtentCase{"NoSubjects", withTrailingFreeLines(0), 1},
        ExtentCase{"FiveOfTwenty", withTrailingFreeLines(5), 6},
        ExtentCase{"ShortFile", subjects(3), 4}, ExtentCase{"AllTwenty", subjects(20), 21},
        ExtentCase{"SubjectAfterAZeroEntry", {{"S1", 4}, {"Emptied", 0}, {"S3", 2}}, 4},
        ExtentCase{
            "SubjectAfterAFreeLine", {{"S1", 4}, {"NO DATA", 0}, {"NO DATA", 0}, {"S4", 2}}, 5}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk::test
