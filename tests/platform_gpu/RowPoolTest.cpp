// The row pool hands out every row exactly once, whatever the number of rows and threads, and
// returns only when all are done; one pool serves picture after picture.

#include "platform/gpu/RowPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using platform::gpu::RowPool;

TEST(RowPool, everyRowOnceThenReturns)
{
    for (const int threads : {1, 2, 3, 8}) {
        RowPool pool(threads);
        EXPECT_EQ(pool.threadCount(), threads);
        for (const int rows : {0, 1, 15, 16, 17, 100, 719, 1080}) {
            for (int picture = 0; picture < 20; ++picture) {
                SCOPED_TRACE(testing::Message() << threads << " threads, " << rows << " rows, picture " << picture);
                std::vector<std::atomic<int>> seen(size_t(rows) + 1);
                pool.run(rows, [&](int begin, int end) {
                    EXPECT_LE(0, begin);
                    EXPECT_LT(begin, end);
                    EXPECT_LE(end, rows);
                    for (int y = begin; y < end; ++y)
                        ++seen[size_t(y)];
                });
                for (int y = 0; y < rows; ++y)
                    ASSERT_EQ(seen[size_t(y)].load(), 1) << "row " << y;
            }
        }
    }
}
