// gen_case_props: builds the constant case table of the library from the
// Unicode character database.
//
// Usage: gen_case_props <UnicodeData.txt> <DerivedAge.txt> <case_fixups.txt> <output.cpp>
//
// Content, for each unit c in 0000..FFFF:
//   - lowercase flag (bit 21), d = m - c, when c and its simple lowercase
//     mapping m both have Age 1.1 or 2.0, m != c and d fits in -512..511;
//   - uppercase flag (bit 20), d = c - m, likewise for the simple uppercase
//     mapping m;
//   - then the fixups file, line by line (its header describes the format).
// One delta (bits 31..22) serves both directions; a unit that would need two
// different deltas is an error. Bits 19..0 stay zero: no operation of the
// library reads them, and fewer distinct words keep the table smallest.
//
// Layout: stage 3 lists the distinct words in order of first occurrence from
// unit 0 up, padded with zeros to 128 entries; stage 2 lists the distinct
// 64-unit blocks of stage-3 indices in order of first occurrence; stage 1
// holds each block's row number times 64.
//
// The output depends only on the input files' content, so every run on the
// same inputs writes the same bytes. Any surprise in the input ends the run
// with a message and exit status 1, and no output file is written.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kUnitCount = 0x10000;
constexpr int kBlockShift = 6;
constexpr uint32_t kBlockUnits = 1u << kBlockShift;
constexpr uint32_t kBlockCount = kUnitCount / kBlockUnits;
constexpr size_t kStage3Entries = 128;
constexpr size_t kMaxStage2Rows = 0x10000 / kBlockUnits;  // stage-1 entries are 16 bits

constexpr int kDeltaMin = -512;
constexpr int kDeltaMax = 511;
constexpr int kDeltaShift = 22;
constexpr uint32_t kDeltaMask = 0x3FF;
constexpr uint32_t kLowerFlag = 1u << 21;
constexpr uint32_t kUpperFlag = 1u << 20;

// UnicodeData.txt fields.
constexpr size_t kFieldCode = 0;
constexpr size_t kFieldName = 1;
constexpr size_t kFieldUpper = 12;
constexpr size_t kFieldLower = 13;
constexpr size_t kFieldCount = 15;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "gen_case_props: %s\n", what.c_str());
    std::exit(1);
}

std::string where(const std::string& file, int line) {
    return file + ":" + std::to_string(line) + ": ";
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A hexadecimal code point with nothing around it; false on any other text.
bool parseCodePoint(const std::string& text, uint32_t& cp) {
    if (text.empty() || text.size() > 6) return false;
    uint32_t value = 0;
    for (char ch : text) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else return false;
        value = value * 16 + uint32_t(digit);
    }
    if (value > kMaxCodePoint) return false;
    cp = value;
    return true;
}

// "XXXX" or "XXXX..YYYY" with XXXX <= YYYY.
bool parseRange(const std::string& text, uint32_t& first, uint32_t& last) {
    const size_t dots = text.find("..");
    if (dots == std::string::npos) {
        if (!parseCodePoint(text, first)) return false;
        last = first;
        return true;
    }
    return parseCodePoint(text.substr(0, dots), first) &&
           parseCodePoint(text.substr(dots + 2), last) && first <= last;
}

std::ifstream openInput(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot open " + path);
    return in;
}

// Marks the code points whose Age is 1.1 or 2.0, the repertoire of Unicode 2.0.
std::vector<bool> readEarlyAges(const std::string& path) {
    std::vector<bool> early(kMaxCodePoint + 1, false);
    std::vector<bool> seen(kMaxCodePoint + 1, false);
    std::ifstream in = openInput(path);
    std::string line;
    int lineNo = 0;
    size_t earlyCount = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string body = trim(line.substr(0, line.find('#')));
        if (body.empty()) continue;
        const std::vector<std::string> fields = splitOn(body, ';');
        uint32_t first, last;
        if (fields.size() != 2 || !parseRange(trim(fields[0]), first, last))
            fail(where(path, lineNo) + "expected 'XXXX..YYYY ; version'");
        const std::string age = trim(fields[1]);
        const bool isEarly = age == "1.1" || age == "2.0";
        for (uint32_t cp = first; cp <= last; ++cp) {
            if (seen[cp]) fail(where(path, lineNo) + "code point listed twice");
            seen[cp] = true;
            early[cp] = isEarly;
            earlyCount += isEarly;
        }
    }
    if (earlyCount == 0) fail(path + ": no code point of Age 1.1 or 2.0");
    return early;
}

