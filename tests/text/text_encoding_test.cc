// UTF-8 text and lists: read as the same text in Windows-1252 would be, and
// what Windows-1252 cannot hold skipped whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "list_file_test.h"
#include "make/word_corpus.h"
#include "text/list_files.h"
#include "text/text_encoding.h"
#include "text/text_scanner.h"

namespace lexicard {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint16_t>>;

// Builds expected UTF-8 from a Windows-1252 string. The tests state what they expect in
// Windows-1252 and convert it here, so AppendAsUtf8 is the yardstick for what the scanner and the
// list writers put out.
std::string Utf8Of(std::string_view windows1252) {
    std::string out;
    AppendAsUtf8(out, windows1252);
    return out;
}

class Encodings : public testing::ListFileTest {
  protected:
    // Scans `text` into a fresh dictionary and returns its word list, in
    // the same encoding.
    std::string ScanToList(const std::string& text, TextEncoding encoding, std::uint32_t& count,
                           std::uint32_t& skipped, std::uint16_t min = 2, std::uint16_t max = 30) {
        // gtest has already run SetUp once before the test body. Running it again lets one test
        // scan several texts without the words of one adding to the counts of the next.
        SetUp();
        count =
            ScanText(dict, Write("text.txt", text), min, max, TextOptions{encoding, {}}, &skipped);
        std::string list = dir.File("words.txt");
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and so cannot
        // stand in a function that returns a string.
        EXPECT_TRUE(WriteWordList(dict, list, encoding));
        return Read(list);
    }
    // Scans `utf8` with the default limits of 2 and 30 and ignores the list file. The words come
    // from the dictionary itself, which holds Windows-1252, and are converted so that the cases
    // can spell what they expect in UTF-8.
    std::vector<std::string> ScannedWords(const std::string& utf8, std::uint32_t& count,
                                          std::uint32_t& skipped) {
        ScanToList(utf8, TextEncoding::Utf8, count, skipped);
        std::vector<std::string> words;
        for (auto& [text, f] : AllWords()) words.push_back(Utf8Of(text));
        return words;
    }
    // Filled by the piped rounds of the reading test. Each thread must be joined before the vector
    // is cleared, since destroying a joinable std::thread ends the program.
    std::vector<std::thread> writers;  // of FIFOs
};

// Every byte value, in words, runs longer than a piece, and lines of both
// ends, placed so that runs and characters cross the blocks the scanner
// reads.
std::string MixedText(std::uint32_t seed, std::size_t size) {
    // A fixed seed makes a failure repeatable: the tests print the seed, and the same seed gives
    // the same text again.
    std::mt19937 random(seed);
    const std::string letters = "etaoinshrdlucmwETAOIN'\xE9\xE8\xDF\xE0\xFC\x8A\x9C\x9E\x9F";
    std::string text;
    // `size` is a minimum. The length is checked only between pieces, so the text can run past it
    // by up to 118 bytes, when a run of 119 is added one byte short of the end.
    while (text.size() < size) {
        // Of twelve draws, one gives a stray byte, one a long run, one a line end, and the other
        // nine a word with a separator after it.
        switch (random() % 12) {
            case 0:
                text += static_cast<char>(random() % 256);
                break;
            case 1:
                // Runs of 90 to 119 equal letters fall on both sides of the hundred bytes at which
                // the scanner cuts a piece.
                text.append(90 + random() % 30, letters[random() % letters.size()]);
                break;
            case 2:
                text += random() % 2 ? "\r\n" : "\n";
                break;
            default:
                for (std::size_t n = 1 + random() % 12; n > 0; --n)
                    text += letters[random() % letters.size()];
                text += " .,-\t"[random() % 5];
        }
    }
    return text;
}

TEST_F(Encodings, Utf8TextScansToTheWordsOfTheSameTextInWindows1252) {
    // Seed 1 gives 700,000 bytes, which span more than two raw reads of 258,048. The UTF-8 form is
    // longer, so its characters meet the block ends at other places than the same text in
    // Windows-1252.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // One text longer than a block, one much shorter.
        const std::string text = MixedText(seed, seed == 1 ? 700'000 : 20'000);
        std::uint32_t count = 0, skipped = 0, utf8Count = 0, utf8Skipped = 0;
        const std::string list = ScanToList(text, TextEncoding::Windows1252, count, skipped);
        const std::string utf8List =
            ScanToList(Utf8Of(text), TextEncoding::Utf8, utf8Count, utf8Skipped);
        // Without this, two scans that both found nothing would agree and the test would pass.
        EXPECT_GT(count, 500u);
        EXPECT_EQ(utf8Count, count) << seed;
        // The text began as Windows-1252, so no character in its UTF-8 form can be one that
        // Windows-1252 lacks.
        EXPECT_EQ(utf8Skipped, 0u) << seed;
        EXPECT_EQ(utf8List, Utf8Of(list)) << seed;
    }
}

