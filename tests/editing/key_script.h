/*
 * Turns a script into one string per key and queues them on a ScriptedBackend. playKeys splits the
 * script with keySequence, which passes each name in braces to namedKey, and returns the backend
 * so that calls such as check can be chained.
 */
#pragma once
// Key sequences written as text: ordinary characters stand for themselves and a name in
// braces for a special key ("Ab{Enter}{Ins}x{CtrlLeft}"); {#27} is the key of that code.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/scripted_backend.h"

namespace sk::test {

inline std::string namedKey(const std::string& name) {
    static const std::map<std::string, std::string> named = {
        {"Enter", keys::enter},
        {"Esc", keys::esc},
        {"Tab", keys::tab},
        {"BS", keys::backspace},
        {"Del", keys::del},
        {"Ins", keys::insert},
        {"Up", keys::up},
        {"Down", keys::down},
        {"Left", keys::left},
        {"Right", keys::right},
        {"Home", keys::home},
        {"End", keys::end},
        {"PgUp", keys::pageUp},
        {"PgDn", keys::pageDown},
        {"CtrlLeft", keys::ctrlLeft},
        {"CtrlRight", keys::ctrlRight},
        {"AltG", keys::altG},
        {"AltY", keys::altY},
        {"F1", keys::extended(59)},
        {"CtrlA", "\x01"},
        {"CtrlB", "\x02"},
        {"CtrlC", "\x03"},
        {"CtrlD", "\x04"},
        {"CtrlR", "\x12"},
        {"CtrlY", "\x19"},
        {"Unmappable", unmappableKey},
    };
    // "#130" becomes the single byte 130, which is how scripts type codes that have no plain
    // character.
    if (!name.empty() && name[0] == '#') return std::string(1, char(std::stoi(name.substr(1))));
    const auto found = named.find(name);
    // A misspelt name stops the test instead of playing a shorter script.
    if (found == named.end()) throw std::invalid_argument("no key named " + name);
    return found->second;
}

inline std::vector<std::string> keySequence(const std::string& script) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < script.size(); ++i) {
        // An opening brace always starts a name, so a literal one has to be written {#123}.
        if (script[i] == '{') {
            const auto close = script.find('}', i);
            out.push_back(namedKey(script.substr(i + 1, close - i - 1)));
            // Leaves i on the closing brace, and the loop's increment steps past it: in "{Ins}x" i
            // goes from 0 to 4, and x is read at 5.
            i = close;
        } else {
            // Goes byte by byte, so a UTF-8 character outside braces would become several keys.
            out.push_back(std::string(1, script[i]));
        }
    }
    return out;
}

// Appends the keys of a script to the backend's script.
inline ScriptedBackend& playKeys(ScriptedBackend& backend, const std::string& script) {
    for (const auto& key : keySequence(script)) backend.key(key);
    return backend;
}

}  // namespace sk::test
