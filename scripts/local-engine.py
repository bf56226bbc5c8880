#!/usr/bin/python3
"""Helpers of scripts/local-engine: the modes folder, the server and its probes.

  modes DIR          fill DIR/modes with the installed translation modes and one
                     analyser mode per source language (used by /identifyLang)
  serve PORT DIR     run apertium-apy on 127.0.0.1:PORT with the modes in DIR,
                     and GET /speak?lang=CODE&q=TEXT, which answers a WAV that
                     espeak-ng makes (CODE: ISO 639-1 as the services send it),
                     POST /tbproxy/spell?lang=CODE (spell checking) and
                     GET /complete/search?q=WORD (completions), from Hunspell,
                     and POST /ocr?lang=eng+spa (text recognition of the PNG
                     or BMP in the body), from Tesseract
  probe PORT         exit 0 when an Apertium server answers /listPairs on PORT
  wait PORT PID SECS wait until it answers; exit 1 when PID died, 2 on time-out
  warm PORT          start the English-Spanish pipelines with one tiny request
  speaks PORT        exit 0 when the server on PORT answers /speak with a WAV
  spells PORT        exit 0 when the server on PORT checks spelling and completes
  reads PORT         exit 0 when the server on PORT recognizes text in a picture
  describe PORT      print what answers on PORT and what it lacks; exit 1 when
                     it cannot detect languages
"""

import asyncio
import json
import os
import re
import struct
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

INSTALLED_MODES = '/usr/share/apertium/modes'
LANG_NAMES = '/usr/share/apertium-apy/langNames.db'
LOOPBACK = '127.0.0.1'
WARMED_PAIRS = [('eng', 'spa'), ('spa', 'eng')]

# The first stage of a translation mode is the morphological analyser of its
# source language, for example: lt-proc -w '/usr/share/apertium/x/eng-spa.automorf.bin'
ANALYSER_STAGE = re.compile(r"^\s*lt-proc\b[^|']*'([^']+\.automorf\.bin)'\s*$")
# Names that APy reads as translation pairs: xxx-yyy.mode, variants allowed.
PAIR_NAME = re.compile(r'^([a-z]{2,3}(?:_[A-Za-z0-9]+)?)-([a-z]{2,3}(?:_[A-Za-z0-9]+)?)\.mode$')


# The program's ISO 639-1 codes (as Services/Core.js has them) and the espeak-ng
# voice for each; a language missing here is answered with HTTP 400.
SPEECH_VOICES = {
    'af': 'af', 'az': 'az', 'sq': 'sq', 'ar': 'ar', 'hy': 'hy', 'eu': 'eu', 'bg': 'bg', 'ca': 'ca',
    'zh': 'cmn', 'hr': 'hr', 'cs': 'cs', 'da': 'da', 'nl': 'nl', 'en': 'en-us', 'et': 'et', 'fi': 'fi',
    'fr': 'fr-fr', 'de': 'de', 'el': 'el', 'ht': 'ht', 'he': 'he', 'hi': 'hi', 'hu': 'hu', 'is': 'is',
    'id': 'id', 'it': 'it', 'ga': 'ga', 'ja': 'ja', 'ka': 'ka', 'ko': 'ko', 'lv': 'lv', 'lt': 'lt',
    'mk': 'mk', 'ms': 'ms', 'mt': 'mt', 'no': 'nb', 'fa': 'fa', 'pl': 'pl', 'pt': 'pt', 'ro': 'ro',
    'ru': 'ru', 'sr': 'sr', 'sk': 'sk', 'sl': 'sl', 'es': 'es', 'sw': 'sw', 'sv': 'sv', 'th': 'th',
    'tr': 'tr', 'uk': 'uk', 'ur': 'ur', 'vi': 'vi', 'cy': 'cy',
}
# Longer texts are refused; the speech service cuts what it sends well below this.
SPEECH_MAX_CHARACTERS = 1000
SPEECH_SECONDS = 30
# espeak-ng processes at a time; further requests wait.
SPEECH_AT_ONCE = 2


def fail(message):
    print('local-engine: ' + message, file=sys.stderr)
    sys.exit(1)


def to_alpha3(code):
    # APy files analysers under the three-letter code, so two-letter pair names
    # (es-pt, fr-es) must land on the same language as spa-cat or fra-cat.
    from apertium_apy.utils import to_alpha3_code
    return to_alpha3_code(code)


