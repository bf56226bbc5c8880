// Core.js: the part shared by every translation service.
//
// The program loads this file followed immediately by one service's Service.js
// as a single script, so everything here is visible to the service and a
// service may replace any function by declaring it again (the last declaration
// of a name wins). The engine is JScript 5.8: ECMAScript 3 plus JSON, with no
// access to files, objects or anything else outside the script.
//
// A service fills three tables at its top level (see README.md):
//   Service_LanguageCodes   language number (2..59) -> the service's code
//   Service_AutoDetectCode  the code that asks the service to detect the
//                           source itself, or "" when it has none
//   Service_CodeAliases     further codes its replies may use -> number

var Core_ProgramFolder = "";
var Core_ProgramVersion = "";
var Core_ServiceFolder = "";
var Core_LanguageFirst = 0;
var Core_Flag = false;

var Service_LanguageCodes = {};
var Service_AutoDetectCode = "";
var Service_CodeAliases = {};

function Core_GetVersion() {
    return "1.0.0";
}

function Core_InitializeVariables(programFolder, programVersion, serviceFolder, languageFirst, flag) {
    Core_ProgramFolder = Core_Text(programFolder);
    Core_ProgramVersion = Core_Text(programVersion);
    Core_ServiceFolder = Core_Text(serviceFolder);
    Core_LanguageFirst = Core_IsRealLanguage(languageFirst) ? languageFirst : 0;
    Core_Flag = flag === true;
}

// ---------------------------------------------------------------------------
// Languages

var Core_FirstLanguage = 2;
var Core_LastLanguage = 59;

// English names, indexed by the program's language number.
var Core_LanguageNames = [
    "Unknown", "Auto-Detect",
    "Afrikaans", "Azerbaijani", "Albanian", "Arabic", "Armenian", "Basque", "Belarusian", "Bulgarian",
    "Catalan", "Chinese (Simplified)", "Chinese (Traditional)", "Croatian", "Czech", "Danish", "Dutch",
    "English", "Estonian", "Finnish", "Filipino", "French", "Galician", "German", "Greek", "Haitian Creole",
    "Hebrew", "Hindi", "Hungarian", "Icelandic", "Indonesian", "Italian", "Irish", "Japanese", "Georgian",
    "Korean", "Latvian", "Lithuanian", "Macedonian", "Malay", "Maltese", "Norwegian", "Persian", "Polish",
    "Portuguese", "Romanian", "Russian", "Serbian", "Slovak", "Slovenian", "Spanish", "Swahili", "Swedish",
    "Thai", "Turkish", "Ukrainian", "Urdu", "Vietnamese", "Welsh", "Yiddish"
];

// ISO 639-1 codes in the same order. Chinese has one code for both scripts
// and Filipino has none of its own: services that tell them apart override
// these entries.
var Core_Iso6391 = [
    "", "",
    "af", "az", "sq", "ar", "hy", "eu", "be", "bg",
    "ca", "zh", "zh", "hr", "cs", "da", "nl",
    "en", "et", "fi", "tl", "fr", "gl", "de", "el", "ht",
    "he", "hi", "hu", "is", "id", "it", "ga", "ja", "ka",
    "ko", "lv", "lt", "mk", "ms", "mt", "no", "fa", "pl",
    "pt", "ro", "ru", "sr", "sk", "sl", "es", "sw", "sv",
    "th", "tr", "uk", "ur", "vi", "cy", "yi"
];

// ISO 639-3 codes in the same order (macrolanguage codes where one exists).
var Core_Iso6393 = [
    "", "",
    "afr", "aze", "sqi", "ara", "hye", "eus", "bel", "bul",
    "cat", "zho", "zho", "hrv", "ces", "dan", "nld",
    "eng", "est", "fin", "fil", "fra", "glg", "deu", "ell", "hat",
    "heb", "hin", "hun", "isl", "ind", "ita", "gle", "jpn", "kat",
    "kor", "lav", "lit", "mkd", "msa", "mlt", "nor", "fas", "pol",
    "por", "ron", "rus", "srp", "slk", "slv", "spa", "swa", "swe",
    "tha", "tur", "ukr", "urd", "vie", "cym", "yid"
];

function Core_IsRealLanguage(language) {
    return typeof language == "number" && language >= Core_FirstLanguage && language <= Core_LastLanguage &&
        Math.floor(language) == language;
}

