#include "locale/Locale.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "json/TextFile.h"
#include "json/Value.h"
#include "languages/Languages.h"
#include "resource.h"
#include "utils/DataFolder.h"
#include "utils/SrwLock.h"
#include "utils/TextConversion.h"

namespace locale {

namespace {

using utils::ExclusiveLock;
using utils::SharedLock;

// A translation of every text of the program takes some tens of kilobytes; a
// larger file is no locale, and reading it whole would take a dozen times its
// size in memory.
constexpr size_t kMaxLocaleFileBytes = 2u * 1024 * 1024;

// Elements of `list` that are [integer, string] pairs, in order, into `texts`;
// a later pair for the same id replaces an earlier one.
void ReadTextPairs(const json::Array& list, std::unordered_map<uint32_t, std::wstring>& texts) {
    for (size_t i = 0; i < list.Count(); ++i) {
        const json::Array* pair = list.AtArray(i);
        // A malformed element is skipped rather than failing the file, so one bad entry costs just
        // its own text.
        if (pair == nullptr || pair->Count() != 2) {
            continue;
        }
        const json::Integer* id = pair->AtInteger(0);
        const json::String* text = pair->AtString(1);
        if (id == nullptr || text == nullptr) {
            continue;
        }
        texts[static_cast<uint32_t>(id->Get())] = text->Get();
    }
}

std::wstring BuiltInString(UINT id) {
    // With a zero buffer length LoadStringW hands out the resource's own text,
    // which is not zero-terminated.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0 && text != nullptr) {
        return std::wstring(text, static_cast<size_t>(length));
    }
    // Reached for a missing resource and for an empty one alike, since both give length 0; id 1234
    // then shows as "1234".
    return std::to_wstring(static_cast<unsigned>(id));
}

// The comparison is case-sensitive. A class name longer than 31 characters is cut to fit the
// buffer, which cannot make it equal to the short names asked for here.
bool IsClass(HWND window, const wchar_t* name) {
    wchar_t className[32] = {};
    const int length = GetClassNameW(window, className, static_cast<int>(std::size(className)));
    return length > 0 && wcscmp(className, name) == 0;
}

} // namespace

struct Locale::Contents {
    std::wstring name;
    std::wstring code;
    std::wstring author;
    std::unordered_map<uint32_t, std::wstring> strings;
    std::unordered_map<uint32_t, std::wstring> languageNames;
    std::unordered_map<uint32_t, WindowTexts> windows;

    [[nodiscard]] bool Read(const std::wstring& path) {
        std::wstring text;
        if (!json::ReadTextFile(path, text, kMaxLocaleFileBytes)) {
            return false;
        }
        const std::unique_ptr<json::Object> root = json::ParseObject(text);
        text.clear();
        text.shrink_to_fit();
        if (!root) {
            return false;
        }
        if (const json::String* value = root->GetString(L"LanguageCode")) {
            code = value->Get();
        }
        if (const json::String* value = root->GetString(L"LanguageName")) {
            name = value->Get();
        }
        if (const json::String* value = root->GetString(L"Author")) {
            author = value->Get();
        }
        if (const json::Array* list = root->GetArray(L"Strings")) {
            ReadTextPairs(*list, strings);
        }
        if (const json::Array* list = root->GetArray(L"Languages")) {
            ReadTextPairs(*list, languageNames);
        }
        if (const json::Array* list = root->GetArray(L"Windows")) {
            for (size_t i = 0; i < list->Count(); ++i) {
                const json::Object* element = list->AtObject(i);
                const json::Integer* id = element != nullptr ? element->GetInteger(L"Id") : nullptr;
                if (id == nullptr) {
                    continue;
                }
                WindowTexts record;
                if (const json::String* caption = element->GetString(L"Caption")) {
                    record.caption = caption->Get();
                }
                if (const json::Array* controls = element->GetArray(L"Controls")) {
                    ReadTextPairs(*controls, record.controls);
                }
                windows[static_cast<uint32_t>(id->Get())] = std::move(record);
            }
        }
        return true;
    }
};

Locale::Locale(std::wstring localesRoot) : root_(std::move(localesRoot)) {}

// The path is formed for any number, so a message can name it, but only the
// folders of real languages count.
bool Locale::FilePath(int language, std::wstring_view file, std::wstring& path) const {
    // Number 23 with lang.json gives German\lang.json; a number outside the table gives the
    // "Unknown" folder, which the final check then refuses.
    const std::wstring relative = utils::JoinPath(languages::LanguageName(language), file);
    if (root_.empty()) {
        if (!utils::LocalesPath(path, relative)) {
            return false;
        }
    } else {
        path = utils::JoinPath(root_, relative);
    }
    return languages::IsRealLanguage(language);
}

bool Locale::Load(int language) {
    // Set before reading, so HelpFilePath follows the requested language even when its lang.json
    // cannot be loaded.
    language_ = language;
    Contents contents;
    std::wstring path;
    const bool read = FilePath(language, L"lang.json", path) && contents.Read(path);
    if (!read) {
        contents = Contents();
    }
    // Done on failure too, otherwise the previous language's texts would remain under the new
    // language number.
    Replace(std::move(contents));
    if (!read) {
        return false;
    }
    // Must precede Notify: an observer that calls ApplyTexts while being told would be turned away
    // on the first load.
    loaded_ = true;
    Notify();
    return true;
}

