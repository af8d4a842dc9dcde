#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sk {
namespace {

std::string ext(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// Keys as readable text for failure messages: "a", "<13>", "<0 72>".
std::string show(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& key : keys) {
        if (!out.empty()) out += ' ';
        if (key.size() == 1 && key[0] > 32 && key[0] < 127) {
            out += key;
            continue;
        }
        out += '<';
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (i) out += ' ';
            out += std::to_string(static_cast<unsigned char>(key[i]));
        }
        out += '>';
    }
    return out;
}

// Everything the bytes give once they have had time to settle.
std::vector<std::string> decode(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes, 10.0);
    decoder.tick(20.0);
    EXPECT_FALSE(decoder.nextDeadline()) << "bytes still pending after the timeouts";
    return decoder.takeKeys();
}

struct Case {
    std::string bytes;
    std::vector<std::string> keys;
};

const std::vector<Case>& sequenceCases() {
    static const std::vector<Case> cases = {
        // Plain keys and control codes.
        {"a", {"a"}},
        {"Z~ ", {"Z", "~", " "}},
        {"\r", {"\r"}},
        {"\n", {"\r"}},
        {"\t", {"\t"}},
        {"\x7F", {"\x08"}},
        {"\x08", {"\x08"}},
        {"\x01\x03\x04\x12\x13\x19\x1A", {"\x01", "\x03", "\x04", "\x12", "\x13", "\x19", "\x1A"}},
        {std::string(1, '\0'), {ext(3)}},
        // Cursor keys, in normal and application mode.
        {"\x1B[A", {ext(72)}},
        {"\x1B[B", {ext(80)}},
        {"\x1B[C", {ext(77)}},
        {"\x1B[D", {ext(75)}},
        {"\x1BOA", {ext(72)}},
        {"\x1BOB", {ext(80)}},
        {"\x1BOC", {ext(77)}},
        {"\x1BOD", {ext(75)}},
        // Home and End in all their forms.
        {"\x1B[H", {ext(71)}},
        {"\x1B[1~", {ext(71)}},
        {"\x1BOH", {ext(71)}},
        {"\x1B[7~", {ext(71)}},
        {"\x1B[F", {ext(79)}},
        {"\x1B[4~", {ext(79)}},
        {"\x1BOF", {ext(79)}},
        {"\x1B[8~", {ext(79)}},
        // The editing block.
        {"\x1B[2~", {ext(82)}},
        {"\x1B[3~", {ext(83)}},
        {"\x1B[5~", {ext(73)}},
        {"\x1B[6~", {ext(81)}},
        // Ctrl+Left and Ctrl+Right from xterm, older xterms, SS3 forms and rxvt.
        {"\x1B[1;5D", {ext(115)}},
        {"\x1B[1;5C", {ext(116)}},
        {"\x1B[5D", {ext(115)}},
        {"\x1BO5D", {ext(115)}},
        {"\x1BO5C", {ext(116)}},
        {"\x1BOd", {ext(115)}},
        {"\x1BOc", {ext(116)}},
        // Other modifiers: Shift gives the plain key, Alt and Ctrl the PC's own codes.
        {"\x1B[1;2A", {ext(72)}},
        {"\x1B[a", {ext(72)}},
        {"\x1B[1;3A", {ext(152)}},
        {"\x1B[1;5H", {ext(119)}},
        {"\x1B[3;2~", {ext(83)}},
        {"\x1B[3;5~", {ext(147)}},
        {"\x1B[5^", {ext(132)}},
        {"\x1B[2$", {ext(82)}},
        {"\x1B[Z", {ext(15)}},
        // Function keys.
        {"\x1BOP", {ext(59)}},
        {"\x1BOQ", {ext(60)}},
        {"\x1BOR", {ext(61)}},
        {"\x1BOS", {ext(62)}},
        {"\x1B[11~", {ext(59)}},
        {"\x1B[12~", {ext(60)}},
        {"\x1B[13~", {ext(61)}},
        {"\x1B[14~", {ext(62)}},
        {"\x1B[15~", {ext(63)}},
        {"\x1B[17~", {ext(64)}},
        {"\x1B[18~", {ext(65)}},
        {"\x1B[19~", {ext(66)}},
        {"\x1B[20~", {ext(67)}},
        {"\x1B[21~", {ext(68)}},
        {"\x1B[[A", {ext(59)}},
        {"\x1B[[E", {ext(63)}},
        {"\x1B[1;2P", {ext(84)}},
        {"\x1B[15;5~", {ext(98)}},
        // Numeric keypad in application mode.
        {"\x1BOM", {"\r"}},
        {"\x1BOq\x1BOk", {"1", "+"}},
        // Alt+letter, either case; Alt with something else.
        {"\x1B"
         "d",
         {ext(32)}},
        {"\x1B"
         "D",
         {ext(32)}},
        {"\x1Bg\x1By", {ext(34), ext(21)}},
        {"\x1Bq\x1Bm", {ext(16), ext(50)}},
        {"\x1B"
         "1",
         {ext(120)}},
        // Esc with a control byte: Shift+Tab from the Linux console, else Esc and the key.
        {"\x1B\t", {ext(15)}},
        {"\x1B\r", {"\x1B", "\r"}},
        {"\x1B\x7F", {"\x1B", "\x08"}},
        {"\x1B\x04", {"\x1B", "\x04"}},
        {std::string("\x1B\0", 2), {"\x1B", ext(3)}},
        // Letters with the eighth bit set for Meta.
        {"\xE4", {ext(32)}},
        {"\xC1", {ext(30)}},
        // Sequences no key needs are swallowed whole, never typed as text.
        {"\x1B[99~x", {"x"}},
        {"\x1B[<0;12;5M\x1B[<0;12;5m", {}},
        {"\x1B[M !!a", {"a"}},
        {"\x1B[I\x1B[O", {}},
        {"\x1B[?1;2c", {}},
        {"\x1B[" + std::string(100, '1') + "~k", {"k"}},
        {"\x1B[1;5E", {}},
        // UTF-8: characters of the code page become their byte, others a key no prompt takes.
        {"\xC3\xA9", {"\x82"}},
        {"\xE2\x95\x94", {"\xC9"}},
        {"\xC3\x84x", {"\x8E", "x"}},
        {"\xE2\x82\xAC", {unmappableKey}},
        {"\xF0\x9F\x98\x80", {unmappableKey}},
        {"\xE2\x98\xBA", {unmappableKey}},  // a smiley is code 1 (Ctrl+A) on screen only
        {"\xC2\xA0", {unmappableKey}},      // 255 would be the record flag
        {"\xE0\x80\xAF", {unmappableKey}},  // overlong
        {"\xC3"
         "a",
         {ext(46), "a"}},  // a lead byte on its own is Meta
        {"\xE2\x95"
         "b",
         {unmappableKey, "b"}},
        {"\x1B\xC3\xA9", {unmappableKey}},
        {"\x1B\xE0\x80\xAF", {unmappableKey}},  // Alt with an overlong character
        {"\x1B\xED\xA0\x80", {unmappableKey}},  // Alt with a surrogate
        {"\x1B\xE2\x95"
         "b",
         {unmappableKey, "b"}},
    };
    return cases;
}

