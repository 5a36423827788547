// Work shared out among the machine's cores, as every room of the platform meets it: the parts of
// a job run on several threads at once, the calling thread among them. Implemented by the process
// room (process/thread_pool.cpp); the program never includes this header.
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

// What a part of a job does, given its number among the job's parts and the number of the thread
// that runs it: 0 for the calling thread, which owns the job, and 1 up to the number of threads
// less one for the others. No two parts run on one thread at once, so a part may keep what it
// needs from part to part in a place of its thread's number: best made there by that thread, on
// the heap, since what two threads change side by side in one array shares cache lines.
using JobPart = std::function<void(std::size_t part, int thread)>;

// Runs the parts on up to the given number of threads, the calling thread included, and returns
// once every part has run. The threads start with the job and end with it. A thread that the
// system does not give (no memory for its stack, a limit on threads) is simply not there: its
// parts fall to the threads there are, and at the least to the calling thread, so the job never
// fails for want of a thread. A part that throws ends the job: no part begins after it, and once
// those under way have ended, its exception is thrown here (the first, when several throw).
void run_parts(int threads, std::size_t parts, JobPart part);

class PoolJob;

// Threads that wait for jobs, for a caller with a stream of them: they start with the first job,
// run the parts of job after job beside the thread that made the pool, its owner, which alone
// makes the jobs, and end with the pool. What run_parts says of the threads and of a part that
// throws holds here too.
class ThreadPool {
public:
    // Up to the given number of threads, the owner included, run parts at once.
    explicit ThreadPool(int threads);
    // Stops the threads. Every job on the pool has ended before.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

private:
    friend class PoolJob;
    friend void run_parts(int threads, std::size_t parts, JobPart part);

    // What the threads do when no job has a part left to begin.
    enum class BetweenJobs { wait, end };

    ThreadPool(int threads, BetweenJobs between_jobs);
    void start_threads(std::size_t first_parts);
    void serve(int thread);
    void run_next_part(std::unique_lock<std::mutex>& lock, PoolJob& job, int thread);
    void end_beginning(PoolJob& job);

    const int most_threads_;
    const BetweenJobs between_jobs_;
    const std::thread::id owner_ = std::this_thread::get_id();
    bool threads_started_ = false; // with the first job, by the owner
    std::vector<std::thread> threads_;
    std::mutex mutex_; // for jobs_, stopping_ and every job's counts and failure
    std::condition_variable work_waiting_, part_ended_;
    std::deque<PoolJob*> jobs_; // those with parts still to begin, the oldest first
    bool stopping_ = false;
};

// A job under way on a pool while its owner does other work: its parts begin on the pool's
// threads as soon as it is made, the older jobs' parts first. The owner takes its own share of
// them when it waits.
class PoolJob {
public:
    // Made by the pool's owner. Throws std::bad_alloc.
    PoolJob(ThreadPool& pool, std::size_t parts, JobPart part);
    // Lets no more parts begin and returns once those under way have ended; an exception that a
    // part threw is dropped, unless wait() has thrown it.
    ~PoolJob();
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;

    // Runs the parts that no thread has begun on the owner and returns once every part has run;
    // throws the exception of a part that threw.
    void wait();

private:
    friend class ThreadPool;

    ThreadPool& pool_;
    const JobPart part_;
    const std::size_t parts_;
    // Under the pool's mutex.
    std::size_t begun_ = 0, ended_ = 0;
    bool beginning_ended_ = false; // every part begun, or the job ended early
    std::exception_ptr failure_;
};

} // namespace platform
