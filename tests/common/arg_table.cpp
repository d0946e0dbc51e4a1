/*
 * Calls one export with deliberately bad arguments and checks the status it returns and that the
 * argument memory stays unchanged. checkArgumentTests makes one valid call first, then builds a
 * fresh Call for each probe, spoils one or two arguments and hands over to expectFailure. A Call
 * owns both the slots and the arena they point into, so no probe sees what an earlier one left
 * behind. A pointer to a length or count is probed twice over, as a pointer and as a value.
 */
#include "common/arg_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace nuqtest {
namespace {

// Every argument owns one region of the arena; a failed call must leave the
// whole arena as it was.
constexpr std::size_t kRegion = 1024;
// invokeWith passes at most six slots, so this bound covers the longest call it can make.
constexpr std::size_t kMaxArgs = 6;
constexpr int32_t kValidLength = 4;  // small, so every position and bound holds
constexpr int32_t kValidCount = 2;   // strings in a set, destinations of a split
constexpr std::size_t kSetStringOffset = 256;

bool isPointer(Arg a) {
  return a == Arg::In || a == Arg::Buf || a == Arg::Out || a == Arg::LenPtr ||
         a == Arg::CountPtr || a == Arg::Strs || a == Arg::Lens;
}
bool isLength(Arg a) { return a == Arg::Len || a == Arg::LenPtr || a == Arg::Pos; }
bool isCount(Arg a) { return a == Arg::Count || a == Arg::CountPtr; }

class Call {
 public:
  Call(const ArgRow& row, int32_t length) : row_(row), length_(length) {
    for (std::size_t k = 0; k < sizeof arena_; ++k)
      arena_[k] = static_cast<unsigned char>('a' + k % 26);
    for (std::size_t i = 0; i < row.args.size(); ++i) {
      unsigned char* r = region(i);
      switch (row.args[i]) {
        case Arg::In:
        case Arg::Buf:
        case Arg::Out:
          slots_[i].v = reinterpret_cast<intptr_t>(r);
          break;
        case Arg::Value:
          slots_[i].v = 'x';
          break;
        case Arg::Len:
          slots_[i].v = length;
          break;
        case Arg::Pos:
          slots_[i].v = 0;
          break;
        case Arg::Count:
          slots_[i].v = kValidCount;
          break;
        case Arg::LenPtr:
          std::memcpy(r, &length, sizeof length);
          slots_[i].v = reinterpret_cast<intptr_t>(r);
          break;
        case Arg::CountPtr:
          std::memcpy(r, &kValidCount, sizeof kValidCount);
          slots_[i].v = reinterpret_cast<intptr_t>(r);
          break;
        case Arg::Strs:
          for (int32_t k = 0; k < kValidCount; ++k) {
            // The pointer array fills the start of the region and the strings follow at offsets
            // 256 and 512, clear of it and of each other.
            unsigned char* s = r + kSetStringOffset * (k + 1);
            std::memcpy(r + k * sizeof s, &s, sizeof s);
          }
          slots_[i].v = reinterpret_cast<intptr_t>(r);
          break;
        case Arg::Lens:
          for (int32_t k = 0; k < kValidCount; ++k)
            std::memcpy(r + k * sizeof length, &length, sizeof length);
          slots_[i].v = reinterpret_cast<intptr_t>(r);
          break;
      }
    }
  }

  void setNull(std::size_t i) { slots_[i].v = 0; }

  // A negative length or position, or a count below 1, by value or behind
  // its pointer.
  void setValue(std::size_t i, int32_t v) {
    // A value behind a pointer is changed in the arena while the slot keeps its address, so the
    // pointer stays valid and only the value is bad.
    Arg a = row_.args[i];
    if (a == Arg::LenPtr || a == Arg::CountPtr)
      std::memcpy(region(i), &v, sizeof v);
    else
      slots_[i].v = v;
  }

  NuqStatus run() { return row_.call(slots_); }

