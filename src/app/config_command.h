#pragma once
// scholarkeep config: every setting in force and where it came from (the settings file, the
// environment, the command line, or its default); `config set NAME VALUE` writes one into the
// settings file, in place of the line it had.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sk {

bool isConfigCommand(const std::vector<std::string>& arguments);

int runConfigCommand(const std::vector<std::string>& arguments,
                     const std::function<const char*(const char*)>& getenv, std::ostream& out,
                     std::ostream& err);

}  // namespace sk