TEST_F(Encodings, WordsWithCharactersWindows1252LacksAreSkippedWhole) {
    // `words` is in UTF-8 and in the order the dictionary gives them, each word once. `count` is
    // of occurrences taken, and `skipped` of words left out for a character that does not fit.
    struct Case {
        std::string text;
        std::vector<std::string> words;
        std::uint32_t count;
        std::uint32_t skipped;
    };
    // Some literals are broken before an "e" because a hex escape takes in every hex digit that
    // follows: "\xA9e" would be one escape, not two characters. In the last case nothing is
    // skipped, because each word would fail anyway: one is a single letter, under the minimum of
    // 2, one begins with an apostrophe, and one has 41 characters, over the maximum of 30.
    const std::vector<Case> cases = {
        {"Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e, Stra\xC3\x9F"
         "e",
         {"br\xC3\xBBl\xC3\xA9"
          "e",
          "caf\xC3\xA9", "cr\xC3\xA8me",
          "stra\xC3\x9F"
          "e"},
         4,
         0},
        // A letter Windows-1252 lacks: the word goes, its neighbours stay.
        {"grilled \xC4\x86"
         "evapi today",
         {"grilled", "today"},
         2,
         1},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text", {"text"}, 1, 1},
        // Not UTF-8: a Windows-1252 byte, a stray continuation, a cut sequence.
        {"caf\xE9 bar \x80x rest \xE2\x82", {"bar", "rest"}, 2, 2},
        // Symbols Windows-1252 lacks separate words, as punctuation does.
        {"love\xE2\x99\xA5peace \xF0\x9F\x98\x80 ok", {"love", "ok", "peace"}, 3, 0},
        // A byte order mark is not text; later, it is a separator.
        {"\xEF\xBB\xBFhello\xEF\xBB\xBFworld", {"hello", "world"}, 2, 0},
        // What would not have been taken anyway is not counted as skipped.
        {"\xC4\x86 '\xC4\x86"
         "evapi' " +
             std::string(40, 'a') + "\xC4\x86",
         {},
         0,
         0},
    };
    for (const Case& c : cases) {
        std::uint32_t count = 0, skipped = 0;
        // This call fills `count` and `skipped`, so it has to come before the two checks below.
        EXPECT_EQ(ScannedWords(c.text, count, skipped), c.words) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(skipped, c.skipped) << c.text;
    }
}