TEST(KeyDecoderTest, TranslatesTheSequencesTerminalsSend) {
    for (const auto& c : sequenceCases()) {
        EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << "bytes: " << show({c.bytes});
    }
}

// The same bytes as they come from a real terminal: one read per byte a few milliseconds
// apart, and at once the next keys, so whatever state a sequence leaves shows on them.
TEST(KeyDecoderTest, EverySequenceSplitAtEachByteAndFollowedByKeysKeepsItsMeaning) {
    const std::string after = "d\x1B[Ax";
    const std::vector<std::string> afterKeys = {"d", ext(72), "x"};
    for (const auto& c : sequenceCases()) {
        std::vector<std::string> expected = c.keys;
        expected.insert(expected.end(), afterKeys.begin(), afterKeys.end());

        KeyDecoder whole;
        whole.feed(c.bytes + after, 10.0);
        whole.tick(20.0);
        EXPECT_EQ(show(whole.takeKeys()), show(expected)) << "back to back: " << show({c.bytes});

        KeyDecoder split;
        double now = 10.0;
        for (char byte : c.bytes + after) {
            split.tick(now);
            split.feed(static_cast<std::uint8_t>(byte), now);
            now += 0.002;
        }
        split.tick(now + 1.0);
        EXPECT_EQ(show(split.takeKeys()), show(expected)) << "byte by byte: " << show({c.bytes});
    }
}

TEST(KeyDecoderTest, NoAltPrefixOutlivesItsSequence) {
    // Esc and Enter, then a letter half a second later: a plain letter, never Alt+letter.
    for (std::string first : {"\x1B\r", "\x1B\t", "\x1B\x7F", "\x1B\xE0\x80\xAF", "\x1B\xC3"}) {
        KeyDecoder decoder;
        decoder.feed(first, 1.0);
        decoder.tick(1.1);
        decoder.takeKeys();
        decoder.feed('d', 1.5);
        EXPECT_EQ(show(decoder.takeKeys()), show({"d"})) << "after " << show({first});
    }
}

