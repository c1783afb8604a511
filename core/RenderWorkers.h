#pragma once

#include "EscapeKernel.h"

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
// The window thread shows the columns in order and asks a Job for the final
// rows of the column it shows (Job::rowsReady). Workers claim the first
// columns nobody computes yet and publish each column's final rows as they
// come. The window thread computes too when its column is not ready yet: the
// column itself when nobody has it, otherwise a later free one, one slice of
// work at a time, so that it gets control back within about a millisecond;
// when every column is taken it waits for the worker on its column, but no
// longer than it says.
//
// Jobs nest as renders do: a new job takes the workers over, and when it ends
// they go back to the job it took them from, whose published rows are still
// valid. A worker looks after every slice whether its column is still
// wanted, so a column taken away (its job ended or was overtaken, or its
// limit changed) costs at most a slice of work, and a worker writes nothing
// into a job after its column was taken away. Result buffers are kept for
// later jobs: a render allocates nothing once the first render has run.
//
// Jobs are made, used and ended on one thread (the window's); they must end
// before the RenderWorkers they run on.
class RenderWorkers {
public:
    using Clock = std::chrono::steady_clock;

    // The values a render takes once from the view.
    struct View {
        double dx = 0, dy = 0, left = 0, top = 0;
    };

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

    // Workers inside a column's computation now, whether or not the column
    // is still wanted. Zero soon after every job has ended.
    int computingWorkers() const;

private:
    struct State;
    struct Worker {
        std::thread thread;
        // Guarded by m_mutex: the job and column the worker computes, or
        // nullptr when it has none (or it was taken away).
        State *job = nullptr;
        int column = -1;
        // Set with job cleared, read without the lock between slices.
        std::atomic<bool> dropped{false};
    };

    void work(Worker &worker);
    State *activeJob() const;
    static int freeColumn(State &job);
    void dropWorkerClaims(State &job, int fromColumn);
    void publish(State &job, int x, const ColumnEscaper &escaper, int from, int to);

    mutable std::mutex m_mutex;
    std::condition_variable m_work;     // workers wait for a free column
    std::condition_variable m_progress; // the window thread waits for rows
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::unique_ptr<State>> m_states; // every result buffer made
    std::vector<State *> m_spare;                 // those no job uses
    std::vector<State *> m_jobs;                  // running jobs, innermost last
    const State *m_waitingJob = nullptr;          // whose column the window thread waits for
    int m_waitingColumn = -1;
    int m_computing = 0;
    bool m_stopping = false;
};

// One render's escape steps: its view, its limit and its results.
class RenderWorkers::Job {
public:
    // Takes the workers over from the job running now, if any, and puts
    // this thread, which computes too, in extended precision, round to nearest.
    Job(RenderWorkers &workers, const View &view, std::int32_t limit);
    // Hands the workers back to the job it took them from.
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    std::int32_t limit() const;

    // Pixel (x, y) and every later one, in column order, are computed with
    // limit from now on; what was computed for them with the old limit is
    // discarded. Rows before y of column x and the columns before it stay.
    void changeLimit(int x, int y, std::int32_t limit);

    // The number of rows of column x that are final, from row 0. When it
    // is not more than shown, computes a slice or waits for the column's
    // worker (until the given time at most) first; may still return shown.
    int rowsReady(int x, int shown, Clock::time_point until);

    // The rows of column x final now, without computing or waiting.
    int rowsDone(int x) const;

    // The escape step of pixel (x, y), or Escape::kNoEscape; y below what
    // rowsReady() or rowsDone() returned last for column x.
    std::int32_t step(int x, int y) const;

private:
    void releaseOwnColumn();
    void claimOwnColumn(int x);

    RenderWorkers &m_workers;
    State &m_state;
};
