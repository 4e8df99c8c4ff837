#include "support/DiscId.h"

#include <gtest/gtest.h>

namespace {

TEST(DiscId, FollowsTheFreeDbArithmetic)
{
    const struct {
        const char *Name;
        QList<qint64> LengthsMs;
        const char *Expected;
    } cases[] = {
        // No tracks: checksum 0, total 0, n 0.
        {"empty", {}, "00000000"},
        // One track of 1 s: start 2 (digit sum 2), total 1, n 1
        // -> (2 << 24) | (1 << 8) | 1 = 0x02000101.
        {"one short track", {1000}, "02000101"},
        // 180.5 s, 240.999 s, 3 s -> whole seconds 180, 240, 3 (fractions dropped).
        // Starts 2, 182, 422 (end 425); digit sums 2 + (1+8+2) + (4+2+2) = 2 + 11 + 8 = 21.
        // total = 425 - 2 = 423 = 0x1A7; n = 3.
        // (21 << 24) | (0x1A7 << 8) | 3 = 0x15000000 | 0x1A700 | 0x3 = 0x1501A703.
        {"three tracks", {180500, 240999, 3000}, "1501a703"},
        // Twelve tracks of 4999.5 s -> 4999 s each. Starts 2, 5001, 10000, 14999, 19998, 24997,
        // 29996, 34995, 39994, 44993, 49992, 54991; digit sums 2, 6, 1, 32, 36, 31, 35, 30, 34, 29,
        // 33, 28 -> 297; 297 mod 255 = 42 = 0x2A. total = 12 * 4999 = 59988 = 0xEA54; n = 12 = 0xC.
        // (0x2A << 24) | (0xEA54 << 8) | 0xC = 0x2AEA540C.
        {"checksum past 255", QList<qint64>(12, 4999500), "2aea540c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DiscId(c.LengthsMs), QString::fromLatin1(c.Expected));
    }
}

} // namespace