def analysers(installed):
    """Maps each source language to the largest automorf.bin that a pair uses for it."""
    found = {}
    for name in sorted(os.listdir(installed)):
        match = PAIR_NAME.match(name)
        if not match or '_' in match.group(1):
            continue
        try:
            with open(os.path.join(installed, name), encoding='utf-8') as f:
                first_stage = f.read().split('|', 1)[0]
        except OSError:
            continue
        stage = ANALYSER_STAGE.match(first_stage)
        if not stage or not os.path.isfile(stage.group(1)):
            continue
        language = to_alpha3(match.group(1))
        path = stage.group(1)
        # Several pairs analyse the same language; the biggest dictionary knows
        # the most words and so gives the fairest coverage score.
        if language not in found or os.path.getsize(path) > os.path.getsize(found[language]):
            found[language] = path
    return found


def replace_file(final, write):
    # A leading dot keeps the half-written file out of the names APy accepts.
    folder, name = os.path.split(final)
    temporary = os.path.join(folder, '.%d-%s' % (os.getpid(), name))
    write(temporary)
    os.replace(temporary, final)


def write_modes(root, installed=INSTALLED_MODES):
    if not os.path.isdir(installed):
        fail('no Apertium language pairs are installed (%s is missing); run scripts/setup' % installed)
    pairs = [name for name in os.listdir(installed) if name.endswith('.mode')]
    if not pairs:
        fail('no Apertium language pairs are installed in %s; run scripts/setup' % installed)

    # APy looks for analysers as <DIR>/modes/<lang>-morph.mode and runs them with
    # "apertium -d <DIR>", so the mode files go one level below the folder served.
    modes = os.path.join(root, 'modes')
    os.makedirs(modes, exist_ok=True)
    wanted = set()
    for name in pairs:
        target = os.path.join(installed, name)
        final = os.path.join(modes, name)
        replace_file(final, lambda tmp: os.symlink(target, tmp))
        wanted.add(name)
    for language, automorf in sorted(analysers(installed).items()):
        name = '%s-morph.mode' % language
        final = os.path.join(modes, name)

        def write(tmp):
            with open(tmp, 'w', encoding='utf-8') as f:
                f.write("lt-proc -w '%s'\n" % automorf)
        replace_file(final, write)
        wanted.add(name)
    # Rebuilt in place rather than swapped as a whole, so that a server already
    # using this folder never finds it missing.
    for name in os.listdir(modes):
        if name not in wanted:
            os.remove(os.path.join(modes, name))


def fixed_wav(data):
    """espeak-ng writing to a pipe cannot go back to fill in the sizes of its
    RIFF header; players that trust them want the real ones."""
    if len(data) < 12 or data[0:4] != b'RIFF' or data[8:12] != b'WAVE':
        return None
    data = bytearray(data)
    struct.pack_into('<I', data, 4, len(data) - 8)
    offset = 12
    while offset + 8 <= len(data):
        chunk, size = data[offset:offset + 4], struct.unpack_from('<I', data, offset + 4)[0]
        if chunk == b'data':
            struct.pack_into('<I', data, offset + 4, len(data) - offset - 8)
            return bytes(data)
        offset += 8 + size + (size & 1)
    return None


async def speak(voice, text, limit):
    """The WAV espeak-ng makes of the text, or None. The text goes through
    standard input, never the command line, and is not read as markup."""
    async with limit:
        process = await asyncio.create_subprocess_exec(
            'espeak-ng', '-v', voice, '-b', '1', '--stdout',
            stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.DEVNULL)
        try:
            output, _ = await asyncio.wait_for(process.communicate(text.encode('utf-8')), SPEECH_SECONDS)
        except asyncio.TimeoutError:
            process.kill()
            await process.wait()
            return None
        if process.returncode != 0:
            return None
        return fixed_wav(output)


def speech_handler():
    import tornado.web

    limit = asyncio.Semaphore(SPEECH_AT_ONCE)

    class SpeakHandler(tornado.web.RequestHandler):
        async def get(self):
            voice = SPEECH_VOICES.get(self.get_query_argument('lang', ''))
            text = self.get_query_argument('q', '')
            if voice is None:
                raise tornado.web.HTTPError(400, reason='Unknown language')
            if not text or len(text) > SPEECH_MAX_CHARACTERS:
                raise tornado.web.HTTPError(400, reason='Empty or too long text')
            audio = await speak(voice, text, limit)
            if audio is None:
                raise tornado.web.HTTPError(500, reason='Speech failed')
            self.set_header('Content-Type', 'audio/wav')
            self.set_header('Cache-Control', 'no-store')
            self.write(audio)

    return SpeakHandler


# --- Spelling and completions, from the Hunspell dictionaries -----------------

