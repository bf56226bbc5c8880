#!/usr/bin/python3
"""Helpers of scripts/local-engine: the modes folder, the server and its probes.

  modes DIR          fill DIR/modes with the installed translation modes and one
                     analyser mode per source language (used by /identifyLang)
  serve PORT DIR     run apertium-apy on 127.0.0.1:PORT with the modes in DIR,
                     and GET /speak?lang=CODE&q=TEXT, which answers a WAV that
                     espeak-ng makes (CODE: ISO 639-1 as the services send it)
  probe PORT         exit 0 when an Apertium server answers /listPairs on PORT
  wait PORT PID SECS wait until it answers; exit 1 when PID died, 2 on time-out
  warm PORT          start the English-Spanish pipelines with one tiny request
  speaks PORT        exit 0 when the server on PORT answers /speak with a WAV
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

    # Speech beside translation, on the same port.
    setup_application = apy.setup_application

    def with_speech(args):
        application = setup_application(args)
        application.wildcard_router.add_rules([(r'/speak', speech_handler())])
        return application

    apy.setup_application = with_speech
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
