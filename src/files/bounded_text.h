#pragma once
// A small text file of the program's own (a note, a list), read to a bound: a named pipe in
// its place is not waited on, and a link (to a device that never ends) or anything but a
// regular file reads as nothing.

#include <cstddef>
#include <filesystem>
#include <string>

namespace sk {

std::string readBoundedText(const std::filesystem::path& file, std::size_t largest);

}  // namespace sk
