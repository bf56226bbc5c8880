/*
 * Fans one translation request out to several services at once, one detached thread per row, and
 * hands each result to a callback or a window. Both Start forms go through Add, which queues the
 * jobs; StartWaiting turns queued jobs into threads while fewer than kMaxRunning run; RunRow
 * translates, passes its result to Deliver, then calls StartWaiting again so that a finished row
 * pulls in the next one. The queue, the wanted runs and the running count sit in one Shared block
 * behind one lock. A run exists only while it has an entry in `runs`, and erasing that entry is
 * how it finishes or is cancelled.
 */
#include "services/CompareEngine.h"

#include <deque>
#include <map>
#include <utility>

#include "services/ServiceFallback.h"
#include "services/TranslateServiceScript.h"
#include "utils/PostedObject.h"
#include "utils/SrwLock.h"
#include "utils/Thread.h"
#include "utils/UniqueHandle.h"

namespace services {
namespace {

ULONGLONG NowMicroseconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    // Multiplying before dividing keeps the fraction of a second: 25,000,000 ticks at 10,000,000
    // per second give 2,500,000, where dividing first would leave 2 whole seconds.
    return static_cast<ULONGLONG>(counter.QuadPart) * 1000000ULL / static_cast<ULONGLONG>(frequency.QuadPart);
}

} // namespace

struct CompareEngine::Job {
    uint64_t run = 0;
    size_t index = 0;
    CompareService service;
    std::wstring servicesFolder;
    TranslateData record;
};

// What the engine and its row threads share; it lives as long as either holds it.
struct CompareEngine::Shared {
    struct Run {
        HWND window = nullptr;
        RowCallback callback;
        // Rows neither delivered nor dropped.
        size_t open = 0;
    };

    mutable SRWLOCK lock = SRWLOCK_INIT;
    // Signalled whenever entries leave `runs`, which is what Wait sleeps on.
    mutable CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    std::deque<Job> waiting;
    // The runs still wanted; a cancelled or finished run is not here.
    std::map<uint64_t, Run> runs;
    // Counts rows of cancelled runs too, since their threads still occupy a place.
    size_t running = 0;
    uint64_t lastRun = 0;
};

CompareEngine::CompareEngine() : shared_(std::make_shared<Shared>()) {}

CompareEngine::~CompareEngine() {
    // With both containers empty, a row that ends later finds no run to deliver to and no job to
    // start.
    utils::ExclusiveLock lock(shared_->lock);
    shared_->waiting.clear();
    shared_->runs.clear();
    WakeAllConditionVariable(&shared_->changed);
}

uint64_t CompareEngine::Start(CompareRequest request, HWND window) {
    return Add(std::move(request), window, nullptr);
}

uint64_t CompareEngine::Start(CompareRequest request, RowCallback callback) {
    return Add(std::move(request), nullptr, std::move(callback));
}

uint64_t CompareEngine::Add(CompareRequest request, HWND window, RowCallback callback) {
    utils::ExclusiveLock lock(shared_->lock);
    const uint64_t run = ++shared_->lastRun;
    // An entry with no rows would never be erased, because only a delivery counts `open` down;
    // without one, Wait returns true at once.
    if (request.services.empty()) {
        return run;
    }
    Shared::Run& entry = shared_->runs[run];
    entry.window = window;
    entry.callback = std::move(callback);
    // The full count must stand before StartWaiting, which delivers a row itself when its thread
    // cannot start.
    entry.open = request.services.size();
    for (size_t index = 0; index < request.services.size(); ++index) {
        shared_->waiting.push_back(
            {run, index, std::move(request.services[index]), request.servicesFolder, request.record});
    }
    StartWaiting(shared_);
    return run;
}

void CompareEngine::Cancel(uint64_t run) {
    utils::ExclusiveLock lock(shared_->lock);
    std::erase_if(shared_->waiting, [run](const Job& job) { return job.run == run; });
    shared_->runs.erase(run);
    // No place is freed here, so no waiting row is started; only Wait has to look again.
    WakeAllConditionVariable(&shared_->changed);
}

