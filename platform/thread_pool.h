// Work shared out among the machine's cores, as every room of the platform meets it: a pool of
// threads that runs the parts of a job, with the thread that owns the pool taking its share.
// Implemented by the process room (process/thread_pool.cpp); the program never includes this
// header.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The cores that the machine has, at least one.
int core_count();

class PoolJob;

// Threads that run the parts of jobs beside the thread that made the pool, its owner, which
// alone starts jobs and waits for them. The threads are started with the pool and stopped with
// it. A thread that the system does not give (no memory for its stack, a limit on threads) is
// simply not there: the parts fall to the threads there are, and at the least to the owner, so a
// job never fails for want of a thread.
class ThreadPool {
public:
    // What a part of a job does, given its number among the job's parts and the number of the
    // thread that runs it: 0 for the owner, 1 up to thread_count() - 1 for the others. No two
    // parts run on one thread at once, so a part may keep what it needs from part to part in a
    // place of its thread's number.
    using Part = std::function<void(std::size_t part, int thread)>;

    // Starts threads so that up to the given number, the owner included, run parts at once.
    explicit ThreadPool(int threads);
    // Stops the threads. Every job on the pool has ended before.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // How many threads run parts, the owner included: at least one.
    int thread_count() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs the parts on the pool's threads and the owner, and returns once every one has run; as
    // a PoolJob waited for at once.
    void run(std::size_t parts, Part part);

private:
    friend class PoolJob;

    void serve(int thread);
    void run_next_part(std::unique_lock<std::mutex>& lock, PoolJob& job, int thread);
    void end_beginning(PoolJob& job);

    std::vector<std::thread> threads_;
    std::mutex mutex_; // for jobs_, stopping_ and every job's counts and failure
    std::condition_variable work_waiting_, part_ended_;
    std::deque<PoolJob*> jobs_; // those with parts still to begin, the oldest first
    bool stopping_ = false;
};

// A job under way on a pool, while its owner does other work: its parts begin on the pool's
// threads as soon as it is made, the older jobs' parts first. The owner takes its own share of
// them when it waits.
class PoolJob {
public:
    PoolJob(ThreadPool& pool, std::size_t parts, ThreadPool::Part part);
    // Lets no more parts begin and returns once those under way have ended.
    ~PoolJob();
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;

    // Runs the parts that no thread has begun on the owner and returns once every part has run.
    // A part that throws ends the job: no part begins after it, and once those under way have
    // ended, its exception is thrown here (the first, when several throw).
    void wait();

private:
    friend class ThreadPool;

    ThreadPool& pool_;
    const ThreadPool::Part part_;
    const std::size_t parts_;
    // Under the pool's mutex.
    std::size_t begun_ = 0, ended_ = 0;
    bool beginning_ended_ = false; // every part begun, or the job ended early
    std::exception_ptr failure_;
};

} // namespace platform
