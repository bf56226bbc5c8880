#include "history/HistoryStore.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "json/TextFile.h"
#include "json/Value.h"
#include "settings/Settings.h"
#include "utils/DataFolder.h"
#include "utils/TextConversion.h"

namespace history {

namespace {

using services::TranslateData;

// Well above the largest file a full store writes (every unit of every text
// escaped as six bytes), and small enough that a damaged or hostile file costs
// little to read and parse.
constexpr std::size_t kMaxFileBytes = 4u * 1024 * 1024;
static_assert(kMaxFileBytes > 2 * HistoryStore::kMaxEntries * (3 * HistoryStore::kMaxTextLength * 6 + 128));

// At most kMaxTextLength units of `text`. A cut never parts the two halves of
// a surrogate pair: a lone half would come back from the file as a
// replacement character, and the entry would no longer equal its record.
std::wstring_view Cut(std::wstring_view text) {
    std::size_t length = std::min(text.size(), HistoryStore::kMaxTextLength);
    if (length < text.size() && IS_HIGH_SURROGATE(text[length - 1]) && IS_LOW_SURROGATE(text[length])) {
        --length;
    }
    return text.substr(0, length);
}

// The same translation asked for again, whatever it gave and whenever.
bool SameRequest(const TranslateData& a, const TranslateData& b) {
    return a.serviceId == b.serviceId && a.sourceLang == b.sourceLang && a.translationLang == b.translationLang &&
           Cut(a.text) == Cut(b.text);
}

std::unique_ptr<TranslateData> CutCopy(const TranslateData& record) {
    auto entry = std::make_unique<TranslateData>();
    entry->serviceId = record.serviceId;
    entry->text = Cut(record.text);
    entry->sourceLang = record.sourceLang;
    entry->translation = Cut(record.translation);
    entry->translationLang = record.translationLang;
    entry->romanization = Cut(record.romanization);
    entry->time = record.time;
    return entry;
}

// One entry of the file: [serviceId, text, sourceLang, translation,
// translationLang, romanization, time]. The three numbers are required; a
// missing or mistyped text is empty and a missing time 0.
std::unique_ptr<TranslateData> ReadEntry(const json::Array& item) {
    const json::Integer* serviceId = item.AtInteger(0);
    const json::Integer* sourceLang = item.AtInteger(2);
    const json::Integer* translationLang = item.AtInteger(4);
    if (serviceId == nullptr || sourceLang == nullptr || translationLang == nullptr) {
        return nullptr;
    }
    TranslateData read;
    read.serviceId = static_cast<int>(serviceId->Get());
    read.sourceLang = static_cast<int>(sourceLang->Get());
    read.translationLang = static_cast<int>(translationLang->Get());
    const auto textAt = [&item](std::size_t index) {
        const json::String* text = item.AtString(index);
        return text != nullptr ? text->Get() : std::wstring();
    };
    read.text = textAt(1);
    read.translation = textAt(3);
    read.romanization = textAt(5);
    const json::Integer* time = item.AtInteger(6);
    read.time = time != nullptr ? static_cast<uint64_t>(time->Get()) : 0;
    return CutCopy(read);
}

std::unique_ptr<json::Array> EntryItem(const TranslateData& entry) {
    auto item = std::make_unique<json::Array>();
    item->Push(std::make_unique<json::Integer>(entry.serviceId));
    item->Push(std::make_unique<json::String>(entry.text));
    item->Push(std::make_unique<json::Integer>(entry.sourceLang));
    item->Push(std::make_unique<json::String>(entry.translation));
    item->Push(std::make_unique<json::Integer>(entry.translationLang));
    item->Push(std::make_unique<json::String>(entry.romanization));
    item->Push(std::make_unique<json::Integer>(static_cast<int64_t>(entry.time)));
    return item;
}

using Entries = std::vector<std::unique_ptr<TranslateData>>;

Entries::iterator Find(Entries& entries, const TranslateData* entry) {
    return std::find_if(entries.begin(), entries.end(),
                        [entry](const std::unique_ptr<TranslateData>& owned) { return owned.get() == entry; });
}

} // namespace

bool HistoryStore::Load() {
    std::wstring path;
    if (!utils::DataFilePath(path, kHistoryFile)) {
        entries_.clear();
        return false;
    }
    return LoadFrom(path);
}

bool HistoryStore::LoadFrom(const std::wstring& path) {
    entries_.clear();
    bool missing = false;
    const std::unique_ptr<json::Array> root = file_.ReadArray(path, kMaxFileBytes, missing);
    if (!root) {
        return missing;
    }
    // Only the newest entries that the store can hold are kept, so a file made
    // by hand costs no more than a full history.
    Entries newestFirst;
    for (std::size_t index = root->Count(); index-- > 0 && newestFirst.size() < kMaxEntries;) {
        const json::Array* item = root->AtArray(index);
        std::unique_ptr<TranslateData> entry = item != nullptr ? ReadEntry(*item) : nullptr;
        if (entry) {
            newestFirst.push_back(std::move(entry));
        }
    }
    entries_.assign(std::make_move_iterator(newestFirst.rbegin()), std::make_move_iterator(newestFirst.rend()));
    return true;
}

bool HistoryStore::Save() {
    std::wstring path;
    return utils::DataFilePath(path, kHistoryFile) && SaveTo(path);
}

bool HistoryStore::SaveTo(const std::wstring& path) {
    if (!file_.MayWrite(path)) {
        return false;
    }
    json::Array root;
    for (const std::unique_ptr<TranslateData>& entry : entries_) {
        root.Push(EntryItem(*entry));
    }
    return json::WriteTextFile(path, json::ToText(root));
}

void HistoryStore::Add(const TranslateData* record) {
    if (record == nullptr) {
        return;
    }
    // Copied first: the record may be one of the entries, which the trimming
    // below can destroy.
    std::unique_ptr<TranslateData> added = CutCopy(*record);
    while (entries_.size() >= kMaxEntries) {
        RemoveEntry(entries_.front().get());
    }
    if (!entries_.empty() && SameRequest(*entries_.back(), *added)) {
        return;
    }
    for (std::size_t index = entries_.size(); index-- > 0;) {
        if (SameRequest(*entries_[index], *added)) {
            entries_[index]->time = added->time;
            std::rotate(entries_.begin() + static_cast<std::ptrdiff_t>(index),
                        entries_.begin() + static_cast<std::ptrdiff_t>(index) + 1, entries_.end());
            observers_.Notify([](HistoryObserver* observer) { observer->OnHistoryChanged(); });
            return;
        }
    }
    const TranslateData& entry = *added;
    entries_.push_back(std::move(added));
    observers_.Notify([&entry](HistoryObserver* observer) { observer->OnHistoryAdded(entry); });
}

void HistoryStore::Remove(const TranslateData* entry) {
    const auto found = Find(entries_, entry);
    if (entry != nullptr && found != entries_.end()) {
        RemoveEntry(entry);
    }
}

void HistoryStore::RemoveEntry(const TranslateData* entry) {
    observers_.Notify([entry](HistoryObserver* observer) { observer->OnHistoryRemoved(*entry); });
    // Looked up again after the observers, which may have changed the store.
    const auto found = Find(entries_, entry);
    if (found != entries_.end()) {
        entries_.erase(found);
    }
}

void HistoryStore::Clear() {
    entries_.clear();
    observers_.Notify([](HistoryObserver* observer) { observer->OnHistoryCleared(); });
}

const TranslateData* HistoryStore::At(std::size_t index) const {
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

void HistoryStore::Register(HistoryObserver* observer) {
    observers_.Add(observer);
}

void HistoryStore::Unregister(HistoryObserver* observer) {
    observers_.Remove(observer);
}

HistoryStore& GetHistoryStore() {
    static HistoryStore store;
    return store;
}

void RecordTranslation(const TranslateData& record) {
    if (settings::GetSettings().enableHistory &&
        !std::wstring_view(record.translation).starts_with(services::kInfoMarker)) {
        GetHistoryStore().Add(&record);
    }
}

void ReplaceTranslation(const TranslateData& replaced, const TranslateData& record) {
    HistoryStore& store = GetHistoryStore();
    if (store.Count() > 0) {
        const TranslateData* newest = store.At(store.Count() - 1);
        if (SameRequest(*newest, *CutCopy(replaced))) {
            store.Remove(newest);
        }
    }
    RecordTranslation(record);
}

} // namespace history
