// Speech on this computer: the local engine (scripts/local-engine) answers
// GET /speak?lang=<ISO 639-1 code>&q=<text> with a WAV that espeak-ng makes.
// Not a translator and not in the service lists: Apertium (local) hands its
// listening to it, and it lets Apertium (local) detect the language.

// The longest text spoken, in characters; a longer one is cut at a word.
// The engine refuses more than 1000.
var Speech_MaxLength = 500;

// The languages espeak-ng has a voice for (Chinese in both scripts is read as
// Mandarin). Keep in step with SPEECH_VOICES in scripts/local-engine.py.
Service_LanguageCodes = Core_CodesFor(Core_Iso6391, [
    2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58
], null);
Service_AutoDetectCode = "";

function Service_GetId() { return 14; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return "Speech (local)"; }
function Service_GetHost() { return "127.0.0.1:2737"; }
function Service_GetInfo() {
    return "Speech by espeak-ng through the local engine on this computer (port 2737), without the Internet. " +
        "<a href=\"https://github.com/espeak-ng/espeak-ng\">espeak-ng</a>";
}

function Service_GetCapabiltyTranslate() { return -1; }
// Apertium (local) detects the language of a text spoken with "Auto-Detect".
function Service_GetCapabiltyDetectLanguage() { return 5; }
function Service_GetCapabiltyPlayText() { return 0; }
function Service_GetCapabiltyRomanization() { return -1; }
function Service_IsVisible() { return false; }

function Service_PlayText_GetMethod() { return 0; }
function Service_PlayText_BuildRequest(text, language) {
    return "/speak?" + Core_BuildQuery([["lang", Core_RequireCode(language)],
                                        ["q", Core_CutAtWord(Core_Trim(text), Speech_MaxLength)]]);
}
function Service_PlayText_BuildRequestHeaders() { return ""; }
function Service_PlayText_BuildRequestPost(text) { return ""; }
