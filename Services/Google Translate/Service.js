// Google Translate through the public endpoint of its web clients.
//
// Translation and detection use /translate_a/single, whose reply is a nested
// array: [0] the segments [translated, original, ...] plus, with dt=rm, one
// segment [null, null, romanized translation, romanized source]; [2] the
// source language. Listening plays /translate_tts, which speaks at most about
// 200 characters: longer texts are cut at the last word boundary before that.
// Too many requests are answered with HTTP 429 or an HTML page instead of JSON.

// The folder of this service has the same name: the spell checker finds the
// service by it.
var Google_Name = "Google Translate";
var Google_Host = "https://translate.googleapis.com";
var Google_MaxSpeechLength = 200;

Service_LanguageCodes = Core_CodesFor(Core_Iso6391, null, { 11: "zh-CN", 12: "zh-TW", 26: "iw" });
Service_AutoDetectCode = "auto";
Service_CodeAliases = { "zh-hans": 11, "zh-hant": 12, "zh-hk": 12, "fil": 20, "nb": 41 };

function Service_GetId() { return 1; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return Google_Name; }
function Service_GetHost() { return Google_Host; }
function Service_GetInfo() {
    return "Google's free web translation. <a href=\"https://translate.google.com\">translate.google.com</a>";
}

function Service_GetCapabiltyTranslate() { return 0; }
function Service_GetCapabiltyDetectLanguage() { return 0; }
function Service_GetCapabiltyPlayText() { return 0; }
function Service_GetCapabiltyRomanization() { return 0; }
function Service_IsVisible() { return true; }

function Google_TranslatePath(text, sourceCode, targetCode, romanize) {
    var query = [["client", "gtx"], ["ie", "UTF-8"], ["oe", "UTF-8"], ["sl", sourceCode], ["tl", targetCode],
                 ["hl", "en"], ["dt", "t"]];
    if (romanize) {
        query.push(["dt", "rm"]);
    }
    query.push(["q", text]);
    return "/translate_a/single?" + Core_BuildQuery(query);
}

function Service_TranslateSendRequest_GetMethod() { return 0; }

function Service_TranslateSendRequest_BuildRequest(text, sourceLang, translationLang) {
    return Google_TranslatePath(text, Core_RequireCode(sourceLang), Core_RequireCode(translationLang), true);
}

function Service_TranslateSendRequest_BuildRequestHeaders() { return ""; }
function Service_TranslateSendRequest_BuildRequestPost(text, sourceLang, translationLang) { return ""; }

function Service_TranslateBuildResponse(reply, sourceLang, translationLang) {
    var data = Core_ParseJson(reply);
    if (!Core_IsArray(data) || !Core_IsArray(data[0])) {
        return Core_NoResult(sourceLang, translationLang);
    }
    var parts = [];
    var original = [];
    var ofTranslation = "";
    var ofSource = "";
    for (var i = 0; i < data[0].length; i++) {
        var segment = data[0][i];
        if (!Core_IsArray(segment)) {
            continue;
        }
        if (typeof segment[0] == "string") {
            parts.push(segment[0]);
            if (typeof segment[1] == "string") {
                original.push(segment[1]);
            }
        } else {
            if (typeof segment[2] == "string") {
                ofTranslation += segment[2];
            }
            if (typeof segment[3] == "string") {
                ofSource += segment[3];
            }
        }
    }
    var translation = parts.join("");
    // Romanization of the translation when it has one, else of the source; a
    // "romanization" that only repeats the text says nothing.
    var romanization = ofTranslation;
    if (romanization === "" || romanization == translation) {
        romanization = ofSource;
    }
    if (romanization == translation || romanization == original.join("")) {
        romanization = "";
    }
    var source = sourceLang;
    if (!Core_IsRealLanguage(source) && typeof data[2] == "string") {
        source = Core_LanguageFromCode(data[2]);
    }
    return Core_MakeResult(translation, source, translationLang, romanization);
}

function Service_DetectLanguageSendRequest_GetMethod() { return 0; }

function Service_DetectLanguageSendRequest_BuildRequest(text) {
    return Google_TranslatePath(text, "auto", "en", false);
}

function Service_DetectLanguageSendRequest_BuildRequestHeaders() { return ""; }
function Service_DetectLanguageSendRequest_BuildRequestPost(text) { return ""; }

function Service_DetectLanguageBuildResponse(reply) {
    var data = Core_ParseJson(reply);
    if (!Core_IsArray(data) || typeof data[2] != "string") {
        return 0;
    }
    return Core_LanguageFromCode(data[2]);
}

function Service_PlayText_GetMethod() { return 0; }

function Service_PlayText_BuildRequest(text, language) {
    var spoken = Core_CutAtWord(Core_CollapseSpaces(text), Google_MaxSpeechLength);
    return "/translate_tts?" + Core_BuildQuery([["ie", "UTF-8"], ["client", "gtx"],
                                                ["tl", Core_RequireCode(language)], ["q", spoken]]);
}

function Service_PlayText_BuildRequestHeaders() { return ""; }
function Service_PlayText_BuildRequestPost(text) { return ""; }
