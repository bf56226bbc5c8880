#!/usr/bin/python3
"""Writes the names of the program's languages, in each interface language, into Locales/*/lang.json.

The names come from the Unicode CLDR through Debian's python3-babel (apt-get install python3-babel),
which only this tool needs: its output is committed, so the build and the tests read the files alone.

    /usr/bin/python3 tools/make_language_names.py [LOCALES_FOLDER]

For every folder of LOCALES_FOLDER (the repository's Locales/ by default) named after a language
of the table in src/languages/Languages.cpp, the member "Languages": [[number, "name"], ...] is
written (or rewritten) into its lang.json, in the style of "Strings". Every other byte of the file
stays as it was: its byte order mark, its line endings and its other members.
"""

import json
import pathlib
import re
import sys

from babel import Locale

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "src" / "languages" / "Languages.cpp"

# The CLDR code of each English name of the table. "Norwegian" is the macrolanguage, as the
# services take it.
CLDR_CODES = {
    "Afrikaans": "af", "Azerbaijani": "az", "Albanian": "sq", "Arabic": "ar", "Armenian": "hy",
    "Basque": "eu", "Belarusian": "be", "Bulgarian": "bg", "Catalan": "ca",
    "Chinese (Simplified)": "zh_Hans", "Chinese (Traditional)": "zh_Hant", "Croatian": "hr",
    "Czech": "cs", "Danish": "da", "Dutch": "nl", "English": "en", "Estonian": "et", "Finnish": "fi",
    "Filipino": "fil", "French": "fr", "Galician": "gl", "German": "de", "Greek": "el",
    "Haitian Creole": "ht", "Hebrew": "he", "Hindi": "hi", "Hungarian": "hu", "Icelandic": "is",
    "Indonesian": "id", "Italian": "it", "Irish": "ga", "Japanese": "ja", "Georgian": "ka",
    "Korean": "ko", "Latvian": "lv", "Lithuanian": "lt", "Macedonian": "mk", "Malay": "ms",
    "Maltese": "mt", "Norwegian": "no", "Persian": "fa", "Polish": "pl", "Portuguese": "pt",
    "Romanian": "ro", "Russian": "ru", "Serbian": "sr", "Slovak": "sk", "Slovenian": "sl",
    "Spanish": "es", "Swahili": "sw", "Swedish": "sv", "Thai": "th", "Turkish": "tr",
    "Ukrainian": "uk", "Urdu": "ur", "Vietnamese": "vi", "Welsh": "cy", "Yiddish": "yi",
}

FIRST_REAL = 2  # 0 is "Unknown", 1 "Auto-Detect": neither is a language to name


def table_names():
    """The English names of the language table, by number."""
    source = TABLE.read_text(encoding="utf-8")
    body = re.search(r"kLanguageNames\[kLanguageCount\]\s*=\s*\{(.*?)\};", source, re.S)
    if body is None:
        sys.exit(f"no language table in {TABLE}")
    return re.findall(r'L"((?:[^"\\]|\\.)*)"', body.group(1))


def list_form(name):
    """The name as a list or menu item shows it.

    CLDR gives names in the form for the middle of a sentence ("anglais", "английский") and says,
    in contextTransforms (which babel's data leaves out), that list and menu items take a capital
    first letter (titlecase-firstword for uiListOrMenu) in French, Spanish, Russian, Italian,
    Portuguese, Ukrainian, Polish and the other cased languages: that is also how Windows' own
    language lists write them. Names already capitalised (German, English) and scripts without
    case (Chinese) come out unchanged, so the rule holds for every locale folder.
    """
    return name[:1].upper() + name[1:]


def names_for(folder_name, english):
    """[number, name] pairs of every real language, in the language of the folder."""
    if folder_name == "English":
        # The English texts of the program are the table's names, which settings and the companion
        # use as well; CLDR's English ("Simplified Chinese") would change what English users read.
        return [[number, english[number]] for number in range(FIRST_REAL, len(english))]
    locale = Locale.parse(CLDR_CODES[folder_name])
    pairs = []
    for number in range(FIRST_REAL, len(english)):
        code = CLDR_CODES[english[number]]
        name = locale.languages.get(code)
        if not name:
            sys.exit(f"CLDR has no {folder_name} name for {english[number]} ({code})")
        pairs.append([number, list_form(name)])
    return pairs


def member_span(text, key):
    """Start and end of the top-level member `key` with the line around it, or None.

    The span runs from the start of the key's line to the end of the line that holds the value's
    closing bracket and its comma, so replacing it leaves the neighbours as they are.
    """
    depth = 0
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            end = i + 1
            while text[end] != '"':
                end += 2 if text[end] == "\\" else 1
            if depth == 1 and text[i + 1:end] == key and text[end + 1:].lstrip().startswith(":"):
                start = text.rfind("\n", 0, i) + 1
                value = text.index(":", end) + 1
                close = value_end(text, value)
                line_end = text.find("\n", close)
                return start, (len(text) if line_end < 0 else line_end + 1)
            i = end + 1
            continue
        if c in "[{":
            depth += 1
        elif c in "]}":
            depth -= 1
        i += 1
    return None


def value_end(text, start):
    """The index just past the JSON value that begins at or after `start`."""
    decoder = json.JSONDecoder()
    while text[start] in " \t\r\n":
        start += 1
    _, end = decoder.raw_decode(text, start)
    return end


def render(pairs, indent, newline, last):
    inner = indent * 2
    lines = [f'{indent}"Languages": [']
    for i, (number, name) in enumerate(pairs):
        comma = "," if i + 1 < len(pairs) else ""
        lines.append(f"{inner}[{number}, {json.dumps(name, ensure_ascii=False)}]{comma}")
    lines.append(f"{indent}]" + ("" if last else ","))
    return newline.join(lines) + newline


def write_names(path, pairs):
    raw = path.read_bytes()
    bom = b"\xef\xbb\xbf" if raw.startswith(b"\xef\xbb\xbf") else b""
    text = raw[len(bom):].decode("utf-8")
    newline = "\r\n" if "\r\n" in text else "\n"
    before = json.loads(text)

    span = member_span(text, "Languages")
    if span is not None:
        start, end = span
        last = not text[:end].rstrip().endswith(",")
    else:
        strings = member_span(text, "Strings")
        if strings is None:
            sys.exit(f"{path}: no Strings member to place the names beside")
        start = end = strings[0]
        last = False
    line = text[start:text.find("\n", start)]
    indent = line[:len(line) - len(line.lstrip())] or "    "
    result = text[:start] + render(pairs, indent, newline, last) + text[end:]

    after = json.loads(result)
    after_names = after.pop("Languages")
    before.pop("Languages", None)
    if after != before or after_names != pairs:
        sys.exit(f"{path}: rewriting would change more than the language names")
    path.write_bytes(bom + result.encode("utf-8"))


def main():
    locales = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "Locales"
    english = table_names()
    written = 0
    for folder in sorted(locales.iterdir()):
        file = folder / "lang.json"
        if folder.name not in CLDR_CODES or not file.is_file():
            continue
        write_names(file, names_for(folder.name, english))
        print(f"{file}: {len(english) - FIRST_REAL} names")
        written += 1
    if written == 0:
        sys.exit(f"no locale folder in {locales}")


if __name__ == "__main__":
    main()
