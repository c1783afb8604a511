/*
 * Spreads the columns of an image over worker threads and the thread that owns the job, which
 * computes too when the column it wants is not ready. One mutex guards the jobs, the column
 * records and the claims; iteration runs unlocked, and final rows are copied into the job's State
 * under the lock. The newest job gets the workers, and the one below gets them back when it ends.
 * A claim can be withdrawn while its worker is mid-slice, so a worker checks under the lock that
 * it still holds the claim before it publishes.
 */
#include "RenderWorkers.h"

#include "X87Mode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

constexpr int kSize = kImageSize;

Escape::Column columnOf(const RenderWorkers::View &view, int x)
{
    return Escape::column(x, view.dx, view.dy, view.left, view.top);
}

} // namespace

// A job's results and bookkeeping; kept for later jobs when it ends.
struct RenderWorkers::State {
    struct ColumnRecord {
        int rowsDone = 0;  // rows final from row 0
        bool busy = false; // a worker or the window thread computes it
    };

    View view;
    std::int32_t limit = 0;
    // Stored column by column, so row y of column x is at x * kSize + y and a column's rows are
    // contiguous.
    std::vector<std::int32_t> steps = std::vector<std::int32_t>(static_cast<std::size_t>(kSize) * kSize);
    std::array<ColumnRecord, kSize> columns{};
    int firstUnfinished = 0; // every column before it is final

    // The column the window thread computes itself, or -1. Only the window
    // thread touches the escaper.
    ColumnEscaper escaper;
    int ownColumn = -1;
    // Rows of ownColumn already copied from the escaper into steps.
    int ownPublished = 0;

    std::int32_t *column(int x) { return steps.data() + static_cast<std::size_t>(x) * kSize; }
};

// The calling thread counts as one of the threads, so 4 starts three workers, and 0 or 1 starts
// none.
RenderWorkers::RenderWorkers(unsigned threads)
{
    m_states.reserve(4);
    m_spare.reserve(4);
    m_jobs.reserve(4);
    for (unsigned k = 1; k < threads; ++k) {
        auto worker = std::make_unique<Worker>();
        try {
            worker->thread = std::thread([this, w = worker.get()] { work(*w); });
        } catch (const std::system_error &) {
            break; // fewer workers: the window thread computes what they leave
        }
        m_workers.push_back(std::move(worker));
    }
}

// Dropping the claims makes a busy worker stop after its current slice instead of finishing its
// column. The joins come after the lock is released, because a worker needs the mutex to see
// m_stopping and leave.
RenderWorkers::~RenderWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const auto &worker : m_workers) {
            worker->job = nullptr;
            worker->dropped.store(true, std::memory_order_relaxed);
        }
    }
    m_work.notify_all();
    for (const auto &worker : m_workers)
        worker->thread.join();
}

// Includes workers whose claim was dropped but whose current slice has not ended yet.
int RenderWorkers::computingWorkers() const
{
    const std::lock_guard lock(m_mutex);
    return m_computing;
}

RenderWorkers::State *RenderWorkers::activeJob() const
{
    return m_jobs.empty() ? nullptr : m_jobs.back();
}

// The first column that is neither final nor being computed, or -1.
int RenderWorkers::freeColumn(State &job)
{
    // Finished columns are skipped for good, which keeps later searches short; changeLimit moves
    // the mark back when it reopens columns.
    while (job.firstUnfinished < kSize && job.columns[job.firstUnfinished].rowsDone >= kSize)
        ++job.firstUnfinished;
    for (int x = job.firstUnfinished; x < kSize; ++x) {
        const State::ColumnRecord &record = job.columns[x];
        if (!record.busy && record.rowsDone < kSize)
            return x;
    }
    return -1;
}

// Frees the columns at once without waiting for the workers, so another thread may claim one while
// the old worker still runs its slice. Clearing worker->job is what makes that worker discard its
// result; the flag just makes it stop sooner. Call with the lock held.
void RenderWorkers::dropWorkerClaims(State &job, int fromColumn)
{
    for (const auto &worker : m_workers) {
        if (worker->job != &job || worker->column < fromColumn)
            continue;
        job.columns[worker->column].busy = false;
        worker->job = nullptr;
        worker->dropped.store(true, std::memory_order_relaxed);
    }
}

