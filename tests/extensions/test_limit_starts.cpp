/*
 * Checks LIMITSTARTSCLASS, which lets one start run at a time. checkIn returns a Ticket whose
 * result says whether the start was admitted. The admitted ticket keeps the record until it is
 * destroyed, whether normally or during exception unwinding. Its setWindow names the window that a
 * refused later start brings back from minimised, whether the refusal comes before or after the
 * window is set. A refused request has its byte set to 0. CHECKIN and CHECKOUT do the same through
 * a flag the caller keeps, and only the admitted start's flag clears the record.
 */
#include <gtest/gtest.h>

#include "extensions/LimitStarts.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QWidget>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>
#include "tests/support/WaitFor.h"

namespace {

using SSTF::LIMITSTARTSCLASS;

TEST(LimitStarts, ASecondStartBringsTheRunningWindowToTheFront)
{
    LIMITSTARTSCLASS limit;
    uint8_t request = 1;
    // An admitted check-in leaves request at 1.
    LIMITSTARTSCLASS::Ticket first = limit.checkIn(request);
    ASSERT_EQ(first.result(), LIMITSTARTSCLASS::CheckedIn);
    EXPECT_EQ(request, 1);
    QWidget window;
    window.show();
    window.showMinimized();
    WAIT_TRUE(window.isMinimized());
    first.setWindow(&window);

    // Another thread's start is refused, and this thread's window comes back.
    LIMITSTARTSCLASS::Result second = LIMITSTARTSCLASS::NotLimited;
    uint8_t secondRequest = 1;
    // The second start runs on its own thread, and join ends it before second and secondRequest
    // are read.
    std::thread([&] { second = limit.checkIn(secondRequest).result(); }).join();
    EXPECT_EQ(second, LIMITSTARTSCLASS::Refused);
    EXPECT_EQ(secondRequest, 0);
    WAIT_TRUE(!window.isMinimized());

    // A select request is never limited and records nothing.
    uint8_t select = 4;
    bool allowed = true;
    // Request 4 passes through: allowed is set to false, so the CHECKOUT below clears nothing and
    // the first ticket still counts as running.
    EXPECT_EQ(limit.CHECKIN(allowed, select), LIMITSTARTSCLASS::NotLimited);
    EXPECT_FALSE(allowed);
    EXPECT_FALSE(limit.CHECKOUT(allowed));
    EXPECT_TRUE(limit.running());
}

// A maximised window minimised comes back maximised; a normal one comes back normal.
TEST(LimitStarts, TheWindowComesBackInTheStateItHad)
{
    // Each pass has its own limit and its own window.
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised);
        LIMITSTARTSCLASS limit;
        uint8_t request = 1;
        LIMITSTARTSCLASS::Ticket running = limit.checkIn(request);
        ASSERT_EQ(running.result(), LIMITSTARTSCLASS::CheckedIn);
        QWidget window;
        if (maximised)
            window.showMaximized();
        else
            window.show();
        window.showMinimized();
        WAIT_TRUE(window.isMinimized());
        running.setWindow(&window);
        uint8_t other = 1;
        std::thread([&] { EXPECT_EQ(limit.checkIn(other).result(), LIMITSTARTSCLASS::Refused); }).join();
        WAIT_TRUE(!window.isMinimized());
        EXPECT_EQ(window.isMaximized(), maximised);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST(LimitStarts, ItCanStartAgainAfterClosingOrFailing)
{
    LIMITSTARTSCLASS limit;
    uint8_t request = 1;
    { LIMITSTARTSCLASS::Ticket t = limit.checkIn(request); }
    EXPECT_FALSE(limit.running());
    try {
        LIMITSTARTSCLASS::Ticket t = limit.checkIn(request);
        ASSERT_EQ(t.result(), LIMITSTARTSCLASS::CheckedIn);
        // Unwinding from the throw destroys t as well, which also clears the record.
        throw std::runtime_error("the window failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(limit.running());

    // A start refused before the running window exists raises it once it does.
    LIMITSTARTSCLASS::Ticket running = limit.checkIn(request);
    ASSERT_EQ(running.result(), LIMITSTARTSCLASS::CheckedIn);
    uint8_t other = 1;
    std::thread([&] { EXPECT_EQ(limit.checkIn(other).result(), LIMITSTARTSCLASS::Refused); }).join();
    QWidget window;
    window.showMinimized();
    WAIT_TRUE(window.isMinimized());
    running.setWindow(&window);
    WAIT_TRUE(!window.isMinimized());
}

TEST(LimitStarts, OfThreadsCheckingInTogetherExactlyOneRuns)
{
    LIMITSTARTSCLASS limit;
    std::atomic<int> admitted{0};
    // char is used rather than bool because vector<bool> packs its elements into bits, so threads
    // writing their own elements could share a byte.
    std::vector<char> allowed(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            bool mine = false;
            uint8_t request = 1;
            // All eight threads check in at once, and exactly one gets CheckedIn.
            if (limit.CHECKIN(mine, request) == LIMITSTARTSCLASS::CheckedIn)
                ++admitted;
            allowed[size_t(i)] = mine;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(admitted.load(), 1);
    EXPECT_TRUE(limit.running());
    // Only the admitted start's check-out clears the record.
    for (size_t i = 0; i < allowed.size(); ++i) {
        bool a = allowed[i] != 0;
        // CHECKOUT returns true only for the admitted flag, and after that call nothing is
        // running.
        EXPECT_EQ(limit.CHECKOUT(a), allowed[i] != 0);
    }
    EXPECT_FALSE(limit.running());
}

} // namespace
