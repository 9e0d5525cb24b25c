/*
 * Tests ST::CRITICALSECTION's SET_HID and GET_HID: texts kept to the size their type declares,
 * numbers and decimals read back as stored, and locking accessors that wait while another thread
 * holds the section.
 */
#include <gtest/gtest.h>

#include "extensions/CriticalSection.h"

#include <QTest>
#include <QWidget>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Forty characters, longer than any 30-place text below.
const QString kForty = QStringLiteral("0123456789012345678901234567890123456789");

TEST(CriticalSection, TextsAreStoredWithTheirDeclaredSize)
{
    ST::CRITICALSECTION sync;
    ST::STRING<30> fixed;
    ST::CSTRING<30> terminated;
    ST::PSTRING<30> counted;
    sync.SET_HID(fixed, kForty);
    sync.SET_HID(terminated, kForty);
    sync.SET_HID(counted, kForty);
    // The plain STRING keeps all 30; the terminated one keeps 29.
    EXPECT_EQ(sync.GET_HID(fixed), kForty.left(30));
    EXPECT_EQ(sync.GET_HID(terminated), kForty.left(29));
    EXPECT_EQ(sync.GET_HID(counted), kForty.left(29)) << "the length byte takes one place";
    ST::PSTRING<300> longCounted;
    sync.SET_HID(longCounted, kForty.repeated(8));
    EXPECT_EQ(sync.GET_HID(longCounted).size(), 255) << "a length byte counts at most 255";

    sync.SET_HID(fixed, QStringLiteral("abc"));
    // A short text in a fixed STRING comes back padded with spaces to 30; the terminated one is
    // not padded.
    EXPECT_EQ(sync.GET_HID(fixed), QStringLiteral("abc").leftJustified(30, QLatin1Char(' ')));
    sync.SET_HID(terminated, QStringLiteral("abc"));
    EXPECT_EQ(sync.GET_HID(terminated), QStringLiteral("abc"));
}

TEST(CriticalSection, NumbersAndDecimalsComeBackAsStored)
{
    ST::CRITICALSECTION sync;
    int32_t number = 0;
    uint8_t flag = 0;
    double real = 0;
    sync.SET_HID(number, -42);
    sync.SET_HID(flag, 255);
    sync.SET_HID(real, 0.1);
    EXPECT_EQ(sync.GET_HID(number), -42);
    EXPECT_EQ(sync.GET_HID(flag), 255);
    EXPECT_EQ(sync.GET_HID(real), 0.1);

    vrt::Decimal amount = *vrt::Decimal::parse(std::string_view("0.00"));
    // The decimal keeps the scale 2 it was parsed with, so 1234.565 is stored as 1234.57.
    sync.SET_HID(amount, 1234.565);
    EXPECT_EQ(amount.scale(), 2);
    EXPECT_EQ(sync.GET_HID(amount), amount.toDouble());
    EXPECT_NEAR(sync.GET_HID(amount), 1234.57, 1e-9);
}

// A held section makes a locking accessor wait until RELEASE; a caller that holds it
// itself passes lock = false and is never held up.
TEST(CriticalSection, LockedAccessorsWaitForTheHolder)
{
    ST::CRITICALSECTION sync;
    int value = 1;
    std::promise<void> held, release;
    // The holder enters the section, signals held, and keeps it until release is set.
    std::thread holder([&] {
        sync.WAIT();
        held.set_value();
        release.get_future().wait();
        sync.SET_HID(value, 2, false);
        sync.RELEASE();
    });
    held.get_future().wait();
    // lock = false does not wait, so this reads 1 while the holder has the section.
    EXPECT_EQ(sync.GET_HID(value, false), 1);
    auto reader = std::async(std::launch::async, [&] { return sync.GET_HID(value); });
    // The locking reader is still waiting at once.
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(reader.get(), 2); // read only after the holder's write and RELEASE
    holder.join();

    // The section can be entered again on the thread that holds it.
    sync.WAIT();
    sync.SET_HID(value, 3);
    sync.RELEASE();
    EXPECT_EQ(sync.GET_HID(value), 3);
}

} // namespace