  // Runs the call and checks that it fails with `expected` and writes
  // nothing.
  void expectFailure(NuqStatus expected, const std::string& what) {
    // The copy is taken after setNull and setValue, so a bad length planted in the arena belongs
    // to the starting state and is not mistaken for a write.
    unsigned char before[sizeof arena_];
    std::memcpy(before, arena_, sizeof arena_);
    NuqStatus st = run();
    EXPECT_EQ(st, expected) << row_.name << ": " << what << " (lengths " << length_ << ")";
    EXPECT_EQ(std::memcmp(before, arena_, sizeof arena_), 0)
        << row_.name << ": " << what << " wrote to memory after a failed test";
  }

 private:
  unsigned char* region(std::size_t i) { return arena_ + i * kRegion; }

  const ArgRow& row_;
  int32_t length_;
  alignas(16) unsigned char arena_[kRegion * kMaxArgs];
  Slot slots_[kMaxArgs] = {};
};

std::string argName(const ArgRow& row, std::size_t i) {
  // Indexed by the enum's value, so the order must follow Arg.
  static const char* const kNames[] = {"In",  "Buf",   "Out",      "Value", "Len", "LenPtr",
                                       "Pos", "Count", "CountPtr", "Strs",  "Lens"};
  return "argument " + std::to_string(i + 1) + " (" + kNames[static_cast<int>(row.args[i])] + ")";
}

}  // namespace

void checkArgumentTests(const ArgRow& row) {
  const std::size_t n = row.args.size();
  // Must come before the first Call, whose constructor indexes slots_ and the arena without a
  // bound check.
  ASSERT_LE(n, kMaxArgs);
  SCOPED_TRACE(row.name);

  {
    Call valid(row, kValidLength);
    // Any status of 0 or more passes. The arena is not compared, because a valid call may write
    // its outputs.
    EXPECT_GE(valid.run(), 0) << row.name << ": a valid call failed";
  }

  for (std::size_t i = 0; i < n; ++i) {
    if (isPointer(row.args[i])) {
      // A length of 0 never excuses a null pointer.
      for (int32_t length : {kValidLength, 0}) {
        Call c(row, length);
        c.setNull(i);
        c.expectFailure(nuqStatusNullPointer, "null " + argName(row, i));
      }
      // Pointers are tested before lengths.
      for (std::size_t j = 0; j < n; ++j) {
        // A LenPtr is both pointer and length; once null, it has no length behind it to make
        // negative.
        if (!isLength(row.args[j]) || j == i) continue;
        Call c(row, kValidLength);
        c.setNull(i);
        c.setValue(j, -1);
        c.expectFailure(nuqStatusNullPointer, "null " + argName(row, i) + " with negative " + argName(row, j));
      }
    }
    if (isLength(row.args[i])) {
      // INT32_MIN doubled wraps to 0 in 32 bits, so a test made only after scaling to bytes could
      // miss it.
      for (int32_t bad : {-1, INT32_MIN}) {
        Call c(row, kValidLength);
        c.setValue(i, bad);
        c.expectFailure(nuqStatusBadLength, "negative " + argName(row, i));
      }
      // Lengths are tested before counts.
      for (std::size_t j = 0; j < n; ++j) {
        // No kind is both a length and a count, so j cannot equal i here.
        if (!isCount(row.args[j])) continue;
        Call c(row, kValidLength);
        c.setValue(i, -1);
        c.setValue(j, 0);
        c.expectFailure(nuqStatusBadLength, "negative " + argName(row, i) + " with count 0");
      }
    }
    if (isCount(row.args[i])) {
      for (int32_t bad : {0, -1, INT32_MIN}) {
        Call c(row, kValidLength);
        c.setValue(i, bad);
        c.expectFailure(nuqStatusBadSize, "count " + std::to_string(bad) + " in " + argName(row, i));
      }
    }
  }
}

}  // namespace nuqtest
