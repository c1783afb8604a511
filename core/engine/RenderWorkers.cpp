#include "engine/RenderWorkers.h"

#include "numeric/X87Mode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <system_error>

// One job's results and bookkeeping. Pooled: when the job ends it waits in
// m_spare for the next one.
struct RenderWorkers::JobState {
    struct ColumnRecord {
        int rowsDone = 0;  // rows final from row 0
        bool busy = false; // a worker or the window thread computes it
        // What its claimants counted up to the rows they published. A
        // column can change hands (the window thread lets its own go for
        // the one it shows), and each claimant's escaper counts from its
        // start(): so each adds what it counted since its last publish.
        RedoCount redone;
    };

    // Guarded by m_mutex.
    View view;
    std::int32_t limit = 0;
    std::vector<ColumnRecord> columns; // one per column of the view's band
    int firstUnfinished = 0;           // every column before it is final

    // The band's columns and rows, from the view's frame. Written by the
    // job's constructor under m_mutex before anyone else sees the state,
    // and not again while the job runs: read by all, with or without the lock.
    int columnCount = 0;
    int rowCount = 0;

    // The results, column after column. A cell is written only by
    // publish(), under m_mutex, before its column's rowsDone is raised past
    // it; Job::step() reads it without the lock (see there why that is safe).
    std::vector<std::int32_t> steps;

    // Window thread only, with or without the lock: the column it computes
    // itself, column -1 when none. The workers see only that column's busy
    // flag in columns.
    struct OwnColumn {
        ColumnWork work;
        int column = -1;
        int published = 0; // rows of it published so far
        RedoCount counted; // of work's count, already added to the column's
    } own;

    std::int32_t *column(int x) { return steps.data() + static_cast<std::size_t>(x) * rowCount; }
};

RenderWorkers::RenderWorkers(unsigned threads)
{
    m_pool.reserve(4);
    m_spare.reserve(4);
    m_running.reserve(4);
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

RenderWorkers::~RenderWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const auto &worker : m_workers) {
            worker->state = nullptr;
            worker->dropped.store(true, std::memory_order_relaxed);
        }
    }
    m_work.notify_all();
    for (const auto &worker : m_workers)
        worker->thread.join();
}

int RenderWorkers::computingWorkers() const
{
    const std::lock_guard lock(m_mutex);
    return m_computing;
}

// With the lock held: the state of the job the workers work for, or nullptr.
RenderWorkers::JobState *RenderWorkers::innermostState() const
{
    return m_running.empty() ? nullptr : m_running.back();
}

// With the lock held: the first column that is neither final nor being
// computed, or -1.
int RenderWorkers::freeColumn(JobState &state)
{
    while (state.firstUnfinished < state.columnCount &&
           state.columns[state.firstUnfinished].rowsDone >= state.rowCount)
        ++state.firstUnfinished;
    for (int x = state.firstUnfinished; x < state.columnCount; ++x) {
        const JobState::ColumnRecord &record = state.columns[x];
        if (!record.busy && record.rowsDone < state.rowCount)
            return x;
    }
    return -1;
}

// With the lock held: takes away the workers' claims on the columns of
// state from fromColumn on.
void RenderWorkers::dropWorkerClaims(JobState &state, int fromColumn)
{
    for (const auto &worker : m_workers) {
        if (worker->state != &state || worker->column < fromColumn)
            continue;
        state.columns[worker->column].busy = false;
        worker->state = nullptr;
        worker->dropped.store(true, std::memory_order_relaxed);
    }
}

