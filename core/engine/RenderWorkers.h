#pragma once

#include "engine/ColumnWork.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Computes a render's escape steps ahead of the display, on worker threads.
//
// A job is one render's computation, from the Job handle's construction to
// its destruction. The window thread shows the columns in order and asks
// the Job for the final rows of the column it shows (Job::rowsReady).
// Workers claim the first columns nobody computes yet and publish each
// column's final rows as they come. The window thread computes too when its
// column is not ready yet: the column itself when nobody has it, otherwise a
// later free one, one slice of work at a time, so that it gets control back
// within about a millisecond; when every column is taken it waits for the
// worker on its column, but no longer than it says.
//
// Jobs nest as renders do: a new job takes the workers over, and when it ends
// they go back to the job it took them from, whose published rows are still
// valid. A worker looks after every slice whether its claim still stands, so
// a column taken away (its job ended or was overtaken, or its limit changed)
// costs at most a slice of work, and a worker writes nothing into a job's
// results after its claim was taken away. A job's results and bookkeeping
// (its JobState) are pooled: a render allocates nothing once the first
// render has run.
//
// Jobs are made, used and ended on one thread, the window thread, which also
// makes and destroys the RenderWorkers; they must end before the
// RenderWorkers they run on.
class RenderWorkers {
public:
    using Clock = std::chrono::steady_clock;

    // The values a render takes once from the view.
    using View = ColumnWork::View;

    class Job;

    // threads is the number of threads that compute, the window thread
    // included: threads - 1 workers, none for 1. Fewer when the system
    // cannot start them all.
    explicit RenderWorkers(unsigned threads);
    // Stops the workers and waits for them.
    ~RenderWorkers();
    RenderWorkers(const RenderWorkers &) = delete;
    RenderWorkers &operator=(const RenderWorkers &) = delete;

    // Threads that compute, the window thread included.
    unsigned threads() const { return static_cast<unsigned>(m_workers.size()) + 1; }

    // Workers inside a column's computation now, whether or not their claim
    // still stands. Zero soon after every job has ended.
    int computingWorkers() const;

private:
    struct JobState; // one job's results and bookkeeping, pooled

    struct Worker {
        // Window thread only: started by the constructor, joined by the
        // destructor.
        std::thread thread;

        // Guarded by m_mutex. The worker's claim: the job state and column
        // it computes, state nullptr when it has none. Only the worker
        // itself makes a claim; whoever holds the lock may take it away
        // (clear state and raise dropped).
        JobState *state = nullptr;
        int column = -1;

        // Atomic, read by the worker without the lock between slices. Raised
        // under the lock when the claim is taken away, cleared by the worker
        // when it makes a claim. Only a hint to stop early: the claim, looked
        // at under the lock, decides whether the worker may publish.
        std::atomic<bool> dropped{false};
    };

    void work(Worker &worker);
    JobState *innermostState() const;
    static int freeColumn(JobState &state);
    void dropWorkerClaims(JobState &state, int fromColumn);
    void publish(JobState &state, int x, int from, int to, const ColumnWork &work, RedoCount &counted);

    // Window thread only: filled by the constructor, emptied by nobody. The
    // workers reach their own Worker through the reference work() gets.
    std::vector<std::unique_ptr<Worker>> m_workers;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;     // workers wait for a free column
    std::condition_variable m_progress; // the window thread waits for rows

    // Guarded by m_mutex.
    std::vector<std::unique_ptr<JobState>> m_pool; // every job state made
    std::vector<JobState *> m_spare;               // the pooled states no job uses
    std::vector<JobState *> m_running;             // the running jobs' states, innermost last
    const JobState *m_waitingState = nullptr;      // whose column the window thread waits for
    int m_waitingColumn = -1;
    int m_computing = 0; // workers inside a column's computation
    bool m_stopping = false;
};

// The handle of one job: its view, its limit and its results.
class RenderWorkers::Job {
public:
    // Takes the workers over from the job running now, if any, and puts
    // this thread, which computes too, in extended precision, round to nearest.
    // The job's columns are the view's frame's width, its rows the frame's
    // band; a view given to changeLimit() keeps the frame.
    Job(RenderWorkers &workers, const View &view, std::int32_t limit);
    // Hands the workers back to the job it took them from.
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    std::int32_t limit() const;

    // Pixel (x, y) and every later one, in column order, are computed with
    // limit and the view's values from now on (a deep view's orbit may have
    // been extended to cover the limit); what was computed for them before
    // is discarded. Rows before y of column x and the columns before it stay.
    void changeLimit(int x, int y, std::int32_t limit, const View &view);

    // The number of rows of column x that are final, from row 0. When it
    // is not more than shown, computes a slice or waits for the column's
    // worker (until the given time at most) first; may still return shown.
    int rowsReady(int x, int shown, Clock::time_point until);

    // The rows of column x final now, without computing or waiting.
    int rowsDone(int x) const;

    // The escape step of pixel (x, y), or Escape::kNoEscape. Only for y
    // below a count that rowsReady() or rowsDone() returned for column x
    // since the last changeLimit() at or before (x, y).
    std::int32_t step(int x, int y) const;

    // The deep pixels of column x computed again, among its rows published
    // so far. A pixel whose redo was cut off when its column changed hands
    // (a limit change, a nested job, the window thread letting its own
    // column go) counts again with the claimant that computes it anew.
    RedoCount redoCount(int x) const;

private:
    bool chooseOwnColumn(int x);
    int computeOwnSlice(std::unique_lock<std::mutex> &lock, int x);
    int waitForWorker(std::unique_lock<std::mutex> &lock, int x, int shown, Clock::time_point until);
    void releaseOwnColumn();
    void claimOwnColumn(int x);

    RenderWorkers &m_workers;
    JobState &m_state;
};
