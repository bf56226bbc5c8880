/*
 * Reads a JSON file and remembers in owed_ what a later save must do about the old content.
 * ReadArray and ReadObject go through ReadRoot, which calls Read, then the parser, and reports a
 * failed parse to Unparsable. MayWrite consults that state and settles it, so it has to be asked
 * before a save, after the read. A guard watches one path at a time, and a new Read forgets the
 * previous one.
 */
#include "json/DataFileGuard.h"

#include <windows.h>

namespace json {

DataFileGuard::Loaded DataFileGuard::Read(const std::wstring& path, std::wstring& text, std::size_t maxBytes,
                                          unsigned busyWaitMs) {
    path_ = path;
    owed_ = Owed::Nothing;
    switch (ReadTextFileChecked(path, text, maxBytes, busyWaitMs)) {
    case TextFileRead::Read:
        return Loaded::Text;
    case TextFileRead::ReadWithReplacements:
        // The text is usable, but the replaced bytes survive only in the file, so the rename waits
        // until a save is about to overwrite it.
        owed_ = Owed::KeepAside;
        return Loaded::Text;
    case TextFileRead::Missing:
        return Loaded::Missing;
    case TextFileRead::Unavailable:
        owed_ = Owed::LeaveAlone;
        return Loaded::Refused;
    case TextFileRead::BadContent:
    default:
        text.clear();
        Unparsable();
        return Loaded::Refused;
    }
}

namespace {

template <typename Root, typename Parse>
std::unique_ptr<Root> ReadRoot(DataFileGuard& guard, const std::wstring& path, std::size_t maxBytes, bool& missing,
                               Parse parse) {
    std::wstring text;
    const DataFileGuard::Loaded loaded = guard.Read(path, text, maxBytes);
    missing = loaded == DataFileGuard::Loaded::Missing;
    if (loaded != DataFileGuard::Loaded::Text) {
        return nullptr;
    }
    std::unique_ptr<Root> root = parse(text);
    if (!root) {
        guard.Unparsable();
    }
    return root;
}

} // namespace

std::unique_ptr<Array> DataFileGuard::ReadArray(const std::wstring& path, std::size_t maxBytes, bool& missing) {
    return ReadRoot<Array>(*this, path, maxBytes, missing, [](const std::wstring& text) { return ParseArray(text); });
}

std::unique_ptr<Object> DataFileGuard::ReadObject(const std::wstring& path, std::size_t maxBytes, bool& missing) {
    return ReadRoot<Object>(*this, path, maxBytes, missing, [](const std::wstring& text) { return ParseObject(text); });
}

void DataFileGuard::Unparsable() {
    // A rename that fails now stays owed, and MayWrite tries it again.
    owed_ = KeepAside(path_) ? Owed::Nothing : Owed::KeepAside;
}

bool DataFileGuard::MayWrite(const std::wstring& path) {
    if (path != path_ || owed_ == Owed::Nothing) {
        return true;
    }
    if (owed_ == Owed::LeaveAlone) {
        // Why, for the message that tells the user: another program had it when it was read.
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    // On failure owed_ is unchanged, so the next save tries again. A file that is gone has nothing
    // to keep.
    if (attributes != INVALID_FILE_ATTRIBUTES && !KeepAside(path_)) {
        return false;
    }
    // Cleared so that later saves do not move the program's own output over the kept copy.
    owed_ = Owed::Nothing;
    return true;
}

} // namespace json
