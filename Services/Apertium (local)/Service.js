// Apertium through a translation server (apertium-apy) running on this computer.
// The protocol and the functions of the service are Core_ApertiumService's.

// The languages of the pairs installed here: English, Spanish, Catalan,
// Galician, French, Portuguese, Italian and Icelandic. Keep in step with the
// installed pairs: a language listed here whose pair is missing is answered
// with HTTP 400.
var Apertium_Languages = [17, 50, 10, 22, 21, 44, 31, 29];

Core_ApertiumService({
    id: 5,
    name: "Apertium (local)",
    host: "127.0.0.1:2737",
    pathPrefix: "",
    languages: Apertium_Languages,
    codeOverrides: null,
    aliases: null,
    info: "Rule-based translation by the Apertium server on this computer (port 2737), without the Internet; " +
        "listening through Speech (local). " +
        "<a href=\"https://www.apertium.org\">www.apertium.org</a>"
});

// Listening goes to Speech (local), id 14: espeak-ng through the same local engine.
function Service_GetCapabiltyPlayText() { return 14; }