struct SimpleMappings {
    // 0 stands for "no mapping": no character maps to U+0000.
    std::vector<uint32_t> upper = std::vector<uint32_t>(kUnitCount, 0);
    std::vector<uint32_t> lower = std::vector<uint32_t>(kUnitCount, 0);
};

// Simple case mappings of the units 0000..FFFF. Range entries (First/Last)
// carry no mappings, so only single lines matter.
SimpleMappings readMappings(const std::string& path) {
    SimpleMappings maps;
    std::vector<bool> seen(kUnitCount, false);
    std::ifstream in = openInput(path);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> fields = splitOn(line, ';');
        uint32_t cp;
        if (fields.size() != kFieldCount || !parseCodePoint(fields[kFieldCode], cp))
            fail(where(path, lineNo) + "expected 15 fields starting with a code point");
        if (cp >= kUnitCount) continue;
        if (seen[cp]) fail(where(path, lineNo) + "code point listed twice");
        seen[cp] = true;
        const std::string& upper = fields[kFieldUpper];
        const std::string& lower = fields[kFieldLower];
        if (!upper.empty() && !parseCodePoint(upper, maps.upper[cp]))
            fail(where(path, lineNo) + "bad uppercase mapping");
        if (!lower.empty() && !parseCodePoint(lower, maps.lower[cp]))
            fail(where(path, lineNo) + "bad lowercase mapping");
        if ((!upper.empty() || !lower.empty()) &&
            fields[kFieldName].find(", First>") != std::string::npos)
            fail(where(path, lineNo) + "a range entry with a case mapping");
    }
    return maps;
}

// The case fields of one unit while the table is being built.
struct CaseEntry {
    bool lower = false;
    bool upper = false;
    int delta = 0;
};

// Sets one direction of a unit, keeping the one-delta rule.
void setMapping(CaseEntry& e, bool isLower, int delta, uint32_t unit, const std::string& source) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(unit));
    if (delta < kDeltaMin || delta > kDeltaMax)
        fail(source + name + ": delta " + std::to_string(delta) + " does not fit in 10 bits");
    if (delta == 0) fail(source + name + ": a mapping onto itself");
    const bool otherSet = isLower ? e.upper : e.lower;
    if (otherSet && e.delta != delta)
        fail(source + name + ": both directions mapped, with deltas " +
             std::to_string(e.delta) + " and " + std::to_string(delta));
    (isLower ? e.lower : e.upper) = true;
    e.delta = delta;
}

std::vector<CaseEntry> deriveEntries(const SimpleMappings& maps, const std::vector<bool>& early,
                                     const std::string& path) {
    const std::string source = path + ": ";
    std::vector<CaseEntry> entries(kUnitCount);
    for (uint32_t c = 0; c < kUnitCount; ++c) {
        if (!early[c]) continue;
        const uint32_t lower = maps.lower[c];
        if (lower != 0 && lower != c && early[lower]) {
            const int d = int(lower) - int(c);
            if (d >= kDeltaMin && d <= kDeltaMax) setMapping(entries[c], true, d, c, source);
        }
        const uint32_t upper = maps.upper[c];
        if (upper != 0 && upper != c && early[upper]) {
            const int d = int(c) - int(upper);
            if (d >= kDeltaMin && d <= kDeltaMax) setMapping(entries[c], false, d, c, source);
        }
    }
    return entries;
}

