// The pool of threads that runs a job's parts: every part runs once, on a thread whose number is
// its own; the parts of a job run at once while the owner does other work; a part that throws ends
// its job and its exception reaches the owner; and where the system gives no thread, the owner
// runs every part itself.
#include "platform/thread_pool.h"
#include "tests/memory_limit.h"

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
using platform::ThreadPool;

// What each part of a job saw of the thread that ran it.
struct PartRecord {
    std::atomic<int> runs{0};
    int thread = -1;
    std::thread::id runner;
};

// Runs the parts on the pool and records them.
std::unique_ptr<PartRecord[]> run_recorded(ThreadPool& pool, std::size_t parts) {
    auto records = std::make_unique<PartRecord[]>(parts);
    pool.run(parts, [&](std::size_t part, int thread) {
        PartRecord& record = records[part];
        record.runs.fetch_add(1);
        record.thread = thread;
        record.runner = std::this_thread::get_id();
    });
    return records;
}

// Every part ran once; each thread number stands for one thread, 0 for the owner.
void expect_each_part_once_on_its_threads_number(const ThreadPool& pool, const PartRecord* records,
                                                 std::size_t parts) {
    std::map<int, std::thread::id> runner_of;
    for (std::size_t part = 0; part < parts; ++part) {
        const PartRecord& record = records[part];
        EXPECT_EQ(record.runs.load(), 1) << "part " << part;
        EXPECT_GE(record.thread, 0) << "part " << part;
        EXPECT_LT(record.thread, pool.thread_count()) << "part " << part;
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
        ThreadPool pool(c.threads);
        EXPECT_EQ(pool.thread_count(), std::max(c.threads, 1));
        const auto records = run_recorded(pool, c.parts);
        expect_each_part_once_on_its_threads_number(pool, records.get(), c.parts);
        // The pool serves job after job.
        const auto again = run_recorded(pool, c.parts);
        expect_each_part_once_on_its_threads_number(pool, again.get(), c.parts);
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
    ThreadPool alone(1);
    std::vector<int> ran;
    try {
        alone.run(10, [&](std::size_t part, int) {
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
    ThreadPool many(8);
    EXPECT_THROW(many.run(1000, [](std::size_t, int) { throw std::bad_alloc(); }), std::bad_alloc);
    // Then the pool goes on serving.
    const auto records = run_recorded(many, 100);
    expect_each_part_once_on_its_threads_number(many, records.get(), 100);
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
    if (!test_support::address_space_can_be_limited())
        GTEST_SKIP() << "the sanitizers' own memory cannot live under a limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run_under_limit = [] {
        bool owner_alone = false, every_part_on_the_owner = true;
        {
            // Far less than a thread's stack.
            const test_support::AddressSpaceLimit limit(1 << 20);
            ThreadPool pool(8);
            owner_alone = pool.thread_count() == 1;
            const std::thread::id owner = std::this_thread::get_id();
            pool.run(50, [&](std::size_t, int thread) {
                every_part_on_the_owner &= thread == 0 && std::this_thread::get_id() == owner;
            });
        }
        std::_Exit(!owner_alone ? 1 : !every_part_on_the_owner ? 2 : 0);
    };
    EXPECT_EXIT(run_under_limit(), testing::ExitedWithCode(0), "")
        << "1: threads were had, 2: a part ran elsewhere";
}
