// The case table against ICU's simple case mappings, for all 65536 units.
//
// The oracle rebuilds the table's rule from ICU alone: a mapping counts when
// the unit and its partner both date from Unicode 1.1 or 2.0 and the delta
// fits in 10 bits; the fixed differences are written out again below.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "case/case_props.h"

namespace {

constexpr uint32_t kUnitCount = 0x10000;
constexpr int kDeltaMin = -512;
constexpr int kDeltaMax = 511;

bool encodedBy20(UChar32 c) {
    UVersionInfo age;
    u_charAge(c, age);
    const bool is11 = age[0] == 1 && age[1] == 1 && age[2] == 0 && age[3] == 0;
    const bool is20 = age[0] == 2 && age[1] == 0 && age[2] == 0 && age[3] == 0;
    return is11 || is20;
}

struct Expected {
    bool hasLower = false;
    bool hasUpper = false;
    uint16_t lower = 0;
    uint16_t upper = 0;
};

// One direction of unit c from ICU's mapping m; false when the rule drops it.
bool mapped(UChar32 c, UChar32 m, int delta) {
    return encodedBy20(c) && m != c && encodedBy20(m) && delta >= kDeltaMin && delta <= kDeltaMax;
}

enum class Fix { None, Lower, Upper };

struct Fixup {
    uint16_t first;
    uint16_t last;
    Fix fix;
    uint16_t target;  // mapping of `first`; later units follow in step
};

// Where the table departs from the database.
constexpr Fixup kFixups[] = {
    {0x018E, 0x018E, Fix::Lower, 0x0258},
    {0x0258, 0x0258, Fix::Upper, 0x018E},
    {0x01DD, 0x01DD, Fix::None, 0},
    {0x019F, 0x019F, Fix::None, 0},
    {0x0275, 0x0275, Fix::None, 0},
    {0x01A6, 0x01A6, Fix::None, 0},  // LATIN LETTER YR
    {0x0280, 0x0280, Fix::None, 0},
    {0x0345, 0x0345, Fix::None, 0},
    {0x03C2, 0x03C2, Fix::None, 0},
    {0x1E9B, 0x1E9B, Fix::None, 0},
    {0x10A0, 0x10C5, Fix::Lower, 0x10D0},
    {0x10D0, 0x10F5, Fix::None, 0},
};

std::vector<Expected> buildOracle() {
    std::vector<Expected> table(kUnitCount);
    for (uint32_t u = 0; u < kUnitCount; ++u) {
        const UChar32 c = static_cast<UChar32>(u);
        Expected& e = table[u];
        const UChar32 lower = u_tolower(c);
        const UChar32 upper = u_toupper(c);
        if (mapped(c, lower, lower - c)) {
            e.hasLower = true;
            e.lower = static_cast<uint16_t>(lower);
        }
        if (mapped(c, upper, c - upper)) {
            e.hasUpper = true;
            e.upper = static_cast<uint16_t>(upper);
        }
    }
    for (const Fixup& f : kFixups) {
        for (uint32_t u = f.first; u <= f.last; ++u) {
            Expected& e = table[u];
            const uint16_t target = static_cast<uint16_t>(f.target + (u - f.first));
            switch (f.fix) {
            case Fix::None: e = Expected{}; break;
            case Fix::Lower: e.hasLower = true; e.lower = target; break;
            case Fix::Upper: e.hasUpper = true; e.upper = target; break;
            }
        }
    }
    for (uint32_t u = 0; u < kUnitCount; ++u) {
        Expected& e = table[u];
        if (!e.hasLower) e.lower = static_cast<uint16_t>(u);
        if (!e.hasUpper) e.upper = static_cast<uint16_t>(u);
    }
    return table;
}

const std::vector<Expected>& oracle() {
    static const std::vector<Expected> table = buildOracle();
    return table;
}

TEST(CasePropsIcu, MatchesOracleForEveryUnit) {
    const std::vector<Expected>& table = oracle();
    for (uint32_t u = 0; u < kUnitCount; ++u) {
        const uint16_t unit = static_cast<uint16_t>(u);
        const Expected& e = table[u];
        const int32_t word = nuq::casePropsWord(unit);
        SCOPED_TRACE(testing::Message() << "unit 0x" << std::hex << u);
        ASSERT_EQ((word & nuq::kLowerFlag) != 0, e.hasLower);
        ASSERT_EQ((word & nuq::kUpperFlag) != 0, e.hasUpper);
        ASSERT_EQ(nuq::lowerUnit(unit), e.lower);
        ASSERT_EQ(nuq::upperUnit(unit), e.upper);
    }
}

// The oracle on its own gives the table's known totals, so the counts checked
// on the table are ICU's as well.
TEST(CasePropsIcu, OracleCounts) {
    int lowerCount = 0;
    int upperCount = 0;
    for (const Expected& e : oracle()) {
        lowerCount += e.hasLower;
        upperCount += e.hasUpper;
    }
    EXPECT_EQ(lowerCount, 704);
    EXPECT_EQ(upperCount, 673);
}

// Of the mappings between Unicode 2.0 characters, the 10-bit delta leaves out
// exactly these five.
TEST(CasePropsIcu, DeltaLimitDropsFiveMappings) {
    std::vector<uint16_t> dropped;
    for (uint32_t u = 0; u < kUnitCount; ++u) {
        const UChar32 c = static_cast<UChar32>(u);
        if (!encodedBy20(c)) continue;
        const UChar32 lower = u_tolower(c);
        const UChar32 upper = u_toupper(c);
        const bool lowerDropped = lower != c && encodedBy20(lower) && !mapped(c, lower, lower - c);
        const bool upperDropped = upper != c && encodedBy20(upper) && !mapped(c, upper, c - upper);
        if (lowerDropped || upperDropped) dropped.push_back(static_cast<uint16_t>(u));
    }
    EXPECT_EQ(dropped, (std::vector<uint16_t>{0x00B5, 0x1FBE, 0x2126, 0x212A, 0x212B}));
    for (uint16_t unit : dropped) {
        EXPECT_EQ(nuq::lowerUnit(unit), unit) << std::hex << unit;
        EXPECT_EQ(nuq::upperUnit(unit), unit) << std::hex << unit;
    }
}

}  // namespace