// With the lock held, by the column's claimant only: rows from..to of
// column x have become final in work; counted is what the claimant added
// to the column's redo count so far.
void RenderWorkers::publish(JobState &state, int x, int from, int to, const ColumnWork &work,
                            RedoCount &counted)
{
    std::int32_t *steps = state.column(x);
    for (int y = from; y < to; ++y)
        steps[y] = work.step(y);
    const RedoCount count = work.redoCount();
    state.columns[x].redone += count - counted;
    counted = count;
    state.columns[x].rowsDone = to;
    if (m_waitingState == &state && m_waitingColumn == x)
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
    ColumnWork work;
    std::unique_lock lock(m_mutex);
    for (;;) {
        JobState *state = nullptr;
        int x = -1;
        m_work.wait(lock, [&] {
            if (m_stopping)
                return true;
            state = innermostState();
            x = state ? freeColumn(*state) : -1;
            return x >= 0;
        });
        if (m_stopping)
            return;

        state->columns[x].busy = true;
        worker.state = state;
        worker.column = x;
        worker.dropped.store(false, std::memory_order_relaxed);
        int published = state->columns[x].rowsDone;
        RedoCount counted;
        const View view = state->view;
        const std::int32_t limit = state->limit;
        ++m_computing;
        lock.unlock();

        work.start(view, x, published, limit);
        for (;;) {
            if (worker.dropped.load(std::memory_order_relaxed)) {
                lock.lock();
                break;
            }
            const int done = work.computeSlice();
            if (done == published)
                continue;
            lock.lock();
            // Taken away while this slice ran: the job may be gone already,
            // and its state with another job now.
            if (worker.state != state)
                break;
            publish(*state, x, published, done, work, counted);
            published = done;
            if (done >= state->rowCount) {
                state->columns[x].busy = false;
                worker.state = nullptr;
                break;
            }
            lock.unlock();
        }
        --m_computing;
    }
}

