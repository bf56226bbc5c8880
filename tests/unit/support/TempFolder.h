#pragma once
#include <windows.h>

#include <string>

#include "utils/UniqueHandle.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    // Path() joined with a relative name.
    std::wstring File(const std::wstring& name) const;

private:
    std::wstring path_;
};

// Whole-file helpers for tests that need exact bytes.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string& bytes);

// The file kept open as another program would hold it: an editor shares it for
// reading and writing, a backup or a virus scan may share nothing.
class HeldFile {
public:
    HeldFile(const std::wstring& path, DWORD share);

    bool IsOpen() const { return file_.Valid(); }
    void Close() { file_.Reset(); }

private:
    utils::UniqueFile file_;
};

} // namespace testing_support