// Builds a Service_LanguageCodes table from one of the ISO tables: every
// language of `numbers` (all 58 when it is null), then the entries of
// `overrides` ({number: code}) on top.
function Core_CodesFor(isoTable, numbers, overrides) {
    var codes = {};
    var i, n;
    if (numbers === null || numbers === undefined) {
        for (n = Core_FirstLanguage; n <= Core_LastLanguage; n++) {
            codes[n] = isoTable[n];
        }
    } else {
        for (i = 0; i < numbers.length; i++) {
            n = numbers[i];
            if (Core_IsRealLanguage(n)) {
                codes[n] = isoTable[n];
            }
        }
    }
    if (overrides) {
        for (n in overrides) {
            if (overrides.hasOwnProperty(n)) {
                codes[n] = overrides[n];
            }
        }
    }
    return codes;
}

// The service's code for a language number; the automatic-detection code for
// 1; "" when the service has no code for it.
function Core_LanguageCode(language) {
    if (language === 1) {
        return Service_AutoDetectCode;
    }
    if (!Core_IsRealLanguage(language) || !Service_LanguageCodes.hasOwnProperty(language)) {
        return "";
    }
    var code = Service_LanguageCodes[language];
    return typeof code == "string" ? code : "";
}

// As Core_LanguageCode, but a language without a code is an error: the
// program then reports a script service error instead of sending a request
// the service cannot answer.
function Core_RequireCode(language) {
    var code = Core_LanguageCode(language);
    if (code === "") {
        throw new Error("The service has no code for language " + language + ".");
    }
    return code;
}

function Core_IsLanguageSupported(language) {
    return Core_IsRealLanguage(language) && Core_LanguageCode(language) !== "";
}

function Core_UseAutoDetectCode() {
    return typeof Service_AutoDetectCode == "string" && Service_AutoDetectCode !== "";
}

function Core_CodeFromLanguage(language) {
    return Core_RequireCode(language);
}

// Lower-case code -> language number, from the service's codes, then its
// aliases, then ISO 639-1 and 639-3 (an earlier table wins a code they share),
// built once for the tables the service has, so that a reply listing many
// codes costs one look-up per code. Keys carry a "#" so that no code can meet
// a name the objects inherit.
var Core_CodeIndex = null;

function Core_AddCodes(index, table) {
    // The lowest number has the code when two of a table share it.
    for (var n = Core_LastLanguage; n >= Core_FirstLanguage; n--) {
        if (table.hasOwnProperty(n) && typeof table[n] == "string" && table[n] !== "") {
            index["#" + table[n].toLowerCase()] = n;
        }
    }
}

function Core_CodeIndexOfService() {
    if (Core_CodeIndex !== null && Core_CodeIndex.codes === Service_LanguageCodes &&
        Core_CodeIndex.aliases === Service_CodeAliases) {
        return Core_CodeIndex.index;
    }
    var index = {};
    Core_AddCodes(index, Core_Iso6393);
    Core_AddCodes(index, Core_Iso6391);
    // Aliases in reverse, so that the first entry of a code counts.
    var aliases = [];
    for (var alias in Service_CodeAliases) {
        if (Service_CodeAliases.hasOwnProperty(alias) && Core_IsRealLanguage(Service_CodeAliases[alias])) {
            aliases.push(alias);
        }
    }
    for (var i = aliases.length - 1; i >= 0; i--) {
        index["#" + aliases[i].toLowerCase()] = Service_CodeAliases[aliases[i]];
    }
    Core_AddCodes(index, Service_LanguageCodes);
    Core_CodeIndex = { codes: Service_LanguageCodes, aliases: Service_CodeAliases, index: index };
    return index;
}

// The language number of a code that a service replied with: the service's own
// codes first, then its aliases, then ISO 639-1 and 639-3, then the same
// without a region or script part ("pt-BR" -> "pt"). 0 when nothing matches.
function Core_LanguageFromCode(code) {
    if (typeof code != "string") {
        return 0;
    }
    var wanted = Core_Trim(code).toLowerCase();
    if (wanted === "") {
        return 0;
    }
    var index = Core_CodeIndexOfService();
    if (index.hasOwnProperty("#" + wanted)) {
        return index["#" + wanted];
    }
    var dash = wanted.indexOf("-");
    var underscore = wanted.indexOf("_");
    var cut = dash < 0 ? underscore : (underscore < 0 ? dash : Math.min(dash, underscore));
    return cut > 0 ? Core_LanguageFromCode(wanted.substring(0, cut)) : 0;
}