RenderWorkers::Job::Job(RenderWorkers &workers, const View &view, std::int32_t limit)
    : m_workers(workers), m_state([&]() -> JobState & {
          const std::lock_guard lock(workers.m_mutex);
          if (workers.m_spare.empty()) {
              workers.m_pool.push_back(std::make_unique<JobState>());
              workers.m_spare.push_back(workers.m_pool.back().get());
          }
          JobState &state = *workers.m_spare.back();
          workers.m_spare.pop_back();
          state.view = view;
          state.limit = limit;
          // The same size as last time (every window render) allocates nothing.
          state.columnCount = view.frame.width;
          state.rowCount = view.frame.bandRows;
          state.columns.assign(static_cast<std::size_t>(state.columnCount), {});
          state.steps.resize(static_cast<std::size_t>(state.columnCount) *
                             static_cast<std::size_t>(state.rowCount));
          state.firstUnfinished = 0;
          state.own.column = -1;
          if (JobState *outer = workers.innermostState())
              workers.dropWorkerClaims(*outer, 0);
          workers.m_running.push_back(&state);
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
        m_workers.dropWorkerClaims(m_state, 0);
        // A deep view's orbit goes as soon as nobody computes with it.
        m_state.view = View();
        auto &running = m_workers.m_running;
        running.erase(std::find(running.begin(), running.end(), &m_state));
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

void RenderWorkers::Job::changeLimit(int x, int y, std::int32_t limit, const View &view)
{
    {
        const std::lock_guard lock(m_workers.m_mutex);
        m_state.limit = limit;
        m_state.view = view;
        m_workers.dropWorkerClaims(m_state, x);
        if (m_state.own.column >= x)
            releaseOwnColumn();
        JobState::ColumnRecord &first = m_state.columns[x];
        first.rowsDone = std::min(first.rowsDone, y);
        for (int c = x + 1; c < m_state.columnCount; ++c)
            m_state.columns[c] = {};
        m_state.firstUnfinished = std::min(m_state.firstUnfinished, x);
    }
    m_workers.m_work.notify_all();
}

int RenderWorkers::Job::rowsDone(int x) const
{
    const std::lock_guard lock(m_workers.m_mutex);
    return m_state.columns[x].rowsDone;
}

RedoCount RenderWorkers::Job::redoCount(int x) const
{
    const std::lock_guard lock(m_workers.m_mutex);
    return m_state.columns[x].redone;
}

std::int32_t RenderWorkers::Job::step(int x, int y) const
{
    // Read without the lock. The caller saw columns[x].rowsDone above y
    // under the lock (rowsReady, rowsDone), and the cell was written under
    // the lock before that count was raised past it, so the write comes
    // before this read. No thread can write the cell again until this one
    // lowers the count itself (changeLimit, the one place it falls):
    // - cells are written only by publish(), under the lock, by the column's
    //   one claimant (busy), from the count it found when it claimed the
    //   column, which is above y, upwards;
    // - a worker whose claim was taken away sees that under the lock before
    //   it publishes, and writes nothing; only the worker itself makes a
    //   claim, so a state that went back to the pool and on to another job
    //   cannot look like its own again;
    // - the column this thread computes itself is written by this thread.
    return m_state.steps[static_cast<std::size_t>(x) * static_cast<std::size_t>(m_state.rowCount) +
                         static_cast<std::size_t>(y)];
}

int RenderWorkers::Job::rowsReady(int x, int shown, Clock::time_point until)
{
    std::unique_lock lock(m_workers.m_mutex);
    const int done = m_state.columns[x].rowsDone;
    if (done > shown || done >= m_state.rowCount)
        return done;
    if (chooseOwnColumn(x))
        return computeOwnSlice(lock, x);
    return waitForWorker(lock, x, shown, until);
}

// With the lock held: makes sure this thread has a column to compute, when
// there is one. The column shown comes first: a worker that is free picks up
// the column this thread leaves. Otherwise it keeps its own column, or takes
// the first free one. False when every column left has a worker, x too.
bool RenderWorkers::Job::chooseOwnColumn(int x)
{
    if (m_state.own.column != x && !m_state.columns[x].busy) {
        releaseOwnColumn();
        claimOwnColumn(x);
    }
    if (m_state.own.column < 0) {
        const int ahead = freeColumn(m_state);
        if (ahead >= 0)
            claimOwnColumn(ahead);
    }
    return m_state.own.column >= 0;
}

// Computes a slice of this thread's own column without the lock and
// publishes what it finished. Returns the rows of column x final now.
int RenderWorkers::Job::computeOwnSlice(std::unique_lock<std::mutex> &lock, int x)
{
    JobState::OwnColumn &own = m_state.own;
    lock.unlock();
    const int done = own.work.computeSlice();
    lock.lock();
    if (done > own.published) {
        m_workers.publish(m_state, own.column, own.published, done, own.work, own.counted);
        own.published = done;
    }
    if (done >= m_state.rowCount) {
        m_state.columns[own.column].busy = false;
        own.column = -1;
    }
    return m_state.columns[x].rowsDone;
}

// Waits for the worker that computes column x to publish rows past shown,
// until the given time at most. Returns the rows of column x final now.
int RenderWorkers::Job::waitForWorker(std::unique_lock<std::mutex> &lock, int x, int shown,
                                      Clock::time_point until)
{
    const JobState::ColumnRecord &record = m_state.columns[x];
    m_workers.m_waitingState = &m_state;
    m_workers.m_waitingColumn = x;
    m_workers.m_progress.wait_until(lock, until, [&] { return record.rowsDone > shown; });
    m_workers.m_waitingState = nullptr;
    m_workers.m_waitingColumn = -1;
    return record.rowsDone;
}

// With the lock held.
void RenderWorkers::Job::releaseOwnColumn()
{
    if (m_state.own.column < 0)
        return;
    m_state.columns[m_state.own.column].busy = false;
    m_state.own.column = -1;
    m_workers.m_work.notify_one();
}

// With the lock held.
void RenderWorkers::Job::claimOwnColumn(int x)
{
    JobState::OwnColumn &own = m_state.own;
    own.column = x;
    own.published = m_state.columns[x].rowsDone;
    own.counted = {};
    m_state.columns[x].busy = true;
    own.work.start(m_state.view, x, own.published, m_state.limit);
}