void applyFixups(const std::string& path, std::vector<CaseEntry>& entries) {
    std::ifstream in = openInput(path);
    std::string line;
    int lineNo = 0;
    int applied = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string at = where(path, lineNo);
        std::istringstream words(line.substr(0, line.find('#')));
        std::string unitText, op, targetText, extra;
        if (!(words >> unitText)) continue;
        words >> op >> targetText >> extra;
        uint32_t first, last;
        if (!parseRange(unitText, first, last) || last >= kUnitCount)
            fail(at + "expected a unit or a range in 0000..FFFF");
        if (op == "none") {
            if (!targetText.empty()) fail(at + "'none' takes no target");
            for (uint32_t c = first; c <= last; ++c) entries[c] = CaseEntry{};
        } else if (op == "lower" || op == "upper") {
            uint32_t targetFirst, targetLast;
            if (targetText.empty() || !extra.empty() ||
                !parseRange(targetText, targetFirst, targetLast) || targetLast >= kUnitCount ||
                targetLast - targetFirst != last - first)
                fail(at + "expected a target (range) of the same length in 0000..FFFF");
            const bool isLower = op == "lower";
            for (uint32_t c = first; c <= last; ++c) {
                const int m = int(targetFirst + (c - first));
                setMapping(entries[c], isLower, isLower ? m - int(c) : int(c) - m, c, at);
            }
        } else {
            fail(at + "expected 'none', 'lower' or 'upper'");
        }
        ++applied;
    }
    if (applied == 0) fail(path + ": no fixups");
}

uint32_t propsWord(const CaseEntry& e) {
    return (uint32_t(e.delta) & kDeltaMask) << kDeltaShift | (e.lower ? kLowerFlag : 0) |
           (e.upper ? kUpperFlag : 0);
}

// Invariants the mapping code relies on; a fixup that breaks one is an error.
void checkEntries(const std::vector<CaseEntry>& entries) {
    const auto lowerOf = [&](uint32_t c) {
        return entries[c].lower ? (c + uint32_t(entries[c].delta)) & 0xFFFF : c;
    };
    const auto upperOf = [&](uint32_t c) {
        return entries[c].upper ? (c - uint32_t(entries[c].delta)) & 0xFFFF : c;
    };
    for (uint32_t c = 0; c < kUnitCount; ++c) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
        const CaseEntry& e = entries[c];
        if (!e.lower && !e.upper && e.delta != 0) fail(std::string(name) + ": delta without a flag");
        const int64_t lower = int64_t(c) + (e.lower ? e.delta : 0);
        const int64_t upper = int64_t(c) - (e.upper ? e.delta : 0);
        if (lower < 0 || lower >= kUnitCount || upper < 0 || upper >= kUnitCount)
            fail(std::string(name) + ": a mapping leaves 0000..FFFF");
        if (lowerOf(lowerOf(c)) != lowerOf(c)) fail(std::string(name) + ": lowercase not idempotent");
        if (upperOf(upperOf(c)) != upperOf(c)) fail(std::string(name) + ": uppercase not idempotent");
    }
}

struct Layout {
    std::vector<uint32_t> stage3;  // distinct words, then zero padding
    std::vector<uint8_t> stage2;   // rows of kBlockUnits indices
    std::vector<uint16_t> stage1;  // row start per block
    size_t wordsInUse = 0;
    size_t rows = 0;
};

Layout buildLayout(const std::vector<CaseEntry>& entries) {
    Layout out;
    std::map<uint32_t, uint8_t> wordIndex;
    std::vector<uint8_t> indices(kUnitCount);
    for (uint32_t c = 0; c < kUnitCount; ++c) {
        const uint32_t word = propsWord(entries[c]);
        auto it = wordIndex.find(word);
        if (it == wordIndex.end()) {
            if (out.stage3.size() == kStage3Entries)
                fail("more than " + std::to_string(kStage3Entries) + " distinct property words");
            it = wordIndex.emplace(word, uint8_t(out.stage3.size())).first;
            out.stage3.push_back(word);
        }
        indices[c] = it->second;
    }
    out.wordsInUse = out.stage3.size();
    out.stage3.resize(kStage3Entries, 0);

    std::map<std::vector<uint8_t>, uint16_t> rowStart;
    for (uint32_t block = 0; block < kBlockCount; ++block) {
        const auto begin = indices.begin() + block * kBlockUnits;
        std::vector<uint8_t> row(begin, begin + kBlockUnits);
        auto it = rowStart.find(row);
        if (it == rowStart.end()) {
            if (out.rows == kMaxStage2Rows) fail("too many stage-2 rows");
            it = rowStart.emplace(row, uint16_t(out.rows * kBlockUnits)).first;
            out.stage2.insert(out.stage2.end(), row.begin(), row.end());
            ++out.rows;
        }
        out.stage1.push_back(it->second);
    }
    return out;
}