HUNSPELL_FOLDER = '/usr/share/hunspell'
# The dictionary a bare language code stands for where several are installed.
PREFERRED_DICTIONARIES = {'en': 'en_US', 'es': 'es_ES', 'pt': 'pt_PT', 'de': 'de_DE', 'fr': 'fr_FR'}
LANGUAGE_CODE = re.compile(r'^([A-Za-z]{2,3})(?:[-_][A-Za-z0-9]{1,8})*$')
# A spelling request is a short XML document around the text of one field.
SPELL_MAX_BODY_BYTES = 256 * 1024
# Later misspellings are left out (the reply says it is clipped): each one costs
# Hunspell a search for suggestions.
SPELL_MAX_FINDINGS = 200
SPELL_MAX_SUGGESTIONS = 10
# Hunspell does not handle longer words; they are reported without suggestions.
SPELL_MAX_WORD = 100
COMPLETIONS_MAX = 10
COMPLETION_MAX_PREFIX = 100
# Letters, with apostrophes and hyphens inside a word; digits and underscores
# are taken along so that a word with digits can be recognised and skipped.
WORD = re.compile(r"\w+(?:['\u2019-]\w+)*")
DICTIONARY_WORD = re.compile(r"^[^\W\d_]+(?:['\u2019-][^\W\d_]+)*$")


def language_of(text):
    """The primary subtag of a language tag such as "en", "en-US" or
    "es;q=0.8", lowercased; None for anything else."""
    match = LANGUAGE_CODE.match(text.split(',', 1)[0].split(';', 1)[0].strip())
    return match.group(1).lower() if match else None


class Dictionary:
    """One Hunspell dictionary and its stems sorted for prefix search."""

    def __init__(self, stem):
        import hunspell
        self.checker = hunspell.HunSpell(stem + '.dic', stem + '.aff')
        encoding = self.checker.get_dic_encoding() or 'utf-8'
        words = set()
        with open(stem + '.dic', encoding=encoding, errors='replace') as f:
            next(f, None)  # the count of entries
            for line in f:
                word = line.split('/', 1)[0].split(None, 1)[0] if line.strip() else ''
                if DICTIONARY_WORD.match(word):
                    words.add(word)
        self.keys = sorted((word.casefold(), word) for word in words)

    def misspelled(self, word):
        return not self.checker.spell(word)

    def suggestions(self, word):
        if len(word) > SPELL_MAX_WORD:
            return []
        found = [s for s in self.checker.suggest(word) if '\t' not in s]
        # Hunspell lists them in no order a user expects; a swap of two
        # letters is the commonest slip, so the same letters come first, then
        # the same length, Hunspell's order deciding the rest.
        letters = sorted(word.casefold())
        return sorted(found, key=lambda s: (sorted(s.casefold()) != letters, abs(len(s) - len(word)),
                                            found.index(s)))[:SPELL_MAX_SUGGESTIONS]

    def completions(self, prefix):
        import bisect
        key = prefix.casefold()
        start = bisect.bisect_left(self.keys, (key,))
        matches = {}
        for folded, word in self.keys[start:]:
            if not folded.startswith(key):
                break
            # One form of a word: the one written as typed ("niño" rather than the name "Niño").
            if folded != key and (folded not in matches or word.startswith(prefix)):
                matches[folded] = word
        # The shortest words are the likeliest ends of what is typed.
        chosen = sorted(matches.values(), key=lambda w: (len(w), w.casefold(), w))[:COMPLETIONS_MAX]
        if prefix[:1].isupper():
            chosen = [w[:1].upper() + w[1:] for w in chosen]
        return chosen


class Dictionaries:
    """The installed dictionaries by language code, loaded on first use. Used
    from one worker thread only: Hunspell objects are not shared."""

    def __init__(self, folder=HUNSPELL_FOLDER):
        self.folder = folder
        self.loaded = {}

    def stem_for(self, language):
        try:
            names = {name[:-4] for name in os.listdir(self.folder) if name.endswith('.dic')}
        except OSError:
            return None
        candidates = [PREFERRED_DICTIONARIES.get(language), '%s_%s' % (language, language.upper()), language]
        candidates += sorted(name for name in names if name.startswith(language + '_'))
        for name in candidates:
            if name in names and os.path.isfile(os.path.join(self.folder, name + '.aff')):
                return os.path.join(self.folder, name)
        return None

    def get(self, language):
        """The dictionary of a code checked by language_of, or None."""
        # A program whose current service is Apertium asks with Apertium's
        # three-letter code ("eng"); the dictionaries are named by two letters.
        if len(language) == 3:
            from apertium_apy.utils import to_alpha2_code
            language = to_alpha2_code(language).lower()
        if language not in self.loaded:
            stem = self.stem_for(language)
            self.loaded[language] = Dictionary(stem) if stem else None
        return self.loaded[language]


def utf16_length(text):
    # The program counts positions in UTF-16 units, as its text fields do.
    return len(text) + sum(1 for c in text if ord(c) > 0xFFFF)


