#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/ITranslateService.h"
#include "services/ServicesFactory.h"
#include "services/TranslateData.h"

namespace services {

// One service of a comparison, in the place its row stands.
struct CompareService {
    int id = 0;
    std::wstring name;
};

// What a comparison asks. Everything travels in it, so that no row reads the
// asker's settings: the services (those that take the pair, in the settings'
// order) and the folder their temporary copies load from.
struct CompareRequest {
    // Empty: "Services" beside the program.
    std::wstring servicesFolder;
    std::vector<CompareService> services;
    // The text and the languages; the rest is filled in per row.
    TranslateData record;
};

// One row's result, delivered as soon as its service answered or failed.
struct CompareRow {
    // The run the row belongs to (what Start returned) and its place in the request's services.
    uint64_t run = 0;
    size_t index = 0;
    CompareService service;
    // The translation when code is Success.
    TranslateData record;
    ResultCode code = ResultCode::Success;
    // The failure's text; empty on success.
    std::wstring message;
    // From the row's own start (not the run's) to its result.
    DWORD elapsedMs = 0;
};

// Posted to a window that started a run, with a token for its CompareRow (utils::TakePosted).
constexpr UINT UWM_COMPARE_ROW = WM_USER + 355; // 1379

// Asks several services for the same translation at once. Each row runs on a
// thread of its own with its own temporary copy of its service, loaded from
// the service's folder, so no service object ever runs two operations at once.
// At most kMaxRunning rows run at a time across all runs; the others wait
// their turn in the order they were asked.
//
// A cancelled run's waiting rows are dropped and its running rows' results
// are discarded. A running row cannot be interrupted (a script under Wine):
// it runs on with what it owns until it ends, and keeps its place among the
// kMaxRunning until then.
class CompareEngine {
public:
    static constexpr size_t kMaxRunning = 6;

    // Called on the row's thread, one row at a time, never after Cancel (or
    // the engine's end) returned. It must not call the engine.
    using RowCallback = std::function<void(const CompareRow&)>;

    CompareEngine();
    // Cancels every run; rows still running end on their own.
    ~CompareEngine();
    CompareEngine(const CompareEngine&) = delete;
    CompareEngine& operator=(const CompareEngine&) = delete;

    // Starts a run whose rows are posted to `window` as UWM_COMPARE_ROW; the
    // run's number (never 0), which every one of its rows carries.
    [[nodiscard]] uint64_t Start(CompareRequest request, HWND window);
    // The same, each row handed to `callback`.
    [[nodiscard]] uint64_t Start(CompareRequest request, RowCallback callback);
    // Drops the run's waiting rows and discards its running rows' results. Any thread.
    void Cancel(uint64_t run);
    // Waits at most `milliseconds` until every row of the run was delivered or
    // dropped; true when it was (or there is no such run).
    [[nodiscard]] bool Wait(uint64_t run, DWORD milliseconds) const;
    // Rows whose thread runs, those of cancelled runs included.
    [[nodiscard]] size_t Running() const;

    // The services a comparison asks, in list order: those usable for the
    // languages (IsUsableFor of ServiceFallback.h).
    [[nodiscard]] static std::vector<CompareService> ServicesFor(const ServicesFactory& factory,
                                                                 const std::vector<int>& disabledServices,
                                                                 int sourceLang, int translationLang);

private:
    struct Shared;
    struct Job;
    [[nodiscard]] uint64_t Add(CompareRequest request, HWND window, RowCallback callback);
    // Starts waiting rows while there is room; under the lock.
    static void StartWaiting(const std::shared_ptr<Shared>& shared);
    static void RunRow(const std::shared_ptr<Shared>& shared, const Job& job);
    // Hands the row to its run, if the run is still wanted; under the lock.
    static void Deliver(Shared& shared, const CompareRow& row);

    std::shared_ptr<Shared> shared_;
};

// The program's engine, shared by its windows so that the bound holds for all of them.
CompareEngine& GetCompareEngine();

} // namespace services