TEST_F(Encodings, AForeignWordAcrossTheScannersBlocksIsStillSkippedWhole) {
    // The raw reads are 252 KiB; the word straddles the first one's end.
    for (std::size_t at : {258'045u, 258'047u, 258'048u}) {
        // Spaces form no words, so the foreign word and "end" are all there is to count.
        std::string text(at, ' ');
        text +=
            "ab\xC4\x86"
            "evapi end";
        std::uint32_t count = 0, skipped = 0;
        EXPECT_EQ(ScannedWords(text, count, skipped), (std::vector<std::string>{"end"})) << at;
        EXPECT_EQ(skipped, 1u) << at;
    }
}

TEST_F(Encodings, ListsRoundTripInBothEncodings) {
    // These are Windows-1252 bytes, as the dictionary holds them, with letters beyond ASCII at the
    // start, inside and at the end of words.
    const Entries words = {{"caf\xE9", 30},
                           {"stra\xDF"
                            "e",
                            7},
                           {"\x9C"
                            "uvre",
                            5},
                           {"na\xEFve", 2},
                           {"zebra", 9}};
    // Phrases keep every byte after the first: symbols, a tab, an unassigned byte.
    const Entries phrases = {
        {"price \x80 5", 3}, {"tab\there", 4}, {"odd \x81 byte", 2}, {"d\xE9j\xE0 vu", 6}};
    for (auto& [w, f] : words) ASSERT_TRUE(dict.AddWord(w, f));
    for (auto& [p, f] : phrases) ASSERT_TRUE(dict.AddPhrase(p, f));
    // What the dictionary returns is kept for comparison, not the arrays above, because it walks
    // its entries in its own order and not in the order they were added.
    const Entries originalWords = AllWords();
    const Entries originalPhrases = Walked(kPhraseBucket);

    // For each encoding, the bytes of the word list and then of the phrase list.
    std::map<TextEncoding, std::pair<std::string, std::string>> files;
    for (TextEncoding encoding : {TextEncoding::Windows1252, TextEncoding::Utf8}) {
        const std::string tag = encoding == TextEncoding::Utf8 ? "utf8" : "cp1252";
        std::string w = dir.File("w-" + tag), p = dir.File("p-" + tag);
        ASSERT_TRUE(WriteWordList(dict, w, encoding));
        ASSERT_TRUE(WritePhraseList(dict, p, encoding));
        files[encoding] = {Read(w), Read(p)};
    }
    // The two files must differ by the conversion alone, with the same entries, order and line
    // ends. For phrases this also covers \x81, which Windows-1252 leaves unassigned but which
    // still has to come back.
    EXPECT_EQ(files[TextEncoding::Utf8].first, Utf8Of(files[TextEncoding::Windows1252].first));
    EXPECT_EQ(files[TextEncoding::Utf8].second, Utf8Of(files[TextEncoding::Windows1252].second));
    // Shows that the encoding asked for was really used. If both files were plain ASCII or written
    // alike, the round trip would prove little.
    EXPECT_NE(files[TextEncoding::Utf8].first, files[TextEncoding::Windows1252].first);

    for (auto& [encoding, lists] : files) {
        SetUp();
        // Starting at 9 shows that the readers set the counts themselves: a reader that left them
        // alone would fail the checks for 0.
        std::uint32_t skippedWords = 9, skippedPhrases = 9;
        ASSERT_TRUE(ReadWordList(dict, Write("w", lists.first), {encoding, {}}, &skippedWords));
        ASSERT_TRUE(
            ReadPhraseList(dict, Write("p", lists.second), {encoding, {}}, &skippedPhrases));
        EXPECT_EQ(AllWords(), originalWords);
        EXPECT_EQ(Walked(kPhraseBucket), originalPhrases);
        EXPECT_EQ(skippedWords, 0u);
        EXPECT_EQ(skippedPhrases, 0u);
    }
}

TEST_F(Encodings, Utf8ListEntriesWindows1252CannotHoldAreSkipped) {
    // Of the five lines three are kept and two skipped: the word with a foreign letter, and the
    // one whose \xE9 is followed by a line end and not by the continuation bytes it calls for.
    const std::string wordList =
        "\xEF\xBB\xBF"
        "9   zebra\r\n"  // after a byte order mark
        "5   \xC4\x86"
        "evapi\r\n"                   // a letter Windows-1252 lacks
        "7   apple \xE2\x99\xA5\r\n"  // a symbol after the word: not part of it
        "3   caf\xE9\n"               // not UTF-8
        "4   d\xC3\xA9j\xC3\xA0\n";
    // Where the symbol stands decides. Between "I" and "NY" it would leave a hole, so the phrase
    // goes and counts as skipped. In front of "to go" it is dropped like any leading symbol, and
    // the phrase stays uncounted.
    const std::string phraseList =
        "4   I \xE2\x99\xA5 NY\r\n"   // inside the phrase: skipped
        "2   \xE2\x86\x92 to go\r\n"  // before it: cut off as any symbol is
        "6   caf\xC3\xA9 au lait\r\n";
    std::uint32_t skippedWords = 0, skippedPhrases = 0;
    ASSERT_TRUE(ReadWordList(dict, Write("w", wordList), {TextEncoding::Utf8, {}}, &skippedWords));
    ASSERT_TRUE(
        ReadPhraseList(dict, Write("p", phraseList), {TextEncoding::Utf8, {}}, &skippedPhrases));
    EXPECT_EQ(AllWords(), (Entries{{"apple", 7}, {"d\xE9j\xE0", 4}, {"zebra", 9}}));
    EXPECT_EQ(Walked(kPhraseBucket), (Entries{{"caf\xE9 au lait", 6}, {"to go", 2}}));
    EXPECT_EQ(skippedWords, 2u);
    EXPECT_EQ(skippedPhrases, 1u);
}

TEST_F(Encodings, LongUtf8LinesAreCutWhereTheirWindows1252FormIs) {
    // 149 characters a piece, however many bytes each takes in UTF-8: the
    // first piece is too long a phrase, the second is six letters.
    const std::string line = "3   " + std::string(90, 'x') + " " + std::string(60, '\xE9') + "\r\n";
    for (TextEncoding encoding : {TextEncoding::Windows1252, TextEncoding::Utf8}) {
        SetUp();
        const std::string file = encoding == TextEncoding::Utf8 ? Utf8Of(line) : line;
        ASSERT_TRUE(ReadPhraseList(dict, Write("p", file), {encoding, {}}));
        // The number 3 went with the first piece. The second has none of its own, and its entry
        // gets frequency 1.
        EXPECT_EQ(Walked(kPhraseBucket), (Entries{{std::string(6, '\xE9'), 1}}));
    }
}

TEST(TextEncodingNames, OnlyTheThreeNamesAreKnown) {
    for (auto [name, expected] :
         std::vector<std::pair<const char*, TextEncoding>>{{"utf-8", TextEncoding::Utf8},
                                                           {"cp1252", TextEncoding::Windows1252},
                                                           {"auto", TextEncoding::Auto}}) {
        // Starts from a value other than the expected one, so the check below passes only if the
        // call wrote to `e`.
        TextEncoding e = expected == TextEncoding::Utf8 ? TextEncoding::Auto : TextEncoding::Utf8;
        EXPECT_TRUE(TextEncodingNamed(name, e)) << name;
        EXPECT_EQ(e, expected) << name;
    }
    // Names must match in case as well: "utf-8" is known, "UTF-8" is not.
    TextEncoding e = TextEncoding::Windows1252;
    EXPECT_FALSE(TextEncodingNamed("latin1", e));
    EXPECT_FALSE(TextEncodingNamed("UTF-8", e));
}

// What the decoder makes of bytes: bytes that break UTF-8 before their end,
// a character cut short at it, and whole characters beyond ASCII.
struct Decoded {
    bool brokenBeforeEnd = false;
    bool cutShort = false;
    bool beyondAscii = false;
};

// Runs the bytes through Utf8Decoder one at a time and sums up what it returned. Utf8CheckTest
// takes this as the truth to hold Utf8Check against.
Decoded DecodedBy(const std::string& bytes) {
    Decoded d;
    Utf8Decoder decoder;
    // Both flags only ever turn on. A result that is neither kInvalid nor 0x80 or above, such as
    // an ASCII character, changes nothing.
    auto take = [&d](int c) {
        d.brokenBeforeEnd = d.brokenBeforeEnd || c == Utf8Decoder::kInvalid;
        d.beyondAscii = d.beyondAscii || c >= 0x80;
    };
    for (char byte : bytes) {
        const auto b = static_cast<std::uint8_t>(byte);
        bool again = false;
        take(decoder.Feed(b, again));
        // When the decoder sets `again`, it wants the same byte once more, so one byte can give
        // two results. Leaving out the second call would lose whatever that byte begins.
        if (again) take(decoder.Feed(b, again));
    }
    // Finish must come after the last byte, as only then is an unfinished character known to be a
    // fault. It is kept apart from brokenBeforeEnd because the two allow different answers from
    // Utf8Check::broken().
    d.cutShort = decoder.Finish() == Utf8Decoder::kInvalid;
    return d;
}

// Mostly UTF-8 of every length and kind, with now and then a byte that may
// break it: overlong forms, surrogates, past U+10FFFF, a stray or missing
// continuation.
std::string NearlyUtf8(std::mt19937& random) {
    std::string out;
    for (std::size_t n = random() % 40; n > 0; --n) {
        switch (random() % 24) {
            case 0:
                out += static_cast<char>(0x80 + random() % 0x80);
                break;
            case 1: {
                // The first six are malformed. The last two are valid and sit right at the limits:
                // \xED\x9F\xBF is U+D7FF, the last before the surrogates, and \xF0\x90\x80\x80 is
                // U+10000, the lowest that takes four bytes.
                const char* odd[] = {"\xC0\x80",         "\xE0\x80\x80",    "\xED\xA0\x80",
                                     "\xF4\x90\x80\x80", "\xF5\x80",        "\xE2\x82",
                                     "\xED\x9F\xBF",     "\xF0\x90\x80\x80"};
                // The 8 must match the number of strings above.
                out += odd[random() % 8];
                break;
            }
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
            case 7: {
                // Drawing the upper limit first makes two-byte and three-byte characters common.
                // Drawn evenly from the whole range, about 94 in 100 would take four bytes.
                const char32_t limits[] = {0x800, 0x10000, 0x110000};
                auto c = static_cast<char32_t>(0x80 + random() % (limits[random() % 3] - 0x80));
                // Surrogates have no valid UTF-8 form, and this branch must give only valid
                // characters, so they become U+E000, the first code point after them.
                if (c >= 0xD800 && c <= 0xDFFF) c = 0xE000;
                std::string one;
                if (c < 0x800) {
                    // For U+00E9, the upper bits 3 give \xC3 and the lower six, 0x29, give \xA9.
                    one = {static_cast<char>(0xC0 | (c >> 6)),
                           static_cast<char>(0x80 | (c & 0x3F))};
                } else if (c < 0x10000) {
                    // For U+20AC, the three groups 2, 2 and 0x2C give \xE2\x82\xAC.
                    one = {static_cast<char>(0xE0 | (c >> 12)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
                } else {
                    // For U+1F600, the four groups 0, 0x1F, 0x18 and 0 give \xF0\x9F\x98\x80.
                    one = {static_cast<char>(0xF0 | (c >> 18)),
                           static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
                }
                out += one;
                break;
            }
            default:
                out.append(random() % 70, static_cast<char>('a' + random() % 26));
        }
    }
    return out;
}

TEST(Utf8CheckTest, AgreesWithTheDecoderFedInAnyPieces) {
    std::mt19937 random(11);
    int looked = 0, broken = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string bytes = NearlyUtf8(random);
        const Decoded d = DecodedBy(bytes);
        // `whole` gets all bytes in one call and `pieces` gets 1 to 5 at a time, so characters are
        // often split between calls. Both must give the same answers.
        Utf8Check whole, pieces;
        whole.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 5, bytes.size() - at);
            pieces.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, n);
            at += n;
        }
        const bool valid = !d.brokenBeforeEnd && !d.cutShort;
        for (const Utf8Check* check : {&whole, &pieces}) {
            // Plain ASCII is valid but does not count as looking like UTF-8: at least one
            // character beyond ASCII is needed.
            ASSERT_EQ(check->LooksUtf8(), valid && d.beyondAscii) << bytes;
            // Broken no later than the decoder finds it, and never where
            // the decoder finds no fault.
            if (d.brokenBeforeEnd) ASSERT_TRUE(check->broken()) << bytes;
            // When the bytes are only cut short at the end, neither check applies and broken() may
            // say either.
            if (valid) ASSERT_FALSE(check->broken()) << bytes;
            // A window cut anywhere: UTF-8 so far when nothing broke it.
            ASSERT_EQ(check->BeginsUtf8(), !check->broken() && d.beyondAscii) << bytes;
        }
        // The bool adds 0 or 1. These totals show below that the random strings were not nearly
        // all of one kind, which would leave some checks untried.
        looked += valid && d.beyondAscii;
        broken += d.brokenBeforeEnd;
    }
    // Both kinds well met.
    EXPECT_GT(looked, 2000);
    EXPECT_GT(broken, 2000);
}

