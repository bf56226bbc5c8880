/*
 * Holds a constant table of character strings for the on-screen keyboard and looks them up by
 * language number. A caller gets a record from FindKeyboardLayout, passes it with the latch state
 * to LayoutCharacters and indexes the resulting string by key position. The strings of one record
 * must therefore list their characters in the same position order and cover all kPositions
 * positions, because the lookup does not check their length. The table is constant and lives for
 * the whole run, so the returned pointers stay valid and nobody frees them.
 */
#include "windows/keyboard/KeyboardLayouts.h"

#include <iterator>

namespace windows {

namespace {

// Each string follows the national Windows layout of its language; a dead key
// types its own character, since nothing here composes.
constexpr KeyboardLayout kLayouts[] = {
    // Arabic
    {5, L"ذ1234567890-=\\ضصثقفغعهخحجدشسيبلاتنمكط\\ئءؤرﻻىةوزظ", L"ّ!@#$%^&*)(_+|ًٌَُﻹإ‘÷×؛<>ٍِ][ﻷأـ،/:\"|~ْ}{ﻵآ’,.؟", nullptr},
    // Bulgarian
    {9, L"(1234567890-.„,уеишщксдзц;ьяаожгтнвмчѝюйъэфхпрлб", L")!?+\"%=:/_№IV“ыУЕИШЩКСДЗЦ§ЬЯАОЖГТНВМЧЍЮЙЪЭФХПРЛБ",
     L"(1234567890-.„,УЕИШЩКСДЗЦ;ЬЯАОЖГТНВМЧЍЮЙЪЭФХПРЛБ"},
    // Czech
    {14, L";+ěščřžýáíé=´¨qwertzuiopú)asdfghjklů§\\yxcvbnm,.-", L"°1234567890%ˇ'QWERTZUIOP/(ASDFGHJKL\"!|YXCVBNM?:_",
     L";+ĚŠČŘŽÝÁÍÉ=´¨QWERTZUIOPÚ)ASDFGHJKLŮ§\\YXCVBNM,.-"},
    // Danish
    {15, L"½1234567890+´'qwertyuiopå¨asdfghjklæø<zxcvbnm,.-", L"§!\"#¤%&/()=?`*QWERTYUIOPÅ^ASDFGHJKLÆØ>ZXCVBNM;:_",
     L"½1234567890+´'QWERTYUIOPÅ¨ASDFGHJKLÆØ<ZXCVBNM,.-"},
    // Dutch
    {16, L"@1234567890/°<qwertyuiop¨*asdfghjkl+´]zxcvbnm,.-", L"§!\"#$%&_()'?~>QWERTYUIOP^|ASDFGHJKL±`[ZXCVBNM;:=",
     L"@1234567890/°<QWERTYUIOP¨*ASDFGHJKL+´]ZXCVBNM,.-"},
    // English
    {17, L"`1234567890-=\\qwertyuiop[]asdfghjkl;'\\zxcvbnm,./", L"~!@#$%^&*()_+|QWERTYUIOP{}ASDFGHJKL:\"\\ZXCVBNM<>?",
     L"`1234567890-=\\QWERTYUIOP[]ASDFGHJKL;'\\ZXCVBNM,./"},
    // Estonian
    {18, L"ˇ1234567890+´'qwertyuiopüõasdfghjklöä<zxcvbnm,.-", L"~!\"#¤%&/()=?`*QWERTYUIOPÜÕASDFGHJKLÖÄ>ZXCVBNM;:_",
     L"ˇ1234567890+´'QWERTYUIOPÜÕASDFGHJKLÖÄ<ZXCVBNM,.-"},
    // Finnish
    {19, L"§1234567890+´'qwertyuiopå¨asdfghjklöä<zxcvbnm,.-", L"½!\"#¤%&/()=?`*QWERTYUIOPÅ^ASDFGHJKLÖÄ>ZXCVBNM;:_",
     L"§1234567890+´'QWERTYUIOPÅ¨ASDFGHJKLÖÄ<ZXCVBNM,.-"},
    // French
    {21, L"²&é\"'(-è_çà)=*azertyuiop^$qsdfghjklmù<wxcvbn,;:!", L"²1234567890°+µAZERTYUIOP¨£QSDFGHJKLM%>WXCVBN?./§",
     L"²&É\"'(-È_ÇÀ)=*AZERTYUIOP^$QSDFGHJKLMÙ<WXCVBN,;:!"},
    // German
    {23, L"^1234567890ß´#qwertzuiopü+asdfghjklöä<yxcvbnm,.-", L"°!\"§$%&/()=?`'QWERTZUIOPÜ*ASDFGHJKLÖÄ>YXCVBNM;:_",
     L"^1234567890ß´#QWERTZUIOPÜ+ASDFGHJKLÖÄ<YXCVBNM,.-"},
    // Greek
    {24, L"`1234567890-=\\;ςερτυθιοπ[]ασδφγηξκλ΄'<ζχψωβνμ,./", L"~!@#$%^&*()_+|:΅ΕΡΤΥΘΙΟΠ{}ΑΣΔΦΓΗΞΚΛ¨\">ΖΧΨΩΒΝΜ<>?",
     L"`1234567890-=\\;ΣΕΡΤΥΘΙΟΠ[]ΑΣΔΦΓΗΞΚΛ΄'<ΖΧΨΩΒΝΜ,./"},
    // Hebrew
    {26, L";1234567890-=\\/'קראטוןםפ][שדגכעיחלךף,\\זסבהנמצתץ.", L"~!@#$%^&*)(_+|QWERTYUIOP}{ASDFGHJKL:\"|ZXCVBNM><?",
     L";1234567890-=\\/'קראטוןםפ][שדגכעיחלךף,\\זסבהנמצתץ."},
    // Hindi
    {27, L"ॊ1234567890-ृॉौैाीूबहगदजड़ोे्िुपरकतचट\\ॆंमनवलस,.य", L"ऒऍॅ#$%^&*()ःऋऑऔऐआईऊभङघधझढञओएअइउफऱखथछठ|ऎँणऩऴळशष।य़", nullptr},
    // Hungarian
    {28, L"0123456789öüóűqwertzuiopőúasdfghjkléáíyxcvbnm,.-", L"§'\"+!%/=()ÖÜÓŰQWERTZUIOPŐÚASDFGHJKLÉÁÍYXCVBNM?:_",
     L"0123456789ÖÜÓŰQWERTZUIOPŐÚASDFGHJKLÉÁÍYXCVBNM,.-"},
    // Italian
    {31, L"\\1234567890'ìùqwertyuiopè+asdfghjklòà<zxcvbnm,.-", L"|!\"£$%&/()=?^§QWERTYUIOPé*ASDFGHJKLç°>ZXCVBNM;:_",
     L"\\1234567890'ÌÙQWERTYUIOPÈ+ASDFGHJKLÒÀ<ZXCVBNM,.-"},
    // Latvian
    {36, L"ž1234567890-īūqwertyuiopāēasdfghjklšļņzxcvbnm,.č", L"Ž!@#$%^&*()_ĪŪQWERTYUIOPĀĒASDFGHJKLŠĻŅZXCVBNM<>Č",
     L"Ž1234567890-ĪŪQWERTYUIOPĀĒASDFGHJKLŠĻŅZXCVBNM,.Č"},
    // Lithuanian
    {37, L"`ąčęėįšųū„“-ž\\qwertyuiop[]asdfghjkl;'\\zxcvbnm,./", L"~ĄČĘĖĮŠŲŪ()_Ž|QWERTYUIOP{}ASDFGHJKL:\"|ZXCVBNM<>?",
     L"`ĄČĘĖĮŠŲŪ„“-Ž\\QWERTYUIOP[]ASDFGHJKL;'\\ZXCVBNM,./"},
    // Persian
    {42, L"÷۱۲۳۴۵۶۷۸۹۰-=\\ضصثقفغعهخحجچشسیبلاتنمکگ\\ظطزرذدپو./", L"×!@#$%^&*)(_+|ًٌٍَُِّْ][}{ؤئيإأآة»«:؛|كژۀيءأ،<>؟", nullptr},
    // Polish
    {43, L"˛1234567890+'óqwertzuiopżśasdfghjklłą<yxcvbnm,.-", L"·!\"#¤%&/()=?*źQWERTZUIOPŃĆASDFGHJKLŁĘ>YXCVBNM;:_",
     L"˛1234567890+'ÓQWERTZUIOPŻŚASDFGHJKLŁĄ<YXCVBNM,.-"},
    // Portuguese
    {44, L"\\1234567890'«~qwertyuiop+´asdfghjklçº<zxcvbnm,.-", L"|!\"#$%&/()=?»^QWERTYUIOP*`ASDFGHJKLÇª>ZXCVBNM;:_",
     L"\\1234567890'«~QWERTYUIOP+´ASDFGHJKLÇº<ZXCVBNM,.-"},
    // Romanian
    {45, L"„1234567890-=âqwertyuiopăîasdfghjklșț\\zxcvbnm,./", L"”!@#$%^&*()_+ÂQWERTYUIOPĂÎASDFGHJKLȘȚ|ZXCVBNM;:?",
     L"„1234567890-=ÂQWERTYUIOPĂÎASDFGHJKLȘȚ\\ZXCVBNM,./"},
    // Russian
    {46, L"ё1234567890-=\\йцукенгшщзхъфывапролджэ ячсмитьбю.", L"Ё!\"№;%:?*()_+/ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭ ЯЧСМИТЬБЮ,",
     L"Ё1234567890-=\\ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭ ЯЧСМИТЬБЮ."},
    // Slovak
    {48, L";+ľščťžýáíé=´ňqwertzuiopúäasdfghjklô§&yxcvbnm,.-", L"°1234567890%ˇ)QWERTZUIOP/(ASDFGHJKL\"!*YXCVBNM?:_",
     L";+ĽŠČŤŽÝÁÍÉ=´ŇQWERTZUIOPÚÄASDFGHJKLÔ§&YXCVBNM,.-"},
    // Slovenian
    {49, L"¸1234567890'+žqwertzuiopšđasdfghjklčć<yxcvbnm,.-", L"¨!\"#$%&/()=?*ŽQWERTZUIOPŠĐASDFGHJKLČĆ>YXCVBNM;:_",
     L"¸1234567890'+ŽQWERTZUIOPŠĐASDFGHJKLČĆ<YXCVBNM,.-"},
    // Spanish
    {50, L"º1234567890'¡çqwertyuiop`+asdfghjklñ´<zxcvbnm,.-", L"ª!\"·$%&/()=?¿ÇQWERTYUIOP^*ASDFGHJKLÑ¨>ZXCVBNM;:_",
     L"º1234567890'¡ÇQWERTYUIOP`+ASDFGHJKLÑ´<ZXCVBNM,.-"},
    // Swedish
    {52, L"§1234567890+´'qwertyuiopå¨asdfghjklöä<zxcvbnm,.-", L"½!\"#¤%&/()=?`*QWERTYUIOPÅ^ASDFGHJKLÖÄ>ZXCVBNM;:_",
     L"§1234567890+´'QWERTYUIOPÅ¨ASDFGHJKLÖÄ<ZXCVBNM,.-"},
    // Turkish
    {54, L"\"1234567890*-,qwertyuıopğüasdfghjklşi<zxcvbnmöç.", L"é!'^+%&/()=?_;QWERTYUIOPĞÜASDFGHJKLŞİ>ZXCVBNMÖÇ:",
     L"\"1234567890*-,QWERTYUIOPĞÜASDFGHJKLŞİ<ZXCVBNMÖÇ."},
    // Ukrainian
    {55, L"'1234567890-=\\йцукенгшщзхїфівапролджєґячсмитьбю.", L"₴!\"№;%:?*()_+/ЙЦУКЕНГШЩЗХЇФІВАПРОЛДЖЄҐЯЧСМИТЬБЮ,",
     nullptr},
    // Urdu
    {56, L"`1234567890-=\\طصھدٹپتبجح][مورنلہاکی؛'\\قفےسشغع،۔/", L"~!@#$%^&*)(_+|ظضذڈثّۃـچخ}{ژزڑںۂءآگيـ\"|ًٌۓٍؤئُ<>؟",
     nullptr},
};

} // namespace

// Searches from the start and compares numbers, because the language numbers have gaps and cannot
// serve as indexes: 23 finds the German record, while 22 matches nothing and gives null. The first
// match wins, so a second record with the same number would not be reached. The keyboard window
// also uses the null result to drop languages without a layout from its list.
const KeyboardLayout* FindKeyboardLayout(int language) {
    for (const KeyboardLayout& layout : kLayouts) {
        if (layout.language == language) {
            return &layout;
        }
    }
    return nullptr;
}

// Returns the first record and sets the count; valid indexes run from 0 to count - 1.
const KeyboardLayout* KeyboardLayouts(std::size_t& count) {
    // Taken from the array itself, so a record added to the table is counted without further
    // change.
    count = std::size(kLayouts);
    return kLayouts;
}

// Caps lock and shift differ mostly in the number row. For German, position 1 gives "!" when
// shifted but stays "1" with caps lock. Ukrainian has no caps string, so its caps lock shows the
// shifted one and position 1 gives "!" there too.
const wchar_t* LayoutCharacters(const KeyboardLayout& layout, KeyboardState state) {
    switch (state) {
    case KeyboardState::Shifted:
        // The records in the table above all have a shifted string, so for them the first choice
        // decides; the rest covers a record filled in without one.
        return layout.shifted != nullptr ? layout.shifted : (layout.caps != nullptr ? layout.caps : layout.normal);
    case KeyboardState::CapsLock:
        // Arabic, Hindi, Persian, Ukrainian and Urdu take the second choice here, since their caps
        // string is null.
        return layout.caps != nullptr ? layout.caps : (layout.shifted != nullptr ? layout.shifted : layout.normal);
    default:
        // Also reached for a state value outside the enumeration. This string is returned without
        // a null test and is the last fallback of the other two states, so a record has to set it.
        return layout.normal;
    }
}

} // namespace windows