bool CompareEngine::Wait(uint64_t run, DWORD milliseconds) const {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    utils::ExclusiveLock lock(shared_->lock);
    for (;;) {
        if (shared_->runs.find(run) == shared_->runs.end()) {
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        // The result is ignored because the loop rechecks both the run and the deadline, which
        // also covers wake-ups meant for other runs.
        SleepConditionVariableSRW(&shared_->changed, &shared_->lock, static_cast<DWORD>(deadline - now), 0);
    }
}

size_t CompareEngine::Running() const {
    utils::SharedLock lock(shared_->lock);
    return shared_->running;
}

void CompareEngine::StartWaiting(const std::shared_ptr<Shared>& shared) {
    while (shared->running < kMaxRunning && !shared->waiting.empty()) {
        Job job = std::move(shared->waiting.front());
        shared->waiting.pop_front();
        ++shared->running;
        utils::Thread thread;
        // The thread owns its job and the shared state: nothing it touches goes with the engine.
        if (thread.Start([shared, job] { RunRow(shared, job); })) {
            thread.Release();
            continue;
        }
        // Giving the place back lets the loop go on to the next job. The failed row is delivered
        // on the current thread, possibly before Start has returned.
        --shared->running;
        CompareRow row;
        row.run = job.run;
        row.index = job.index;
        row.service = job.service;
        row.record = job.record;
        row.code = ResultCode::NoConnection;
        row.message = TranslateServiceScript().GetErrorText(row.code);
        Deliver(*shared, row);
    }
}

void CompareEngine::Deliver(Shared& shared, const CompareRow& row) {
    const auto found = shared.runs.find(row.run);
    if (found == shared.runs.end()) {
        return;
    }
    Shared::Run& run = found->second;
    if (run.callback) {
        // Runs with the lock held, so Cancel cannot return in the middle of a callback, and a
        // callback that called the engine would block on its own lock.
        run.callback(row);
    } else {
        static_cast<void>(utils::PostOwned(run.window, UWM_COMPARE_ROW, std::make_unique<CompareRow>(row)));
    }
    // With three services `open` goes 3, 2, 1, 0, and the last delivery ends the run. A post that
    // failed counts as delivered too.
    if (--run.open == 0) {
        shared.runs.erase(found);
        WakeAllConditionVariable(&shared.changed);
    }
}

void CompareEngine::RunRow(const std::shared_ptr<Shared>& shared, const Job& job) {
    // Declared first so that it outlives the service copy below.
    const utils::ComApartment com(COINIT_MULTITHREADED);
    const ULONGLONG started = NowMicroseconds();
    CompareRow row;
    row.run = job.run;
    row.index = job.index;
    row.service = job.service;
    row.record = job.record;
    row.record.serviceId = job.service.id;
    {
        // The row's own copy of its service (and of those it hands work to), gone before the row gives its place up.
        ServicesFactory own;
        own.SetServicesFolder(job.servicesFolder);
        ITranslateService* service = nullptr;
        if (own.StartOneService(job.service.id, CapabilityTranslate | CapabilityDetectLanguage)) {
            service = own.CurrentService();
        }
        if (service != nullptr) {
            row.code = service->Translate(&row.record);
            if (row.code != ResultCode::Success) {
                row.message = service->GetErrorText(row.code);
            }
        } else if (!own.LoadNotices().empty()) {
            // No service came up, but loading left a notice: the first one serves as the row's
            // message.
            row.code = ResultCode::StoppedResponding;
            row.message = own.LoadNotices().front();
        } else {
            row.code = ResultCode::ScriptError;
            row.message = TranslateServiceScript().GetErrorText(row.code);
        }
        // Adding 500 rounds to the nearest millisecond: 1,499 microseconds give 1, and 1,500 give
        // 2.
        row.elapsedMs = static_cast<DWORD>((NowMicroseconds() - started + 500) / 1000);
        // Declared after `own`, so the lock is released before the service copy is destroyed.
        utils::ExclusiveLock lock(shared->lock);
        Deliver(*shared, row);
    }
    utils::ExclusiveLock lock(shared->lock);
    // The place is freed only after delivery and clean-up, so Running can still count a row whose
    // run Wait already reports as done.
    --shared->running;
    StartWaiting(shared);
}

std::vector<CompareService> CompareEngine::ServicesFor(const ServicesFactory& factory,
                                                       const std::vector<int>& disabledServices, int sourceLang,
                                                       int translationLang) {
    std::vector<CompareService> chosen;
    for (ITranslateService* service : factory.Services()) {
        if (IsUsableFor(*service, disabledServices, sourceLang, translationLang)) {
            // Only the id and name are taken, so a request holds no pointer into the factory;
            // RunRow loads its own copy by id.
            chosen.push_back({service->GetId(), service->GetName()});
        }
    }
    return chosen;
}

CompareEngine& GetCompareEngine() {
    static CompareEngine engine;
    return engine;
}

} // namespace services
