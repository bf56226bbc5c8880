#pragma once
#include <string>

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

} // namespace testing_support
