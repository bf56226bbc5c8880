#pragma once
#include "locale/Observer.h"
#include "services/TranslateData.h"

namespace history {

// Told of every change of the history store, on the user-interface thread,
// from inside the store's call. Entries belong to the store.
class HistoryObserver : public locale::Observer {
public:
    // `entry` was appended as the newest.
    virtual void OnHistoryAdded(const services::TranslateData& entry) = 0;
    // `entry` is about to be destroyed: drop every reference to it before returning.
    virtual void OnHistoryRemoved(const services::TranslateData& entry) = 0;
    // The order or the contents of existing entries changed: re-read them all.
    virtual void OnHistoryChanged() = 0;
    // Every entry is gone.
    virtual void OnHistoryCleared() = 0;
};

} // namespace history