// ---------------------------------------------------------------------------
// Text

function Core_Text(value) {
    if (value === null || value === undefined) {
        return "";
    }
    return String(value);
}

// White space as Unicode has it, the byte-order mark included.
function Core_IsSpace(c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
        c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Written out: the engine's regular expressions take about a millisecond per
// call for this, which adds up over a reply of many codes.
function Core_Trim(text) {
    var s = Core_Text(text);
    var begin = 0;
    var end = s.length;
    while (begin < end && Core_IsSpace(s.charCodeAt(begin))) {
        begin++;
    }
    while (end > begin && Core_IsSpace(s.charCodeAt(end - 1))) {
        end--;
    }
    return s.substring(begin, end);
}

// Runs of white space become one space; the ends are trimmed.
function Core_CollapseSpaces(text) {
    return Core_Trim(Core_Text(text).replace(/[\s\u00A0]+/g, " "));
}

// The Unicode code points of a text. A surrogate without its partner stands
// for U+FFFD, so every text has a valid UTF-8 form.
function Core_CodePoints(text) {
    var points = [];
    var s = Core_Text(text);
    for (var i = 0; i < s.length; i++) {
        var c = s.charCodeAt(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            var d = i + 1 < s.length ? s.charCodeAt(i + 1) : 0;
            if (d >= 0xDC00 && d <= 0xDFFF) {
                points.push(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
                i++;
            } else {
                points.push(0xFFFD);
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            points.push(0xFFFD);
        } else {
            points.push(c);
        }
    }
    return points;
}

function Core_Utf8Bytes(text) {
    var bytes = [];
    var points = Core_CodePoints(text);
    for (var i = 0; i < points.length; i++) {
        var p = points[i];
        if (p < 0x80) {
            bytes.push(p);
        } else if (p < 0x800) {
            bytes.push(0xC0 | (p >> 6), 0x80 | (p & 0x3F));
        } else if (p < 0x10000) {
            bytes.push(0xE0 | (p >> 12), 0x80 | ((p >> 6) & 0x3F), 0x80 | (p & 0x3F));
        } else {
            bytes.push(0xF0 | (p >> 18), 0x80 | ((p >> 12) & 0x3F), 0x80 | ((p >> 6) & 0x3F), 0x80 | (p & 0x3F));
        }
    }
    return bytes;
}

function Core_Utf8Length(text) {
    return Core_Utf8Bytes(text).length;
}

// A character from a code point, as one or two UTF-16 units.
function Core_FromCodePoint(p) {
    if (p >= 0x10000) {
        p -= 0x10000;
        return String.fromCharCode(0xD800 + (p >> 10), 0xDC00 + (p & 0x3FF));
    }
    return String.fromCharCode(p);
}

var Core_HexDigits = "0123456789ABCDEF";

// UTF-8 percent-encoding of everything but the unreserved characters of
// RFC 3986 (letters, digits, "-", ".", "_", "~"). The engine's
// encodeURIComponent does most texts fast; it leaves five more characters
// alone, and some systems refuse characters outside the basic plane (and every
// system refuses a lone surrogate), which the written-out encoder handles.
function Core_EncodeUri(text) {
    var fast;
    try {
        fast = encodeURIComponent(text);
    } catch (e) {
        return Core_EncodeUriSlowly(text);
    }
    return fast.replace(/[!'()*]/g, function (c) {
        return "%" + Core_HexDigits.charAt(c.charCodeAt(0) >> 4) + Core_HexDigits.charAt(c.charCodeAt(0) & 15);
    });
}

function Core_EncodeUriSlowly(text) {
    var out = [];
    var points = Core_CodePoints(text);
    for (var i = 0; i < points.length; i++) {
        var p = points[i];
        if ((p >= 0x41 && p <= 0x5A) || (p >= 0x61 && p <= 0x7A) || (p >= 0x30 && p <= 0x39) ||
            p == 0x2D || p == 0x2E || p == 0x5F || p == 0x7E) {
            out.push(String.fromCharCode(p));
        } else {
            var bytes = Core_Utf8Bytes(Core_FromCodePoint(p));
            for (var j = 0; j < bytes.length; j++) {
                out.push("%" + Core_HexDigits.charAt(bytes[j] >> 4) + Core_HexDigits.charAt(bytes[j] & 15));
            }
        }
    }
    return out.join("");
}

// One path segment: as Core_EncodeUri, and a segment of dots only is encoded
// too, so that "." or ".." is not read as a move in the path.
function Core_EncodePathSegment(text) {
    var encoded = Core_EncodeUri(text);
    if (/^\.+$/.test(encoded)) {
        encoded = encoded.replace(/\./g, "%2E");
    }
    return encoded;
}

// "name=value&name=value" from [[name, value], ...], both percent-encoded;
// the order is kept and a name may repeat. Used for queries and for
// application/x-www-form-urlencoded bodies alike.
function Core_BuildQuery(pairs) {
    var parts = [];
    for (var i = 0; i < pairs.length; i++) {
        parts.push(Core_EncodeUri(pairs[i][0]) + "=" + Core_EncodeUri(pairs[i][1]));
    }
    return parts.join("&");
}

function Core_BuildForm(pairs) {
    return Core_BuildQuery(pairs);
}

// The header of a request whose body Core_BuildForm made.
var Core_FormHeaders = "Content-Type: application/x-www-form-urlencoded";

// The text cut to at most `limit` characters, at the last white space inside
// the limit when there is one, and never inside a surrogate pair.
function Core_CutAtWord(text, limit) {
    var s = Core_Text(text);
    if (s.length <= limit) {
        return s;
    }
    var cut = limit;
    var c = s.charCodeAt(cut);
    if (c >= 0xDC00 && c <= 0xDFFF) {
        cut--;
    }
    for (var i = cut; i > 0; i--) {
        if (/\s/.test(s.charAt(i))) {
            return Core_Trim(s.substring(0, i));
        }
    }
    return s.substring(0, cut);
}

// ---------------------------------------------------------------------------
// Replies

// The value of a JSON reply, or null when the text is not JSON. Network text
// is only ever parsed, never run.
function Core_ParseJson(text) {
    var s = Core_Text(text);
    if (s.charCodeAt(0) == 0xFEFF) {
        s = s.substring(1);
    }
    try {
        return JSON.parse(s);
    } catch (e) {
        return null;
    }
}

function Core_IsArray(value) {
    return Object.prototype.toString.call(value) == "[object Array]";
}

function Core_IsObject(value) {
    return value !== null && typeof value == "object" && !Core_IsArray(value);
}

// A property that holds a text, or "" (absent, null or another type).
function Core_TextOf(object, name) {
    if (object === null || typeof object != "object" || !object.hasOwnProperty(name)) {
        return "";
    }
    var value = object[name];
    return typeof value == "string" ? value : "";
}

var Core_NamedEntities = {
    amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'", nbsp: "\u00A0",
    ndash: "\u2013", mdash: "\u2014", hellip: "\u2026", laquo: "\u00AB", raquo: "\u00BB",
    lsquo: "\u2018", rsquo: "\u2019", ldquo: "\u201C", rdquo: "\u201D", copy: "\u00A9", reg: "\u00AE",
    deg: "\u00B0", middot: "\u00B7", times: "\u00D7", euro: "\u20AC"
};

// Decodes character references in one pass, so "&amp;lt;" gives "&lt;".
// Unknown names are left as they are; numbers that are no character give U+FFFD.
function Core_DecodeEntities(text) {
    return Core_Text(text).replace(/&(#[xX][0-9A-Fa-f]+|#[0-9]+|[A-Za-z][A-Za-z0-9]*);/g, function (whole, name) {
        if (name.charAt(0) == "#") {
            var hex = name.charAt(1) == "x" || name.charAt(1) == "X";
            var digits = hex ? name.substring(2) : name.substring(1);
            var p = digits.length > 8 ? -1 : parseInt(digits, hex ? 16 : 10);
            if (!(p > 0 && p <= 0x10FFFF) || (p >= 0xD800 && p <= 0xDFFF)) {
                return "\uFFFD";
            }
            return Core_FromCodePoint(p);
        }
        return Core_NamedEntities.hasOwnProperty(name) ? Core_NamedEntities[name] : whole;
    });
}

// Plain text from an HTML fragment: tags removed (a line break or paragraph
// becomes a space), then character references decoded.
function Core_StripTags(html) {
    var s = Core_Text(html);
    s = s.replace(/<!--[\s\S]*?-->/g, "");
    s = s.replace(/<\/?(br|p|div|li)\b[^>]*>/gi, " ");
    s = s.replace(/<[^>]*>/g, "");
    return Core_DecodeEntities(s);
}

// The object the program reads after a translation reply. All four properties
// are always present: a missing one would count as a script failure.
function Core_MakeResult(translation, sourceLang, translationLang, romanization) {
    var result = {};
    result.translation = Core_Text(translation);
    result.sourceLang = Core_IsRealLanguage(sourceLang) ? sourceLang : 0;
    result.translationLang = Core_IsRealLanguage(translationLang) ? translationLang : 0;
    result.romanization = Core_Text(romanization);
    return result;
}

// No translation: the program reports "No data returned.".
function Core_NoResult(sourceLang, translationLang) {
    return Core_MakeResult("", sourceLang, translationLang, "");
}

// The result of Service_RecognizeTextBuildResponse: the text read in the
// picture (empty when it holds none), for the user what to install to read it
// in every language asked for (empty when nothing is missing), and the first
// language asked for that was not read (0 when none, or when what is missing
// belongs to none of them).
function Core_MakeRecognition(text, missing, unread) {
    var result = {};
    result.text = Core_Text(text);
    result.missing = Core_Text(missing);
    result.unread = Core_IsRealLanguage(unread) ? unread : 0;
    return result;
}

// ---------------------------------------------------------------------------
// Functions shared between services

// The global object: the program finds every function of the contract on it by
// name.
var Core_Global = this;

// Defines each function of `functions` ({name: function}) on the global object,
// except those the script declares itself. Declarations take effect before any
// code of the script runs, so one that stands anywhere in the script, even
// after this call (an override appended to Service.js), is already there and
// is kept. Assigning the names directly would replace such a declaration.
function Core_DefineFunctions(functions) {
    for (var name in functions) {
        if (functions.hasOwnProperty(name) && typeof Core_Global[name] != "function") {
            Core_Global[name] = functions[name];
        }
    }
}

// ---------------------------------------------------------------------------
// Apertium's translation server (apertium-apy), shared by every service that
// talks to one; `prefix` is the path the server's API lives under ("" or "/apy").
//
// POST {prefix}/translate with the form fields langpair=eng|spa, q, markUnknown=no
// answers {"responseData":{"translatedText":"..."},"responseStatus":200}; a pair
// the server does not have is answered with HTTP 400 and a JSON error. Detection
// is POST {prefix}/identifyLang with q, answered with a score per language code
// ({"eng":0.93,"spa":0.12}, or {} when the server cannot tell). The text goes in
// the body: the server (Tornado) refuses a request line and headers over 64 KiB,
// which a long text in the address exceeds. Codes are ISO 639-3. Apertium has
// no code for "detect the source", so detection always runs first.

// The whole service for one such server. `service` holds what sets it apart:
//   id, name, host, info   what Service_GetId, _GetName, _GetHost, _GetInfo return
//   pathPrefix             the path the API lives under
//   languages              the language numbers of the server's pairs
//   codeOverrides          {number: code} in place of the ISO 639-3 code, or null
//   aliases                further codes of its replies ({code: number}), or null
// Call it at the top level of Service.js; a function the script declares itself
// is kept (see Core_DefineFunctions).
function Core_ApertiumService(service) {
    var prefix = service.pathPrefix;
    Service_LanguageCodes = Core_CodesFor(Core_Iso6393, service.languages, service.codeOverrides);
    Service_AutoDetectCode = "";
    Service_CodeAliases = service.aliases ? service.aliases : {};
    Core_DefineFunctions({
        Service_GetId: function () { return service.id; },
        Service_GetVersion: function () { return "1.0.0"; },
        Service_GetName: function () { return service.name; },
        Service_GetHost: function () { return service.host; },
        Service_GetInfo: function () { return service.info; },

        Service_GetCapabiltyTranslate: function () { return 0; },
        Service_GetCapabiltyDetectLanguage: function () { return 0; },
        Service_GetCapabiltyPlayText: function () { return -1; },
        Service_GetCapabiltyRomanization: function () { return -1; },
        Service_IsVisible: function () { return true; },

        Service_TranslateSendRequest_GetMethod: function () { return 1; },
        Service_TranslateSendRequest_BuildRequest: function (text, sourceLang, translationLang) {
            return prefix + "/translate";
        },
        Service_TranslateSendRequest_BuildRequestHeaders: function () { return Core_FormHeaders; },
        Service_TranslateSendRequest_BuildRequestPost: function (text, sourceLang, translationLang) {
            return Core_ApertiumTranslateForm(text, sourceLang, translationLang);
        },
        Service_TranslateBuildResponse: function (reply, sourceLang, translationLang) {
            return Core_ApertiumTranslation(reply, sourceLang, translationLang);
        },

        Service_DetectLanguageSendRequest_GetMethod: function () { return 1; },
        Service_DetectLanguageSendRequest_BuildRequest: function (text) { return prefix + "/identifyLang"; },
        Service_DetectLanguageSendRequest_BuildRequestHeaders: function () { return Core_FormHeaders; },
        Service_DetectLanguageSendRequest_BuildRequestPost: function (text) {
            return Core_BuildForm([["q", text]]);
        },
        Service_DetectLanguageBuildResponse: function (reply) {
            return Core_ApertiumRankedLanguages(reply);
        }
    });
}

function Core_ApertiumTranslateForm(text, sourceLang, translationLang) {
    var pair = Core_RequireCode(sourceLang) + "|" + Core_RequireCode(translationLang);
    return Core_BuildForm([["langpair", pair], ["q", text], ["markUnknown", "no"]]);
}

// {"responseData":{"translatedText":"..."},"responseStatus":200}
function Core_ApertiumTranslation(reply, sourceLang, translationLang) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || !Core_IsObject(data.responseData) ||
        (data.hasOwnProperty("responseStatus") && Number(data.responseStatus) != 200)) {
        return Core_NoResult(sourceLang, translationLang);
    }
    return Core_MakeResult(Core_TextOf(data.responseData, "translatedText"), sourceLang, translationLang, "");
}

// A language scoring at least this share of the best is ranked: close enough
// that a short text may be in it (the program may then prefer it, as a language
// of the automatic pair). Measured against the local engine on short phrases of
// other languages, every share from 3/4 up left them all where they were, and
// lower ones gave some to the pair ("le chat noir": French 0.83, Spanish 0.5).
var Core_ApertiumCloseToBest = 0.75;

// The server scores a language by the share of the text its analyser knows,
// less the share of characters it did not analyse, so 1 is a text of known
// words only. It sends the text with a full stop added, and an analyser that
// reads the word and that stop as one abbreviation ("cat." in Spanish and
// Catalan) has analysed more than the text: it scores above 1 for a word it
// does not know as written. That excess counts here as the same share missing.
function Core_ApertiumScore(score) {
    return score > 1 ? 2 - score : score;
}

// {"eng":0.93,"spa":0.12}: the languages that have a number, scoring above 0
// and close to the best (Core_ApertiumCloseToBest), best first; equal scores
// keep the reply's order. An empty array when there is none (an empty object
// when the server cannot tell).
function Core_ApertiumRankedLanguages(reply) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data)) {
        return [];
    }
    var found = [];
    var index = {};
    var best = 0;
    for (var code in data) {
        if (!data.hasOwnProperty(code) || typeof data[code] != "number") {
            continue;
        }
        var score = Core_ApertiumScore(data[code]);
        var language = score > 0 ? Core_LanguageFromCode(code) : 0;
        if (language === 0) {
            continue;
        }
        // Two codes of one language (Norwegian's) give it the better score.
        if (index.hasOwnProperty(language)) {
            var known = found[index[language]];
            known.score = Math.max(known.score, score);
        } else {
            index[language] = found.length;
            found.push({ language: language, score: score, order: found.length });
        }
        best = Math.max(best, score);
    }
    // The engine's sort need not keep equal elements in order: the reply's order decides ties.
    found.sort(function (a, b) { return a.score != b.score ? b.score - a.score : a.order - b.order; });
    var ranked = [];
    for (var i = 0; i < found.length && found[i].score >= best * Core_ApertiumCloseToBest; i++) {
        ranked.push(found[i].language);
    }
    return ranked;
}