TEST(KeyDecoderTest, LoneEscWaitsForItsTimeout) {
    KeyDecoder decoder;
    decoder.feed(0x1B, 5.0);
    ASSERT_TRUE(decoder.nextDeadline());
    EXPECT_NEAR(*decoder.nextDeadline(), 5.0 + KeyDecoder::escapeTimeout, 1e-9);
    EXPECT_GE(KeyDecoder::escapeTimeout, 0.030);
    EXPECT_LE(KeyDecoder::escapeTimeout, 0.050);

    decoder.tick(5.02);
    EXPECT_FALSE(decoder.hasKeys());
    decoder.tick(5.0 + KeyDecoder::escapeTimeout);
    EXPECT_EQ(show(decoder.takeKeys()), show({"\x1B"}));
    EXPECT_FALSE(decoder.nextDeadline());
}

TEST(KeyDecoderTest, EscFollowedLateIsEscThenTheKey) {
    // The next byte comes after the timeout, with no tick in between: still two keys.
    KeyDecoder decoder;
    decoder.feed(0x1B, 1.0);
    decoder.feed('d', 1.5);
    EXPECT_EQ(show(decoder.takeKeys()), show({"\x1B", "d"}));

    decoder.feed(0x1B, 2.0);
    decoder.feed("[A", 2.2);
    EXPECT_EQ(show(decoder.takeKeys()), show({"\x1B", "[", "A"}));
}

TEST(KeyDecoderTest, EscEscIsOneEscAndAPendingOne) {
    KeyDecoder decoder;
    decoder.feed("\x1B\x1B", 1.0);
    EXPECT_EQ(show(decoder.takeKeys()), show({"\x1B"}));
    decoder.tick(1.1);
    EXPECT_EQ(show(decoder.takeKeys()), show({"\x1B"}));

    // The second ESC can still start a sequence.
    decoder.feed("\x1B\x1B[B", 2.0);
    EXPECT_EQ(show(decoder.takeKeys()), show({"\x1B", ext(80)}));
}

TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder decoder;
    decoder.feed("\x1B[1;", 1.0);
    EXPECT_FALSE(decoder.hasKeys());
    decoder.tick(1.03);
    decoder.feed("5C", 1.03);
    EXPECT_EQ(show(decoder.takeKeys()), show({ext(116)}));

    // Split right after the ESC, within the timeout.
    decoder.feed(0x1B, 2.0);
    decoder.tick(2.01);
    decoder.feed("OH", 2.01);
    EXPECT_EQ(show(decoder.takeKeys()), show({ext(71)}));

    // A UTF-8 character split between two reads.
    decoder.feed(0xC3, 3.0);
    decoder.feed(0xBC, 3.01);
    EXPECT_EQ(show(decoder.takeKeys()), show({"\x81"}));
}

TEST(KeyDecoderTest, IntroducerAloneIsAltAfterTheShortTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1BO", 1.0);
    decoder.tick(1.0 + KeyDecoder::escapeTimeout);
    EXPECT_EQ(show(decoder.takeKeys()), show({ext(24)}));  // Alt+O

    // A sequence broken off in its middle is dropped, later and without leaking text.
    decoder.feed("\x1B[1;5", 2.0);
    decoder.tick(2.0 + KeyDecoder::escapeTimeout);
    EXPECT_TRUE(decoder.nextDeadline());
    decoder.tick(2.0 + KeyDecoder::sequenceTimeout);
    EXPECT_FALSE(decoder.hasKeys());
    EXPECT_FALSE(decoder.nextDeadline());
    decoder.feed("x", 3.0);
    EXPECT_EQ(show(decoder.takeKeys()), show({"x"}));
}

std::string pasted(std::string_view cp437) {
    return pasteKeyStart + std::string(cp437);
}

const std::string pasteStart = "\x1B[200~";
const std::string pasteEnd = "\x1B[201~";