def check_spelling(dictionary, text, ignore_digits=True, ignore_all_caps=False):
    """The findings (offset, length, confidence, suggestions) and whether the
    list was cut short."""
    findings = []
    position, counted = 0, 0
    for match in WORD.finditer(text):
        word = match.group()
        if '_' in word or (ignore_digits and any(c.isdigit() for c in word)):
            continue
        if ignore_all_caps and word.isupper():
            continue
        if not dictionary.misspelled(word):
            continue
        if len(findings) == SPELL_MAX_FINDINGS:
            return findings, True
        counted += utf16_length(text[position:match.start()])
        position = match.start()
        suggestions = dictionary.suggestions(word)
        # Confidence 0 where the dictionary has nothing near: a name, perhaps.
        findings.append((counted, utf16_length(word), 1 if suggestions else 0, suggestions))
    return findings, False


def parse_spell_request(body):
    """The text and options of a spelling request, or None when it is not one.
    Documents with a DOCTYPE are refused, so no entity is ever declared, and an
    expansion attack is refused before it starts."""
    import defusedxml
    import defusedxml.ElementTree
    import xml.etree.ElementTree
    try:
        root = defusedxml.ElementTree.fromstring(body, forbid_dtd=True, forbid_entities=True,
                                                 forbid_external=True)
    except (xml.etree.ElementTree.ParseError, defusedxml.DefusedXmlException, ValueError):
        return None
    text = root.find('text')
    if root.tag != 'spellrequest' or text is None:
        return None
    return {
        'text': ''.join(text.itertext()),
        'ignore_digits': root.get('ignoredigits', '1') != '0',
        'ignore_all_caps': root.get('ignoreallcaps', '0') == '1',
    }


def spell_reply(findings, clipped, checked):
    from xml.sax.saxutils import escape
    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<spellresult error="0" clipped="%d" charschecked="%d">' % (clipped, checked)]
    for offset, length, confidence, suggestions in findings:
        parts.append('<c o="%d" l="%d" s="%d">%s</c>' % (offset, length, confidence,
                                                         escape('\t'.join(suggestions))))
    parts.append('</spellresult>')
    return ''.join(parts).encode('utf-8')


def spelling_handlers():
    import concurrent.futures
    import tornado.ioloop
    import tornado.web

    dictionaries = Dictionaries()
    # One thread: Hunspell's objects stay on it, and translation keeps the loop.
    worker = concurrent.futures.ThreadPoolExecutor(max_workers=1, thread_name_prefix='hunspell')

    def run(function, *arguments):
        return tornado.ioloop.IOLoop.current().run_in_executor(worker, function, *arguments)

    @tornado.web.stream_request_body
    class SpellHandler(tornado.web.RequestHandler):
        def prepare(self):
            self.request.connection.set_max_body_size(SPELL_MAX_BODY_BYTES)
            self.chunks = []

        def data_received(self, chunk):
            self.chunks.append(chunk)

        async def post(self):
            # The program reads the code from its detection script; no such
            # code is malformed, an unknown one is only unchecked.
            language = language_of(self.get_query_argument('lang', ''))
            if language is None:
                raise tornado.web.HTTPError(400, reason='No language')
            request = parse_spell_request(b''.join(self.chunks))
            if request is None:
                raise tornado.web.HTTPError(400, reason='Not a spelling request')

            def check():
                dictionary = dictionaries.get(language)
                if dictionary is None:
                    return [], False
                return check_spelling(dictionary, request['text'], request['ignore_digits'],
                                      request['ignore_all_caps'])

            findings, clipped = await run(check)
            self.set_header('Content-Type', 'text/xml; charset=UTF-8')
            self.set_header('Cache-Control', 'no-store')
            self.write(spell_reply(findings, clipped, utf16_length(request['text'])))

    class CompletionsHandler(tornado.web.RequestHandler):
        async def get(self):
            prefix = self.get_query_argument('q', None)
            if prefix is None:
                raise tornado.web.HTTPError(400, reason='No query')
            # The language of the user's interface, as the first request
            # carries it; the second has none but may say it in a header.
            asked = self.get_query_argument('hl', '') or self.request.headers.get('Accept-Language', '') or 'en'
            language = language_of(asked)

            def complete():
                word = prefix.strip()
                if not word or len(word) > COMPLETION_MAX_PREFIX or language is None:
                    return []
                dictionary = dictionaries.get(language)
                return dictionary.completions(word) if dictionary else []

            words = await run(complete)
            self.set_header('Content-Type', 'application/json; charset=UTF-8')
            self.set_header('Cache-Control', 'no-store')
            self.write(json.dumps([prefix, words], ensure_ascii=False).encode('utf-8'))

    return [(r'/tbproxy/spell', SpellHandler), (r'/complete/search', CompletionsHandler)]


# --- Text recognition, through Tesseract ----------------------------------------

