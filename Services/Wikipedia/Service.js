// Web search in the English Wikipedia. The program runs it for its web search
// command (service id 10) and shows the "translation", a plain-text list of
// the results: for each one its title, the matching passage and its address,
// separated by empty lines. It is not offered as a translator.
//
// GET /w/api.php?action=query&list=search&srsearch=...&format=json answers
// {"query":{"search":[{"title":"...","snippet":"... <span class=\"searchmatch\">
// ...</span> ..."}, ...]}}; snippets are HTML. Failures are {"error":{...}}.
//
// The search needs no languages, but the program asks for a source language
// when it has none: "detection" then reads the wiki's own language from its
// site information, which is the language the results come in.

var Wikipedia_Name = "Wikipedia";
var Wikipedia_Host = "https://en.wikipedia.org";
var Wikipedia_ArticleBase = "https://en.wikipedia.org/wiki/";
var Wikipedia_ResultCount = 8;
// The search refuses longer queries.
var Wikipedia_MaxQueryLength = 300;
var Wikipedia_LineBreak = "\r\n";

Service_LanguageCodes = Core_CodesFor(Core_Iso6391, null, null);
Service_AutoDetectCode = "auto";
Service_CodeAliases = {};

function Service_GetId() { return 10; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return Wikipedia_Name; }
function Service_GetHost() { return Wikipedia_Host; }
function Service_GetInfo() {
    return "Web search in the English Wikipedia. <a href=\"https://en.wikipedia.org\">en.wikipedia.org</a>";
}

function Service_GetCapabiltyTranslate() { return 0; }
function Service_GetCapabiltyDetectLanguage() { return 0; }
function Service_GetCapabiltyPlayText() { return -1; }
function Service_GetCapabiltyRomanization() { return -1; }
function Service_IsVisible() { return false; }

// Wikimedia asks programs to say who they are.
function Wikipedia_Headers() {
    var version = Core_ProgramVersion !== "" ? Core_ProgramVersion : "unknown";
    return "Api-User-Agent: Linguarist/" + version + " (web search)";
}

function Service_TranslateSendRequest_GetMethod() { return 0; }

function Service_TranslateSendRequest_BuildRequest(text, sourceLang, translationLang) {
    var query = Core_CutAtWord(Core_CollapseSpaces(text), Wikipedia_MaxQueryLength);
    return "/w/api.php?" + Core_BuildQuery([["action", "query"], ["list", "search"], ["srsearch", query],
                                            ["format", "json"], ["srlimit", String(Wikipedia_ResultCount)]]);
}

function Service_TranslateSendRequest_BuildRequestHeaders() { return Wikipedia_Headers(); }
function Service_TranslateSendRequest_BuildRequestPost(text, sourceLang, translationLang) { return ""; }

function Wikipedia_ArticleAddress(title) {
    var encoded = Core_EncodeUri(title.replace(/ /g, "_"));
    return Wikipedia_ArticleBase + encoded.replace(/%3A/g, ":").replace(/%2F/g, "/");
}

function Service_TranslateBuildResponse(reply, sourceLang, translationLang) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || !Core_IsObject(data.query) || !Core_IsArray(data.query.search)) {
        return Core_NoResult(sourceLang, translationLang);
    }
    var entries = [];
    var results = data.query.search;
    for (var i = 0; i < results.length; i++) {
        var title = Core_CollapseSpaces(Core_TextOf(results[i], "title"));
        if (title === "") {
            continue;
        }
        var lines = [title];
        var snippet = Core_CollapseSpaces(Core_StripTags(Core_TextOf(results[i], "snippet")));
        if (snippet !== "") {
            lines.push(snippet);
        }
        lines.push(Wikipedia_ArticleAddress(title));
        entries.push(lines.join(Wikipedia_LineBreak));
    }
    return Core_MakeResult(entries.join(Wikipedia_LineBreak + Wikipedia_LineBreak), sourceLang, translationLang,
                           "");
}

function Service_DetectLanguageSendRequest_GetMethod() { return 0; }

function Service_DetectLanguageSendRequest_BuildRequest(text) {
    return "/w/api.php?" + Core_BuildQuery([["action", "query"], ["meta", "siteinfo"], ["siprop", "general"],
                                            ["format", "json"]]);
}

function Service_DetectLanguageSendRequest_BuildRequestHeaders() { return Wikipedia_Headers(); }
function Service_DetectLanguageSendRequest_BuildRequestPost(text) { return ""; }

function Service_DetectLanguageBuildResponse(reply) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || !Core_IsObject(data.query) || !Core_IsObject(data.query.general)) {
        return 0;
    }
    return Core_LanguageFromCode(Core_TextOf(data.query.general, "lang"));
}
