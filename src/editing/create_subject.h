#pragma once
// Creating a subject: it takes the first free slot of the catalogue, is written to the
// catalogue with no questions, gets its test database and goes straight on to adding
// questions.

#include <string_view>

#include "app/app.h"

namespace sk {

// Longest subject name kept; a longer one is cut.
inline constexpr std::size_t subjectNameLength = 25;

// Main-menu choice E: the catalogue list, the name typed after the free slot's letter, then
// the add loop. The full-directory message when all 20 slots are in use.
void createSubject(App& app);

// Adds a subject called name (cut to 25 characters) in the first free slot of the catalogue
// held in memory (read it first): rewrites SUBJECT.DAT with the subject at 0 questions, one
// "NO DATA" line after the subjects, and creates the subject's test database, reusing a file
// of that name as it is. Sets subjectIndex, testFileName, subjectName, bankCount (0) and
// app.editing.catalogueLength; closes every file. Returns the slot, or 0 when all 20 slots
// are in use (nothing is written then). Needs no screen.
int addSubject(App& app, std::string_view name);

}  // namespace sk
