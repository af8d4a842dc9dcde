#pragma once
// The files a data folder holds for the program, as something outside it (an export's
// output file, the printer's spool file) must never write over them.

#include <filesystem>
#include <string>
#include <string_view>

namespace sk {

// The names the program gives its files in a data folder, in any case: the banks TEST.nnn,
// the catalogue, the score log and counter, the review history with the files its database
// keeps beside it, the change journal and the CHANGE.* files of a change under way, the
// scratch file, the hidden temporaries of a file replaced whole, the data files a restore
// staged (".NAME.restoring") and the BACKUP folder.
bool isDataFileName(std::string_view name);

// Whether writing to path would write over one of a data folder's own files, or make one:
// such a name in dataFolder (empty: none) or in any folder that holds a subject catalogue,
// anything in such a folder's BACKUP, or the same file as one of dataFolder's under another
// name. The path is taken as the system takes it: from the current folder, "." and ".."
// and symbolic links followed, a link's target even where it does not exist yet.
bool isDataFile(const std::filesystem::path& path, const std::filesystem::path& dataFolder);

// The file a printer destination appends its jobs to: none for a command ("|...") or the
// PDF printer ("pdf:DIR").
bool isPrinterFile(std::string_view destination);

// Why the printer's file is refused (empty when it is not one of dataFolder's own files nor
// of any folder that holds a catalogue).
std::string printerFileRefusal(std::string_view destination,
                               const std::filesystem::path& dataFolder);

}  // namespace sk