// Rows from..to of column x have become final in escaper.
void RenderWorkers::publish(State &job, int x, const ColumnEscaper &escaper, int from, int to)
{
    std::int32_t *steps = job.column(x);
    for (int y = from; y < to; ++y)
        steps[y] = escaper.step(y);
    job.columns[x].rowsDone = to;
    if (m_waitingJob == &job && m_waitingColumn == x)
        m_progress.notify_one();
}

void RenderWorkers::work(Worker &worker)
{
    // Threads start with the control word of the thread that made them.
    X87Mode::setExtendedRoundToNearest();
    if (!X87Mode::isExtendedRoundToNearest()) {
        std::fputs("RenderWorkers: the x87 unit refuses extended precision with round to nearest\n", stderr);
        std::abort();
    }
    ColumnEscaper escaper;
    std::unique_lock lock(m_mutex);
    for (;;) {
        State *job = nullptr;
        int x = -1;
        // The predicate fills in job and x under the lock, which stays held until the column is
        // marked busy, so two workers cannot claim the same column.
        m_work.wait(lock, [&] {
            if (m_stopping)
                return true;
            job = activeJob();
            x = job ? freeColumn(*job) : -1;
            return x >= 0;
        });
        if (m_stopping)
            return;

        job->columns[x].busy = true;
        worker.job = job;
        worker.column = x;
        // Cleared together with the new claim; a flag left over from an earlier drop would end
        // this column before its first slice.
        worker.dropped.store(false, std::memory_order_relaxed);
        int published = job->columns[x].rowsDone;
        // The view and limit are copied while locked, since the job may change its limit or end
        // once the lock is released.
        const Escape::Column column = columnOf(job->view, x);
        const std::int32_t limit = job->limit;
        ++m_computing;
        lock.unlock();

        escaper.start(column, published, limit);
        for (;;) {
            if (worker.dropped.load(std::memory_order_relaxed)) {
                lock.lock();
                break;
            }
            const int done = escaper.advance(Escape::kSliceSteps);
            // A slice that ended inside a long pixel has nothing new to publish, so the lock is
            // not taken.
            if (done == published)
                continue;
            lock.lock();
            // Taken away while this slice ran: the job may be gone already.
            if (worker.job != job)
                break;
            publish(*job, x, escaper, published, done);
            published = done;
            if (done >= kSize) {
                job->columns[x].busy = false;
                worker.job = nullptr;
                break;
            }
            lock.unlock();
        }
        // Each break out of the loop above leaves with the lock held, which this count and the
        // next wait need.
        --m_computing;
    }
}

RenderWorkers::Job::Job(RenderWorkers &workers, const View &view, std::int32_t limit)
    : m_workers(workers), m_state([&]() -> State & {
          const std::lock_guard lock(workers.m_mutex);
          if (workers.m_spare.empty()) {
              workers.m_states.push_back(std::make_unique<State>());
              workers.m_spare.push_back(workers.m_states.back().get());
          }
          State &state = *workers.m_spare.back();
          workers.m_spare.pop_back();
          state.view = view;
          state.limit = limit;
          // The old steps can stay in a reused State: with rowsDone at 0, none of them counts as
          // final.
          state.columns.fill({});
          state.firstUnfinished = 0;
          state.ownColumn = -1;
          // Must precede the push, after which activeJob() would return the new job. The outer job
          // keeps its published rows and resumes from them.
          if (State *outer = workers.activeJob())
              workers.dropWorkerClaims(*outer, 0);
          workers.m_jobs.push_back(&state);
          return state;
      }())
{
    // The thread that makes the job computes too, when its column is not
    // ready: it must count as the workers do, whatever left it otherwise.
    X87Mode::setExtendedRoundToNearest();
    m_workers.m_work.notify_all();
}

RenderWorkers::Job::~Job()
{
    {
        const std::lock_guard lock(m_workers.m_mutex);
        // Claims go before the State becomes spare, so a late worker cannot publish into the job
        // that reuses it.
        m_workers.dropWorkerClaims(m_state, 0);
        auto &jobs = m_workers.m_jobs;
        jobs.erase(std::find(jobs.begin(), jobs.end(), &m_state));
        m_workers.m_spare.push_back(&m_state);
    }
    // The job below, if any, gets the workers back.
    m_workers.m_work.notify_all();
}