TESSDATA = '/usr/share/tesseract-ocr/5/tessdata'
# The language names Tesseract's packs have; Debian ships each as
# tesseract-ocr-<name, with hyphens>. A name outside this list is refused, one
# in it whose pack is not installed is left out and named in the reply.
TESSERACT_PACKS = frozenset("""
    afr amh ara asm aze aze_cyrl bel ben bod bos bre bul cat ceb ces chi_sim chi_sim_vert chi_tra
    chi_tra_vert chr cos cym dan deu div dzo ell eng enm epo est eus fao fas fil fin fra frk frm fry gla gle
    glg grc guj hat heb hin hrv hun hye iku ind isl ita ita_old jav jpn jpn_vert kan kat kat_old kaz khm kir
    kmr kor kor_vert lao lat lav lit ltz mal mar mkd mlt mon mri msa mya nep nld nor oci ori pan pol por pus
    que ron rus san sin slk slv snd spa spa_old sqi srp srp_latn sun swa swe syr tam tat tel tgk tha tir ton
    tur uig ukr urd uzb uzb_cyrl vie yid yor
""".split())
# At most this many languages in one request.
OCR_MAX_LANGUAGES = 4
# The largest picture read, in pixels; the program's own cap is at or below it.
OCR_MAX_PIXELS = 4096 * 4096
# A BMP of that many 32-bit pixels with the largest headers, or a PNG as large.
OCR_MAX_BODY_BYTES = OCR_MAX_PIXELS * 4 + 64 * 1024
# The upscale rule, measured on rendered text of 11 to 24 px (bench/ocr_bench.py
# prints the table): Tesseract reads best when a line's ink, ascenders to
# descenders, is about 20 px high. Smaller text is enlarged to that, by at
# most 3 times, and never past OCR_MAX_SCALED_PIXELS.
OCR_TARGET_LINE_PIXELS = 20
OCR_MAX_SCALE = 3.0
OCR_MAX_SCALED_PIXELS = 24 * 1024 * 1024
# Engine objects kept, one per combination of languages (each holds its packs, 10 to 80 MB).
OCR_CACHED_ENGINES = 4
# Recognitions at a time; never two on one engine object.
OCR_AT_ONCE = 2
# The engine's own limit per call, and the reply's, a little longer.
OCR_CALL_MILLISECONDS = 20000
OCR_REPLY_SECONDS = 30
# A white margin: Tesseract misses text that touches the picture's edge.
OCR_MARGIN = 10
OCR_LANGUAGE_NAME = re.compile(r'^[a-z]{3}(?:_[a-z]{3,4})?$')


def ocr_languages(query):
    """The pack names of a lang= value such as "eng+spa" (a plus sign left as
    it is in the address arrives as a space), in order and without repeats;
    None when one is not a Tesseract language or there are too many."""
    names = []
    for name in re.split(r'[+ ]', query):
        if not OCR_LANGUAGE_NAME.match(name) or name not in TESSERACT_PACKS:
            return None
        if name not in names:
            names.append(name)
    return names if 0 < len(names) <= OCR_MAX_LANGUAGES else None


def installed_packs(folder=TESSDATA):
    try:
        return {name[:-len('.traineddata')] for name in os.listdir(folder) if name.endswith('.traineddata')}
    except OSError:
        return set()


def pack_package(name):
    return 'tesseract-ocr-' + name.replace('_', '-')


def open_picture(body):
    """The picture of a request body with its header read and its pixels not
    yet: (image, None), or (None, HTTP status) for one that is not a PNG or a
    BMP (415) or has more than OCR_MAX_PIXELS (413)."""
    import io
    from PIL import Image
    try:
        image = Image.open(io.BytesIO(body), formats=['PNG', 'BMP'])
    except Exception:  # PIL raises many kinds of errors for bytes that are not a picture
        return None, 415
    width, height = image.size
    if width <= 0 or height <= 0:
        return None, 415
    if width * height > OCR_MAX_PIXELS:
        return None, 413
    return image, None


def dark_on_light(image):
    """The picture as 8-bit grey with dark text on a light ground: a ground
    darker than mid-grey (judged by the picture's edge) is inverted."""
    from PIL import Image, ImageOps
    if image.mode in ('RGBA', 'LA', 'PA') or (image.mode == 'P' and 'transparency' in image.info):
        # Transparent parts count as white, as a viewer shows them.
        rgba = image.convert('RGBA')
        image = Image.alpha_composite(Image.new('RGBA', rgba.size, (255, 255, 255, 255)), rgba)
    grey = image.convert('L')
    width, height = grey.size
    edges = [grey.crop(box) for box in ((0, 0, width, 1), (0, height - 1, width, height),
                                        (0, 0, 1, height), (width - 1, 0, width, height))]
    total = sum(sum(edge.getdata()) for edge in edges)
    count = sum(edge.width * edge.height for edge in edges)
    return ImageOps.invert(grey) if total < 128 * count else grey


