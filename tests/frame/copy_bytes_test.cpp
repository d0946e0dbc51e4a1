// Tests of the m1 byte copy kernels, as built into the module under test: exact copies at every small size and
// alignment, around the kernel switch points and the paged read-ahead
// minimum, large copies at awkward block offsets, a destination equal to
// the source, no reads outside the source, and a clear MMX state after
// every kernel.
#include "frame/copy_bytes_m1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

using namespace nuq::kern;

using Kernel = void* (*)(const void*, void*, std::size_t);

void* viaCopyBytes(const void* src, void* dst, std::size_t bytes) {
    copyBytes(src, dst, bytes);
    return dst;
}

struct NamedKernel {
    const char* name;
    Kernel fn;
};

void PrintTo(const NamedKernel& k, std::ostream* os) { *os << k.name; }

const NamedKernel kKernels[] = {
    {"Cached", copyBytesCached},
    {"Streamed", copyBytesStreamed},
    {"Paged", copyBytesPaged},
    {"CopyBytes", viaCopyBytes},
};

// Destinations get this many fill bytes before and after them; a multiple
// of 16, so the destination offset mod 16 is the one the case names.
constexpr std::size_t kFillBytes = 64;
constexpr std::uint8_t kFill = 0xE5;
// Blocks are aligned to the read-ahead block, so a source offset names the
// source's position within a 4096-byte block.
constexpr std::align_val_t kBlockAlign{kPageBlock};
constexpr std::size_t kPoolBytes = std::size_t{1} << 17;
constexpr std::uint32_t kSeed = 1234;

// Source contents: seeded random bytes, never equal to the fill byte, so
// a byte left uncopied always shows.
const std::vector<std::uint8_t>& pool() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::mt19937 rng(kSeed);
        std::vector<std::uint8_t> v(kPoolBytes);
        for (auto& b : v) {
            b = static_cast<std::uint8_t>(rng());
            if (b == kFill) b = static_cast<std::uint8_t>(~kFill);
        }
        return v;
    }();
    return bytes;
}

// A heap block of exactly the requested size (so a memory checker sees any
// read past its end), aligned to kBlockAlign.
class AlignedBytes {
public:
    explicit AlignedBytes(std::size_t n)
        : p_(static_cast<std::uint8_t*>(::operator new[](n, kBlockAlign))), n_(n) {}
    ~AlignedBytes() { ::operator delete[](p_, kBlockAlign); }
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;

    std::uint8_t* data() { return p_; }
    std::size_t size() const { return n_; }

private:
    std::uint8_t* p_;
    std::size_t n_;
};

std::string describe(const NamedKernel& k, std::size_t bytes, const void* src, std::size_t dstOffset) {
    return std::string(k.name) + " bytes=" + std::to_string(bytes) +
           " src mod 4096=" + std::to_string(reinterpret_cast<std::uintptr_t>(src) % kPageBlock) +
           " dst offset=" + std::to_string(dstOffset) + " seed=" + std::to_string(kSeed);
}

// Copies `bytes` from src into a fresh destination at dstOffset past a
// 4096-aligned block plus kFillBytes, then compares the whole destination
// block (fill bytes on both sides included) and the source with what they
// must hold.
::testing::AssertionResult copiesExactly(const NamedKernel& k, const std::uint8_t* src, std::size_t bytes,
                                         std::size_t dstOffset) {
    const std::vector<std::uint8_t> before(src, src + bytes);
    const std::size_t lead = kFillBytes + dstOffset;
    AlignedBytes dst(lead + bytes + kFillBytes);
    std::fill(dst.data(), dst.data() + dst.size(), kFill);

    std::uint8_t* d = dst.data() + lead;
    void* result = k.fn(src, d, bytes);

    std::vector<std::uint8_t> want(dst.size(), kFill);
    std::copy(before.begin(), before.end(), want.begin() + static_cast<std::ptrdiff_t>(lead));
    if (result != d) return ::testing::AssertionFailure() << describe(k, bytes, src, dstOffset) << ": wrong result";
    auto bad = std::mismatch(want.begin(), want.end(), dst.data()).first;
    if (bad != want.end()) {
        const std::ptrdiff_t at = (bad - want.begin()) - static_cast<std::ptrdiff_t>(lead);
        return ::testing::AssertionFailure() << describe(k, bytes, src, dstOffset) << ": destination byte " << at
                                             << " (negative: before the range) wrong";
    }
    if (!std::equal(before.begin(), before.end(), src))
        return ::testing::AssertionFailure() << describe(k, bytes, src, dstOffset) << ": source changed";
    return ::testing::AssertionSuccess();
}

