#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "json/TextFile.h"
#include "json/Value.h"

namespace json {

// Stands between a data file the program reads at start and the save that rewrites it later, so
// that the save never destroys what the read could not take in: a file another program held is
// never written over, and a file that was unreadable, or whose bytes were not all valid text, is
// kept aside (".unreadable") before it is replaced.
class DataFileGuard {
public:
    enum class Loaded {
        Text,    // the text to parse
        Missing, // no file: the store starts empty or with its defaults
        Refused, // nothing to parse; the file is kept aside or left alone
    };

    // Reads the file at path, which the guard then watches over.
    [[nodiscard]] Loaded Read(const std::wstring& path, std::wstring& text, std::size_t maxBytes = kMaxTextFileBytes,
                              unsigned busyWaitMs = 1000);
    // Reads and parses the file whose root is an array (object): null when it is missing
    // (`missing` set), refused, or does not parse, in which case it is kept aside as Unparsable does.
    [[nodiscard]] std::unique_ptr<Array> ReadArray(const std::wstring& path, std::size_t maxBytes, bool& missing);
    [[nodiscard]] std::unique_ptr<Object> ReadObject(const std::wstring& path, std::size_t maxBytes, bool& missing);
    // The text read could not be parsed: the file is kept aside now, or before the next save.
    void Unparsable();
    // Whether a save may write the file at path now; keeps the watched file aside first when that
    // is owed. False when the watched file could not be read or kept aside; the system's last
    // error then says why.
    [[nodiscard]] bool MayWrite(const std::wstring& path);

private:
    enum class Owed { Nothing, KeepAside, LeaveAlone };

    std::wstring path_;
    Owed owed_ = Owed::Nothing;
};

} // namespace json
