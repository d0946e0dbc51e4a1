// The case table: known mappings through lowerUnit and upperUnit, and the
// shape of the three stages (counts, bounds, order), over all 65536 units.

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "case/case_props.h"

namespace {

constexpr uint32_t kUnitCount = 0x10000;

struct UnitCase {
    uint16_t unit;
    uint16_t lower;  // expected lowercase
    uint16_t upper;  // expected uppercase
};

// Single units, including the negative and the largest deltas, the digraphs
// and the fixed differences from the database.
constexpr UnitCase kUnitCases[] = {
    {0x00FF, 0x00FF, 0x0178},  // d = -121
    {0x0178, 0x00FF, 0x0178},
    {0x0130, 0x0069, 0x0130},  // d = -199, one way only
    {0x0131, 0x0131, 0x0049},  // one way only
    {0x017F, 0x017F, 0x0053},  // d = 300, one way only
    {0x0069, 0x0069, 0x0049},
    {0x0049, 0x0069, 0x0049},
    {0x0073, 0x0073, 0x0053},
    {0x01C4, 0x01C6, 0x01C4},
    {0x01C5, 0x01C6, 0x01C4},  // title case: both flags, d = 1
    {0x01C6, 0x01C6, 0x01C4},
    {0x01C7, 0x01C9, 0x01C7},
    {0x01C8, 0x01C9, 0x01C7},
    {0x01C9, 0x01C9, 0x01C7},
    {0x01CA, 0x01CC, 0x01CA},
    {0x01CB, 0x01CC, 0x01CA},
    {0x01CC, 0x01CC, 0x01CA},
    {0x01F1, 0x01F3, 0x01F1},
    {0x01F2, 0x01F3, 0x01F1},
    {0x01F3, 0x01F3, 0x01F1},
    {0x018E, 0x0258, 0x018E},
    {0x0258, 0x0258, 0x018E},
    {0x03A3, 0x03C3, 0x03A3},
    {0x03C3, 0x03C3, 0x03A3},
    {0x0399, 0x03B9, 0x0399},
    {0x10A0, 0x10D0, 0x10A0},
    {0x10C5, 0x10F5, 0x10C5},
    {0x10D0, 0x10D0, 0x10D0},  // Georgian maps one way only
    {0x10F5, 0x10F5, 0x10F5},
    {0x1F80, 0x1F80, 0x1F88},
    {0x1F88, 0x1F80, 0x1F88},
    {0x1FB3, 0x1FB3, 0x1FBC},
    {0x1FBC, 0x1FB3, 0x1FBC},
    {0x0180, 0x0180, 0x0180},  // its capital U+0243 came after Unicode 2.0
    {0x019E, 0x019E, 0x019E},  // likewise U+0220
    {0x03B8, 0x03B8, 0x0398},
};

// Units that neither mapping changes.
constexpr uint16_t kUnchangedUnits[] = {
    0x0000, 0x0040, 0x005B, 0x0060, 0x007B, 0x00D7, 0x00F7, 0x00DF,
    0x00B5, 0x1FBE, 0x2126, 0x212A, 0x212B,  // their partners are too far away
    0x03C2, 0x1E9B, 0x0345, 0x01DD, 0x019F, 0x0275, 0x01A6, 0x0280,
    0x0220, 0x0243, 0x03F4, 0x2C00, 0x2C30,  // encoded after Unicode 2.0
    0xFFFF,
};

// Ranges whose capitals lowercase onto the small letters and back.
struct PairRange {
    uint16_t capitalFirst;
    uint16_t smallFirst;
    int count;
};

constexpr PairRange kPairRanges[] = {
    {0x0041, 0x0061, 26},  // ASCII letters
    {0x00C0, 0x00E0, 23},  // U+00C0..U+00D6
    {0x00D8, 0x00F8, 7},   // U+00D8..U+00DE, skipping the multiplication sign
    {0x0391, 0x03B1, 17},  // Greek capitals before the gap at U+03A2
    {0x0410, 0x0430, 32},  // Cyrillic
    {0x2160, 0x2170, 16},  // Roman numerals
    {0x24B6, 0x24D0, 26},  // circled letters
    {0xFF21, 0xFF41, 26},  // full-width letters
};

TEST(CaseProps, KnownUnits) {
    for (const UnitCase& c : kUnitCases) {
        SCOPED_TRACE(testing::Message() << "unit 0x" << std::hex << c.unit);
        EXPECT_EQ(nuq::lowerUnit(c.unit), c.lower);
        EXPECT_EQ(nuq::upperUnit(c.unit), c.upper);
    }
}

TEST(CaseProps, UnchangedUnits) {
    for (uint16_t unit : kUnchangedUnits) {
        SCOPED_TRACE(testing::Message() << "unit 0x" << std::hex << unit);
        EXPECT_EQ(nuq::lowerUnit(unit), unit);
        EXPECT_EQ(nuq::upperUnit(unit), unit);
    }
}

TEST(CaseProps, PairRanges) {
    for (const PairRange& r : kPairRanges) {
        for (int i = 0; i < r.count; ++i) {
            const uint16_t capital = static_cast<uint16_t>(r.capitalFirst + i);
            const uint16_t small = static_cast<uint16_t>(r.smallFirst + i);
            SCOPED_TRACE(testing::Message() << "capital 0x" << std::hex << capital);
            EXPECT_EQ(nuq::lowerUnit(capital), small);
            EXPECT_EQ(nuq::upperUnit(capital), capital);
            EXPECT_EQ(nuq::upperUnit(small), capital);
            EXPECT_EQ(nuq::lowerUnit(small), small);
        }
    }
}

TEST(CaseProps, SurrogatesUnchanged) {
    constexpr uint32_t kSurrogateFirst = 0xD800;
    constexpr uint32_t kSurrogateLast = 0xDFFF;
    for (uint32_t u = kSurrogateFirst; u <= kSurrogateLast; ++u) {
        const uint16_t unit = static_cast<uint16_t>(u);
        ASSERT_EQ(nuq::lowerUnit(unit), unit) << std::hex << u;
        ASSERT_EQ(nuq::upperUnit(unit), unit) << std::hex << u;
    }
}

TEST(CaseProps, MappingsIdempotent) {
    for (uint32_t u = 0; u < kUnitCount; ++u) {
        const uint16_t unit = static_cast<uint16_t>(u);
        const uint16_t lower = nuq::lowerUnit(unit);
        const uint16_t upper = nuq::upperUnit(unit);
        ASSERT_EQ(nuq::lowerUnit(lower), lower) << std::hex << u;
        ASSERT_EQ(nuq::upperUnit(upper), upper) << std::hex << u;
    }
}

int32_t deltaOf(int32_t word) {
    return word >> nuq::kDeltaShift;
}

TEST(CaseProps, FlagCountsAndDeltas) {
    int lowerCount = 0;
    int upperCount = 0;
    int minDelta = 0;
    int maxDelta = 0;
    std::vector<uint16_t> bothFlags;
    for (uint32_t u = 0; u < kUnitCount; ++u) {
        const int32_t word = nuq::casePropsWord(static_cast<uint16_t>(u));
        const bool lower = (word & nuq::kLowerFlag) != 0;
        const bool upper = (word & nuq::kUpperFlag) != 0;
        lowerCount += lower;
        upperCount += upper;
        if (!lower && !upper) {
            ASSERT_EQ(deltaOf(word), 0) << std::hex << u;
            continue;
        }
        ASSERT_NE(deltaOf(word), 0) << std::hex << u;
        minDelta = std::min(minDelta, deltaOf(word));
        maxDelta = std::max(maxDelta, deltaOf(word));
        if (lower && upper) {
            bothFlags.push_back(static_cast<uint16_t>(u));
            EXPECT_EQ(deltaOf(word), 1) << std::hex << u;
        }
    }
    EXPECT_EQ(lowerCount, 704);
    EXPECT_EQ(upperCount, 673);
    EXPECT_EQ(minDelta, -199);
    EXPECT_EQ(maxDelta, 300);
    EXPECT_EQ(bothFlags, (std::vector<uint16_t>{0x01C5, 0x01C8, 0x01CB, 0x01F2}));
}

// The words carry only the delta and the two flags.
TEST(CaseProps, LowBitsZero) {
    constexpr int32_t kUnusedBits = (int32_t{1} << 20) - 1;
    for (int32_t word : nuq::caseStage3) EXPECT_EQ(word & kUnusedBits, 0);
}

TEST(CaseProps, IndicesInBounds) {
    for (uint16_t start : nuq::caseStage1) {
        EXPECT_EQ(start % nuq::kCaseBlockUnits, 0);
        EXPECT_LT(start, nuq::kCaseStage2Entries);
    }
    for (uint8_t index : nuq::caseStage2) EXPECT_LT(index, nuq::kCaseStage3Entries);
}

// Stage 3 lists each distinct word once, in order of first use from U+0000 up,
// and only zero words follow the last one in use.
TEST(CaseProps, Stage3InFirstOccurrenceOrder) {
    int nextNew = 0;
    for (uint32_t block = 0; block < nuq::kCaseStage1Entries; ++block) {
        for (int i = 0; i < nuq::kCaseBlockUnits; ++i) {
            const int index = nuq::caseStage2[nuq::caseStage1[block] + i];
            ASSERT_LE(index, nextNew) << "unit " << std::hex << block * nuq::kCaseBlockUnits + i;
            if (index == nextNew) ++nextNew;
        }
    }
    const std::set<int32_t> inUse(nuq::caseStage3, nuq::caseStage3 + nextNew);
    EXPECT_EQ(static_cast<int>(inUse.size()), nextNew) << "a word is listed twice";
    for (int i = nextNew; i < nuq::kCaseStage3Entries; ++i) EXPECT_EQ(nuq::caseStage3[i], 0) << i;
}

// Stage 2 holds each distinct block once, in order of first use, and every
// row is used.
TEST(CaseProps, RowsDistinctInFirstOccurrenceOrder) {
    int nextNew = 0;
    for (uint16_t start : nuq::caseStage1) {
        const int row = start / nuq::kCaseBlockUnits;
        ASSERT_LE(row, nextNew);
        if (row == nextNew) ++nextNew;
    }
    EXPECT_EQ(nextNew, nuq::kCaseStage2Rows);
    std::set<std::vector<uint8_t>> rows;
    for (int row = 0; row < nuq::kCaseStage2Rows; ++row) {
        const uint8_t* first = nuq::caseStage2 + row * nuq::kCaseBlockUnits;
        rows.emplace(first, first + nuq::kCaseBlockUnits);
    }
    EXPECT_EQ(static_cast<int>(rows.size()), nuq::kCaseStage2Rows) << "a row is listed twice";
}

}  // namespace
