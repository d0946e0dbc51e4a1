// Every export with each of its strings, outputs and arrays placed against an
// inaccessible page: ending exactly where the page starts, or starting right
// after one. An access one byte outside any range the call may touch
// faults at once (the fault handler names the test). The sizes reach every
// kernel path: element loops, the 16..70 element word scans and block
// moves, and the copy engine's 8192, 16384 and 20480 byte thresholds.
// Results are compared with the model, as in the differential test, and
// bytes next to each range inside its pages must stay as they were.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/guarded.h"
#include "common/module.h"
#include "model/calls.h"
#include "proof/proof_env.h"

namespace {

using nuqproof::Call;
using nuqproof::Entry;

// Bytes checked next to each range, inside its accessible pages.
constexpr std::size_t kWindow = 64;
// Every range shorter than this shares one reusable set of mappings.
constexpr std::size_t kPoolBytes = 256 * 1024;
constexpr unsigned char kFill = 0xA7;
constexpr std::size_t kMaxSlack = 15;

// The string lengths of the sweep, in elements: every length up to past the
// word scans' and block moves' thresholds, and the byte thresholds of the
// copy engine with their neighbours.
std::vector<int32_t> sweepLengths(int width) {
  std::vector<int32_t> v;
  for (int32_t n = 0; n <= 72; ++n) v.push_back(n);
  for (int32_t n : {95, 96, 97, 127, 128, 129, 255, 256, 257, 300}) v.push_back(n);
  for (int32_t bytes : {8190, 8192, 8194, 16382, 16384, 16386, 20478, 20480, 20488, 24583, 100002})
    v.push_back(bytes / width);
  return v;
}

// Where a region goes: against the page behind (atEnd) or after the page in
// front, exactly there (slack 0) or `slack` bytes away from it, so that the
// kernels' heads and tails meet the page at other alignments too; the
// bytes between range and page must stay as they were.
struct Place {
  bool atEnd;
  int slack;
};

std::vector<std::vector<Place>> placements(std::size_t regions, nuqproof::Chooser& ch) {
  std::vector<std::vector<Place>> v;
  v.push_back(std::vector<Place>(regions, {true, 0}));
  v.push_back(std::vector<Place>(regions, {false, 0}));
  std::vector<Place> alt(regions), r(regions), slack(regions);
  for (std::size_t i = 0; i < regions; ++i) {
    alt[i] = {i % 2 == 0, 0};
    r[i] = {ch.percent(50), 0};
    slack[i] = {ch.percent(50), ch.range(1, 15)};
  }
  v.push_back(alt);
  v.push_back(r);
  v.push_back(slack);
  return v;
}

std::string describe(const std::vector<Place>& where) {
  std::string s;
  for (const Place& p : where) {
    if (!s.empty()) s += ' ';
    s += p.atEnd ? 'E' : 'S';
    if (p.slack) s += std::to_string(p.slack);
  }
  return s;
}

class Placed {
 public:
  // Mappings for the regions of a call, reused across calls.
  nuqtest::GuardedPages& pagesFor(std::size_t index, std::size_t bytes) {
    if (bytes + kWindow + kMaxSlack > kPoolBytes) {
      big_.push_back(std::make_unique<nuqtest::GuardedPages>(bytes + kWindow + kMaxSlack));
      return *big_.back();
    }
    while (pool_.size() <= index) pool_.push_back(std::make_unique<nuqtest::GuardedPages>(kPoolBytes));
    return *pool_[index];
  }
  void releaseBig() { big_.clear(); }
  // One page for each pointer array (a string set has at most a few dozen
  // entries).
  nuqtest::GuardedPages& arrayPagesFor(std::size_t index, std::size_t bytes) {
    while (arrays_.size() <= index) arrays_.push_back(std::make_unique<nuqtest::GuardedPages>(bytes));
    if (arrays_[index]->size() < bytes) arrays_[index] = std::make_unique<nuqtest::GuardedPages>(bytes);
    return *arrays_[index];
  }