TEST(Utf8CheckTest, AByteOrderMarkIsTheFirstThreeBytesHoweverFed) {
    // The first text has a byte after the mark that is not valid UTF-8, the second is the mark
    // alone.
    for (const std::string& bytes :
         {std::string("\xEF\xBB\xBFx\xE9"), std::string("\xEF\xBB\xBF")}) {
        // Splits at 0 and at the full size are included, so one of the two calls may be given no
        // bytes at all.
        for (std::size_t split = 0; split <= bytes.size(); ++split) {
            Utf8Check check;
            check.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), split);
            check.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + split,
                       bytes.size() - split);
            EXPECT_TRUE(check.bom()) << split;
            // Told UTF-8 by the mark, whatever follows.
            EXPECT_EQ(EncodingTold(check, true), TextEncoding::Utf8);
        }
    }
    // The same three bytes after an "x" are no mark: only the very start of the input counts.
    Utf8Check late;
    const std::string bytes = "x\xEF\xBB\xBF";
    late.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(late.bom());
}

TEST(EncodingsReadTest, SaysWhichFilesWereReadInWhich) {
    EncodingsRead read;
    EXPECT_EQ(read.Brief(), "no file");
    read.Add("a.txt", TextEncoding::Utf8);
    // With a single encoding in use its name is enough; file counts appear once there are two.
    EXPECT_EQ(read.Brief(), "UTF-8");
    for (const char* name : {"b.txt", "c.txt", "d.txt", "e.txt"})
        read.Add(name, TextEncoding::Windows1252);
    EXPECT_EQ(read.Brief(), "UTF-8 (1 file), Windows-1252 (4 files)");
    EXPECT_EQ(read.Named(TextEncoding::Utf8), "a.txt");
    // Three names are written out and the rest become a number, so four files give three names and
    // "1 more".
    EXPECT_EQ(read.Named(TextEncoding::Windows1252), "b.txt, c.txt, d.txt and 1 more");
    EXPECT_EQ(read.files(TextEncoding::Windows1252), 4u);
}