// Source block of exactly srcOffset + bytes, so the range ends at its end.
::testing::AssertionResult copiesExactly(const NamedKernel& k, std::size_t bytes, std::size_t srcOffset,
                                         std::size_t dstOffset) {
    AlignedBytes src(srcOffset + bytes);
    std::copy(pool().begin(), pool().begin() + static_cast<std::ptrdiff_t>(src.size()), src.data());
    return copiesExactly(k, src.data() + srcOffset, bytes, dstOffset);
}

class CopyKernelTest : public ::testing::TestWithParam<NamedKernel> {};

constexpr std::size_t kMaxSmallBytes = 300;
constexpr std::size_t kAlignments = 16;

TEST_P(CopyKernelTest, SmallCopiesAtEveryAlignment) {
    for (std::size_t bytes = 1; bytes <= kMaxSmallBytes; ++bytes)
        for (std::size_t srcOffset = 0; srcOffset < kAlignments; ++srcOffset)
            for (std::size_t dstOffset = 0; dstOffset < kAlignments; ++dstOffset)
                ASSERT_TRUE(copiesExactly(GetParam(), bytes, srcOffset, dstOffset));
}

struct Layout {
    std::size_t bytes;
    std::size_t srcOffset;  // within a 4096-byte block
    std::size_t dstOffset;  // past a 64-byte boundary
};

// Head bytes that copyBytesPaged copies singly for a destination at offset o.
constexpr std::size_t pagedHead(std::size_t o) { return (8 - o % 8) % 8; }

const Layout kLargeLayouts[] = {
    // One below and at each kernel switch point.
    {kStreamedFromBytes - 1, 0, 0},
    {kStreamedFromBytes - 1, 7, 3},
    {kStreamedFromBytes, 0, 0},
    {kStreamedFromBytes, 7, 3},
    {kStreamedFromBytes, 4, 8},
    {kPagedFromBytes - 1, 0, 0},
    {kPagedFromBytes - 1, 9, 5},
    {kPagedFromBytes, 0, 0},
    {kPagedFromBytes, 9, 5},
    {kPagedFromBytes, 4095, 1},
    // One byte less than and exactly the read-ahead minimum left after the
    // destination's 8-byte alignment.
    {kPagedMinRemaining - 1, 0, 0},
    {kPagedMinRemaining, 0, 0},
    {pagedHead(3) + kPagedMinRemaining - 1, 0, 3},
    {pagedHead(3) + kPagedMinRemaining, 0, 3},
    {pagedHead(3) + kPagedMinRemaining - 1, 4093, 3},
    {pagedHead(3) + kPagedMinRemaining, 4093, 3},
    {pagedHead(7) + kPagedMinRemaining - 1, 8, 7},
    {pagedHead(7) + kPagedMinRemaining, 8, 7},
    {pagedHead(12) + kPagedMinRemaining, 2047, 12},
    // Whole blocks only, and one byte past them.
    {pagedHead(0) + kPagedMinRemaining + kPageBlock, 0, 0},
    {pagedHead(0) + kPagedMinRemaining + kPageBlock + 1, 8, 0},
};

TEST_P(CopyKernelTest, LargeCopies) {
    for (const Layout& c : kLargeLayouts) ASSERT_TRUE(copiesExactly(GetParam(), c.bytes, c.srcOffset, c.dstOffset));

    // About 100 KB at the source offsets within a block that steer the
    // paged head differently: aligned, odd, 8 past, one before the end.
    const std::size_t bytes[] = {100000, 25 * kPageBlock + 5};
    const std::size_t srcOffsets[] = {0, 7, 8, kPageBlock - 1};
    const std::size_t dstOffsets[] = {0, 1, 4, 8, 13};
    for (std::size_t n : bytes)
        for (std::size_t so : srcOffsets)
            for (std::size_t dso : dstOffsets) ASSERT_TRUE(copiesExactly(GetParam(), n, so, dso));
}

TEST_P(CopyKernelTest, SameRangeLeavesBufferUnchanged) {
    const std::size_t bytes[] = {1,    15,   63,    64,    65,    200,   kStreamedFromBytes - 1, kStreamedFromBytes,
                                 kPagedFromBytes, kPagedMinRemaining + 7, 100000};
    const std::size_t offsets[] = {0, 3, 4, 8, 12};
    for (std::size_t n : bytes)
        for (std::size_t o : offsets) {
            AlignedBytes buf(o + n);
            std::copy(pool().begin(), pool().begin() + static_cast<std::ptrdiff_t>(buf.size()), buf.data());
            (void)GetParam().fn(buf.data() + o, buf.data() + o, n);
            ASSERT_TRUE(std::equal(buf.data(), buf.data() + buf.size(), pool().begin()))
                << GetParam().name << " bytes=" << n << " offset=" << o;
        }
}

#if defined(__i386__) || defined(__x86_64__)
// The x87 tag word: 0xFFFF when every register is empty, which is the
// state emms leaves; after an MMX instruction without emms it is 0.
std::uint16_t x87TagWord() {
    struct {
        std::uint16_t control, pad0, status, pad1, tag, pad2;
        std::uint32_t rest[4];
    } env{};
    // fnstenv also masks all exceptions; fldenv puts the environment back.
    asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(env));
    return env.tag;
}

