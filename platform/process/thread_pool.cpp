// The threads that run the parts of jobs. Everything that passes between the owner and the
// threads passes under the pool's one mutex: a part is taken by counting it begun and handed back
// by counting it ended, so that what the owner wrote before a job is there for its parts, and what
// the parts wrote is there for the owner once it has seen them all ended.
//
// The threads start once the first job is queued, so that they find it at once, and for a single
// job they end as soon as no part is left to begin: a thread that waited for a job first, or for
// the end of the pool afterwards, has to be woken and scheduled again, which on a loaded machine
// made the PNG encoder a fifth slower for the order-23 gradient than with threads of its own.
//
// Qt's own pool would not do: a thread that the system refuses it stays counted as running, with
// the work given to it never done and a warning on standard error for each, and the thread
// sanitizer cannot see its hand-overs.
#include "platform/thread_pool.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <system_error>
#include <utility>

namespace platform {

int core_count() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void run_parts(int threads, std::size_t parts, JobPart part) {
    ThreadPool pool(threads, ThreadPool::BetweenJobs::end);
    PoolJob job(pool, parts, std::move(part));
    job.wait();
}

ThreadPool::ThreadPool(int threads) : ThreadPool(threads, BetweenJobs::wait) {}

ThreadPool::ThreadPool(int threads, BetweenJobs between_jobs)
    : most_threads_(std::max(threads, 1)), between_jobs_(between_jobs) {}

ThreadPool::~ThreadPool() {
    {
        const std::lock_guard lock(mutex_);
        assert(jobs_.empty() && "every job on the pool has ended");
        stopping_ = true;
    }
    work_waiting_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

// Threads that end with a job are no more than its parts; those that wait for jobs, as many as
// the pool may have.
void ThreadPool::start_threads(std::size_t first_parts) {
    threads_started_ = true;
    std::size_t count = static_cast<std::size_t>(most_threads_ - 1);
    if (between_jobs_ == BetweenJobs::end)
        count = std::min(count, first_parts);
    try {
        threads_.reserve(count);
        for (std::size_t number = 1; number <= count; ++number)
            threads_.emplace_back([this, number] { serve(static_cast<int>(number)); });
    } catch (const std::system_error&) {
        // The system gives no more threads: the parts fall to those there are.
    } catch (const std::bad_alloc&) {
    }
}

// A thread's work: the parts of the oldest job that has any to begin, until there are none and
// no more are to come, or the pool stops.
void ThreadPool::serve(int thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty() && between_jobs_ == BetweenJobs::end)
            return;
        work_waiting_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        run_next_part(lock, *jobs_.front(), thread);
    }
}

// Begins the job's next part, runs it without the lock and counts it ended. Once the last part
// has ended, the job may be gone as soon as the lock is let go.
void ThreadPool::run_next_part(std::unique_lock<std::mutex>& lock, PoolJob& job, int thread) {
    const std::size_t part = job.begun_++;
    if (job.begun_ == job.parts_)
        end_beginning(job);
    lock.unlock();
    std::exception_ptr failure;
    try {
        job.part_(part, thread);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure && !job.failure_) {
        job.failure_ = std::move(failure);
        end_beginning(job);
    }
    ++job.ended_;
    if (job.beginning_ended_ && job.ended_ == job.begun_)
        part_ended_.notify_all();
}

// No part of the job begins any more: it leaves the queue.
void ThreadPool::end_beginning(PoolJob& job) {
    if (job.beginning_ended_)
        return;
    job.beginning_ended_ = true;
    std::erase(jobs_, &job);
}

PoolJob::PoolJob(ThreadPool& pool, std::size_t parts, JobPart part)
    : pool_(pool), part_(std::move(part)), parts_(parts) {
    assert(std::this_thread::get_id() == pool_.owner_ && "the pool's owner makes its jobs");
    {
        const std::lock_guard lock(pool_.mutex_);
        beginning_ended_ = parts_ == 0;
        if (!beginning_ended_)
            pool_.jobs_.push_back(this);
    }
    if (!pool_.threads_started_)
        pool_.start_threads(parts_);
    // One part needs one thread awake, not all of them.
    else if (parts_ == 1)
        pool_.work_waiting_.notify_one();
    else if (parts_ > 1)
        pool_.work_waiting_.notify_all();
}

PoolJob::~PoolJob() {
    std::unique_lock lock(pool_.mutex_);
    pool_.end_beginning(*this);
    pool_.part_ended_.wait(lock, [&] { return ended_ == begun_; });
}

void PoolJob::wait() {
    std::unique_lock lock(pool_.mutex_);
    while (!beginning_ended_)
        pool_.run_next_part(lock, *this, 0);
    pool_.part_ended_.wait(lock, [&] { return ended_ == begun_; });
    if (failure_)
        std::rethrow_exception(failure_);
}

} // namespace platform