TEST_F(Encodings, ListsAndCountFilesReadAsWindows1252ThatLookLikeUtf8AreWarnedOf) {
    struct Case {
        std::string name;
        std::string bytes;
        TextEncoding encoding;
        bool warned;
    };
    // The long line of x puts whatever follows it some 80,000 bytes into the file, so a verdict
    // taken from the beginning alone would be wrong for the "later" and "cut" cases.
    const std::string list = "5   abh\xC3\xA4ngig\r\n" + std::string(80'000, 'x') + "\r\n";
    // A warning needs both a file read as Windows-1252 and bytes that are valid UTF-8 to the very
    // end with something beyond ASCII. The "last" case ends in \xE9, which in UTF-8 would open a
    // three-byte character.
    const std::vector<Case> cases = {
        {"utf8.txt", list, TextEncoding::Windows1252, true},
        {"named.txt", list, TextEncoding::Utf8, false},
        {"told.txt", list, TextEncoding::Auto, false},
        {"cp1252.txt", "5   caf\xE9\r\n", TextEncoding::Windows1252, false},
        {"ascii.txt", "5   cafe\r\n", TextEncoding::Windows1252, false},
        // Not UTF-8 after all, past the first blocks.
        {"later.txt", list + "3   caf\xE9\r\n", TextEncoding::Windows1252, false},
        // Not UTF-8 at its end.
        {"cut.txt", list + "3   \xC3", TextEncoding::Windows1252, false},
        {"last.txt", "5   caf\xE9", TextEncoding::Windows1252, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        // Turns the list line into a count line by keeping the digit and one space: "5   cafe"
        // becomes "5 cafe". This relies on each case starting with a single digit and three
        // spaces.
        const std::string counts =
            Write("counts-" + c.name, c.bytes.substr(0, 1) + " " + c.bytes.substr(4));
        std::vector<std::string> warnings;
        TextOptions options{c.encoding, {}};
        options.warn = [&](std::string_view text) { warnings.emplace_back(text); };
        SetUp();
        ASSERT_TRUE(ReadWordList(dict, path, options));
        ASSERT_TRUE(ReadPhraseList(dict, path, options));
        WordCounts table;
        std::uint64_t skipped = 0, line = 0;
        ASSERT_EQ(CountFile(table, counts, options, skipped, line), CorpusResult::kRead);
        std::vector<std::string> expected;
        if (c.warned) {
            // The word and phrase readers each warn of the same path, then CountFile of its own.
            // The order of the calls above matters, as the vectors are compared in order.
            expected = {LooksLikeUtf8(path), LooksLikeUtf8(path), LooksLikeUtf8(counts)};
        }
        EXPECT_EQ(warnings, expected);
    }
}

// Lists and count files told per file: what each says in its own encoding,
// from a file on disk and from a pipe.
TEST_F(Encodings, ListsAndCountFilesAreReadInTheEncodingTheirBytesTell) {
    // The 300,000 empty lines put the last entry far from the first two, so it comes out right
    // only if the encoding told at the start holds to the end.
    const std::string cp1252 =
        "7   caf\xE9\r\n9   na\xEFve\r\n" + std::string(300'000, '\n') + "4   \xE9t\xE9\r\n";
    std::string utf8;
    AppendAsUtf8(utf8, cp1252);
    for (bool piped : {false, true}) {
        for (TextEncoding encoding : {TextEncoding::Windows1252, TextEncoding::Utf8}) {
            SCOPED_TRACE(std::string(piped ? "piped " : "") + TextEncodingShown(encoding));
            const std::string& bytes = encoding == TextEncoding::Utf8 ? utf8 : cp1252;
            // Puts `content` under `name`, as a plain file or as a FIFO with a thread to feed it,
            // and returns the path. In a piped round the caller must read the path and then join
            // the writer.
            auto source = [&](const std::string& name, const std::string& content) {
                const std::string path = dir.File(name);
                if (!piped) return Write(name, content);
                // The name may be left from an earlier round, and mkfifo fails when the path
                // exists.
                std::filesystem::remove(path);
                EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                // Opening a FIFO for writing waits for a reader, so doing it on the test's own
                // thread would hang. Path and content are captured by value because the thread
                // outlives this call.
                writers.emplace_back([path, content] {
                    std::FILE* out = std::fopen(path.c_str(), "wb");
                    if (out == nullptr) return;
                    std::fwrite(content.data(), 1, content.size(), out);
                    std::fclose(out);
                });
                return path;
            };
            std::vector<std::pair<std::string, TextEncoding>> told;
            TextOptions options{TextEncoding::Auto, {}};
            // Collects each report, so that the check at the end sees which files were told, as
            // what, how often and in which order.
            options.readAs = [&](std::string_view file, TextEncoding used) {
                told.emplace_back(file, used);
            };
            SetUp();
            const std::string list = source("list.txt", bytes);
            ASSERT_TRUE(ReadWordList(dict, list, options));
            // The reader has finished, so the writer can end. Joining before clear() is required,
            // and the vector must be empty before the next source is opened.
            for (auto& w : writers) w.join();
            writers.clear();
            const Entries words = AllWords();
            // Copied into a map so that the order in which the dictionary walks its words does not
            // matter.
            EXPECT_EQ((std::map<std::string, std::uint16_t>(words.begin(), words.end())),
                      (std::map<std::string, std::uint16_t>{
                          {"caf\xE9", 7}, {"na\xEFve", 9}, {"\xE9t\xE9", 4}}));
            WordCounts table;
            std::uint64_t skipped = 0, line = 0;
            const std::string counts = source("counts.txt", bytes);
            ASSERT_EQ(CountFile(table, counts, options, skipped, line), CorpusResult::kRead);
            for (auto& w : writers) w.join();
            writers.clear();
            std::map<std::string, std::uint64_t> counted;
            table.ForEach(
                [&](std::string_view word, std::uint64_t n) { counted[std::string(word)] = n; });
            EXPECT_EQ(counted, (std::map<std::string, std::uint64_t>{
                                   {"caf\xE9", 7}, {"na\xEFve", 9}, {"\xE9t\xE9", 4}}));
            // One report per file, the list first. A pipe gives its bytes only once, so the reader
            // has to tell the encoding and still take in the bytes it told it from.
            EXPECT_EQ(told, (std::vector<std::pair<std::string, TextEncoding>>{
                                {list, encoding}, {counts, encoding}}));
        }
    }
}

}  // namespace
}  // namespace lexicard
