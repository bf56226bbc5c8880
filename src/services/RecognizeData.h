#pragma once
#include <string>

namespace services {

// A picture to read and what was read in it, passed from the asker to a
// recognizing service and back.
struct RecognizeData {
    // The bytes of a BMP or PNG file, sent as they are.
    std::string picture;
    // Its media type, the request's Content-Type: kBmpFormat or kPngFormat.
    std::wstring format;
    // The languages to read it in; the second is 0 when there is one.
    int firstLanguage = 0;
    int secondLanguage = 0;
    // The text read; the lines of a paragraph joined, paragraphs one to a line.
    std::wstring text;
    // What the recognizer lacked for some of the languages, for the user (the packs to install); may be set
    // beside a text that the other languages gave.
    std::wstring missing;
    // The first of the two languages that was not read for want of its pack; 0 when none was, or when what
    // is missing belongs to neither.
    int unread = 0;
};

inline constexpr wchar_t kBmpFormat[] = L"image/bmp";
inline constexpr wchar_t kPngFormat[] = L"image/png";

} // namespace services