std::string describeWord(uint32_t word) {
    if (word == 0) return "no mapping";
    const int delta = int32_t(word) >> kDeltaShift;
    std::string text = "d = " + std::to_string(delta);
    if (word & kLowerFlag) text += ", lower";
    if (word & kUpperFlag) text += ", upper";
    return text;
}

std::string render(const Layout& t) {
    std::ostringstream out;
    char buf[96];
    out << "// Generated by tools/gen_case_props from the Unicode character database\n"
           "// (UnicodeData.txt, DerivedAge.txt) and src/case/tables/case_fixups.txt.\n"
           "// Do not edit by hand: change the fixups or the generator and regenerate.\n"
           "//\n"
           "// The simple case mappings of the characters of Age 1.1 or 2.0, as property\n"
           "// words in three stages (see case/case_props.h). Bits 19..0 of every word\n"
           "// are zero: no operation reads them, and leaving them out keeps the number\n"
           "// of distinct words and rows, and so the table, smallest.\n"
           "\n"
           "#include \"case/case_props.h\"\n"
           "\n"
           "namespace nuq {\n"
           "\n";
    out << "static_assert(kCaseStage2Rows == " << t.rows
        << ", \"case_props.h must declare the generated number of stage-2 rows\");\n\n";

    out << "// Stage 1: per block of 64 units, the start of its row in stage 2.\n"
           "extern const uint16_t caseStage1[kCaseStage1Entries] = {\n";
    constexpr uint32_t kStage1PerLine = 8;
    for (uint32_t i = 0; i < kBlockCount; i += kStage1PerLine) {
        out << "   ";
        for (uint32_t j = i; j < i + kStage1PerLine; ++j) {
            std::snprintf(buf, sizeof buf, " %5u,", unsigned(t.stage1[j]));
            out << buf;
        }
        std::snprintf(buf, sizeof buf, "  // U+%04X\n", unsigned(i * kBlockUnits));
        out << buf;
    }
    out << "};\n\n";

    out << "// Stage 2: " << t.rows << " rows of 64 indices into stage 3.\n"
           "extern const uint8_t caseStage2[kCaseStage2Entries] = {\n";
    constexpr uint32_t kStage2PerLine = 16;
    for (size_t row = 0; row < t.rows; ++row) {
        out << "    // row " << row << "\n";
        for (uint32_t i = 0; i < kBlockUnits; i += kStage2PerLine) {
            out << "   ";
            for (uint32_t j = i; j < i + kStage2PerLine; ++j) {
                std::snprintf(buf, sizeof buf, " %3u,", unsigned(t.stage2[row * kBlockUnits + j]));
                out << buf;
            }
            out << "\n";
        }
    }
    out << "};\n\n";

    out << "// Stage 3: the " << t.wordsInUse
        << " distinct property words in order of first occurrence from U+0000,\n"
           "// padded with zero words to "
        << kStage3Entries << " entries.\n"
           "extern const int32_t caseStage3[kCaseStage3Entries] = {\n";
    for (size_t i = 0; i < t.stage3.size(); ++i) {
        const uint32_t word = t.stage3[i];
        // Decimal keeps every literal an int; the word cannot be INT32_MIN,
        // since a word with the top bit set has a flag.
        std::snprintf(buf, sizeof buf, "    %11d,  // %3zu: 0x%08X  ", int(int32_t(word)), i,
                      unsigned(word));
        out << buf << (i < t.wordsInUse ? describeWord(word) : "padding") << "\n";
    }
    out << "};\n\n"
           "}  // namespace nuq\n";
    return out.str();
}

void writeOutput(const std::string& path, const std::string& text) {
    // Write to a temporary file first so that a failed run leaves no half file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) fail("cannot create " + temp);
        out << text;
        out.close();
        if (!out) fail("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        fail("cannot replace " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: gen_case_props <UnicodeData.txt> <DerivedAge.txt> "
                     "<case_fixups.txt> <output.cpp>\n");
        return 2;
    }
    const std::vector<bool> early = readEarlyAges(argv[2]);
    const SimpleMappings maps = readMappings(argv[1]);
    std::vector<CaseEntry> entries = deriveEntries(maps, early, argv[1]);
    applyFixups(argv[3], entries);
    checkEntries(entries);
    const Layout layout = buildLayout(entries);
    writeOutput(argv[4], render(layout));
    return 0;
}
