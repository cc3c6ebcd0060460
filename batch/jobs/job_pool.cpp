// The job pool on threads of its own.

#include "job_pool.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::batch {
namespace {

class ThreadPool final : public JobPool {
   public:
    // Starts as many of the jobs as the system lets it.
    explicit ThreadPool(unsigned jobs) {
        // The flags first: a job may finish before the next one starts.
        done_.resize(std::size_t(jobs) + 2);
        threads_.reserve(jobs);
        for (unsigned i = 0; i < jobs; ++i) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had
            } catch (const std::bad_alloc&) {
                break;  // nor memory for one
            }
        }
    }

    std::size_t jobs() const { return threads_.size(); }

    // One piece for each job and two more.
    std::size_t capacity() const override { return done_.size(); }

    ~ThreadPool() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();  // after a failure, nothing more is wanted
        }
        workReady_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void submit(std::size_t index, std::function<void()> work) override {
        {
            const std::lock_guard lock(mutex_);
            done_[index % done_.size()] = false;
            queue_.emplace_back(index, std::move(work));
        }
        workReady_.notify_one();
    }

    void wait(std::size_t index) override {
        std::unique_lock lock(mutex_);
        doneReady_.wait(lock, [&] { return done_[index % done_.size()] != 0; });
    }

   private:
    void work() {
        while (true) {
            std::pair<std::size_t, std::function<void()>> next;
            {
                std::unique_lock lock(mutex_);
                workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next.second();
            {
                const std::lock_guard lock(mutex_);
                done_[next.first % done_.size()] = 1;
            }
            doneReady_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable workReady_, doneReady_;
    std::deque<std::pair<std::size_t, std::function<void()>>> queue_;
    std::vector<char> done_;  // by index, modulo their number: whether it has run
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Under a limit of address space (ulimit -v) each job costs its stack and
// its allocator arena before it scores a row: as many start as leave half
// the limit to the rest of the run, so that a run one job finishes is not
// starved by its own threads, whatever --jobs asks for.
unsigned jobsWithinAddressSpace(unsigned jobs) {
    rlimit space{}, stack{};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return jobs;
    const rlim_t stackSize = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                 ? stack.rlim_cur
                                 : rlim_t(8) << 20;
    const rlim_t perJob = stackSize + (rlim_t(64 + 4) << 20);  // a stack, an arena, blocks
    return static_cast<unsigned>(std::min<rlim_t>(jobs, space.rlim_cur / 2 / perJob));
}

}  // namespace

std::unique_ptr<JobPool> startJobPool(unsigned jobs) {
    // One job beside the caller gains nothing: the caller would only wait
    // for it. So two jobs at least, beside the caller's thread.
    jobs = jobsWithinAddressSpace(jobs);
    if (jobs < 3) return nullptr;
    auto pool = std::make_unique<ThreadPool>(jobs - 1);
    if (pool->jobs() < 2) return nullptr;
    return pool;
}

std::unique_ptr<JobPool> startJobLane() {
    // One job, so its pieces run one after another, in the order handed out.
    auto lane = std::make_unique<ThreadPool>(1);
    if (lane->jobs() < 1) return nullptr;
    return lane;
}

unsigned availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace quorvel::batch