def line_height(grey):
    """The median height of the picture's runs of rows with ink in them, or
    None when it has none (a blank picture)."""
    low, high = grey.getextrema()
    if high - low < 32:
        return None
    threshold = (low + high) // 2
    ink = grey.point(lambda value: 255 if value < threshold else 0)
    heights, run = [], 0
    for y in range(grey.height + 1):
        if y < grey.height and ink.crop((0, y, grey.width, y + 1)).getbbox() is not None:
            run += 1
            continue
        if run >= 3:  # specks and rules are not lines of text
            heights.append(run)
        run = 0
    if not heights:
        return None
    heights.sort()
    return heights[len(heights) // 2]


def upscale_factor(grey):
    """How much the upscale rule enlarges this grey picture (1 for not at all)."""
    height = line_height(grey)
    if height is None or height >= OCR_TARGET_LINE_PIXELS:
        return 1.0
    fits = (OCR_MAX_SCALED_PIXELS / (grey.width * grey.height)) ** 0.5
    return max(1.0, min(OCR_TARGET_LINE_PIXELS / height, OCR_MAX_SCALE, fits))


def prepare_picture(image, factor=None):
    """What Tesseract is given: grey, dark on light, enlarged by the upscale
    rule (or by `factor`), with a white margin."""
    from PIL import Image, ImageOps
    grey = dark_on_light(image)
    if factor is None:
        factor = upscale_factor(grey)
    if factor > 1.0:
        grey = grey.resize((round(grey.width * factor), round(grey.height * factor)), Image.LANCZOS)
    return ImageOps.expand(grey, OCR_MARGIN, fill=255)


HYPHEN_AT_END = re.compile(r'\w[-\u00ad\u2010]$')


def join_lines(text):
    """Tesseract's text with the lines of each paragraph joined by a space and
    the hyphen of a word split at a line's end taken out; paragraphs (which
    Tesseract parts with an empty line) one to a line."""
    paragraphs = []
    for block in re.split(r'\n\s*\n', text):
        joined = ''
        for line in (line.strip() for line in block.split('\n')):
            if not line:
                continue
            if not joined:
                joined = line
            elif HYPHEN_AT_END.search(joined) and line[:1].islower():
                joined = joined[:-1] + line
            else:
                joined += ' ' + line
        if joined:
            paragraphs.append(joined)
    return '\n'.join(paragraphs)


class Recognizers:
    """Tesseract engine objects by combination of languages, made on first use
    and kept; past `size` the least recently used is let go. An object serves
    one call at a time: its lock is held for the whole call."""

    class Entry:
        def __init__(self):
            self.lock = threading.Lock()
            self.api = None

        def close(self):
            with self.lock:
                if self.api is not None:
                    self.api.End()
                    self.api = None

    def __init__(self, folder=TESSDATA, size=OCR_CACHED_ENGINES):
        import collections
        self.folder = folder
        self.size = size
        self.lock = threading.Lock()
        self.entries = collections.OrderedDict()

    def recognize(self, languages, picture, timeout=OCR_CALL_MILLISECONDS):
        """The text Tesseract reads in a prepared picture, or None when the call overran."""
        import tesserocr
        key = '+'.join(languages)
        with self.lock:
            entry = self.entries.pop(key, None) or Recognizers.Entry()
            self.entries[key] = entry
            evicted = []
            while len(self.entries) > self.size:
                evicted.append(self.entries.popitem(last=False)[1])
        for old in evicted:
            old.close()  # after a call still running on it
        with entry.lock:
            if entry.api is None:
                entry.api = tesserocr.PyTessBaseAPI(path=self.folder, lang=key, psm=tesserocr.PSM.AUTO,
                                                    oem=tesserocr.OEM.LSTM_ONLY)
            api = entry.api
            try:
                api.SetImage(picture)
                api.SetSourceResolution(96)
                return api.GetUTF8Text() if api.Recognize(timeout=timeout) else None
            finally:
                api.Clear()


def recognition_handler():
    import concurrent.futures
    import socket
    import tornado.ioloop
    import tornado.web

    recognizers = Recognizers()
    # Threads of its own: a recognition never holds up translation or spelling.
    worker = concurrent.futures.ThreadPoolExecutor(max_workers=OCR_AT_ONCE, thread_name_prefix='tesseract')

    def recognize(languages, image):
        started = time.monotonic()
        text = recognizers.recognize(languages, prepare_picture(image))
        return text, round((time.monotonic() - started) * 1000)

    @tornado.web.stream_request_body
    class RecognizeHandler(tornado.web.RequestHandler):
        def prepare(self):
            # The reply leaves at once instead of waiting for the acknowledgement of the request.
            stream = self.request.connection.stream
            if stream.socket is not None:
                stream.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.chunks, self.received = [], 0
            length = self.request.headers.get('Content-Length')
            if length is not None and (not length.isdigit() or int(length) > OCR_MAX_BODY_BYTES):
                raise tornado.web.HTTPError(413, reason='Picture too large')
            # A body sent in chunks is cut off as it passes the cap.
            self.request.connection.set_max_body_size(OCR_MAX_BODY_BYTES)

        def data_received(self, chunk):
            self.chunks.append(chunk)

        async def post(self):
            languages = ocr_languages(self.get_query_argument('lang', ''))
            if languages is None:
                raise tornado.web.HTTPError(400, reason='Unknown language')
            image, status = open_picture(b''.join(self.chunks))
            self.chunks = []
            if image is None:
                raise tornado.web.HTTPError(status, reason='Not a picture' if status == 415 else 'Picture too large')
            installed = installed_packs(recognizers.folder)
            present = [name for name in languages if name in installed]
            missing = [name for name in languages if name not in installed]
            text, milliseconds = '', 0
            if present:
                try:
                    text, milliseconds = await asyncio.wait_for(
                        tornado.ioloop.IOLoop.current().run_in_executor(worker, recognize, present, image),
                        OCR_REPLY_SECONDS)
                except asyncio.TimeoutError:
                    text = None
                except (OSError, ValueError, SyntaxError):  # PIL's errors for pixels that do not decode
                    raise tornado.web.HTTPError(415, reason='Not a picture')
                if text is None:
                    raise tornado.web.HTTPError(503, reason='Recognition took too long')
            self.set_header('Content-Type', 'application/json; charset=UTF-8')
            self.set_header('Cache-Control', 'no-store')
            self.write(json.dumps({'text': join_lines(text), 'missing': missing,
                                   'packages': [pack_package(name) for name in missing], 'ms': milliseconds},
                                  ensure_ascii=False).encode('utf-8'))

    return RecognizeHandler


def serve(port, root):
    # APy's parse_args takes sys.argv as it is when the module is imported.
    sys.argv = ['apertium-apy', '-p', str(port), '-l', LANG_NAMES, root]
    import tornado.tcpserver
    from apertium_apy import apy

    # APy has no option for the address and binds every interface; this engine
    # is for the programs of this machine only (its /translatePage fetches any
    # address it is given), so the bind is pinned to the loopback address.
    bind = tornado.tcpserver.TCPServer.bind

    def loopback_bind(self, port, address=None, *args, **kwargs):
        return bind(self, port, LOOPBACK, *args, **kwargs)

    tornado.tcpserver.TCPServer.bind = loopback_bind

    # APy hands a text to a pipeline in pieces of one pipe buffer, but stops
    # after ten pieces and drops the rest: a text over about 40 KB came back
    # translated only in part, without a word said. Every piece is cut the same
    # way here, to the end of the text.
    from apertium_apy.utils import translation

    def split_whole(text, n_users):
        pieces = []
        last = 0
        while last < len(text):
            # The break only looks at the first pipe buffer's worth of bytes.
            hardbreak = translation.hardbreak_fn(text[last:last + translation.PIPE_BUF], n_users)
            following = max(translation.prefer_punct_break(text, last, hardbreak), last + 1)
            pieces.append(text[last:following])
            last = following
        return pieces

    translation.split_for_translation = split_whole

    # Speech, spelling, completions and text recognition beside translation, on the same port.
    setup_application = apy.setup_application

    def with_tools(args):
        application = setup_application(args)
        application.wildcard_router.add_rules([(r'/speak', speech_handler()), (r'/ocr', recognition_handler())] +
                                               spelling_handlers())
        return application

    apy.setup_application = with_tools
    apy.main()


def get(port, path, timeout):
    url = 'http://%s:%d%s' % (LOOPBACK, port, path)
    with urllib.request.urlopen(url, timeout=timeout) as reply:
        return json.loads(reply.read().decode('utf-8'))


def list_pairs(port, timeout=2):
    try:
        reply = get(port, '/listPairs', timeout)
    except (OSError, ValueError):
        return None
    if not isinstance(reply, dict) or not isinstance(reply.get('responseData'), list):
        return None
    return reply['responseData']


def speaks(port, timeout=10):
    """Whether the server answers /speak with a WAV (an engine started before
    speech was added does not)."""
    url = 'http://%s:%d/speak?%s' % (LOOPBACK, port, urllib.parse.urlencode({'lang': 'en', 'q': 'a'}))
    try:
        with urllib.request.urlopen(url, timeout=timeout) as reply:
            return reply.read(4) == b'RIFF'
    except (OSError, ValueError):
        return False


def spells(port, timeout=10):
    """Whether the server checks spelling and completes words (an engine
    started before they were added does not)."""
    body = ('<?xml version="1.0" encoding="utf-8" ?><spellrequest><text>Teh</text></spellrequest>').encode()
    base = 'http://%s:%d' % (LOOPBACK, port)
    try:
        request = urllib.request.Request(base + '/tbproxy/spell?lang=en', data=body, method='POST')
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            checked = b'<c o="0" l="3"' in reply.read()
        with urllib.request.urlopen(base + '/complete/search?json&client=firefox&hl=en&q=the',
                                    timeout=timeout) as reply:
            completed = isinstance(json.loads(reply.read().decode('utf-8')), list)
    except (OSError, ValueError):
        return False
    return checked and completed


def reads(port, timeout=10):
    """Whether the server answers /ocr (an engine started before text
    recognition was added does not): a blank picture reads as no text."""
    import io
    from PIL import Image
    picture = io.BytesIO()
    Image.new('L', (16, 16), 255).save(picture, 'PNG')
    url = 'http://%s:%d/ocr?lang=eng' % (LOOPBACK, port)
    request = urllib.request.Request(url, data=picture.getvalue(), method='POST',
                                     headers={'Content-Type': 'image/png'})
    try:
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            answer = json.loads(reply.read().decode('utf-8'))
    except (OSError, ValueError):
        return False
    return isinstance(answer, dict) and answer.get('text') == ''


def describe(port, timeout=5):
    """What answers on the port, in words, and whether it can detect languages."""
    url = 'http://%s:%d/listPairs' % (LOOPBACK, port)
    try:
        with urllib.request.urlopen(url, timeout=timeout) as reply:
            server = reply.headers.get('Server') or 'a server that does not name itself'
            pairs = json.loads(reply.read().decode('utf-8')).get('responseData')
    except (OSError, ValueError, AttributeError):
        print('nothing that speaks the Apertium protocol answers on %s:%d' % (LOOPBACK, port))
        return 1
    what = '%s with %d translation pairs' % (server[:80], len(pairs) if isinstance(pairs, list) else 0)
    query = urllib.parse.urlencode({'q': 'The cat is sleeping on the red chair.'})
    url = 'http://%s:%d/identifyLang?%s' % (LOOPBACK, port, query)
    try:
        with urllib.request.urlopen(url, timeout=timeout) as reply:
            scores = json.loads(reply.read().decode('utf-8'))
        if isinstance(scores, dict) and scores:
            print(what + ', language detection included')
            return 0
        lack = '/identifyLang answers without any language'
    except urllib.error.HTTPError as error:
        lack = '/identifyLang answers HTTP %d' % error.code
    except (OSError, ValueError):
        lack = '/identifyLang does not answer'
    print('%s, but no language detection (%s)' % (what, lack))
    return 1


def alive(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            state = f.read().rsplit(')', 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state not in ('Z', 'X')


def wait(port, pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        answered = list_pairs(port, timeout=1) is not None
        if not alive(pid):
            return 1
        if answered:
            return 0
        time.sleep(0.1)
    return 2


def warm(port):
    # A pair's first request starts its pipeline. Only English-Spanish is
    # warmed: every pipeline holds 50 to 200 MB, and a cold start costs a user
    # well under a second once.
    listed = {(p.get('sourceLanguage'), p.get('targetLanguage')) for p in list_pairs(port) or []}
    pairs = [pair for pair in WARMED_PAIRS if pair in listed]

    def one(source, target):
        query = urllib.parse.urlencode({'langpair': source + '|' + target, 'q': 'a'})
        try:
            get(port, '/translate?' + query, 30)
        except (OSError, ValueError):
            pass  # a pair that fails here fails visibly on its first real request

    threads = [threading.Thread(target=one, args=pair) for pair in pairs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def main(argv):
    command = argv[1] if len(argv) > 1 else ''
    if command == 'modes' and len(argv) == 3:
        write_modes(argv[2])
    elif command == 'serve' and len(argv) == 4:
        serve(int(argv[2]), argv[3])
    elif command == 'probe' and len(argv) == 3:
        return 0 if list_pairs(int(argv[2])) is not None else 1
    elif command == 'wait' and len(argv) == 5:
        return wait(int(argv[2]), int(argv[3]), float(argv[4]))
    elif command == 'speaks' and len(argv) == 3:
        return 0 if speaks(int(argv[2])) else 1
    elif command == 'spells' and len(argv) == 3:
        return 0 if spells(int(argv[2])) else 1
    elif command == 'reads' and len(argv) == 3:
        return 0 if reads(int(argv[2])) else 1
    elif command == 'describe' and len(argv) == 3:
        return describe(int(argv[2]))
    elif command == 'warm' and len(argv) == 3:
        warm(int(argv[2]))
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
