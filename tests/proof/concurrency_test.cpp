// Many threads calling the library at once: random calls of every export on
// private buffers, and calls that read the same shared inputs (searches,
// comparisons, hashes, and copying exports whose sources are shared and
// whose destinations are private). Every result is checked against the
// model. The library keeps no state, so nothing may differ; under
// ThreadSanitizer (the tsan preset) any data race in the library is
// reported as well.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/module.h"
#include "model/calls.h"
#include "proof/proof_env.h"

namespace {

constexpr int kThreads = 8;
constexpr int kPrivateCallsPerThread = 400;
constexpr int kSharedRoundsPerThread = 60;
constexpr int32_t kShared8 = 20000;   // elements, past the engine's thresholds
constexpr int32_t kShared16 = 12000;

// Shared by all threads. add takes the lock, but list hands out a reference without it, so read
// the list only after the writers have been joined. Entries past the tenth are dropped; the test
// still fails, because the earlier ones stay.
class Failures {
 public:
  void add(std::string s) {
    std::lock_guard<std::mutex> lock(m_);
    if (list_.size() < 10) list_.push_back(std::move(s));
  }
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::mutex m_;
  std::vector<std::string> list_;
};

// The cast checks nothing: F must match the export's argument list and calling convention exactly.
// The result is null for a name the module lacks, so callers test it before the call.
template <class F>
F exportOf(const char* name) {
  return reinterpret_cast<F>(nuqtest::moduleSymbolOrNull(name));
}

// The shared, read-only inputs: small alphabets, so that searches find,
// trims trim and splits split.
struct Shared {
  std::vector<uint8_t> s8;
  std::vector<uint16_t> s16;
  Shared() {
    // A constant seed, not the run's base seed. Both buffers draw from the one chooser in turn, so
    // a change to kShared8 also changes the content of s16.
    nuqproof::RandomChooser ch(0x5AA5);
    // The 0 matters to the multiply-by-33 hash, which stops at the first zero element.
    static const uint8_t a8[] = {'a', 'b', ' ', 'A', ',', 0};
    static const uint16_t a16[] = {'a', 'b', ' ', 0x0141, 0x03A3, ',', 0};
    for (int32_t i = 0; i < kShared8; ++i) s8.push_back(a8[ch.below(sizeof a8)]);
    for (int32_t i = 0; i < kShared16; ++i) s16.push_back(a16[ch.below(sizeof a16 / 2)]);
  }
};

const Shared& shared() {
  // Initialization of a local static is thread-safe, and the test also calls this once before it
  // starts a thread. Afterwards the object is only read.
  static const Shared s;
  return s;
}

// One round of calls on the shared inputs, each compared with the model.
template <class U>
void sharedRound(nuqproof::Chooser& ch, const std::vector<U>& buf, Failures& out) {
  // k8 picks branches at run time through plain conditionals, so both arms must compile for either
  // U.
  constexpr bool k8 = sizeof(U) == 1;
  const int32_t total = static_cast<int32_t>(buf.size());
  const int32_t at = static_cast<int32_t>(ch.below(static_cast<uint32_t>(total)));
  // A draw of total is cut to what remains behind at, so about one round in ten runs to the end of
  // the buffer. With total 12000 and at 11900, n is at most 100.
  const int32_t n = std::min<int32_t>(total - at, ch.percent(10) ? total : ch.range(0, 400));
  const U* s = buf.data() + at;
  // Starting below total - 8 keeps the m <= 5 elements inside the buffer: for 20000 elements the
  // last start is 19991.
  const U* p = buf.data() + ch.below(static_cast<uint32_t>(total - 8));
  const int32_t m = ch.range(1, 5);
  const uint32_t c = buf[ch.below(static_cast<uint32_t>(total))];
  // int64_t holds both the signed positions and the unsigned 32-bit hashes without changing their
  // value.
  auto fail = [&](const char* what, int64_t got, int64_t want) {
    out.add(std::string(what) + ": got " + std::to_string(got) + ", expected " + std::to_string(want) +
            " (offset " + std::to_string(at) + ", length " + std::to_string(n) + ")");
  };

  using Find = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, int32_t*);
  using FindSub = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, int32_t*);
  using Cmp = NuqStatus(NUQ_CALL*)(const U*, const U*, int32_t, int32_t*);
  using Hash = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t*);
  using Trim = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, U*, int32_t*);
  using Repl = NuqStatus(NUQ_CALL*)(const U*, U*, int32_t, uint32_t, uint32_t);
  using Split = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, U* const*, int32_t*, int32_t*);

  if (auto f = exportOf<Find>(k8 ? "nuqsFindC_8u" : "nuqsFindC_16u")) {
    int32_t a = 0, b = 0;
    f(s, n, c, &a);
    // The two widths need different template flags here, since the 16-bit forward model writes -1
    // only at the end; hence the named twins instead of one findC<U, ...> call.
    k8 ? nuqmodel::nuqsFindC_8u(reinterpret_cast<const uint8_t*>(s), n, c, &b)
       : nuqmodel::nuqsFindC_16u(reinterpret_cast<const uint16_t*>(s), n, c, &b);
    if (a != b) fail("FindC", a, b);
  }
  if (auto f = exportOf<Find>(k8 ? "nuqsFindRevC_8u" : "nuqsFindRevC_16u")) {
    int32_t a = 0, b = 0;
    f(s, n, c, &a);
    nuqmodel::findC<U, false, true>(s, n, c, &b);
    if (a != b) fail("FindRevC", a, b);
  }
  for (bool fwd : {true, false}) {
    const char* name = k8 ? (fwd ? "nuqsFind_8u" : "nuqsFindRev_8u") : (fwd ? "nuqsFind_16u" : "nuqsFindRev_16u");
    if (auto f = exportOf<FindSub>(name)) {
      int32_t a = 0, b = 0;
      f(s, n, p, m, &a);
      fwd ? nuqmodel::find<U, true>(s, n, p, m, &b) : nuqmodel::find<U, false>(s, n, p, m, &b);
      if (a != b) fail(name, a, b);
    }
    // The same p and m now serve as a set of values, not as a sequence.
    name = k8 ? (fwd ? "nuqsFindCAny_8u" : "nuqsFindRevCAny_8u") : (fwd ? "nuqsFindCAny_16u" : "nuqsFindRevCAny_16u");
    if (auto f = exportOf<FindSub>(name)) {
      int32_t a = 0, b = 0;
      f(s, n, p, m, &a);
      fwd ? nuqmodel::findCAny<U, true>(s, n, p, m, &b) : nuqmodel::findCAny<U, false>(s, n, p, m, &b);
      if (a != b) fail(name, a, b);
    }
  }
  // Both strings of a comparison from the shared buffer.
  const U* s2 = buf.data() + (at + ch.below(64)) % std::max(1, total - n);
  // The start of s2 is taken modulo total - n, so its n elements end inside the buffer. When n
  // equals total the divisor becomes 1, and s2 starts at 0 like s.
  if (auto f = exportOf<Cmp>(k8 ? "nuqsCompare_8u" : "nuqsCompare_16u")) {
    int32_t a = 0, b = 0;
    f(s, s2, n, &a);
    nuqmodel::compare<U, nuqmodel::Fold::None, false>(s, s2, n, &b);
    if (a != b) fail("Compare", a, b);
  }
  if (auto f = exportOf<Cmp>(k8 ? "nuqsEqual_8u" : "nuqsEqual_16u")) {
    int32_t a = 0, b = 0;
    // Comparing s with itself expects 1 and leaves no early difference to stop at, so the model
    // scans all n elements.
    f(s, s, n, &a);
    nuqmodel::compare<U, nuqmodel::Fold::None, true>(s, s, n, &b);
    if (a != b) fail("Equal", a, b);
  }
  if (auto f = exportOf<Cmp>(k8 ? "nuqsCompareIgnoreCaseLatin_8u" : "nuqsCompareIgnoreCase_16u")) {
    int32_t a = 0, b = 0;
    f(s, s2, n, &a);
    k8 ? nuqmodel::compare<U, nuqmodel::Fold::Latin, false>(s, s2, n, &b)
       : nuqmodel::compare<U, nuqmodel::Fold::Table, false>(s, s2, n, &b);
    if (a != b) fail("CompareIgnoreCase", a, b);
  }
  {
    static const char* const k8Names[] = {"nuqsHash_8u32u", "nuqsHashSJ2_8u32u", "nuqsHashMSCS_8u32u"};
    static const char* const k16Names[] = {"nuqsHash_16u32u", "nuqsHashSJ2_16u32u", "nuqsHashMSCS_16u32u"};
    // h selects both the export name and the model below, so the name tables must keep the order
    // ShiftXor, Times31, Times33.
    for (int h = 0; h < 3; ++h) {
      auto f = exportOf<Hash>(k8 ? k8Names[h] : k16Names[h]);
      if (!f) continue;
      // Different starting values: an output left unwritten does not pass as a match by default.
      uint32_t a = 1, b = 2;
      f(s, n, &a);
      if (h == 0) nuqmodel::hash<U, nuqmodel::Hash::ShiftXor>(s, n, &b);
      if (h == 1) nuqmodel::hash<U, nuqmodel::Hash::Times31>(s, n, &b);
      if (h == 2) nuqmodel::hash<U, nuqmodel::Hash::Times33>(s, n, &b);
      if (a != b) fail(k8 ? k8Names[h] : k16Names[h], a, b);
    }
  }
  // Copying exports: shared source, private destinations.
  std::vector<U> d1(static_cast<std::size_t>(n) + 1, U(7)), d2 = d1;
  if (auto f = exportOf<Trim>(k8 ? "nuqsTrimC_8u" : "nuqsTrimC_16u")) {
    int32_t a = -5, b = -5;
    f(s, n, c, d1.data(), &a);
    nuqmodel::trimC<U>(s, n, c, d2.data(), &b);
    // Comparing whole vectors also catches writes past the kept length, where the fill value 7
    // must survive, up to the extra element at index n.
    if (a != b || d1 != d2) fail("TrimC", a, b);
  }
  if (auto f = exportOf<Repl>(k8 ? "nuqsReplaceC_8u" : "nuqsReplaceC_16u")) {
    f(s, d1.data(), n, c, 'x');
    nuqmodel::replaceC<U>(s, d2.data(), n, c, 'x');
    // There is no scalar result to show, so 0 and 1 are only markers in the message.
    if (d1 != d2) fail("ReplaceC", 0, 1);
  }
  if (auto f = exportOf<Split>(k8 ? "nuqsSplitC_8u_D2L" : "nuqsSplitC_16u_D2L")) {
    constexpr int kPieces = 4;
    // One block holds all pieces, 64 elements each, so a piece that runs over its capacity alters
    // its neighbour and shows up in b1 != b2. The size must stay 64 * kPieces.
    std::vector<U> b1(4 * 64, U(1)), b2 = b1;
    U* p1[kPieces];
    U* p2[kPieces];
    int32_t c1[kPieces], c2[kPieces];
    for (int i = 0; i < kPieces; ++i) {
      p1[i] = b1.data() + 64 * i;
      p2[i] = b2.data() + 64 * i;
      c1[i] = c2[i] = 64;
    }
    // In: the number of destinations; out: the number used. For a piece of 5 elements the model
    // sets its capacity entry to 5; for one of 70 it copies 64, leaves the entry at 64 and reports
    // truncation.
    int32_t n1 = kPieces, n2 = kPieces;
    const NuqStatus st1 = f(s, n, ',', p1, c1, &n1);
    const NuqStatus st2 = nuqmodel::splitC<U>(s, n, ',', p2, c2, &n2);
    if (st1 != st2 || n1 != n2 || b1 != b2 || std::memcmp(c1, c2, sizeof c1) != 0) fail("SplitC", st1, st2);
  }
}