// What a terminal sends between the paste brackets, and the one paste key it becomes.
const std::vector<Case>& pasteCases() {
    static const std::vector<Case> cases = {
        {pasteStart + "Which of the following" + pasteEnd, {pasted("Which of the following")}},
        {pasteStart + pasteEnd, {pasted("")}},
        // Line breaks of every kind are one CR; tabs stay; other controls are left out.
        {pasteStart + "a\r\nb\nc\rd\te" + pasteEnd, {pasted("a\rb\rc\rd\te")}},
        {pasteStart +
             "a\x07\x01"
             "b\x7F" +
             pasteEnd,
         {pasted("ab")}},
        // Keys' sequences inside a paste are text: an arrow, Esc, a bracket that is not the end.
        {pasteStart + "x\x1B[Ay\x1B[201z\x1B[20~" + pasteEnd, {pasted("x[Ay[201z[20~")}},
        {pasteStart + "\x1B" + pasteEnd, {pasted("")}},
        // UTF-8 into the code page; document quotes and dashes plain; the rest code 0.
        {pasteStart + "caf\xC3\xA9 \xE2\x95\x94" + pasteEnd, {pasted("caf\x82 \xC9")}},
        {pasteStart + "\xE2\x80\x9CYes\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s\xE2\x80\xA6" +
             pasteEnd,
         {pasted("\"Yes\" - it's...")}},
        {pasteStart +
             "\xE2\x82\xAC"
             "1\xC2\xA0\xF0\x9F\x98\x80\xC3" +
             pasteEnd,
         {pasted(std::string("\0"
                             "1 \0\0",
                             5))}},
        // Back to back with keys, and two pastes in a row.
        {"a" + pasteStart + "b" + pasteEnd + "\x1B[Bc", {"a", pasted("b"), ext(80), "c"}},
        {pasteStart + "1" + pasteEnd + pasteStart + "2" + pasteEnd, {pasted("1"), pasted("2")}},
        // A closing bracket with no paste open is no key.
        {pasteEnd + "k", {"k"}},
    };
    return cases;
}

TEST(KeyDecoderTest, PasteBetweenItsBracketsIsOneKeyWholeOrSplitAtAnyByte) {
    for (const auto& c : pasteCases()) {
        EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << "bytes: " << show({c.bytes});
        // Cut into two reads at every byte, the second within the timeouts.
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            KeyDecoder decoder;
            decoder.feed(std::string_view(c.bytes).substr(0, cut), 10.0);
            decoder.tick(10.02);
            decoder.feed(std::string_view(c.bytes).substr(cut), 10.02);
            decoder.tick(20.0);
            EXPECT_EQ(show(decoder.takeKeys()), show(c.keys))
                << "bytes: " << show({c.bytes}) << " cut after " << cut;
        }
    }
}

TEST(KeyDecoderTest, PasteWhoseEndNeverComesEndsAfterAPauseAndALongOneIsCut) {
    KeyDecoder decoder;
    decoder.feed(pasteStart + "half a question", 1.0);
    decoder.feed(" and more", 1.4);  // a pause shorter than the timeout keeps the paste open
    decoder.tick(1.4 + KeyDecoder::sequenceTimeout - 0.01);
    EXPECT_FALSE(decoder.hasKeys());
    decoder.tick(1.4 + KeyDecoder::sequenceTimeout);
    EXPECT_EQ(show(decoder.takeKeys()), show({pasted("half a question and more")}));
    decoder.feed("x", 3.0);
    EXPECT_EQ(show(decoder.takeKeys()), show({"x"}));

    const std::string huge(KeyDecoder::mostPasteBytes + 1000, 'q');
    decoder.feed(pasteStart + huge + pasteEnd + "z", 4.0);
    const auto keys = decoder.takeKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(pastedText(keys[0]), huge.substr(0, KeyDecoder::mostPasteBytes));
    EXPECT_EQ(keys[1], "z");
}

// A pause inside the closing bracket ends the paste with all it held: the text, and the part
// of the bracket that came, which was no bracket after all. The next byte is a key again.
TEST(KeyDecoderTest, PasteThatTimesOutInsideItsClosingBracketKeepsWhatItHeld) {
    for (std::size_t cut = 1; cut < pasteEnd.size(); ++cut) {
        KeyDecoder decoder;
        decoder.feed(pasteStart + "half" + pasteEnd.substr(0, cut), 1.0);
        decoder.tick(1.0 + KeyDecoder::sequenceTimeout - 0.01);
        EXPECT_FALSE(decoder.hasKeys()) << cut;
        decoder.tick(1.0 + KeyDecoder::sequenceTimeout);
        // The ESC is a control character, which a paste leaves out.
        EXPECT_EQ(show(decoder.takeKeys()), show({pasted("half" + pasteEnd.substr(1, cut - 1))}))
            << cut;
        EXPECT_FALSE(decoder.nextDeadline()) << cut;
        decoder.feed("x\x1B[A", 3.0);
        EXPECT_EQ(show(decoder.takeKeys()), show({"x", ext(72)})) << cut;
    }
}

TEST(KeyDecoderTest, KeysWaitInTheOrderTyped) {
    KeyDecoder decoder;
    decoder.feed("ab\x1B[Ac\r", 1.0);
    EXPECT_EQ(show(decoder.takeKeys()), show({"a", "b", ext(72), "c", "\r"}));
    EXPECT_FALSE(decoder.hasKeys());
    EXPECT_FALSE(decoder.nextDeadline());
}

}  // namespace
}  // namespace sk
