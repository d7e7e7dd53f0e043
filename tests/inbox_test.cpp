// The main-thread inbox and the ad networks' worker: what other threads post runs on the thread
// that drains, in posting order, and only then.
#include "ads/stand_in/ad_worker.hpp"
#include "platform/core/inbox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace gloop {
namespace {

TEST(Inbox, WhatManyThreadsPostRunsAtTheDrainInEachThreadsOrder) {
    Inbox inbox;
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // Touched only by the drained functions, so only by this thread: no lock.
    std::map<int, std::vector<int>> seen;
    const auto main_thread = std::this_thread::get_id();
    bool ran_elsewhere = false;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                inbox.post([&, t, i] {
                    ran_elsewhere = ran_elsewhere || std::this_thread::get_id() != main_thread;
                    seen[t].push_back(i);
                });
            }
        });
    }
    std::size_t ran = 0;
    // Drain while they post: each drain takes what is there and leaves the rest for the next.
    while (ran < kThreads * kEach) {
        ran += inbox.drain();
    }
    for (auto& p : posters) {
        p.join();
    }
    ran += inbox.drain();
    EXPECT_EQ(ran, std::size_t{kThreads * kEach});
    EXPECT_FALSE(ran_elsewhere);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t{kEach}) << "thread " << t;
        for (int i = 0; i < kEach; ++i) {
            ASSERT_EQ(seen[t][static_cast<std::size_t>(i)], i) << "thread " << t;
        }
    }
}

TEST(Inbox, WhatADrainedFunctionPostsWaitsForTheNextDrain) {
    Inbox inbox;
    std::vector<int> order;
    inbox.post([&] {
        order.push_back(1);
        inbox.post([&] { order.push_back(3); });
    });
    inbox.post([&] { order.push_back(2); });
    EXPECT_EQ(inbox.drain(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(inbox.pending(), 1u);
    EXPECT_EQ(inbox.drain(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    inbox.post({}); // an empty function is not queued
    EXPECT_EQ(inbox.drain(), 0u);
}

TEST(AdWorker, PostsIntoTheInboxOnlyAfterTheDelayAndInDueOrder) {
    Inbox inbox;
    std::vector<int> order;
    {
        AdWorker worker(inbox);
        worker.post_after(0.15, [&] { order.push_back(2); });
        worker.post_after(0.05, [&] { order.push_back(1); });
        worker.post_after(3600, [&] { order.push_back(99); }); // dropped with the worker
        const auto begin = std::chrono::steady_clock::now();
        while (inbox.pending() < 2 &&
               std::chrono::steady_clock::now() - begin < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(140));
        // Nothing ran on the worker's thread: the functions wait in the inbox.
        EXPECT_TRUE(order.empty());
    }
    inbox.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace gloop
