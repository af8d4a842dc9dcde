#pragma once
// The subject catalogue SUBJECT.DAT in the data directory: one line per slot, a quoted name
// and a question count ("Biology",12). The name "NO DATA", or a count below 1, marks a free
// slot; the first free slot ends the list of subjects.

#include <optional>
#include <string>
#include <string_view>

#include "files/text_file.h"
#include "store/store_context.h"

namespace sk {

inline constexpr const char* catalogueFileName = "SUBJECT.DAT";
inline constexpr const char* freeSlotName = "NO DATA";
inline constexpr int catalogueSlots = 20;
// Entry 21 only ever holds the free line after a 20th subject.
inline constexpr int catalogueEntries = 21;

// The largest question count a bank may hold. No real bank comes near a hundred thousand
// questions (73.6 MB of records); the catalogue reader takes a count beyond it as damage, so
// every writer keeps to it.
inline constexpr int largestQuestionCount = 100000;

// Refuses, with errc::tooManyQuestions, a change that would leave a bank holding `count`
// questions when that is beyond largestQuestionCount; called before anything is written.
void checkQuestionCount(long count);

// Empties the entries held in memory (names and counts of entries 1 to 21).
void emptyCatalogueEntries(CatalogueState& catalogue);

// Reads SUBJECT.DAT of store.dataPath into store.catalogue (entries 1..21, emptied first;
// lines beyond the 21st are counted but not kept); returns the number of lines read. A missing
// file throws DeviceError(53), other failures their codes. A line that does not parse is a
// free slot. Only the first 64 KB are read: a longer file is damaged, and the line the bound
// cuts through is a free slot too.
int readCatalogue(const StoreContext& store);

// Creates SUBJECT.DAT (emptying any old one) with 20 "NO DATA",0 lines, through the replace
// path. The entries in memory are not touched.
void makeFreshCatalogue(const StoreContext& store);

// The one rewrite every writer uses: entries 1..count of store.catalogue, replaced whole through
// a temporary sibling and a rename, so a failure leaves the old file as it was. An empty name
// is written as "NO DATA" and a negative count as 0. A change's catalogue step, which its
// journal writes again after a crash, puts it in place with Durability::journalled.
void rewriteCatalogue(const StoreContext& store, int count,
                      TextFile::Durability durability = TextFile::Durability::whole);

// The same lines written to another file of the folder (`fileName`, without the path), as a
// subject deletion writes the catalogue it leaves before renaming it over SUBJECT.DAT.
void writeCatalogueAs(const StoreContext& store, std::string_view fileName, int count,
                      TextFile::Durability durability);

// How many entries a file of the folder (`fileName`) holds when it holds a catalogue whole:
// at most 21 lines within the 64 KB bound, each a name and a count from 0 to
// largestQuestionCount. Nothing for any other file, or one that is not there or not regular.
std::optional<int> wholeCatalogueEntries(const StoreContext& store, std::string_view fileName);

// The first slot from 1 to 20 that is free (named "NO DATA" or counting below 1), or 21.
int findFirstFreeSlot(const CatalogueState& catalogue);

// How many entries a rewrite after a delete or a merge keeps: up to firstFreeSlot, and on to
// the free entry after the last named one when a hand-edited catalogue names subjects after a
// 0-question entry (slots 1 to 20 only; at most 21).
int entriesInUse(const CatalogueState& catalogue);

// The last slot that holds a subject (a name and at least one question), 0 for none. Every
// rewrite keeps the entries up to it, so that a subject left behind a free entry (a
// hand-edited or older catalogue) is never dropped from the file.
int lastSubjectSlot(const CatalogueState& catalogue);

// The subject of slot `slot` becomes the one chosen: subjectIndex, testFileName,
// subjectName and bankCount as the catalogue in memory has them.
void chooseSubject(CatalogueState& catalogue, int slot);

// Longest subject name kept; a longer one is cut.
inline constexpr std::size_t subjectNameLength = 25;

struct AddedSubject {
    int slot = 0;             // 0 when all 20 slots are in use
    int catalogueLength = 0;  // the entries each rewrite while its questions are added writes
};

// Adds a subject called name (cut to 25 characters) in the first free slot of the catalogue
// held in memory (read it first): rewrites SUBJECT.DAT with the subject at 0 questions, one
// "NO DATA" line after the subjects, and creates the subject's test database, reusing a file
// of that name as it is. Sets subjectIndex, testFileName, subjectName and bankCount (0);
// closes every file. Nothing is written when all 20 slots are in use.
AddedSubject addSubject(const StoreContext& store, std::string_view name);

struct CatalogueLine {
    std::string name;
    int count = 0;
};

// One catalogue line read by the rules of the text files: blanks skipped, the name in quotes
// (or up to a comma), then the count as a whole number; whatever follows the count is
// ignored. Nothing for a line that cannot be read so (empty, a quote never closed, no count,
// a count that is not a whole number or lies beyond 100,000, more than any real bank).
std::optional<CatalogueLine> parseCatalogueLine(std::string_view line);

// A double quote cannot stand inside a quoted text of the file, so a name is written with
// each '"' as two single quotes ('') and read back the other way.
std::string nameForFile(std::string_view name);
std::string nameFromFile(std::string_view written);

}  // namespace sk
