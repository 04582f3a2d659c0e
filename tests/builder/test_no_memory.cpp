// The builder's no_memory promise: every allocation on the building thread is made to fail in
// turn, and build() must answer ok or no_memory each time, never throw. The render pool's
// finish() without work to wait for is not a failure.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "font/builder/builder.hpp"
#include "font/builder/render_pool.hpp"
#include "tests/builder/builder_fixture.hpp"

namespace
{

// Allocations the current thread may still make through operator new; -1: no limit. Only the
// thread that arms it is affected, so the render workers allocate as usual.
thread_local long allocations_left = -1;

}  // namespace

// Replaces the program's operator new and delete, every form the code here uses, so that they
// pair up with each other also where a sanitizer supplies its own. The compiler, seeing free()
// on what operator new returned once these are inlined, would warn of a mismatch that is the
// whole point here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (allocations_left == 0) throw std::bad_alloc();
    if (allocations_left > 0) allocations_left--;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qov
{
namespace testing_builder
{
namespace
{

const long no_limit = 1L << 40;

// Builds with at most `allowed` allocations on this thread; *used: how many it made.
atlas::status build_allowing(const atlas::build_options& o, long allowed, long* used)
{
    atlas::atlas a;
    atlas::build_report r;
    allocations_left = allowed;
    atlas::status s = atlas::status::bad_argument;
    try {
        s = atlas::build(o, &a, &r);
    } catch (const std::exception& e) {
        allocations_left = -1;
        ADD_FAILURE() << "build threw " << e.what() << " with " << allowed << " allocations";
        return s;
    }
    *used = allowed - allocations_left;
    allocations_left = -1;
    return s;
}

struct face_case
{
    const char* name;
    std::string path;
};

TEST(BuilderNoMemory, EveryFailedAllocationOfAKernedBuildIsNoMemory)
{
    const std::string kern_only = kern_table_only_font();
    // GPOS kerning measured by shaping, and the kern table's pair lists.
    const face_case cases[] = {{"gpos", sans()}, {"kern table", kern_only}};
    for (const face_case& c : cases) {
        SCOPED_TRACE(c.name);
        atlas::build_options o;
        o.faces[0].path = c.path.c_str();
        o.size = qov::atlas::size_from_pixels(12);
        o.threads = 1;
        for (uint32_t cp : {0x20u, 0x41u, 0x54u, 0x56u, 0x6Fu, 0x79u})
            ASSERT_EQ(o.codepoints.append(cp), qovarray_success);
        long total = 0;
        ASSERT_EQ(build_allowing(o, no_limit, &total), atlas::status::ok);
        o.kerning = false;
        long unkerned = 0;
        ASSERT_EQ(build_allowing(o, no_limit, &unkerned), atlas::status::ok);
        o.kerning = true;
        ASSERT_GT(total, unkerned) << "the kerning step allocates nothing here";
        long failures = 0;
        for (long allowed = 0; allowed < total; allowed++) {
            long used = 0;
            const atlas::status s = build_allowing(o, allowed, &used);
            if (s == atlas::status::no_memory) failures++;
            else EXPECT_EQ(s, atlas::status::ok) << allowed << " allocations allowed";
        }
        EXPECT_GT(failures, 0);
    }
    std::remove(kern_only.c_str());
}

TEST(BuilderNoMemory, RenderPoolFinishWithoutWorkIsOk)
{
    atlas::render_pool never_started;
    EXPECT_EQ(never_started.finish(), atlas::status::ok);

    atlas::build_options o;
    o.faces[0].path = sans().c_str();
    o.size = qov::atlas::size_from_pixels(10);
    o.threads = 2;
    atlas::glyph_task tasks[3];
    tasks[0].notdef = true;
    tasks[1].codepoint = 'A';
    tasks[2].codepoint = 'g';
    atlas::glyph_image images[3];
    atlas::render_pool pool;
    ASSERT_EQ(pool.start(o, tasks, 3, images), atlas::status::ok);
    EXPECT_EQ(pool.finish(), atlas::status::ok);
    EXPECT_GT(images[1].width, 0);
    EXPECT_EQ(pool.finish(), atlas::status::ok) << "a second finish has nothing to wait for";
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