void Locale::Replace(Contents&& contents) {
    name_ = std::move(contents.name);
    author_ = std::move(contents.author);
    windows_ = std::move(contents.windows);
    // The previous table goes back into `contents` and is freed by the
    // caller, outside the lock.
    ExclusiveLock lock(lock_);
    strings_.swap(contents.strings);
    languageNames_.swap(contents.languageNames);
    code_.swap(contents.code);
}

void Locale::Notify() {
    observers_.Notify([](LocaleObserver* observer) { observer->OnLocaleChanged(); });
}

std::wstring Locale::GetString(UINT id) const {
    {
        SharedLock lock(lock_);
        const auto found = strings_.find(static_cast<uint32_t>(id));
        if (found != strings_.end()) {
            // The copy is made before the lock is released; a reference could dangle once Replace
            // swaps the table.
            return found->second;
        }
    }
    return BuiltInString(id);
}

std::wstring Locale::ShownLanguageName(int language) const {
    if (language == languages::kLanguageAuto) {
        return GetString(IDS_AUTO_DETECT);
    }
    if (languages::IsRealLanguage(language)) {
        SharedLock lock(lock_);
        const auto found = languageNames_.find(static_cast<uint32_t>(language));
        // An empty name would leave an item nobody can read.
        if (found != languageNames_.end() && !found->second.empty()) {
            return found->second;
        }
    }
    return languages::LanguageName(language);
}

void Locale::SortByShownName(std::vector<int>& languages) const {
    // An interface language without a locale name of its own sorts as English does.
    const std::wstring collation =
        *languages::LocaleName(language_) != L'\0' ? languages::LocaleName(language_) : L"en-US";
    std::vector<std::pair<std::wstring, int>> named;
    named.reserve(languages.size());
    for (int language : languages) {
        named.emplace_back(ShownLanguageName(language), language);
    }
    std::stable_sort(named.begin(), named.end(), [&collation](const auto& a, const auto& b) {
        const bool autoA = a.second == languages::kLanguageAuto;
        const bool autoB = b.second == languages::kLanguageAuto;
        if (autoA != autoB) {
            return autoA;
        }
        return CompareStringEx(collation.c_str(), LINGUISTIC_IGNORECASE, a.first.c_str(),
                               static_cast<int>(a.first.size()), b.first.c_str(), static_cast<int>(b.first.size()),
                               nullptr, nullptr, 0) == CSTR_LESS_THAN;
    });
    for (size_t i = 0; i < named.size(); ++i) {
        languages[i] = named[i].second;
    }
}

std::wstring Locale::LanguageCode() const {
    SharedLock lock(lock_);
    return code_;
}

bool Locale::ApplyTexts(HWND window, UINT windowId) const {
    // After a later Load fails, loaded_ is still true, but the window table is empty and the
    // lookup below returns false.
    if (!loaded_ || window == nullptr || !IsWindow(window)) {
        return false;
    }
    const auto found = windows_.find(static_cast<uint32_t>(windowId));
    if (found == windows_.end()) {
        return false;
    }
    const WindowTexts& record = found->second;
    if (!record.caption.empty()) {
        SetWindowTextW(window, record.caption.c_str());
    }
    // Walks the direct children alone; controls nested inside a child window are not reached.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        // Other classes are left alone because setting the window text of an edit box, for
        // example, would overwrite its content.
        if (id == 0 || !(IsClass(child, L"Static") || IsClass(child, L"Button"))) {
            continue;
        }
        const auto text = record.controls.find(static_cast<uint32_t>(id));
        if (text != record.controls.end()) {
            SetWindowTextW(child, text->second.c_str());
        }
    }
    // True means that a record exists, even if it had no caption and matched no control.
    return true;
}

std::wstring Locale::WindowCaption(UINT windowId, std::wstring_view defaultText) const {
    const auto found = windows_.find(static_cast<uint32_t>(windowId));
    return found != windows_.end() ? found->second.caption : std::wstring(defaultText);
}

bool Locale::HelpFilePath(std::wstring& path) const {
    // The path may be filled in even when the result is false, so a caller can name the file it
    // looked for.
    return FilePath(language_, L"help.txt", path) && utils::FileExists(path);
}

bool Locale::ReadHelpText(std::wstring& path, std::wstring& text) const {
    text.clear();
    // No bigger than a locale's texts may be: a huge file would hold up the window that shows it.
    return HelpFilePath(path) && json::ReadTextFile(path, text, kMaxLocaleFileBytes);
}

void Locale::Register(LocaleObserver* observer) {
    observers_.Add(observer);
}

void Locale::Unregister(LocaleObserver* observer) {
    observers_.Remove(observer);
}

Locale& GetLocale() {
    // Built on first use, which C++ makes safe when several threads arrive together. Until Load
    // succeeds, its texts are the built-in ones.
    static Locale locale;
    return locale;
}

std::wstring GetString(UINT id) {
    return GetLocale().GetString(id);
}

std::wstring ShownLanguageName(int language) {
    return GetLocale().ShownLanguageName(language);
}

} // namespace locale
