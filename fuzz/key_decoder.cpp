// The key decoder on any bytes at any times. Each step of the input is two bytes: the byte
// the terminal sent and how long after the one before it came (0 to 63 ms, or past every
// timeout). Whatever arrives, every key is one character, code 0 and a scan code, or a paste
// key whose text holds no stray control character; extra ticks in between change nothing,
// and once the bytes have timed out no state is left: a plain letter typed later is that
// letter.

#include "console/key_decoder.h"

#include "fuzz_app.h"

namespace {

bool wellFormed(const std::string& key) {
    if (key.size() == 1) return key[0] != '\0';
    if (sk::isPasteKey(key)) {
        // Pasted text holds no control character but the line break and the tab.
        for (const char c : sk::pastedText(key)) {
            const auto byte = static_cast<std::uint8_t>(c);
            if ((byte != 0 && byte < 32 && c != '\r' && c != '\t') || byte == 127) return false;
        }
        return true;
    }
    return key.size() == 2 && key[0] == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sk::KeyDecoder plain, ticked;
    std::vector<std::string> plainKeys, tickedKeys;
    const auto take = [](sk::KeyDecoder& decoder, std::vector<std::string>& into) {
        for (auto& key : decoder.takeKeys()) into.push_back(std::move(key));
    };
    double now = 100;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t gap = data[i + 1];
        const double step = gap >= 192 ? 1.0 : (gap % 64) / 1000.0;
        // The ticked decoder is also asked along the way, as the terminal's poll loop does
        // while it waits; the answer must be the same as being told only at the next byte.
        if (const auto deadline = ticked.nextDeadline(); deadline && *deadline <= now + step) {
            ticked.tick(*deadline);
            take(ticked, tickedKeys);
        }
        ticked.tick(now + step / 2);
        now += step;
        plain.feed(data[i], now);
        ticked.feed(data[i], now);
        take(plain, plainKeys);
        take(ticked, tickedKeys);
    }
    now += 10;
    plain.tick(now);
    ticked.tick(now);
    take(plain, plainKeys);
    take(ticked, tickedKeys);

    SK_FUZZ_CHECK(plainKeys == tickedKeys);
    for (const auto& key : plainKeys) SK_FUZZ_CHECK(wellFormed(key));
    SK_FUZZ_CHECK(!plain.nextDeadline());

    // Nothing of the earlier bytes outlives them.
    plain.feed('d', now + 1);
    plain.tick(now + 2);
    const auto after = plain.takeKeys();
    SK_FUZZ_CHECK(after.size() == 1 && after[0] == "d");
    return 0;
}
