#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/CriticalSection.h"
#include "base/RandomNumber.h"
#include "base/TList.h"
#include "base/Timer.h"

namespace {

// Each reading spans the time since the one before; the steady clock read
// around the timer's own readings bounds it from both sides.
TEST(Timer, MeasuresTheTimeSinceTheLastReading) {
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::duration span) {
        return std::chrono::duration_cast<std::chrono::microseconds>(span).count();
    };
    const auto beforeStart = Clock::now();
    Timer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto beforeFirst = Clock::now();
    const int64_t first = timer.elapsedMilliseconds();
    const auto afterFirst = Clock::now();
    EXPECT_GE(first, 20);
    EXPECT_LE(first, micros(afterFirst - beforeStart) / 1000);

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int64_t second = timer.elapsedMicroseconds();
    const auto afterSecond = Clock::now();
    // Started again at the first reading: the 20 ms before it are not counted.
    EXPECT_GE(second, 5000);
    EXPECT_LE(second, micros(afterSecond - beforeFirst));
}

TEST(TList, WalksNewestFirstAndUnlinks) {
    TList list;
    EXPECT_EQ(list.next(nullptr), nullptr);

    TimedEvent a, b, c;
    list.add(&a);
    list.add(&b);
    list.add(&c);
    EXPECT_EQ(list.next(nullptr), &c);
    EXPECT_EQ(list.next(&c), &b);
    EXPECT_EQ(list.next(&b), &a);
    EXPECT_EQ(list.next(&a), nullptr);

    list.remove(&b); // from the middle
    EXPECT_EQ(list.next(&c), &a);
    EXPECT_EQ(a.prev, &c);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.prev, nullptr);

    list.remove(&c); // the first
    EXPECT_EQ(list.next(nullptr), &a);
    EXPECT_EQ(a.prev, nullptr);

    list.remove(&a); // the only one
    EXPECT_EQ(list.next(nullptr), nullptr);
}

TEST(TList, TakeDueHandsOutEventsThatFellDueNewestFirst) {
    TList list;
    TimedEvent early{1.0f}, late{5.0f}, alsoEarly{2.0f};
    list.add(&early);
    list.add(&late);
    list.add(&alsoEarly);
    EXPECT_EQ(list.takeDue(1.0f), nullptr); // due strictly after its time
    EXPECT_EQ(list.takeDue(3.0f), &alsoEarly);
    EXPECT_EQ(list.takeDue(3.0f), &early);
    EXPECT_EQ(list.takeDue(3.0f), nullptr);
    EXPECT_EQ(list.next(nullptr), &late);
    EXPECT_EQ(late.prev, nullptr);
}

TEST(TList, DestructorUnlinksWithoutDeleting) {
    TimedEvent a, b;
    {
        TList list;
        list.add(&a);
        list.add(&b);
    }
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(a.prev, nullptr);
    EXPECT_EQ(b.next, nullptr);
}

TEST(RandomNumber, StaysBelowTheBound) {
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(randomNumber(1), 0);
        const int value = randomNumber(8999) + 1000;
        EXPECT_GE(value, 1000);
        EXPECT_LE(value, 9998);
    }
    EXPECT_EQ(randomNumber(0), 0);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
    CriticalSection section;
    section.lock();
    section.lock(); // the holder may enter again
    section.unlock();
    section.unlock();

    // Two threads adding to a plain counter under the lock lose no update.
    constexpr int rounds = 100000;
    long counter = 0;
    auto add = [&] {
        for (int i = 0; i < rounds; ++i) {
            CriticalSectionGuard guard(section);
            CriticalSectionGuard again(section);
            counter = counter + 1;
        }
    };
    std::thread other(add);
    add();
    other.join();
    EXPECT_EQ(counter, 2L * rounds);
}

} // namespace
