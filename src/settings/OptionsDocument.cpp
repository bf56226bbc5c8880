#include "settings/OptionsDocument.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "languages/Languages.h"
#include "net/HttpClient.h"
#include "settings/Placement.h"
#include "utils/ProtectedText.h"

namespace settings {

namespace {

// How a field is kept in the file.
enum class Kind {
    Integer,    // a JSON integer, read through its low 32 bits
    Unsigned,   // a JSON integer, read through its low 32 bits as an unsigned number
    HotKey,     // a JSON integer, read through its low 16 bits
    Boolean,    // a JSON boolean
    Text,       // a JSON string
    Placement,  // a JSON string of 88 hexadecimal digits
    Password,   // a JSON string: the protected text, or the password itself in a hand-edited file
    DoubleCtrl, // a JSON boolean that, when true, makes the hot key Ctrl pressed twice; read, never written
    IdList,     // a JSON array of integers, a member of the root; elements of another kind are skipped
};

// What a value read from the file becomes before it is kept.
enum class OnLoad {
    AsRead,
    NotZero,        // 0 gives the default
    RealLanguage,   // anything but a real language gives the default
    LanguageOrAuto, // anything but a real language or automatic detection gives the default
    KnownMouseMode, // anything but a MouseMode gives the default
    TextSize,       // clamped to kTextSizeMin..kTextSizeMax
    LanguagePair,   // when a field of the pair is not a real language, the whole pair gives its defaults
    Timeout,        // 0 stands for the system's time-outs; below 0 or above kTimeoutMax gives the default
    Port,           // outside 1..65535 gives the default
    HttpHost,       // white space around it is dropped; what net::ParseHttpHost refuses gives the default, but
                    // an empty text stays empty (no service)
    Distinct,       // an id already in the list is dropped
    Languages,      // as Distinct, and what is not a real language is dropped too
};

using Member = std::variant<int Settings::*, bool Settings::*, uint16_t Settings::*, uint32_t Settings::*,
                            COLORREF Settings::*, MouseMode Settings::*, net::ProxyType Settings::*,
                            WINDOWPLACEMENT Settings::*, std::wstring Settings::*, std::vector<int> Settings::*>;

struct Field {
    const wchar_t* section; // kRoot for a member of the root
    const wchar_t* key;
    Member member;
    Kind kind;
    OnLoad onLoad;
};

constexpr const wchar_t* kRoot = nullptr;
constexpr const wchar_t kGeneral[] = L"General";
constexpr const wchar_t kAutoDetection[] = L"AutoDetection";
constexpr const wchar_t kInternet[] = L"Internet";
constexpr const wchar_t kProxy[] = L"Proxy";
constexpr const wchar_t kHotKeys[] = L"HotKeys";
constexpr const wchar_t kAppearance[] = L"Appearance";

// Every key of Options.json, in the order it is written; the file is read in
// the same order. The defaults are no column here: they are the record's
// initialisers, with the system's values that ResetSettings adds, so that a
// Settings built anywhere holds them, lists, strings and placements included,
// which have no constexpr form. A rule that gives "the default" takes the
// field of the reset record.
//
// One row a line, laid out as
//     {kSection, L"Key", &Settings::member, Kind::..., OnLoad::...},
// and one section name a line above: tests/e2e/test_startup.py reads the
// sections, keys and kinds from these lines, so keep them in that form.
constexpr Field kFields[] = {
    {kGeneral, L"TranslateServiceId", &Settings::translateServiceId, Kind::Integer, OnLoad::NotZero},
    {kGeneral, L"WindowMainPlacement", &Settings::windowMainPlacement, Kind::Placement, OnLoad::AsRead},
    {kGeneral, L"WindowMainPlacementDpi", &Settings::windowMainPlacementDpi, Kind::Integer, OnLoad::AsRead},
    {kGeneral, L"WindowOptionsPlacement", &Settings::windowOptionsPlacement, Kind::Placement, OnLoad::AsRead},
    {kGeneral, L"WindowOptionsPlacementDpi", &Settings::windowOptionsPlacementDpi, Kind::Integer, OnLoad::AsRead},
    {kGeneral, L"WindowKeyboardPlacement", &Settings::windowKeyboardPlacement, Kind::Placement, OnLoad::AsRead},
    {kGeneral, L"WindowKeyboardPlacementDpi", &Settings::windowKeyboardPlacementDpi, Kind::Integer, OnLoad::AsRead},
    {kGeneral, L"WindowHistoryPlacement", &Settings::windowHistoryPlacement, Kind::Placement, OnLoad::AsRead},
    {kGeneral, L"WindowHistoryPlacementDpi", &Settings::windowHistoryPlacementDpi, Kind::Integer, OnLoad::AsRead},
    {kGeneral, L"LanguageUI", &Settings::languageUI, Kind::Integer, OnLoad::RealLanguage},
    {kGeneral, L"LanguageFrom", &Settings::languageFrom, Kind::Integer, OnLoad::LanguageOrAuto},
    {kGeneral, L"LanguageTo", &Settings::languageTo, Kind::Integer, OnLoad::LanguageOrAuto},
    {kGeneral, L"LanguageKeyboard", &Settings::languageKeyboard, Kind::Integer, OnLoad::RealLanguage},
    {kGeneral, L"MouseMode", &Settings::mouseMode, Kind::Integer, OnLoad::KnownMouseMode},
    {kGeneral, L"MouseModeOn", &Settings::mouseModeOn, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"TextSize", &Settings::textSize, Kind::Integer, OnLoad::TextSize},
    {kGeneral, L"InstantTranslation", &Settings::instantTranslation, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"BackTranslation", &Settings::backTranslation, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"BackTranslationHeight", &Settings::backTranslationHeight, Kind::Integer, OnLoad::AsRead},
    {kGeneral, L"ReadPhonetically", &Settings::readPhonetically, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"CompareServices", &Settings::compareServices, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"SpellChecking", &Settings::spellChecking, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"UseSmartDetection", &Settings::useSmartDetection, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"EnableHistory", &Settings::enableHistory, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"FallbackToOtherServices", &Settings::fallbackToOtherServices, Kind::Boolean, OnLoad::AsRead},
    {kGeneral, L"TextRecognitionServiceId", &Settings::textRecognitionServiceId, Kind::Integer, OnLoad::NotZero},
    {kAutoDetection, L"LanguageFirst", &Settings::languageFirst, Kind::Integer, OnLoad::LanguagePair},
    {kAutoDetection, L"LanguageSecond", &Settings::languageSecond, Kind::Integer, OnLoad::LanguagePair},
    {kInternet, L"Timeout", &Settings::timeout, Kind::Integer, OnLoad::Timeout},
    {kInternet, L"SpellHost", &Settings::spellHost, Kind::Text, OnLoad::HttpHost},
    {kInternet, L"SuggestHost", &Settings::suggestHost, Kind::Text, OnLoad::HttpHost},
    {kInternet, L"UpdateHost", &Settings::updateHost, Kind::Text, OnLoad::HttpHost},
    {kProxy, L"ProxyType", &Settings::proxyType, Kind::Integer, OnLoad::AsRead},
    {kProxy, L"Host", &Settings::host, Kind::Text, OnLoad::AsRead},
    {kProxy, L"Port", &Settings::port, Kind::Unsigned, OnLoad::Port},
    {kProxy, L"Username", &Settings::username, Kind::Text, OnLoad::AsRead},
    {kProxy, L"Password", &Settings::password, Kind::Password, OnLoad::AsRead},
    {kHotKeys, L"EnableHotKeys", &Settings::enableHotKeys, Kind::Boolean, OnLoad::AsRead},
    {kHotKeys, L"HotKeyMainWindow", &Settings::hotKeyMainWindow, Kind::HotKey, OnLoad::AsRead},
    {kHotKeys, L"UseDoubleCtrl", &Settings::hotKeyMainWindow, Kind::DoubleCtrl, OnLoad::AsRead},
    {kHotKeys, L"HotKeyPopupWindow", &Settings::hotKeyPopupWindow, Kind::HotKey, OnLoad::AsRead},
    {kHotKeys, L"HotKeyWebSearch", &Settings::hotKeyWebSearch, Kind::HotKey, OnLoad::AsRead},
    {kHotKeys, L"HotKeyListenText", &Settings::hotKeyListenText, Kind::HotKey, OnLoad::AsRead},
    {kHotKeys, L"HotKeyCopyTranslation", &Settings::hotKeyCopyTranslation, Kind::HotKey, OnLoad::AsRead},
    {kHotKeys, L"HotKeyReplaceSelection", &Settings::hotKeyReplaceSelection, Kind::HotKey, OnLoad::AsRead},
    {kHotKeys, L"HotKeyTranslateRegion", &Settings::hotKeyTranslateRegion, Kind::HotKey, OnLoad::AsRead},
    {kHotKeys, L"HotKeyTranslatePicture", &Settings::hotKeyTranslatePicture, Kind::HotKey, OnLoad::AsRead},
    {kAppearance, L"EnableWindowStyle", &Settings::enableWindowStyle, Kind::Boolean, OnLoad::AsRead},
    {kAppearance, L"ColorBack", &Settings::colorBack, Kind::Unsigned, OnLoad::AsRead},
    {kAppearance, L"ColorText", &Settings::colorText, Kind::Unsigned, OnLoad::AsRead},
    {kAppearance, L"ColorFrame", &Settings::colorFrame, Kind::Unsigned, OnLoad::AsRead},
    {kAppearance, L"PopupIcons", &Settings::popupIcons, Kind::Integer, OnLoad::AsRead},
    {kAppearance, L"PopupCompareServices", &Settings::popupCompareServices, Kind::Boolean, OnLoad::AsRead},
    {kRoot, L"DisabledServices", &Settings::disabledServices, Kind::IdList, OnLoad::Distinct},
    {kRoot, L"DisabledLanguages", &Settings::disabledLanguages, Kind::IdList, OnLoad::Languages},
    {kRoot, L"ServicesOrder", &Settings::servicesOrder, Kind::IdList, OnLoad::AsRead},
};

// --- What the table may say --------------------------------------------------

template <typename T> constexpr bool Holds(const Field& field) {
    return std::holds_alternative<T Settings::*>(field.member);
}

constexpr bool KindFitsMember(const Field& field) {
    switch (field.kind) {
    case Kind::Integer:
        return Holds<int>(field) || Holds<MouseMode>(field) || Holds<net::ProxyType>(field);
    case Kind::Unsigned:
        return Holds<uint32_t>(field) || Holds<COLORREF>(field);
    case Kind::HotKey:
    case Kind::DoubleCtrl:
        return Holds<uint16_t>(field);
    case Kind::Boolean:
        return Holds<bool>(field);
    case Kind::Text:
    case Kind::Password:
        return Holds<std::wstring>(field);
    case Kind::Placement:
        return Holds<WINDOWPLACEMENT>(field);
    case Kind::IdList:
        return Holds<std::vector<int>>(field) && field.section == kRoot;
    }
    return false;
}

constexpr bool RuleFitsMember(const Field& field) {
    switch (field.onLoad) {
    case OnLoad::AsRead:
        return true;
    case OnLoad::KnownMouseMode:
        return Holds<MouseMode>(field);
    case OnLoad::Port:
        return Holds<uint32_t>(field);
    case OnLoad::HttpHost:
        return field.kind == Kind::Text;
    case OnLoad::Distinct:
    case OnLoad::Languages:
        return field.kind == Kind::IdList;
    default:
        return Holds<int>(field);
    }
}

constexpr bool SameKey(const Field& a, const Field& b) {
    const bool sameSection = a.section == b.section || (a.section != kRoot && b.section != kRoot &&
                                                        std::wstring_view(a.section) == std::wstring_view(b.section));
    return sameSection && std::wstring_view(a.key) == std::wstring_view(b.key);
}

constexpr bool EveryKeyOnce() {
    for (auto a = std::begin(kFields); a != std::end(kFields); ++a) {
        for (auto b = std::next(a); b != std::end(kFields); ++b) {
            if (SameKey(*a, *b)) {
                return false;
            }
        }
    }
    return true;
}

static_assert(std::all_of(std::begin(kFields), std::end(kFields),
                          [](const Field& field) { return KindFitsMember(field) && RuleFitsMember(field); }),
              "each row's kind and rule suit the type of its member");
static_assert(EveryKeyOnce(), "a key stands once in its section");

// --- Reading -------------------------------------------------------------------

// The stored integer through the bits that the kind keeps.
int64_t FromStored(Kind kind, int64_t stored) {
    switch (kind) {
    case Kind::Unsigned:
        return static_cast<uint32_t>(stored);
    case Kind::HotKey:
        return static_cast<uint16_t>(stored);
    default:
        return static_cast<int32_t>(static_cast<uint32_t>(stored));
    }
}

int Normalised(OnLoad onLoad, int value, int fallback) {
    switch (onLoad) {
    case OnLoad::NotZero:
        return value == 0 ? fallback : value;
    case OnLoad::RealLanguage:
        return languages::IsRealLanguage(value) ? value : fallback;
    case OnLoad::LanguageOrAuto:
        return value == languages::kLanguageAuto || languages::IsRealLanguage(value) ? value : fallback;
    case OnLoad::TextSize:
        return std::clamp(value, kTextSizeMin, kTextSizeMax);
    case OnLoad::Timeout:
        return value < 0 || value > kTimeoutMax ? fallback : value;
    default:
        return value;
    }
}

uint32_t Normalised(OnLoad onLoad, uint32_t value, uint32_t fallback) {
    return onLoad == OnLoad::Port && (value == 0 || value > 65535) ? fallback : value;
}

MouseMode Normalised(OnLoad onLoad, MouseMode value, MouseMode fallback) {
    const bool known = value == MouseMode::ShowIcons || value == MouseMode::ShowTranslation;
    return onLoad == OnLoad::KnownMouseMode && !known ? fallback : value;
}

template <typename T> T Normalised(OnLoad, T value, T) {
    return value;
}

// Integer and Unsigned fields of every numeric and enumerated type.
template <typename T>
requires std::is_integral_v<T> || std::is_enum_v<T>
void Read(const Field& field, const json::Object& section, T& value, const T& fallback) {
    if (const json::Integer* stored = section.GetInteger(field.key)) {
        value = Normalised(field.onLoad, static_cast<T>(FromStored(field.kind, stored->Get())), fallback);
    }
}

void Read(const Field& field, const json::Object& section, uint16_t& value, const uint16_t&) {
    if (field.kind == Kind::DoubleCtrl) {
        // Read after the hot key itself, so that it wins over the stored value.
        const json::Boolean* doubleCtrl = section.GetBoolean(field.key);
        if (doubleCtrl != nullptr && doubleCtrl->Get()) {
            value = kHotKeyDoubleCtrl;
        }
    } else if (const json::Integer* stored = section.GetInteger(field.key)) {
        value = static_cast<uint16_t>(FromStored(field.kind, stored->Get()));
    }
}

void Read(const Field& field, const json::Object& section, bool& value, const bool&) {
    if (const json::Boolean* stored = section.GetBoolean(field.key)) {
        value = stored->Get();
    }
}

void Read(const Field& field, const json::Object& section, WINDOWPLACEMENT& value, const WINDOWPLACEMENT&) {
    if (const json::String* stored = section.GetString(field.key)) {
        value = PlacementFromText(stored->Get());
    }
}

std::wstring NormalisedHost(std::wstring_view text, const std::wstring& fallback) {
    const auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    net::HttpHost parsed;
    if (text.empty() || net::ParseHttpHost(text, parsed)) {
        return std::wstring(text);
    }
    return fallback;
}

void Read(const Field& field, const json::Object& section, std::wstring& value, const std::wstring& fallback) {
    const json::String* stored = section.GetString(field.key);
    if (stored == nullptr) {
        return;
    }
    if (field.onLoad == OnLoad::HttpHost) {
        value = NormalisedHost(stored->Get(), fallback);
        return;
    }
    // A hand-edited file may hold the password itself; it is protected at the next save.
    if (field.kind != Kind::Password || !utils::UnprotectText(stored->Get(), value)) {
        value = stored->Get();
    }
}

void Read(const Field& field, const json::Object& section, std::vector<int>& value, const std::vector<int>&) {
    const json::Array* stored = section.GetArray(field.key);
    if (stored == nullptr) {
        return;
    }
    value.clear();
    for (size_t i = 0; i < stored->Count(); ++i) {
        const json::Integer* element = stored->AtInteger(i);
        if (element == nullptr) {
            continue;
        }
        const int id = static_cast<int>(FromStored(Kind::Integer, element->Get()));
        if (field.onLoad == OnLoad::Languages && !languages::IsRealLanguage(id)) {
            continue;
        }
        if (field.onLoad == OnLoad::AsRead || std::find(value.begin(), value.end(), id) == value.end()) {
            value.push_back(id);
        }
    }
}

// The automatic pair is taken only whole: when one of its languages is not a
// real one, both are chosen again.
void KeepLanguagePairWhole(const Settings& defaults, Settings& settings) {
    const auto inPair = [](const Field& field) { return field.onLoad == OnLoad::LanguagePair; };
    const bool whole = std::all_of(std::begin(kFields), std::end(kFields), [&](const Field& field) {
        return !inPair(field) || languages::IsRealLanguage(settings.*std::get<int Settings::*>(field.member));
    });
    if (whole) {
        return;
    }
    for (const Field& field : kFields) {
        if (inPair(field)) {
            const auto member = std::get<int Settings::*>(field.member);
            settings.*member = defaults.*member;
        }
    }
}

// --- Writing -------------------------------------------------------------------

template <typename T>
requires std::is_integral_v<T> || std::is_enum_v<T>
void Write(const Field& field, json::Object& section, const T& value) {
    section.SetInteger(field.key, static_cast<int64_t>(value));
}

void Write(const Field& field, json::Object& section, const bool& value) {
    section.SetBoolean(field.key, value);
}

void Write(const Field& field, json::Object& section, const WINDOWPLACEMENT& value) {
    section.SetString(field.key, PlacementToText(value));
}

void Write(const Field& field, json::Object& section, const std::wstring& value) {
    if (field.kind != Kind::Password) {
        section.SetString(field.key, value);
        return;
    }
    // The password never reaches the disk in clear: when it cannot be
    // protected it is not stored at all.
    std::wstring stored;
    if (!value.empty() && !utils::ProtectText(value, stored)) {
        stored.clear();
    }
    section.SetString(field.key, std::move(stored));
}

void Write(const Field& field, json::Object& section, const std::vector<int>& value) {
    auto array = std::make_unique<json::Array>();
    for (int id : value) {
        array->Push(std::make_unique<json::Integer>(id));
    }
    section.Set(field.key, std::move(array));
}

// The section named `name` of the root, made (at the end of the root) the first time.
json::Object& SectionOf(json::Object& root, const wchar_t* name) {
    if (name == kRoot) {
        return root;
    }
    if (json::Object* section = root.GetObject(name)) {
        return *section;
    }
    auto made = std::make_unique<json::Object>();
    json::Object& section = *made;
    root.Set(name, std::move(made));
    return section;
}

} // namespace

void ReadOptions(const json::Object& root, const Settings& defaults, Settings& settings) {
    for (const Field& field : kFields) {
        const json::Object* section = field.section == kRoot ? &root : root.GetObject(field.section);
        if (section != nullptr) {
            std::visit([&](auto member) { Read(field, *section, settings.*member, defaults.*member); }, field.member);
        }
    }
    KeepLanguagePairWhole(defaults, settings);
}

std::unique_ptr<json::Object> OptionsDocument(const Settings& settings) {
    auto root = std::make_unique<json::Object>();
    for (const Field& field : kFields) {
        if (field.kind == Kind::DoubleCtrl) {
            continue;
        }
        json::Object& section = SectionOf(*root, field.section);
        std::visit([&](auto member) { Write(field, section, settings.*member); }, field.member);
    }
    return root;
}

} // namespace settings
