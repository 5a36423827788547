// The parts of a job on several threads, as one job or as a pool's stream of jobs: every part runs
// once, on a thread whose number is its own; the parts of a job run at once while the owner does
// other work; a part that throws ends its job and its exception reaches the owner; and where the
// system gives no thread, the owner runs every part itself.
#include "platform/thread_pool.h"
#include "tests/harness/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::PoolJob;
using platform::run_parts;
using platform::ThreadPool;

// What each part of a job saw of the thread that ran it.
struct PartRecord {
    std::atomic<int> runs{0};
    int thread = -1;
    std::thread::id runner;
};

// A part that records what it saw of its thread.
platform::JobPart recording(PartRecord* records) {
    return [records](std::size_t part, int thread) {
        PartRecord& record = records[part];
        record.runs.fetch_add(1);
        record.thread = thread;
        record.runner = std::this_thread::get_id();
    };
}

// Every part ran once; each thread number stands for one thread, 0 for the owner.
void expect_each_part_once_on_its_threads_number(int threads, const PartRecord* records,
                                                 std::size_t parts) {
    std::map<int, std::thread::id> runner_of;
    for (std::size_t part = 0; part < parts; ++part) {
        const PartRecord& record = records[part];
        EXPECT_EQ(record.runs.load(), 1) << "part " << part;
        EXPECT_GE(record.thread, 0) << "part " << part;
        EXPECT_LT(record.thread, std::max(threads, 1)) << "part " << part;
        const auto [known, added] = runner_of.emplace(record.thread, record.runner);
        EXPECT_EQ(known->second, record.runner) << "thread " << record.thread << " is two";
    }
    std::set<std::thread::id> runners;
    for (const auto& [thread, runner] : runner_of)
        EXPECT_TRUE(runners.insert(runner).second) << "two numbers for one thread";
    if (runner_of.contains(0)) {
        EXPECT_EQ(runner_of[0], std::this_thread::get_id()) << "0 is not the owner";
    }
}

} // namespace

TEST(ThreadPool, RunsEveryPartOnceOnTheThreadOfItsNumber) {
    struct Case {
        int threads;
        std::size_t parts;
    };
    const Case cases[] = {
        {1, 0}, {1, 7}, {0, 3}, {4, 0}, {4, 1}, {4, 3}, {4, 1000}, {16, 64}, {3, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.parts << " parts");
        {
            SCOPED_TRACE("one job");
            const auto records = std::make_unique<PartRecord[]>(c.parts);
            run_parts(c.threads, c.parts, recording(records.get()));
            expect_each_part_once_on_its_threads_number(c.threads, records.get(), c.parts);
        }
        // A pool serves job after job, and several at once.
        ThreadPool pool(c.threads);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message() << "jobs of a pool, round " << round);
            const auto first = std::make_unique<PartRecord[]>(c.parts);
            const auto second = std::make_unique<PartRecord[]>(c.parts);
            PoolJob first_job(pool, c.parts, recording(first.get()));
            PoolJob second_job(pool, c.parts, recording(second.get()));
            second_job.wait();
            first_job.wait();
            expect_each_part_once_on_its_threads_number(c.threads, first.get(), c.parts);
            expect_each_part_once_on_its_threads_number(c.threads, second.get(), c.parts);
        }
    }
}

TEST(ThreadPool, AJobsPartsRunAtOnceWhileTheOwnerDoesOtherWork) {
    // Each part waits until all have begun, which they can only do on threads of their own: the
    // owner waits for that too before it waits for the job.
    constexpr int parts = 3;
    ThreadPool pool(parts + 1);
    std::latch all_begun(parts + 1);
    std::vector<int> threads(parts, 0);
    PoolJob job(pool, parts, [&](std::size_t part, int thread) {
        threads[part] = thread;
        all_begun.arrive_and_wait();
    });
    all_begun.arrive_and_wait();
    job.wait();
    EXPECT_EQ(std::set<int>(threads.begin(), threads.end()), (std::set<int>{1, 2, 3}));
}

TEST(ThreadPool, APartThatThrowsEndsItsJobAndTheOwnerGetsItsException) {
    // On the owner alone the parts run in their order: none begins after the one that threw.
    std::vector<int> ran;
    try {
        run_parts(1, 10, [&](std::size_t part, int) {
            ran.push_back(static_cast<int>(part));
            if (part >= 3)
                throw std::runtime_error("part " + std::to_string(part));
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "part 3");
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));

    // On many threads every part throws, and one exception of them comes out.
    EXPECT_THROW(run_parts(8, 1000, [](std::size_t, int) { throw std::bad_alloc(); }),
                 std::bad_alloc);

    // A pool's job that failed leaves the pool serving the next.
    ThreadPool pool(8);
    {
        PoolJob failing(pool, 1000, [](std::size_t, int) { throw std::bad_alloc(); });
        EXPECT_THROW(failing.wait(), std::bad_alloc);
    }
    const auto records = std::make_unique<PartRecord[]>(100);
    PoolJob next(pool, 100, recording(records.get()));
    next.wait();
    expect_each_part_once_on_its_threads_number(8, records.get(), 100);
}

TEST(ThreadPool, AJobEndedBeforeItsOwnerWaitsBeginsNoMoreParts) {
    ThreadPool alone(1);
    int ran = 0;
    {
        const PoolJob job(alone, 5, [&](std::size_t, int) { ++ran; });
    }
    EXPECT_EQ(ran, 0);

    // With threads, the parts under way have ended when the job has.
    ThreadPool many(4);
    std::vector<std::atomic<int>> state(10000); // 1 begun, 2 ended
    {
        const PoolJob job(many, state.size(), [&](std::size_t part, int) {
            state[part].store(1);
            state[part].store(2);
        });
    }
    for (std::size_t part = 0; part < state.size(); ++part)
        EXPECT_NE(state[part].load(), 1) << "part " << part << " still under way";
}

// In a new process of its own, started afresh: in this one, earlier threads may have left stacks
// mapped for later threads to take.
TEST(ThreadPool, WhereTheSystemGivesNoThreadTheOwnerRunsEveryPart) {
    if (!harness::address_space_can_be_limited())
        GTEST_SKIP() << "the sanitizers' own memory cannot live under a limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run_under_limit = [] {
        const std::thread::id owner = std::this_thread::get_id();
        bool every_part_on_the_owner = true;
        const auto part = [&](std::size_t, int thread) {
            every_part_on_the_owner &= thread == 0 && std::this_thread::get_id() == owner;
        };
        {
            // Far less than a thread's stack.
            const harness::AddressSpaceLimit limit(1 << 20);
            run_parts(8, 50, part);
            ThreadPool pool(8);
            PoolJob first(pool, 50, part);
            PoolJob second(pool, 1, part);
            first.wait();
            second.wait();
        }
        std::_Exit(every_part_on_the_owner ? 0 : 1);
    };
    EXPECT_EXIT(run_under_limit(), testing::ExitedWithCode(0), "") << "a part ran elsewhere";
}