 private:
  std::vector<std::unique_ptr<nuqtest::GuardedPages>> arrays_;
  std::vector<std::unique_ptr<nuqtest::GuardedPages>> pool_;
  std::vector<std::unique_ptr<nuqtest::GuardedPages>> big_;
};

// Runs the call on the library with its regions placed; returns what
// differs from the model's run.
std::string runPlaced(const Call& c, void* lib, const std::vector<Place>& where, Placed& placed) {
  const nuqproof::Outcome want = nuqproof::run(c, nullptr);
  const std::size_t nr = c.regions.size();
  std::vector<unsigned char*> base(nr);
  // The filled bytes around each range: [before, base) and [behind, fillEnd).
  std::vector<unsigned char*> before(nr), behind(nr), fillEnd(nr);
  for (std::size_t i = 0; i < nr; ++i) {
    const auto& r = c.regions[i];
    const auto bytes = static_cast<std::size_t>(r.bytes);
    nuqtest::GuardedPages& pages = placed.pagesFor(i, bytes);
    unsigned char* begin = reinterpret_cast<unsigned char*>(pages.begin());
    unsigned char* end = reinterpret_cast<unsigned char*>(pages.end());
    const std::size_t slack = static_cast<std::size_t>(where[i].slack);
    base[i] = where[i].atEnd ? end - slack - bytes : begin + slack;
    before[i] = where[i].atEnd ? base[i] - kWindow : begin;
    behind[i] = base[i] + bytes;
    fillEnd[i] = where[i].atEnd ? end : behind[i] + kWindow;
    std::memset(before[i], kFill, static_cast<std::size_t>(base[i] - before[i]));
    std::memset(behind[i], kFill, static_cast<std::size_t>(fillEnd[i] - behind[i]));
    std::memcpy(base[i], c.arena.data() + r.off, bytes);
  }
  // An arena offset as an address in the placed regions: the region holding
  // it (an empty region holds only its own start).
  auto address = [&](int64_t off) -> unsigned char* {
    for (std::size_t i = 0; i < nr; ++i) {
      const auto& r = c.regions[i];
      if (off >= r.off && (off < r.off + r.bytes || (r.bytes == 0 && off == r.off)))
        return base[i] + (off - r.off);
    }
    for (std::size_t i = 0; i < nr; ++i)  // one past a region's end
      if (off == c.regions[i].off + c.regions[i].bytes) return base[i] + c.regions[i].bytes;
    return nullptr;
  };
  // The pointer arrays of string sets go against a guard page too: behind
  // them when the first region ends at one, in front of them otherwise.
  std::vector<std::vector<void*>> entries(c.ptrArrays.size());
  std::vector<void**> arrays(c.ptrArrays.size());
  for (std::size_t k = 0; k < c.ptrArrays.size(); ++k) {
    for (int64_t off : c.ptrArrays[k])
      entries[k].push_back(off == nuqproof::kNull ? nullptr : address(off));
    const std::size_t bytes = entries[k].size() * sizeof(void*);
    nuqtest::GuardedPages& pages = placed.arrayPagesFor(k, bytes);
    std::byte* at = nr && where[0].atEnd ? pages.end() - bytes : pages.begin();
    arrays[k] = reinterpret_cast<void**>(at);
    if (bytes) std::memcpy(arrays[k], entries[k].data(), bytes);
  }
  nuqtest::Slot slots[6] = {};
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    const auto& a = c.args[i];
    if (a.kind == nuqproof::ArgKind::Int) slots[i].v = static_cast<intptr_t>(a.v);
    else if (a.v == nuqproof::kNull) slots[i].v = 0;
    else if (a.kind == nuqproof::ArgKind::Ptr) slots[i].v = reinterpret_cast<intptr_t>(address(a.v));
    else slots[i].v = reinterpret_cast<intptr_t>(arrays[a.v]);
  }
  const NuqStatus st = c.entry->invoke(lib, slots);
  const bool fpuEmpty = nuqtest::x87StackEmpty();

  std::string err;
  if (st != want.status) err += "status " + std::to_string(st) + ", expected " + std::to_string(want.status) + "; ";
  for (std::size_t i = 0; i < nr; ++i) {
    const auto& r = c.regions[i];
    if (std::memcmp(base[i], want.arena.data() + r.off, static_cast<std::size_t>(r.bytes)) != 0) {
      for (int64_t k = 0; k < r.bytes; ++k)
        if (base[i][k] != want.arena[r.off + k]) {
          err += r.label + " differs first at byte " + std::to_string(k) + "; ";
          break;
        }
    }
    for (unsigned char* p = before[i]; p < base[i]; ++p)
      if (*p != kFill) {
        err += "written in front of " + r.label + "; ";
        break;
      }
    for (unsigned char* p = behind[i]; p < fillEnd[i]; ++p)
      if (*p != kFill) {
        err += "written behind " + r.label + "; ";
        break;
      }
  }
  for (std::size_t k = 0; k < arrays.size(); ++k)
    if (!entries[k].empty() &&
        std::memcmp(arrays[k], entries[k].data(), entries[k].size() * sizeof(void*)) != 0)
      err += "a pointer array was written; ";
  if (!fpuEmpty) err += "the x87 tag word is not empty after the call; ";
  return err;
}

class PageEdge : public ::testing::TestWithParam<const Entry*> {};

TEST_P(PageEdge, NothingOutsideTheRanges) {
  const Entry& e = *GetParam();
  NUQ_PROOF_EXPORT_OR_SKIP(lib, e.name);
  nuqtest::reportFaults();
  const uint64_t stream = nuqproof::baseSeed() ^ nuqproof::hashName(e.name) ^ 0x9A6Eull;
  Placed placed;
  int failures = 0;
  uint64_t k = 0;
  for (int32_t n : sweepLengths(e.width)) {
    nuqproof::RandomChooser ch(nuqproof::mix(stream, k++));
    nuqproof::BuildOptions opts;
    opts.length = n;
    opts.allowBad = false;
    const Call c = nuqproof::build(ch, e, opts);
    for (const auto& where : placements(c.regions.size(), ch)) {
      const std::string err = runPlaced(c, lib, where, placed);
      placed.releaseBig();
      if (err.empty()) continue;
      ADD_FAILURE() << err << "\n  call: " << c.describe() << "\n  placement per region (E: ends at "
                    << "a page, S: starts after one, then the bytes between): " << describe(where);
      if (++failures >= 5) return;
    }
  }
}

std::vector<const Entry*> allEntries() {
  std::vector<const Entry*> v;
  for (const Entry& e : nuqproof::entries()) v.push_back(&e);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Exports, PageEdge, ::testing::ValuesIn(allEntries()),
                         [](const ::testing::TestParamInfo<const Entry*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