// An x87 computation; with the registers still claimed by MMX code the
// load overflows the stack and the product comes out as NaN.
long double x87Product() {
    volatile long double a = 1.5L;
    volatile long double b = 3.25L;
    return a * b;
}

TEST(X87Probe, SeesMmxStateLeftBehind) {
    asm volatile("pxor %%mm0, %%mm0" ::: "mm0");
    const std::uint16_t tag = x87TagWord();
    asm volatile("emms");
    EXPECT_NE(tag, 0xFFFF);
    EXPECT_EQ(x87TagWord(), 0xFFFF);
}

TEST_P(CopyKernelTest, LeavesX87Usable) {
    // The tail alone, the alignment paths, and each bigger kernel.
    const std::size_t bytes[] = {1, 8, 16, 64, 100, kStreamedFromBytes + 3, kPagedFromBytes, kPagedMinRemaining + 9};
    for (std::size_t n : bytes) {
        AlignedBytes src(n + 4);
        AlignedBytes dst(n + 4);
        std::copy(pool().begin(), pool().begin() + static_cast<std::ptrdiff_t>(src.size()), src.data());
        (void)GetParam().fn(src.data() + 4, dst.data() + 1, n);
        EXPECT_EQ(x87TagWord(), 0xFFFF) << GetParam().name << " bytes=" << n;
        EXPECT_EQ(x87Product(), 4.875L) << GetParam().name << " bytes=" << n;
    }
}
#endif

#if defined(__linux__)
// Readable pages with an inaccessible page on each side.
class GuardedRegion {
public:
    explicit GuardedRegion(std::size_t bytes) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        size_ = (bytes + page_ - 1) / page_ * page_;
        void* p = mmap(nullptr, size_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
        if (base_ != nullptr) {
            mprotect(base_, page_, PROT_NONE);
            mprotect(base_ + page_ + size_, page_, PROT_NONE);
        }
    }
    ~GuardedRegion() {
        if (base_ != nullptr) munmap(base_, size_ + 2 * page_);
    }
    GuardedRegion(const GuardedRegion&) = delete;
    GuardedRegion& operator=(const GuardedRegion&) = delete;

    bool ok() const { return base_ != nullptr; }
    std::uint8_t* begin() { return base_ + page_; }
    std::uint8_t* end() { return base_ + page_ + size_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t page_ = 0;
    std::size_t size_ = 0;
};

constexpr std::size_t kGuardedBytes = 8 * kPageBlock;

TEST_P(CopyKernelTest, ReadsNothingOutsideTheSource) {
    GuardedRegion region(kGuardedBytes);
    ASSERT_TRUE(region.ok());
    std::copy(pool().begin(), pool().begin() + static_cast<std::ptrdiff_t>(region.size()), region.begin());
    const std::size_t bytes[] = {1,    7,    15,    16,    63,    64,    65, 300, kStreamedFromBytes - 1,
                                 kStreamedFromBytes, kPagedFromBytes, kPagedMinRemaining + 7, kGuardedBytes};
    for (std::size_t n : bytes) {
        ASSERT_TRUE(copiesExactly(GetParam(), region.end() - n, n, 5));  // ends at the guard page
        ASSERT_TRUE(copiesExactly(GetParam(), region.begin(), n, 5));    // starts after the guard page
    }
}

TEST(PrefetchPageTest, ReadsNothingOutsideTheRange) {
    GuardedRegion region(kGuardedBytes);
    ASSERT_TRUE(region.ok());
    const std::size_t bytes[] = {1, 31, 32, 33, kPageBlock - 1, kPageBlock, kPageBlock + 1, 2 * kPageBlock + 1,
                                 kGuardedBytes};
    for (std::size_t n : bytes) {
        prefetchPage(region.end() - n, n);
        prefetchPage(region.begin(), n);
    }
    prefetchPage(region.end(), 0);
    SUCCEED();
}
#endif

// Exact-size heap blocks: a memory checker reports any read past the end.
TEST(PrefetchPageTest, LeavesTheRangeUnchanged) {
    const std::size_t bytes[] = {1, 33, kPageBlock - 1, kPageBlock, kPageBlock + 1, 3 * kPageBlock + 17};
    for (std::size_t n : bytes) {
        AlignedBytes block(n);
        std::copy(pool().begin(), pool().begin() + static_cast<std::ptrdiff_t>(n), block.data());
        prefetchPage(block.data(), n);
        EXPECT_TRUE(std::equal(block.data(), block.data() + n, pool().begin())) << "bytes=" << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, CopyKernelTest, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<NamedKernel>& info) { return std::string(info.param.name); });

}  // namespace
