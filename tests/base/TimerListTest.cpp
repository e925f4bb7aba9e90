#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/CriticalSection.h"
#include "base/RandomNumber.h"
#include "base/TList.h"
#include "base/Timer.h"

namespace {

TEST(Timer, MeasuresAndRestarts) {
    Timer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t first = timer.elapsedMilliseconds();
    EXPECT_GE(first, 20);
    // The first reading restarted the timer: the next one is small, never negative.
    const int64_t second = timer.elapsedMicroseconds();
    EXPECT_GE(second, 0);
    EXPECT_LT(second, first * 1000);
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
    std::atomic<bool> entered{false};
    section.lock();
    section.lock(); // the holder may enter again
    section.unlock();
    std::thread other([&] {
        CriticalSectionGuard guard(section);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered); // still held once
    section.unlock();
    other.join();
    EXPECT_TRUE(entered);
}

} // namespace
