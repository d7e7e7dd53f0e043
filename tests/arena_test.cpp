// The arena a scene's objects live in: it stays while anything made in it does, whoever made it.
#include "platform/core/arena.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace gloop {
namespace {

struct Noted {
    std::string text; // longer than a short string: the heap behind it is freed with it
    int* gone;
    ~Noted() { ++*gone; }
};

using NotedPtr = std::unique_ptr<Noted, ArenaDelete<Noted>>;

// The sanitizer build is the judge here: a thing read after its arena went, or an arena that
// never goes, fails the run.
TEST(ArenaTest, ThingsOutliveTheFillersHoldAndTheLastOfThemFreesTheArena) {
    int gone = 0;
    Arena::Hold hold = Arena::make(64); // smaller than what goes in: the arena grows
    Arena* arena = hold.get();
    const auto make = [&](char last) {
        Noted* made = arena->place(sizeof(Noted), alignof(Noted), [&](void* at) {
            return new (at) Noted{std::string(40, '.') + last, &gone};
        });
        return NotedPtr(made, {arena});
    };
    NotedPtr a = make('a');
    NotedPtr b = make('b');
    hold.reset(); // the next scene's load lets go; an object kept across loads still holds it
    EXPECT_EQ(a->text.back(), 'a');
    a.reset();
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(b->text.back(), 'b');
    b.reset();
    EXPECT_EQ(gone, 2);

    // A thing whose making throws holds nothing: the arena still goes with its filler's hold.
    hold = Arena::make(64);
    EXPECT_THROW(hold.get()->place(8, 8, [](void*) -> int* { throw std::runtime_error("no"); }),
                 std::runtime_error);
    hold = Arena::make(64); // replacing a hold lets go of the arena it held
    hold.reset();
}

} // namespace
} // namespace gloop
