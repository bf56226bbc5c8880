#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryObserver.h"
#include "json/DataFileGuard.h"
#include "locale/Observer.h"
#include "services/TranslateData.h"

namespace history {

// The file in the data folder.
constexpr const wchar_t* kHistoryFile = L"History.json";

// The most recent translations the user saw, oldest first, kept in
// History.json in the data folder between runs. User-interface thread only:
// nothing here is locked.
class HistoryStore {
public:
    static constexpr std::size_t kMaxEntries = 80;
    // The longest text, translation and romanization an entry keeps, in UTF-16 units.
    static constexpr std::size_t kMaxTextLength = 1024;

    HistoryStore() = default;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Replaces the entries with the newest kMaxEntries of History.json, their
    // texts cut as Add cuts them, telling no observer: it is called at
    // start-up, before any window exists. True when there is no file or it
    // was read; false when the data folder, the read or the parse failed, the
    // history then staying empty. A file whose content cannot be read is
    // kept aside as History.json.unreadable (replacing an earlier one), so
    // that a save does not replace what the user may still want; one that
    // cannot be moved yet is moved by the first save to it, which fails
    // rather than replace it. So is a file whose bytes were not all valid
    // text, before it is rewritten. A file another program held open, whose
    // content is unknown, is never written over.
    [[nodiscard]] bool Load();
    [[nodiscard]] bool LoadFrom(const std::wstring& path);

    // Writes every entry to History.json, oldest first, replacing the file in
    // one step.
    [[nodiscard]] bool Save();
    [[nodiscard]] bool SaveTo(const std::wstring& path);

    // Records a translation: an equal newest entry leaves everything as it
    // is, an equal older one takes the record's time and becomes the newest,
    // anything else becomes a new newest entry with its texts cut to
    // kMaxTextLength. A full store first lets go of its oldest entries. Equal
    // means the same service, languages and (cut) source text. A null record
    // is ignored.
    void Add(const services::TranslateData* record);
    // Removes the entry with this address; anything else is ignored.
    void Remove(const services::TranslateData* entry);
    void Clear();

    std::size_t Count() const { return entries_.size(); }
    // Oldest first; null past the end.
    const services::TranslateData* At(std::size_t index) const;

    // Observers are told in registration order; they are not owned.
    void Register(HistoryObserver* observer);
    void Unregister(HistoryObserver* observer);

private:
    void RemoveEntry(const services::TranslateData* entry);

    std::vector<std::unique_ptr<services::TranslateData>> entries_;
    locale::ObserverList<HistoryObserver> observers_;
    json::DataFileGuard file_;
};

// The process-wide store.
HistoryStore& GetHistoryStore();

// Adds a translation the user has just been shown to the process-wide store,
// unless the EnableHistory setting is off or the record carries a message
// rather than a translation.
void RecordTranslation(const services::TranslateData& record);

// Records the translation the user picked in place of `replaced`, recorded
// for the same text a moment before: that entry goes when it is still the
// newest, so the text is kept once.
void ReplaceTranslation(const services::TranslateData& replaced, const services::TranslateData& record);

} // namespace history