// Resolves every table entry first, then runs the threads, each mixing private calls with shared
// rounds, and reports the collected failures from the main thread after the joins.
TEST(Concurrency, ManyThreadsAgreeWithModel) {
  const uint64_t seed = nuqproof::baseSeed() ^ 0xC0C0ull;
  const auto& table = nuqproof::entries();
  std::vector<void*> libs;
  for (const auto& e : table) {
    // libs runs parallel to table, so a missing export keeps its place as a null pointer, which
    // the threads skip.
    libs.push_back(nuqtest::moduleSymbolOrNull(e.name));
    if (!libs.back() && !nuqproof::kPartialExports) ADD_FAILURE() << "the module does not export " << e.name;
  }
  (void)shared();
  Failures failures;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      nuqproof::RandomChooser ch(nuqproof::mix(seed, static_cast<uint64_t>(t)));
      const int64_t privateCalls = nuqproof::scaled(kPrivateCallsPerThread);
      const int64_t sharedRounds = nuqproof::scaled(kSharedRoundsPerThread);
      // Both kinds of work alternate until the smaller budget is used up. With unscaled budgets, k
      // from 0 to 59 does both and 60 to 399 only private calls.
      for (int64_t k = 0; k < std::max(privateCalls, sharedRounds); ++k) {
        if (k < privateCalls) {
          // Each thread walks the table one entry per call from its own offset, wrapping at the
          // end: thread 2 at k = 3 takes entry 17 modulo the table size.
          const std::size_t i = (static_cast<std::size_t>(t) * 7 + static_cast<std::size_t>(k)) % table.size();
          if (libs[i]) {
            const nuqproof::Call c = nuqproof::build(ch, table[i]);
            const std::string err = nuqproof::compareRuns(c, libs[i]);
            if (!err.empty()) failures.add("thread " + std::to_string(t) + ": " + err + " call: " + c.describe());
          }
        }
        if (k < sharedRounds) {
          if (k % 2) sharedRound<uint8_t>(ch, shared().s8, failures);
          else sharedRound<uint16_t>(ch, shared().s16, failures);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& f : failures.list()) ADD_FAILURE() << f;
}

}  // namespace