std::int32_t RenderWorkers::Job::limit() const
{
    const std::lock_guard lock(m_workers.m_mutex);
    return m_state.limit;
}

// Keeps the rows before (x, y) in column order and reopens the rest. For x = 10 and y = 200,
// columns 0 to 9 are untouched, column 10 keeps at most 200 rows and columns 11 to 599 restart at
// row 0. Claims from x onwards are dropped because they run with the old limit.
void RenderWorkers::Job::changeLimit(int x, int y, std::int32_t limit)
{
    {
        const std::lock_guard lock(m_workers.m_mutex);
        m_state.limit = limit;
        m_workers.dropWorkerClaims(m_state, x);
        if (m_state.ownColumn >= x)
            releaseOwnColumn();
        State::ColumnRecord &first = m_state.columns[x];
        first.rowsDone = std::min(first.rowsDone, y);
        for (int c = x + 1; c < kSize; ++c)
            m_state.columns[c].rowsDone = 0;
        m_state.firstUnfinished = std::min(m_state.firstUnfinished, x);
    }
    m_workers.m_work.notify_all();
}

int RenderWorkers::Job::rowsDone(int x) const
{
    const std::lock_guard lock(m_workers.m_mutex);
    return m_state.columns[x].rowsDone;
}

// Takes no lock: the row must lie below a count already returned by rowsDone() or rowsReady(), and
// writers touch only rows from that count on.
std::int32_t RenderWorkers::Job::step(int x, int y) const
{
    return m_state.steps[static_cast<std::size_t>(x) * kSize + static_cast<std::size_t>(y)];
}

// With the lock held.
void RenderWorkers::Job::releaseOwnColumn()
{
    // Published rows stay and the next claimant continues after them; a pixel in progress is
    // started again.
    if (m_state.ownColumn < 0)
        return;
    m_state.columns[m_state.ownColumn].busy = false;
    m_state.ownColumn = -1;
    m_workers.m_work.notify_one();
}

// With the lock held.
void RenderWorkers::Job::claimOwnColumn(int x)
{
    m_state.ownColumn = x;
    m_state.columns[x].busy = true;
    m_state.ownPublished = m_state.columns[x].rowsDone;
    m_state.escaper.start(columnOf(m_state.view, x), m_state.ownPublished, m_state.limit);
}

// Returns at once when column x has more than shown rows, otherwise computes one slice or waits
// until the deadline. The count returned may still equal shown, so the caller has to ask again.
int RenderWorkers::Job::rowsReady(int x, int shown, Clock::time_point until)
{
    std::unique_lock lock(m_workers.m_mutex);
    State::ColumnRecord &record = m_state.columns[x];
    if (record.rowsDone > shown || record.rowsDone >= kSize)
        return record.rowsDone;

    // The column shown comes first: a worker that is free picks up the
    // column this thread leaves.
    if (m_state.ownColumn != x && !record.busy) {
        releaseOwnColumn();
        claimOwnColumn(x);
    }
    // Reached with no own column when a worker has x; this thread then computes another column
    // ahead rather than sit idle.
    if (m_state.ownColumn < 0) {
        const int ahead = freeColumn(m_state);
        if (ahead >= 0)
            claimOwnColumn(ahead);
    }
    if (m_state.ownColumn >= 0) {
        // The busy mark keeps workers off this column, and the escaper belongs to this thread, so
        // the slice can run unlocked.
        lock.unlock();
        const int done = m_state.escaper.advance(Escape::kSliceSteps);
        lock.lock();
        const int own = m_state.ownColumn;
        if (done > m_state.ownPublished) {
            m_workers.publish(m_state, own, m_state.escaper, m_state.ownPublished, done);
            m_state.ownPublished = done;
        }
        if (done >= kSize) {
            m_state.columns[own].busy = false;
            m_state.ownColumn = -1;
        }
        return record.rowsDone;
    }

    // Every column left is being computed by a worker, this one too.
    m_workers.m_waitingJob = &m_state;
    // publish() notifies only for this job and column, so both are set before the wait releases
    // the lock.
    m_workers.m_waitingColumn = x;
    m_workers.m_progress.wait_until(lock, until, [&] { return record.rowsDone > shown; });
    m_workers.m_waitingJob = nullptr;
    m_workers.m_waitingColumn = -1;
    return record.rowsDone;
}
